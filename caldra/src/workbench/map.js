// The archive's map: every cell holder as a point on the two axes, the best drawn last.
//
// mapScales(cells) -> { X, Y, x(value), y(value), xTicks, yTicks }
// archiveMap({ summary, selected, onSelect }) -> svg
import { svgElement } from '../circuit/svg.js';
import { translate } from '../translate.js';
import { costText, measureLabel } from './words.js';

const LEFT = 34, RIGHT = 308, TOP = 22, BOTTOM = 164;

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
  for (const { cell, kind } of ordered) {
    const [x, y] = cell.axes ?? [0, 0];
    const cost = costText(cell.cost);
    const reference = cell.proposer === 'reference';
    const point = svgElement('g', {
      class: `ca-pt ca-wb-${kind}${cell.id === selected ? ' ca-sel' : ''}`, tabindex: '0', role: 'button', 'data-id': cell.id,
      'aria-label': translate('workbench.point_label', { id: cell.id, proposer: cell.proposer, cost, x, y }),
    },
    svgElement('title', {}, translate('workbench.point_title', { id: cell.id, proposer: cell.proposer, cost })),
    svgElement('circle', { class: 'ca-hit', cx: s.x(x), cy: s.y(y), r: 8 }),
    svgElement('circle', { class: reference ? 'ca-ring' : 'ca-dot', cx: s.x(x), cy: s.y(y), r: reference ? 6 : 4.5 }));
    point.addEventListener('click', () => onSelect(cell.id));
    point.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault?.();
        onSelect(cell.id);
      }
    });
    svg.append(point);
  }
  return svg;
}
