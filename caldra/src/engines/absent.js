// A browser engine whose package may not be there: this build runs its engine in the desktop
// program, and a plain browser has no engine package to load. The first call that fails to
// load it tells the page once; from then on every call fails at once with the page's own words
// instead of the browser's module error.
//
// guardedEngine(engine, words(), onAbsent()) -> the engine (same members)
// The module load failures of Chromium, Firefox and Safari, and the worker's own.
const LOAD_FAILURE = /Failed to fetch dynamically imported module|error loading dynamically imported module|Importing a module script failed|the engine did not load in this browser/i;

export const loadFailed = (error) => LOAD_FAILURE.test(String(error?.message ?? error ?? ''));

export function guardedEngine(engine, words, onAbsent = () => {}) {
  let absent = false;
  const fail = () => Promise.reject(new Error(words()));
  const guard = (name) => (...args) => {
    if (absent) return fail();
    let answer;
    try {
      answer = engine[name](...args);
    } catch (error) {
      return Promise.reject(error);
    }
    return Promise.resolve(answer).catch((error) => {
      if (!loadFailed(error)) throw error;
      if (!absent) {
        absent = true;
        onAbsent();
      }
      return fail();
    });
  };
  return new Proxy(engine, {
    get(target, name) {
      const value = Reflect.get(target, name);
      if (typeof value !== 'function') return value;
      return name === 'cancel' ? value.bind(target) : guard(name);
    },
  });
}
