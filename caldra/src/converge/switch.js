// The own-way switch ("Explore on my own for a while"): one flag kept in this browser under
// vop.caldra.organic as "1" or "0", off when absent. While it is on the model is held back.
//
// organicSwitch({ storage }) -> { on(), set(on), onChange(listener) }
export const ORGANIC_KEY = 'vop.caldra.organic';
export const ORGANIC_NOTE = 'organic exploration';

export function organicSwitch({ storage = globalThis.localStorage ?? null } = {}) {
  let on = false;
  try { on = storage?.getItem(ORGANIC_KEY) === '1'; } catch { on = false; }
  const listeners = [];
  return {
    on: () => on,
    set(value) {
      on = Boolean(value);
      try { storage?.setItem(ORGANIC_KEY, on ? '1' : '0'); } catch { /* kept for this page only */ }
      for (const listener of listeners) listener(on);
    },
    onChange: (listener) => { listeners.push(listener); },
  };
}
