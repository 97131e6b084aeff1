// What the page shows around the drawing besides it: the critique view and the lenses at the
// foot of the Circuit pane, and the Found pane; with what mountPage wires between them, the
// drawing, the editor and the proposal path.
//
// pageAids({ engine, circuit, editor, propose, setStatus, shows, storage }) ->
//   { critique, lenses, found, stale(text) }
// `engine` is the inputs-wrapped engine; `circuit` the Circuit pane (mark, diagram); `editor`
// the editor (view, text()); propose(text, by, note, options) the program pane's proposal path.
import { critiqueView, fixSmell, smellMarks, smellSelection } from './circuit/critique.js';
import { shortcutsView } from './circuit/lenses/shortcuts.js';
import { rewriteView } from './circuit/lenses/rewrites.js';
import { compileView } from './circuit/lenses/compile.js';
import { estimateView } from './circuit/lenses/estimate.js';
import { foundView } from './found/pane.js';

export function pageAids({ engine, circuit, editor, propose, setStatus, shows, storage }) {
  const program = () => editor.text();
  // The smell last shown keeps its marks when the pointer or the focus leaves its item (Show
  // itself moves the focus to the editor); a new drawing has none.
  let shown = null;
  const markSmell = (smell) => {
    const { ops, wires } = smellMarks(smell);
    circuit.mark('qc-smell', ops, wires);
  };
  const onShow = (smell) => {
    shown = smell;
    markSmell(smell);
    circuit.diagram.querySelector('.qc-smell')?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    const selection = smellSelection(smell, editor.view.state.doc);
    if (!selection) return;
    editor.view.dispatch({ selection, scrollIntoView: true });
    editor.view.focus();
  };
  const view = critiqueView({
    onShow,
    onMark: (smell) => markSmell(smell ?? shown),
    onFix: (smell) => fixSmell(smell, {
      engine, text: program, propose, setStatus, setNote: (note) => { shows.textContent = note; },
    }),
  });
  const offer = (name) => (text, note) => propose(text, { kind: 'engine', name }, note);
  const lenses = [
    shortcutsView(engine, program),
    rewriteView(engine, program, (ops) => circuit.mark('qc-rewrite', ops), offer('Rewrite lens')),
    compileView(engine, program, offer('Compile')),
    estimateView(engine, program),
  ];
  const found = foundView({ storage, open: (item) => propose(item.source, item.by, `${item.title}, from Found.`) });
  const critique = { ...view, update: (answer) => { shown = null; view.update(answer); } };
  return { critique, lenses, found, stale: (text) => lenses.forEach((lens) => lens.stale(text)) };
}
