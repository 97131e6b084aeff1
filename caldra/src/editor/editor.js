// The program's code editor, built once into its host. This is a plain text area standing in
// for the CodeMirror editor until that lands; the members below are the editor's contract.
//
// createEditor(host, options) with options:
//   nonce        the page's style nonce (for libraries that add style elements)
//   engine       the wrapped local engine (its lint/lintWith)
//   inputs       the inputs view ({ values }) for programs with integer inputs
//   badge        the lint badge element (#ca-lint)
//   onRun        Mod-Enter: the Run button's action
//   onCancel     Escape while a run is in flight
//   inFlight     () => true while a run is in flight
//   onDocChanged () => void, on every change of the document (schedules the program refresh)
// answers { view, text(), setText(text), forceLint(), inputsChanged(), focus() }
import { element } from '../element.js';
import { translate } from '../translate.js';

export function createEditor(host, { badge, onRun, onCancel, inFlight, onDocChanged, engine } = {}) {
  const area = element('textarea', { class: 'ca-plain-editor', spellcheck: 'false', 'aria-label': translate('frame.editor_label') });
  host.replaceChildren(area);
  let timer = null;
  const lint = async () => {
    if (!badge || !engine) return;
    try {
      const answer = await engine.lint(area.value);
      badge.textContent = answer.ok ? translate('frame.lint', { qubits: answer.qubits, gates: answer.gates }) : translate('frame.problem');
      badge.className = answer.ok ? 'ca-badge ok' : 'ca-badge bad';
    } catch {
      badge.textContent = translate('frame.engine_not_loaded');
      badge.className = 'ca-badge bad';
    }
  };
  const changed = () => {
    clearTimeout(timer);
    timer = setTimeout(lint, 300);
    onDocChanged?.();
  };
  area.addEventListener('input', changed);
  area.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) { event.preventDefault(); onRun?.(); }
    else if (event.key === 'Escape' && inFlight?.()) { event.preventDefault(); onCancel?.(); }
  });
  return {
    view: area,
    text: () => area.value,
    setText: (text) => { area.value = text ?? ''; changed(); },
    forceLint: () => lint(),
    inputsChanged: () => lint(),
    focus: () => area.focus(),
  };
}
