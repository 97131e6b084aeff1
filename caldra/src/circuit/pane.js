// The Circuit pane: the diagram of the program (drawn from the engine's layout), its text form,
// the picture exports and the plan note. Stand-in until the drawing lands.
//
// circuitPane({ engine, text, inputs, setStatus, saveFile, desktop }) ->
//   { node, refresh() (the program refresh of the drawing), planNote (#ca-plan), mark(cls, ops, wires) }
// drawCircuit(layout) -> { svg, drawn, total, geometry }; markDrawing(container, cls, ops, wires);
// noteOnDrawing(container, op, message)
import { element } from '../element.js';

export function circuitPane() {
  const planNote = element('span', { class: 'ca-note', id: 'ca-plan' });
  const node = element('section', { class: 'ca-pane ca-circuit' }, planNote);
  return { node, refresh: async () => {}, planNote, mark: () => {} };
}
