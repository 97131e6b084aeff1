// Generator inputs: the names a program declares as integer inputs, the inputs view under the
// editor that gives each a whole number (kept in local storage), and `withInputs`, the engine
// wrapper that puts those values into such a program before an engine call needs one circuit.
//
// inputNames(text) -> list of names
// inputsView(onChange, { storage }) -> { node, values(), sync(text) }
// withInputs(engine, values, instantiator = engine) -> the wrapped engine (same members, plus instance(text))
import { element } from '../element.js';
import { translate } from '../translate.js';

export const INPUTS_KEY = 'vop.caldra.inputs';
export const INPUT_MAX = 4096;
const DEFAULT_VALUE = 4;

const DECLARATION = /^[ \t]*input[ \t\r\n]+u?int(?:[ \t]*\[[ \t]*\d+[ \t]*\])?[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*;/;

export function inputNames(text) {
  if (typeof text !== 'string') return [];
  const names = [];
  for (const line of text.split('\n')) {
    const m = DECLARATION.exec(line);
    if (m) names.push(m[1]);
  }
  return names;
}

// A typed value as stored: a whole number held to 0..4096; text that is not a number is 0.
export function inputValue(typed) {
  const n = Number(typed);
  if (!Number.isFinite(n)) return 0;
  return Math.min(INPUT_MAX, Math.max(0, Math.round(n)));
}

// Local storage, or none where the page may not use it.
export function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readStoredInputs(storage) {
  try {
    const parsed = JSON.parse(storage?.getItem(INPUTS_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function storeInputs(storage, stored) {
  try {
    storage?.setItem(INPUTS_KEY, JSON.stringify(stored));
  } catch {
    // A full or missing storage loses only this write.
  }
}

const valueOf = (stored, name) => (Number.isFinite(stored[name]) ? stored[name] : DEFAULT_VALUE);

export function inputsView(onChange, { storage = pageStorage() } = {}) {
  const stored = readStoredInputs(storage);
  let names = [];
  const fields = element('span', { class: 'ca-inputs-fields' });
  const node = element('div', { class: 'ca-inputs', id: 'ca-inputs', role: 'group', 'aria-label': translate('generators.inputs'), hidden: true },
    element('span', { class: 'ca-inputs-label', text: translate('generators.read_at') }),
    fields,
    element('span', { class: 'ca-note', text: translate('generators.one_circuit') }));

  const field = (name) => {
    const input = element('input', {
      class: 'ca-input ca-small', id: `ca-input-${name}`, type: 'number', min: 0, max: INPUT_MAX, step: 1,
      'aria-label': translate('generators.value_of', { name }),
    });
    input.value = String(valueOf(stored, name));
    input.addEventListener('change', () => {
      const value = inputValue(input.value);
      input.value = String(value);
      stored[name] = value;
      storeInputs(storage, stored);
      onChange?.();
    });
    return element('label', { class: 'ca-inputs-one' }, element('span', { text: `${name} =` }), input);
  };

  return {
    node,
    values: () => Object.fromEntries(names.map((name) => [name, valueOf(stored, name)])),
    sync(text) {
      const next = inputNames(text);
      if (next.join(',') === names.join(',')) return;
      names = next;
      node.hidden = names.length === 0;
      fields.replaceChildren(...names.map(field));
    },
  };
}

// The members that take a program and so need its instance.
const FIRST_ARGUMENT = ['draw', 'layout', 'variants', 'shortcuts'];

export function withInputs(engine, values, instantiator = engine) {
  const declares = (text) => inputNames(text).length > 0;
  const instance = async (text) => (declares(text) ? (await instantiator.instantiate(text, values())).text : text);
  const own = {
    instance,
    lint: (text) => (declares(text) ? instantiator.lintWith(text, values()) : engine.lint(text)),
    critique: (text) => (declares(text) ? instantiator.critiqueWith(text, values()) : engine.critique(text)),
    equivalent: async (a, b) => engine.equivalent(await instance(a), await instance(b)),
    run: async (request, ...rest) => engine.run({ ...request, qasm: await instance(request?.qasm) }, ...rest),
    plan: async (request, ...rest) => engine.plan({ ...request, qasm: await instance(request?.qasm) }, ...rest),
    novelty: (args) => instantiator.novelty({ inputs: values(), ...args }),
  };
  for (const name of FIRST_ARGUMENT) own[name] = async (text, ...rest) => engine[name](await instance(text), ...rest);
  const offered = (name) => name === 'instance' || (Object.hasOwn(own, name) && typeof engine[name] === 'function');
  return new Proxy(engine, {
    get(target, name) {
      if (offered(name)) return own[name];
      const value = Reflect.get(target, name);
      return typeof value === 'function' ? value.bind(target) : value;
    },
    has: (target, name) => offered(name) || Reflect.has(target, name),
  });
}
