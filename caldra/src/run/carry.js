// What a change of language must not lose. The switch reloads the page, which would start again
// from the draft with empty settings: the program, the job settings' fields, the chosen device
// target, what an example set and the example whose sentence shows are kept for this tab's next
// start and taken once there.
//
// carryStore(storage) -> { keep(carried), take() -> carried or null }; storage is the tab's
//   session storage (or none). carried: { qasm, fields, target, exampleSet, example (an id) }.
// Every read and write is guarded: without storage nothing is carried.
export const CARRY_KEY = 'vop.caldra.carry';

const isObject = (v) => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export function carryStore(storage) {
  return {
    keep(carried) {
      try { storage?.setItem(CARRY_KEY, JSON.stringify(carried)); } catch { /* not carried */ }
    },
    take() {
      let text = null;
      try {
        text = storage?.getItem(CARRY_KEY) ?? null;
        storage?.removeItem(CARRY_KEY);
      } catch {
        return null;
      }
      try {
        const carried = JSON.parse(text ?? 'null');
        return isObject(carried) && typeof carried.qasm === 'string' && isObject(carried.fields) ? carried : null;
      } catch {
        return null;
      }
    },
  };
}
