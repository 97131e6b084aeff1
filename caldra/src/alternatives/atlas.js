// The atlas of the Alternatives pane: the draft and each candidate as a point of two-qubit gates
// against depth, the candidates' points focusable and numbered.
//
// galleryAtlas(base, candidates) -> svg (the candidates' points carry data-i)
import { translate } from '../translate.js';

const SVG = 'http://www.w3.org/2000/svg';

function svgNode(tag, attributes = {}, text = null) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  if (text !== null) node.textContent = text;
  return node;
}

const count = (m, key) => Number(m?.[key] ?? 0) || 0;

export function atlasTicks(scale) {
  const step = Math.max(1, Math.ceil(scale / 4));
  const ticks = [];
  for (let t = 0; t <= scale; t += step) ticks.push(t);
  return ticks;
}

export function galleryAtlas(base, candidates) {
  const all = [base, ...candidates.map((c) => c.measures)];
  const xScale = Math.max(1, ...all.map((m) => count(m, 'two_qubit'))) * 1.15;
  const yScale = Math.max(1, ...all.map((m) => count(m, 'depth'))) * 1.15;
  const px = (x) => 34 + (x / xScale) * 274;
  const py = (y) => 150 - (y / yScale) * 128;
  const svg = svgNode('svg', {
    viewBox: '0 0 320 176', class: 'ca-atlas', id: 'ca-atlas', role: 'img',
    'aria-label': translate('gallery.atlas_label', { n: candidates.length }),
  });
  for (const t of atlasTicks(xScale)) {
    svg.append(svgNode('line', { class: 'ca-gridline', x1: px(t), x2: px(t), y1: 22, y2: 150 }));
    svg.append(svgNode('text', { class: 'ca-tick', x: px(t), y: 163, 'text-anchor': 'middle' }, String(t)));
  }
  for (const t of atlasTicks(yScale)) {
    svg.append(svgNode('line', { class: 'ca-gridline', x1: 34, x2: 308, y1: py(t), y2: py(t) }));
    svg.append(svgNode('text', { class: 'ca-tick', x: 28, y: py(t) + 3, 'text-anchor': 'end' }, String(t)));
  }
  svg.append(svgNode('text', { class: 'ca-axis', x: 308, y: 174, 'text-anchor': 'end' }, translate('gallery.axis_two_qubit')));
  svg.append(svgNode('text', { class: 'ca-axis', x: 28, y: 10 }, translate('gallery.axis_depth')));
  const draft = svgNode('g', { class: 'ca-pt ca-pt-draft' });
  draft.append(svgNode('title', {}, translate('gallery.draft_point', { two_qubit: count(base, 'two_qubit'), depth: count(base, 'depth') })));
  draft.append(svgNode('circle', { class: 'ca-ring', cx: px(count(base, 'two_qubit')), cy: py(count(base, 'depth')), r: 6 }));
  svg.append(draft);
  candidates.forEach((c, i) => {
    const x = count(c.measures, 'two_qubit');
    const y = count(c.measures, 'depth');
    const point = svgNode('g', {
      class: 'ca-pt', tabindex: 0, role: 'button', 'data-i': i,
      'aria-label': translate('gallery.point_label', { n: i + 1, two_qubit: x, depth: y }),
    });
    point.append(svgNode('title', {}, translate('gallery.point_title', { n: i + 1, label: String(c.idea ?? c.label ?? ''), two_qubit: x, depth: y })));
    point.append(svgNode('circle', { class: 'ca-hit', cx: px(x), cy: py(y), r: 12, fill: 'transparent' }));
    point.append(svgNode('circle', { class: 'ca-dot', cx: px(x), cy: py(y), r: 5 }));
    point.append(svgNode('text', { class: 'ca-tick ca-pt-n', x: px(x) + 8, y: py(y) - 7 }, String(i + 1)));
    svg.append(point);
  });
  return svg;
}
