// The held lines in the editor: every line of every region between "// @lock" and "// @unlock"
// carries the line class ca-held-line. The regions are read again when the text changes; the
// decorations cover only the visible lines, so a scroll through a long program stays cheap.
//
// heldLines -> the extension the editor's setHeldLines takes
import { Decoration, ViewPlugin } from '@codemirror/view';
import { RangeSetBuilder } from '@codemirror/state';
import { heldRegions } from '../program/rules.js';

const heldLine = Decoration.line({ class: 'ca-held-line' });

export function heldDecorations(view, regions) {
  const builder = new RangeSetBuilder();
  const doc = view.state.doc;
  let done = 0;
  for (const { from, to } of view.visibleRanges) {
    const top = doc.lineAt(from).number;
    const bottom = doc.lineAt(to).number;
    for (const [first, last] of regions) {
      if (last < top) continue;
      if (first > bottom) break;
      for (let n = Math.max(first, top, done + 1); n <= Math.min(last, bottom, doc.lines); ++n) {
        builder.add(doc.line(n).from, doc.line(n).from, heldLine);
        done = n;
      }
    }
  }
  return builder.finish();
}

export const heldLines = ViewPlugin.fromClass(class {
  constructor(view) {
    this.regions = heldRegions(view.state.doc.iterLines());
    this.decorations = heldDecorations(view, this.regions);
  }

  update(update) {
    if (update.docChanged) this.regions = heldRegions(update.state.doc.iterLines());
    if (update.docChanged || update.viewportChanged) this.decorations = heldDecorations(update.view, this.regions);
  }
}, { decorations: (plugin) => plugin.decorations });
