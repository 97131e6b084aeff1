// Who wrote each line, in the editor's gutter: one marker per non-empty line that a hands
// record credits, coloured by its hand and titled with the hand's label, the version and the
// version it was reworked from. The markers live in the editor's hand-marker field, so they
// move with later edits.
//
// handsGutter -> the extension the editor's setHandsGutter takes
// handMarkerSet(doc, lines, label(hand)) -> the RangeSet the editor's setHandMarkers takes
import { gutter, GutterMarker } from '@codemirror/view';
import { RangeSet } from '@codemirror/state';
import { handMarkers } from './editor.js';

class HandMarker extends GutterMarker {
  constructor(hand, title) {
    super();
    this.hand = hand;
    this.title = title;
  }

  eq(other) { return other.hand === this.hand && other.title === this.title; }

  toDOM() {
    const span = document.createElement('span');
    span.className = `ca-hand ca-hand-${this.hand}`;
    if (this.title) span.title = this.title;
    return span;
  }
}

export const handsGutter = gutter({
  class: 'ca-hand-gutter',
  markers: (view) => view.state.field(handMarkers),
  initialSpacer: () => new HandMarker('spacer', ''),
});

export function handTitle(line, label) {
  const from = line?.from ? ` (from ${line.from})` : '';
  return `${label(line?.hand) || String(line?.hand ?? '')} · ${line?.version ?? ''}${from}`;
}

export function handMarkerSet(doc, lines, label) {
  const ranges = [];
  (Array.isArray(lines) ? lines : []).forEach((line, i) => {
    if (i + 1 > doc.lines) return;
    const at = doc.line(i + 1);
    if (!at.text) return;
    const hand = String(line?.hand ?? '').replace(/[^a-z_]/g, '');
    ranges.push(new HandMarker(hand, handTitle(line, label)).range(at.from));
  });
  return RangeSet.of(ranges, true);
}
