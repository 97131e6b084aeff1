// The archive's map: every cell holder as a point on the two axes, the best drawn last.
//
// mapScales(cells) -> { X, Y, x(value), y(value), xTicks, yTicks }
// archiveMap({ summary, selected, onSelect }) -> svg
import { svgElement } from '../circuit/svg.js';
import { translate } from '../translate.js';
import { costText, measureLabel } from './words.js';

const LEFT = 34, RIGHT = 308, TOP = 22, BOTTOM = 164;
const HIT_RADIUS = 8;

export function ticks(scale) {
  const step = Math.max(1, Math.ceil(scale / 4));
  const out = [];
  for (let v = 0; v <= scale; v += step) out.push(v);
  return out;
}

export function mapScales(cells) {
  const xs = (cells ?? []).map((c) => Number(c?.axes?.[0]) || 0);
  const ys = (cells ?? []).map((c) => Number(c?.axes?.[1]) || 0);
  const X = Math.max(1, ...xs) * 1.15;
  const Y = Math.max(1, ...ys) * 1.15;
  return {
    X, Y, x: (v) => LEFT + (v / X) * (RIGHT - LEFT), y: (v) => BOTTOM - (v / Y) * (BOTTOM - TOP),
    xTicks: ticks(X), yTicks: ticks(Y),
  };
}

export function pointKind(cell, bestId) {
  const proposer = String(cell?.proposer ?? '');
  if (cell?.id === bestId) return 'best';
  if (proposer === 'reference') return 'ref';
  if (proposer.startsWith('model')) return 'model';
  if (proposer === 'mutate') return 'mutate';
  return 'person';
}

const DRAW_ORDER = { mutate: 0, model: 1, person: 1, ref: 2, best: 3 };

export function archiveMap({ summary, selected = null, onSelect = () => {} }) {
  const cells = summary?.cells ?? [];
  const [xMeasure, yMeasure] = summary?.axes ?? ['', ''];
  const s = mapScales(cells);
  const svg = svgElement('svg', {
    viewBox: '0 0 320 190', class: 'ca-atlas ca-wb-map', id: 'ca-wb-map', role: 'img',
    'aria-label': translate('workbench.map_label', { n: cells.length, x: measureLabel(xMeasure), y: measureLabel(yMeasure) }),
  });
  for (const v of s.xTicks) {
    svg.append(svgElement('line', { class: 'ca-gridline', x1: s.x(v), x2: s.x(v), y1: TOP, y2: BOTTOM }));
    svg.append(svgElement('text', { class: 'ca-tick', x: s.x(v), y: 177, 'text-anchor': 'middle' }, String(v)));
  }
  for (const v of s.yTicks) {
    svg.append(svgElement('line', { class: 'ca-gridline', x1: LEFT, x2: RIGHT, y1: s.y(v), y2: s.y(v) }));
    svg.append(svgElement('text', { class: 'ca-tick', x: 28, y: s.y(v) + 3, 'text-anchor': 'end' }, String(v)));
  }
  svg.append(svgElement('text', { class: 'ca-axis', x: 308, y: 188, 'text-anchor': 'end' }, `${measureLabel(xMeasure)} →`));
  svg.append(svgElement('text', { class: 'ca-axis', x: 28, y: 10 }, `↑ ${measureLabel(yMeasure)}`));
  const bestId = summary?.best?.id ?? null;
  const ordered = cells.map((cell) => ({ cell, kind: pointKind(cell, bestId) }))
    .sort((a, b) => DRAW_ORDER[a.kind] - DRAW_ORDER[b.kind]);
  // Each point's hit circle reaches at most halfway to its nearest neighbour, and a click
  // selects the point nearest to it, so points a few pixels apart do not take each other's.
  const at = ordered.map(({ cell }) => [s.x(Number(cell.axes?.[0]) || 0), s.y(Number(cell.axes?.[1]) || 0)]);
  const hitRadius = (i) => {
    let nearest = Infinity;
    at.forEach(([px, py], j) => { if (j !== i) nearest = Math.min(nearest, Math.hypot(px - at[i][0], py - at[i][1])); });
    // Cut, not rounded, to the two decimals the picture keeps.
    return Math.min(HIT_RADIUS, Math.floor((nearest / 2) * 100) / 100);
  };
  // The id of the point nearest to a click, in the map's own units, or null where the browser
  // cannot say where the click fell.
  const nearestTo = (event) => {
    const matrix = svg.getScreenCTM?.();
    if (!matrix || !Number.isFinite(event?.clientX) || typeof svg.createSVGPoint !== 'function') return null;
    const p = svg.createSVGPoint();
    p.x = event.clientX;
    p.y = event.clientY;
    const q = p.matrixTransform(matrix.inverse());
    let best = null;
    let bestDistance = HIT_RADIUS;
    at.forEach(([px, py], i) => {
      const d = Math.hypot(px - q.x, py - q.y);
      if (d <= bestDistance) { best = ordered[i].cell.id; bestDistance = d; }
    });
    return best;
  };
  ordered.forEach(({ cell, kind }, i) => {
    const [x, y] = cell.axes ?? [0, 0];
    const cost = costText(cell.cost);
    const reference = cell.proposer === 'reference';
    const point = svgElement('g', {
      class: `ca-pt ca-wb-${kind}${cell.id === selected ? ' ca-sel' : ''}`, tabindex: '0', role: 'button', 'data-id': cell.id,
      'aria-label': translate('workbench.point_label', { id: cell.id, proposer: cell.proposer, cost, x, y }),
    },
    svgElement('title', {}, translate('workbench.point_title', { id: cell.id, proposer: cell.proposer, cost })),
    svgElement('circle', { class: 'ca-hit', cx: s.x(x), cy: s.y(y), r: hitRadius(i) }),
    svgElement('circle', { class: reference ? 'ca-ring' : 'ca-dot', cx: s.x(x), cy: s.y(y), r: reference ? 6 : 4.5 }));
    point.addEventListener('click', (event) => onSelect(nearestTo(event) ?? cell.id));
    point.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault?.();
        onSelect(cell.id);
      }
    });
    svg.append(point);
  });
  return svg;
}
