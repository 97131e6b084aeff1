// Generator inputs: the names a program declares as integer inputs, the inputs view that holds
// their values, and `withInputs`, the engine wrapper that instantiates such a program before it
// reaches the engine. Stand-in until the inputs view lands: no program has inputs yet.
//
// inputNames(text) -> list of names
// inputsView(onChange) -> { node, values(), sync(text) }
// withInputs(engine, values, instantiator = engine) -> the wrapped engine (same methods)
import { element } from '../element.js';

export function inputNames() {
  return [];
}

export function inputsView() {
  const node = element('div', { class: 'ca-inputs', id: 'ca-inputs', role: 'group', hidden: true });
  return { node, values: () => ({}), sync: () => {} };
}

export function withInputs(engine) {
  return engine;
}
