// The taste store: named taste profiles kept in this browser under vop.caldra.taste as
// { current, profiles }; every choice goes to the engine's `taste` command with the current
// profile and comes back as the updated profile. Profiles are keyed by the name typed, so they
// live in a map without a prototype ("__proto__" is a name like any other).
//
// tasteStore(engine, { storage, now }) -> { name(), names(), use(name), profile(),
//   choose(chosen, other, { part, task, inputs }), summary(), rank(candidates, inputs, dial),
//   next(candidates, inputs, task), onChange(listener) }
export const TASTE_KEY = 'vop.caldra.taste';
export const DEFAULT_PROFILE = 'mine';

const newProfile = (name) => ({ taste: 1, name, choices: [] });

function readStore(storage) {
  const profiles = Object.create(null);
  let current = DEFAULT_PROFILE;
  try {
    const kept = JSON.parse(storage?.getItem(TASTE_KEY) ?? 'null');
    if (kept && typeof kept === 'object') {
      if (typeof kept.current === 'string' && kept.current) current = kept.current;
      const given = kept.profiles && typeof kept.profiles === 'object' ? kept.profiles : {};
      for (const name of Object.keys(given)) {
        const p = given[name];
        if (p && typeof p === 'object' && Array.isArray(p.choices)) profiles[name] = p;
      }
    }
  } catch {
    // Storage that cannot be read starts afresh.
  }
  return { current, profiles };
}

export function tasteStore(engine, { storage = globalThis.localStorage ?? null, now = () => Date.now() } = {}) {
  const state = readStore(storage);
  const listeners = [];
  const save = () => {
    // Written as a plain JSON object: JSON.stringify keeps "__proto__" as an ordinary member.
    const profiles = {};
    for (const name of Object.keys(state.profiles)) Object.defineProperty(profiles, name, { value: state.profiles[name], enumerable: true });
    try { storage?.setItem(TASTE_KEY, JSON.stringify({ current: state.current, profiles })); } catch { /* a failed write loses that write */ }
  };
  const changed = () => { for (const listener of listeners) listener(); };
  const profile = () => {
    if (!Object.hasOwn(state.profiles, state.current)) state.profiles[state.current] = newProfile(state.current);
    return state.profiles[state.current];
  };
  return {
    name: () => state.current,
    names: () => Object.keys(state.profiles),
    use(name) {
      state.current = String(name ?? '') || DEFAULT_PROFILE;
      profile();
      save();
      changed();
    },
    profile,
    async choose(chosen, other, { part = null, task = 'equivalent', inputs = {} } = {}) {
      const args = { profile: profile(), chosen, other, task, inputs, at: Math.floor(now() / 1000) };
      if (part) args.part = part;
      const answer = await engine.taste('choose', args);
      if (answer?.profile && Array.isArray(answer.profile.choices)) {
        state.profiles[state.current] = answer.profile;
        save();
        changed();
      }
      return answer;
    },
    summary: () => engine.taste('summary', { profile: profile() }),
    rank: (candidates, inputs = {}, dial = 0) => engine.taste('rank', { profile: profile(), candidates, inputs, dial }),
    next: (candidates, inputs = {}, task = 'equivalent') => engine.taste('next', { profile: profile(), candidates, inputs, task }),
    onChange: (listener) => { listeners.push(listener); },
  };
}
