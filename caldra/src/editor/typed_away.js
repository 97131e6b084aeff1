// Whether the user's own edit took away the whole text of a line that held something: typing
// over it, or deleting it. Such a line, typed again, is the user's own work and not the line it
// replaced, so the edit is recorded at once as a version of its own; a diff between snapshots
// would otherwise pair the new text with the old where they read the same. Undo and redo, and
// changes the page makes, do not count.
//
// removesLinesByHand(update) -> bool, for a CodeMirror view update (startState, changes, transactions)
export function removesLinesByHand(update) {
  const byHand = (update?.transactions ?? []).some((tr) => tr.isUserEvent('delete') || tr.isUserEvent('input'));
  if (!byHand || !update.changes) return false;
  const doc = update.startState.doc;
  let removed = false;
  update.changes.iterChanges((fromA, toA) => {
    if (removed || toA <= fromA) return;
    for (let at = doc.lineAt(fromA).number; at <= doc.lineAt(toA).number && !removed; at += 1) {
      const line = doc.line(at);
      if (line.from >= fromA && line.to <= toA && line.text.trim() !== '') removed = true;
    }
  });
  return removed;
}
