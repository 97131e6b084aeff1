// The Versions graph, pure: the lanes of a history's versions and the SVG that draws them.
//
// laneOf(versions) -> { lanes: [lane per version, in history order], count (at least 1) }
// graphSvg(versions, { current, rows }) -> svg.ca-vs-svg (14 px a lane, 30 px a row, newest row
//   first); rows = { from, to } (display rows, to excluded) draws only the dots in those rows and
//   the edges that cross them, at the full size, so that a long history costs only its view.
// A version continues its first parent's lane when it is that parent's first child to do so;
// every other version opens the next lane.
export const LANE_PX = 14;
export const ROW_PX = 30;
const BEND = 24;
const SVG = 'http://www.w3.org/2000/svg';

export function laneOf(versions) {
  const list = Array.isArray(versions) ? versions : [];
  const at = new Map();
  const continued = new Set();
  const lanes = [];
  let next = 0;
  list.forEach((version, i) => {
    const first = Array.isArray(version?.parents) ? version.parents[0] : undefined;
    const parent = first === undefined ? undefined : at.get(first);
    if (parent !== undefined && !continued.has(parent)) {
      continued.add(parent);
      lanes.push(lanes[parent]);
    } else {
      lanes.push(next++);
    }
    // A repeated id names its latest version, as the engine reads parents.
    if (typeof version?.id === 'string') at.set(version.id, i);
  });
  return { lanes, count: Math.max(1, next) };
}

export const pointOf = (lane, row) => ({ x: 7 + LANE_PX * lane, y: 15 + ROW_PX * row });

export function edgePath(from, to) {
  if (from.x === to.x) return `M${from.x} ${from.y}L${to.x} ${to.y}`;
  return `M${from.x} ${from.y}C${from.x} ${from.y + BEND} ${to.x} ${to.y - BEND} ${to.x} ${to.y}`;
}

const svgNode = (tag, attributes) => {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  return node;
};

export function graphSvg(versions, { current = null, rows: shown = null } = {}) {
  const list = Array.isArray(versions) ? versions : [];
  const { lanes, count } = laneOf(list);
  const rows = list.length;
  const point = (i) => pointOf(lanes[i], rows - 1 - i);
  const from = Number.isFinite(shown?.from) ? shown.from : 0;
  const to = Number.isFinite(shown?.to) ? shown.to : rows;
  // Display row r holds version rows - 1 - r; an edge spans the rows of its two ends.
  const crosses = (child, parent) => rows - 1 - child < to && rows - 1 - parent >= from;
  const svg = svgNode('svg', {
    class: 'ca-vs-svg', 'aria-hidden': 'true', width: LANE_PX * count, height: ROW_PX * Math.max(rows, 1),
    viewBox: `0 0 ${LANE_PX * count} ${ROW_PX * Math.max(rows, 1)}`,
  });
  const at = new Map();
  list.forEach((version, i) => {
    for (const id of Array.isArray(version?.parents) ? version.parents : []) {
      const parent = at.get(id);
      if (parent !== undefined && crosses(i, parent)) svg.append(svgNode('path', { class: 'ca-vs-edge', d: edgePath(point(i), point(parent)) }));
    }
    if (typeof version?.id === 'string') at.set(version.id, i);
  });
  const first = Math.max(0, rows - to);
  const last = Math.min(rows, rows - from);
  for (let i = first; i < last; ++i) {
    const version = list[i];
    const here = version?.id === current;
    const { x, y } = point(i);
    const kind = String(version?.by?.kind ?? '').replace(/[^a-z_]/g, '');
    svg.append(svgNode('circle', {
      class: `ca-vs-dot ca-by-${kind}${here ? ' ca-vs-here' : ''}`, cx: x, cy: y, r: here ? 5 : 4,
    }));
  }
  return svg;
}
