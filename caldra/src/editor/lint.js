// The editor's lint: the engine checks the program (through the generator-input wrapper, so a
// generator is checked at its current input values); the answer becomes the badge's text and
// class and at most one error mark, covering the whole reported line.
import { translate, counted } from '../translate.js';
import { inputNames } from '../generators/inputs.js';

const DEFAULT_STUCK_MS = 45000;

// The badge for an answer: { text, className }. `failed` is a call that did not answer.
export function lintBadge(answer, { failed = false, text = '', values = {} } = {}) {
  if (failed) return { text: translate('frame.engine_not_loaded'), className: 'ca-badge bad' };
  if (!answer?.ok) return { text: translate('frame.problem'), className: 'ca-badge bad' };
  let shown = translate('frame.lint', {
    qubits: counted('frame.count_qubits', answer.qubits), gates: counted('frame.count_gates', answer.gates),
  });
  if (inputNames(text).length) {
    const at = Object.entries(values ?? {}).map(([name, value]) => `${name} = ${value}`).join(', ');
    shown += translate('frame.lint_at', { values: at });
  }
  if (answer.dynamic_steps !== null && answer.dynamic_steps !== undefined) shown += translate('frame.lint_dynamic');
  return { text: shown, className: 'ca-badge ok' };
}

// The line to mark: the answer's 1-based line, or the last line when it is absent, zero or
// past the end.
export function markedLine(line, lines) {
  return Number.isInteger(line) && line >= 1 && line <= lines ? line : lines;
}

// The diagnostics for an answer on a CodeMirror document: none, or one whole-line error.
export function lintDiagnostics(answer, doc) {
  if (!answer || answer.ok) return [];
  const line = doc.line(markedLine(answer.line, doc.lines));
  return [{ from: line.from, to: line.to, severity: 'error', message: String(answer.error ?? '') }];
}

// The stuck timer: idle until a failed check starts it; a good check stops it. After the
// delay, a problem that still stands calls onStuck.
export function stuckTimer({ delay = () => DEFAULT_STUCK_MS, onStuck = () => {} } = {}) {
  let started = null;
  let timer = null;
  let standing = false;
  return {
    failed() {
      standing = true;
      if (started !== null) return;
      started = Date.now();
      timer = setTimeout(() => { if (standing) onStuck(); }, delay());
    },
    ok() {
      standing = false;
      started = null;
      clearTimeout(timer);
      timer = null;
    },
    running: () => started !== null,
  };
}

// The root's `data-stuck-ms` when it holds a positive number; missing, empty, zero or anything
// else is the default (a zero delay would offer the hint on the first problem typed).
export function stuckDelay(root) {
  const ms = Number(root?.dataset?.stuckMs);
  return root?.dataset?.stuckMs !== undefined && root.dataset.stuckMs !== '' && Number.isFinite(ms) && ms > 0 ? ms : DEFAULT_STUCK_MS;
}

// The lint source for CodeMirror's linter: asks `engine.lint`, writes the badge, answers the
// diagnostics. `onOk` runs after each good check (the frame hides the stuck offer there).
export function qasmLintSource({ engine, inputs, badge, stuck, onOk }) {
  return async (view) => {
    const doc = view.state.doc;
    const text = doc.toString();
    let answer = null;
    let failed = false;
    try {
      answer = await engine.lint(text);
    } catch {
      failed = true;
    }
    const shown = lintBadge(answer, { failed, text, values: inputs?.values?.() ?? {} });
    if (badge) {
      badge.textContent = shown.text;
      badge.className = shown.className;
    }
    if (failed) return [];
    if (answer?.ok) {
      stuck?.ok();
      onOk?.();
      return [];
    }
    stuck?.failed();
    return lintDiagnostics(answer, doc);
  };
}
