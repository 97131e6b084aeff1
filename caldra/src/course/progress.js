// The learner's progress, kept only in this browser's local storage under vop.caldra.course:
// per lesson whether it passed, how many checks and hints, and the lesson shown last.
export const PROGRESS_KEY = 'vop.caldra.course';
export const OPEN_KEY = 'vop.caldra.course-open';
export const PROGRESS_SCHEMA = 'vop.rodavar.learn-progress/1';

function freshProgress() {
  return { schema: PROGRESS_SCHEMA, kept: 'only in this browser; nothing is sent anywhere', lessons: {}, current: null };
}

function readStored(storage) {
  try {
    const stored = JSON.parse(storage?.getItem(PROGRESS_KEY) ?? 'null');
    const lessons = stored?.lessons;
    if (stored?.schema !== PROGRESS_SCHEMA || !lessons || typeof lessons !== 'object' || Array.isArray(lessons)) return freshProgress();
    return { ...freshProgress(), ...stored };
  } catch {
    return freshProgress();
  }
}

export function progressStore(storage, now = () => Date.now()) {
  let data = readStored(storage);
  const save = () => { try { storage?.setItem(PROGRESS_KEY, JSON.stringify(data)); } catch { /* kept while the page is open */ } };
  const entry = (id) => {
    const found = data.lessons[id];
    if (found && typeof found === 'object') return { passed: false, checks: 0, hints: 0, ...found };
    return { passed: false, checks: 0, hints: 0 };
  };
  const put = (id, value) => { data.lessons[id] = value; save(); };
  return {
    get data() { return data; },
    entry,
    setCurrent(id) { data.current = id; save(); },
    countCheck(id, passed) {
      const e = entry(id);
      e.checks += 1;
      if (passed && !e.passed) { e.passed = true; e.passed_at = now(); }
      put(id, e);
    },
    setHints(id, level) { const e = entry(id); e.hints = level; put(id, e); },
    passedCount(ids) { return ids.filter((id) => entry(id).passed).length; },
    reset() { data = freshProgress(); save(); },
  };
}
