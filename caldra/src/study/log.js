// The study log: whether the person keeps a record, the study they take part in (its sealed
// protocol, digest, name and their condition with its flags) and the kept choices, probe answers
// and ownership answers, each list its newest 500. One JSON object in this browser's storage.
//
// studyLog({ storage, now }) -> { state, keeping, enrolled, setKeeping(on), choice(entry),
//   probe(entry), ownership(entry), join(sealed, digest, study, assignment), leave(), forget() }
export const STUDY_KEY = 'vop.caldra.study';
export const STUDY_KEPT = 500;

const LISTS = ['choices', 'probes', 'ownership'];
const isObject = (v) => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export function initialStudyState() {
  return {
    keeping: false, sealed: null, digest: null, study: null, condition: null, flags: null, joined: null,
    choices: [], probes: [], ownership: [],
  };
}

export function readStudyState(storage) {
  const state = initialStudyState();
  try {
    const stored = JSON.parse(storage?.getItem(STUDY_KEY) ?? 'null');
    if (!isObject(stored)) return state;
    state.keeping = stored.keeping === true;
    for (const name of ['sealed', 'digest', 'study', 'condition', 'flags', 'joined']) {
      if (Object.hasOwn(stored, name)) state[name] = stored[name] ?? null;
    }
    if (typeof state.digest !== 'string') state.digest = null;
    for (const name of LISTS) state[name] = Array.isArray(stored[name]) ? stored[name].slice(-STUDY_KEPT) : [];
  } catch {
    // Stored text that does not parse leaves the initial log.
  }
  return state;
}

export function studyLog({ storage = globalThis.localStorage ?? null, now = () => Date.now() } = {}) {
  const state = readStudyState(storage);
  const save = () => {
    try {
      storage?.setItem(STUDY_KEY, JSON.stringify(state));
    } catch {
      // A failed write loses that write only.
    }
  };
  const keep = (list) => (entry) => {
    if (!state.keeping) return;
    state[list] = [...state[list], { ...(entry ?? {}), at: now() }].slice(-STUDY_KEPT);
    save();
  };
  return {
    state,
    get keeping() { return state.keeping; },
    get enrolled() { return typeof state.digest === 'string'; },
    setKeeping(on) { state.keeping = Boolean(on); save(); },
    choice: keep('choices'),
    probe: keep('probes'),
    ownership: keep('ownership'),
    join(sealed, digest, study, assignment) {
      Object.assign(state, {
        sealed, digest, study, condition: assignment?.condition ?? null,
        flags: isObject(assignment?.flags) ? { ...assignment.flags } : {}, joined: now(), keeping: true,
      });
      save();
    },
    leave() {
      Object.assign(state, { sealed: null, digest: null, study: null, condition: null, flags: null, joined: null });
      save();
    },
    forget() {
      for (const name of LISTS) state[name] = [];
      save();
    },
  };
}
