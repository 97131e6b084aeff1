// Labels on a drawing placed so that none covers another or a mark. Each label offers candidate
// boxes, best first; it takes the first that meets nothing taken so far (the marks, the labels
// placed before it) and stays inside the bounds, else the candidate that costs least: the area
// it shares with each mark times the mark's weight (1 unless it says), with a label placed
// before it (a weight of LABEL_WEIGHT) and outside the bounds (OUTSIDE_WEIGHT).
// Boxes are { x, y, w, h } in drawing units; a mark may add `weight`.
//
// boxesMeet(a, b) -> the area they share (0 when apart)
// placeLabels(labels, { marks, bounds }) -> one chosen box a label, in order
//   labels: [{ candidates: [box, ...] }]; bounds: a box the labels should stay inside, or none
// aroundPoint(x, y, r, w, h) -> eight candidate boxes of size w × h around a point, at distance
//   r: right-above first, then right, right-below, above, below, left-above, left, left-below
// textWidth(text, size, advance) -> a text's width estimated from its character count

export const LABEL_WEIGHT = 1000;
export const OUTSIDE_WEIGHT = 100;

export function boxesMeet(a, b) {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// The part of a box outside the bounds.
const outside = (box, bounds) => (bounds ? box.w * box.h - boxesMeet(box, bounds) : 0);

export function placeLabels(labels, { marks = [], bounds = null } = {}) {
  const taken = [...marks];
  return labels.map(({ candidates }) => {
    let best = null;
    let bestCost = Infinity;
    for (const box of candidates) {
      const cost = taken.reduce((sum, other) => sum + boxesMeet(box, other) * (other.weight ?? 1), 0)
        + outside(box, bounds) * OUTSIDE_WEIGHT;
      if (cost < bestCost) {
        best = box;
        bestCost = cost;
      }
      if (cost === 0) break;
    }
    if (!best) return null;
    taken.push({ ...best, weight: LABEL_WEIGHT });
    return best;
  });
}

export function aroundPoint(x, y, r, w, h) {
  const d = r * Math.SQRT1_2;
  return [
    { x: x + d, y: y - d - h }, { x: x + r, y: y - h / 2 }, { x: x + d, y: y + d },
    { x: x - w / 2, y: y - r - h }, { x: x - w / 2, y: y + r },
    { x: x - d - w, y: y - d - h }, { x: x - r - w, y: y - h / 2 }, { x: x - d - w, y: y + d },
  ].map((at) => ({ ...at, w, h }));
}

export const textWidth = (text, size, advance = 0.6) => String(text).length * size * advance;
