// The step debugger ("Step through"): the program stepped on the engine, with the state at each
// step and the tree of its branches. Stand-in until the debugger lands.
//
// stepDebugger(engine, text, request, inputs, onStep) -> { node, stale(), answer() }
import { element } from '../element.js';

export function stepDebugger() {
  const node = element('section', { class: 'ca-pane ca-debug' });
  return { node, stale: () => {}, answer: () => null };
}
