// The draft: the editor's whole text, kept under vop.caldra.draft by the program refresh and
// when the page is hidden, and put back at start when no link brings a program. A program that
// a link opened is someone else's until it is edited: while the editor still holds it as it
// came, it does not replace the draft the user kept.
//
// draftKeeper(storage, linked) -> { stored() -> text or null, write(text) -> whether it was
//   kept, holding() -> whether the link's program is still unedited }
// Every read and write is guarded: a missing or full storage leaves the defaults.
export const DRAFT_KEY = 'vop.caldra.draft';

export function draftKeeper(storage, linked = null) {
  let held = typeof linked === 'string' ? linked : null;
  return {
    stored() {
      try { return storage?.getItem(DRAFT_KEY) ?? null; } catch { return null; }
    },
    write(text) {
      if (held !== null) {
        if (text === held) return false;
        // Once edited, the program is the user's: later texts are kept, the link's own again too.
        held = null;
      }
      try { storage?.setItem(DRAFT_KEY, text); return true; } catch { return false; }
    },
    holding: () => held !== null,
  };
}
