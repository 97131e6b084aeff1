// The program's code editor (CodeMirror 6), built once into its host.
//
// createEditor(host, options) with options:
//   nonce        the page's style nonce: CodeMirror's style elements carry it
//   engine       the wrapped local engine (its lint checks a generator at its input values)
//   inputs       the inputs view ({ values }) for programs with integer inputs
//   badge        the lint badge element (#ca-lint)
//   onRun        Mod-Enter: the Run button's action
//   onCancel     Escape while a run is in flight
//   inFlight     () => true while a run is in flight
//   onDocChanged () => void, on every change of the document (schedules the program refresh)
//   onEdited     () => void, on every change of the document (the versions panel hears it)
//   onStuck      () => void, when a lint problem has stood for the stuck delay
//   onLintOk     () => void, after every good check (the frame hides the stuck offer)
//   holdLint     true: no check until the first forceLint() (the page fills the editor first)
// answers { view, text(), setText(text), replace(changes) (one undo step of its own), forceLint(), inputsChanged(),
//           focus(), undo(), redo(), onChange(listener),
//           setReadOnly(on), setHandsGutter(extension), setHeldLines(extension), setHandMarkers(set) }
import { EditorState, Compartment, StateEffect, StateField, RangeSet, Transaction } from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection,
} from '@codemirror/view';
import { indentOnInput, bracketMatching, syntaxHighlighting } from '@codemirror/language';
import { history, defaultKeymap, historyKeymap, indentWithTab, undo, redo, isolateHistory } from '@codemirror/commands';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { autocompletion, closeBrackets, closeBracketsKeymap, completionKeymap } from '@codemirror/autocomplete';
import { linter, lintGutter, forceLinting } from '@codemirror/lint';
import { translate } from '../translate.js';
import { element } from '../element.js';
import { qasmLanguage } from './qasm.js';
import { qasmCompletions } from './completions.js';
import { qasmLintSource, stuckTimer, stuckDelay } from './lint.js';
import { qasmHighlight, editorTheme } from './theme.js';

// The page's inputs-changed effect: the linter checks again when an update carries it.
export const inputsChangedEffect = StateEffect.define();

// Who wrote each line: gutter markers that move with the edits; the versions panel sets them.
export const setHandMarkersEffect = StateEffect.define();
export const handMarkers = StateField.define({
  create: () => RangeSet.empty,
  update(markers, tr) {
    let next = markers.map(tr.changes);
    for (const effect of tr.effects) if (effect.is(setHandMarkersEffect)) next = effect.value ?? RangeSet.empty;
    return next;
  },
});

// Whether an update replaced the whole of a text that was not empty (another program put in,
// a paste over everything, everything deleted), as opposed to an edit within it.
export function replacesWholeText(update) {
  const before = update.startState.doc.length;
  let whole = false;
  update.changes.iterChangedRanges((fromA, toA) => { if (fromA === 0 && toA === before) whole = true; });
  return before > 0 && whole;
}

export const KEYS_HINT_ID = 'ca-editor-keys';

export function createEditor(host, options = {}) {
  const { nonce = '', engine, inputs, badge, onRun, onCancel, inFlight, onDocChanged, onEdited, onStuck, onLintOk, holdLint = false } = options;
  let lintHeld = Boolean(holdLint);
  const handsGutter = new Compartment();
  const readOnly = new Compartment();
  const heldLines = new Compartment();
  const root = host?.closest?.('#caldra') ?? null;
  const changeListeners = [];
  const stuck = stuckTimer({ delay: () => stuckDelay(root), onStuck: () => onStuck?.() });
  const checks = engine ? qasmLintSource({ engine, inputs, badge, stuck, onOk: onLintOk }) : null;
  // While held, the text (still empty, or about to be replaced) is not sent to the engine.
  const lintSource = checks && ((view) => (lintHeld ? [] : checks(view)));

  const keys = [
    { key: 'Mod-Enter', run: () => { onRun?.(); return true; } },
    // Without a run, Escape stays free for the completion list and the search panel.
    { key: 'Escape', run: () => { if (!inFlight?.()) return false; onCancel?.(); return true; } },
    ...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, ...completionKeymap, indentWithTab,
  ];

  const state = EditorState.create({
    doc: '',
    extensions: [
      EditorView.cspNonce.of(nonce ?? ''),
      handMarkers, handsGutter.of([]),
      readOnly.of(EditorState.readOnly.of(false)),
      heldLines.of([]),
      lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), history(), drawSelection(),
      indentOnInput(), bracketMatching(), closeBrackets(), highlightSelectionMatches(),
      qasmLanguage, syntaxHighlighting(qasmHighlight),
      // No type icons: the details say what each entry is.
      autocompletion({ override: [qasmCompletions], icons: false }),
      linter(lintSource, {
        delay: 300,
        needsRefresh: (update) => update.transactions.some((tr) => tr.effects.some((e) => e.is(inputsChangedEffect))),
      }),
      lintGutter(),
      editorTheme,
      EditorView.contentAttributes.of({ 'aria-label': translate('frame.editor_label'), 'aria-describedby': KEYS_HINT_ID }),
      keymap.of(keys),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        // The inputs row follows the text at once, so the next check has the current names.
        inputs?.sync?.(update.state.doc.toString());
        for (const listener of changeListeners) listener(update);
        onDocChanged?.();
        onEdited?.();
      }),
    ],
  });
  const view = new EditorView({ state, parent: host });
  // Tab indents here and never leaves, so the way out is said while the editor has the focus.
  host?.append?.(element('p', { class: 'ca-editor-keys', id: KEYS_HINT_ID, text: translate('frame.editor_keys') }));

  // A change that is not typing (another program, a drawn edit) is a step of the history of its
  // own: undo takes back that change alone, however soon it follows or precedes typing.
  const replace = (changes) => view.dispatch({ changes, annotations: isolateHistory.of('full') });
  // The program the page opens with (a draft, a link, the first example) is where the history
  // starts: the first text put into the empty editor before any edit is no step to undo.
  let opened = false;
  const setText = (text) => {
    const insert = String(text ?? '');
    if (!opened && view.state.doc.length === 0) {
      opened = true;
      view.dispatch({ changes: { from: 0, to: 0, insert }, annotations: Transaction.addToHistory.of(false) });
      return;
    }
    replace({ from: 0, to: view.state.doc.length, insert });
  };
  changeListeners.push(() => { opened = true; });

  // A forced check runs at once even when no edit is pending.
  const relint = () => {
    lintHeld = false;
    view.dispatch({ effects: inputsChangedEffect.of(null) });
    forceLinting(view);
  };
  return {
    view,
    text: () => view.state.doc.toString(),
    setText,
    replace,
    forceLint: relint,
    inputsChanged: relint,
    focus: () => view.focus(),
    // The editor's own history, for the diagram's Ctrl-Z and Ctrl-Y.
    undo: () => undo(view),
    redo: () => redo(view),
    onChange: (listener) => { changeListeners.push(listener); },
    setReadOnly: (on) => view.dispatch({ effects: readOnly.reconfigure(EditorState.readOnly.of(Boolean(on))) }),
    setHandsGutter: (extension) => view.dispatch({ effects: handsGutter.reconfigure(extension ?? []) }),
    setHeldLines: (extension) => view.dispatch({ effects: heldLines.reconfigure(extension ?? []) }),
    setHandMarkers: (markers) => view.dispatch({ effects: setHandMarkersEffect.of(markers) }),
  };
}
