// The feature switches: eleven of the page's aids the user may turn off, kept in this browser;
// a study the user joins may hold some of them. While a feature is off the root carries the
// class ca-off- and its name, and the stylesheet hides what belongs to it.
//
// new FeatureFlags(root, storage) -> { on(name), locked(), held(name), set(name, value),
//   lock(values), unlock(), onChange(listener), apply() }
// featuresView(flags) -> the #ca-features details, redrawn on every change
// governPredict(flags, check, storage): the "Predict first" checkbox follows the flags
import { element } from './element.js';
import { translate } from './translate.js';

export const FLAGS_KEY = 'vop.caldra.flags';
export const FEATURES = [
  'critique', 'assistant_asks', 'alternatives', 'predict_first', 'workbench', 'rules', 'shortcuts', 'novelty',
  'taste', 'rewrites', 'convergence',
];

const isObject = (v) => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export function readFlags(storage) {
  const state = { set: {}, locked: null };
  try {
    const stored = JSON.parse(storage?.getItem(FLAGS_KEY) ?? 'null');
    if (isObject(stored)) {
      if (isObject(stored.set)) state.set = { ...stored.set };
      if (isObject(stored.locked)) state.locked = { ...stored.locked };
    }
  } catch {
    // Stored text that does not parse leaves the defaults.
  }
  return state;
}

export class FeatureFlags {
  constructor(root, storage = null) {
    this.root = root;
    this.storage = storage;
    this.state = readFlags(storage);
    this.listeners = [];
  }

  held(name) { return this.state.locked !== null && Object.hasOwn(this.state.locked, name); }

  locked() { return this.state.locked !== null && Object.keys(this.state.locked).length > 0; }

  // On unless the value in force is exactly false: a feature never set is on.
  on(name) { return (this.held(name) ? this.state.locked[name] : this.state.set[name]) !== false; }

  set(name, value) {
    if (this.held(name)) return;
    this.state.set[name] = value;
    this.store();
    this.apply();
  }

  lock(values) {
    this.state.locked = { ...(values ?? {}) };
    this.store();
    this.apply();
  }

  unlock() {
    this.state.locked = null;
    this.store();
    this.apply();
  }

  onChange(listener) { this.listeners.push(listener); }

  apply() {
    for (const name of FEATURES) this.root?.classList.toggle(`ca-off-${name}`, !this.on(name));
    for (const listener of this.listeners) listener(this);
  }

  store() {
    try {
      this.storage?.setItem(FLAGS_KEY, JSON.stringify(this.state));
    } catch {
      // A full or missing storage keeps the switches for this page only.
    }
  }
}

export function featuresView(flags) {
  const note = element('p', { class: 'ca-note', id: 'ca-flags-note' });
  const list = element('ul', { class: 'ca-flags', id: 'ca-flags' });
  const node = element('details', { class: 'ca-study-flags', id: 'ca-features' },
    element('summary', { text: translate('flags.title') }), note, list);
  const redraw = () => {
    note.textContent = translate(flags.locked() ? 'flags.note_locked' : 'flags.note');
    list.replaceChildren(...FEATURES.map((name) => {
      const box = element('input', { type: 'checkbox', id: `ca-flag-${name}`, checked: flags.on(name), disabled: flags.held(name) });
      box.checked = flags.on(name);
      box.addEventListener('change', () => flags.set(name, Boolean(box.checked)));
      return element('li', {}, element('label', { class: 'ca-check' }, box, element('span', { text: translate(`flags.${name}`) })));
    }));
  };
  flags.onChange(redraw);
  redraw();
  return node;
}

// Checked when the study holds the feature on, or when it is on and the user's own preference
// is to predict; disabled while a study holds it.
export function governPredict(flags, check, storedOn) {
  const apply = () => {
    const on = flags.on('predict_first');
    const held = flags.held('predict_first');
    check.checked = (held && on) || (on && storedOn());
    check.disabled = held;
  };
  flags.onChange(apply);
  apply();
}
