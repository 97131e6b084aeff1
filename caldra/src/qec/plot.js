// The threshold plot of the Error correction pane: logical failure rate (logarithmic) against
// physical rate, one series a distance, each point titled with its standard error.
//
// plotScale(points) -> { rates, p0, p1, low, high, x(p), y(rate) }
// thresholdPlot(points) -> the `svg.ca-frontier.ca-qec-plot`
import { svgElement } from '../circuit/svg.js';
import { placeLabels, textWidth } from '../views/labels.js';

const LEFT = 64;
const WIDTH = 364;
const FLOOR = 200;
const HEIGHT = 186;
// The series' names: their left end, font size (the stylesheet's .ca-qec-legend, and a line's
// room) and the moves tried, nearest first.
const LEGEND_X = 436;
const LEGEND_SIZE = 12;
const LEGEND_SHIFTS = [0, -6, 6, -12, 12, -18, 18, -24, 24, -30, 30, -36, 36];

export function plotScale(points) {
  const rates = [...new Set(points.map((p) => Number(p.p)))].sort((a, b) => a - b);
  let p0 = rates[0] ?? 0;
  let p1 = rates[rates.length - 1] ?? 1;
  if (rates.length === 1) {
    p0 = rates[0] / 2;
    p1 = rates[0] * 1.5;
  }
  const span = p1 - p0 || 1;
  const positive = points.map((p) => Number(p.rate)).filter((r) => r > 0);
  let low = -4;
  let high = 0;
  if (positive.length) {
    low = Math.floor(Math.log10(Math.min(...positive)));
    high = Math.ceil(Math.log10(Math.max(...positive)));
  }
  if (high - low < 1) low -= 1;
  const x = (p) => LEFT + ((p - p0) / span) * WIDTH;
  const y = (rate) => FLOOR - ((Math.log10(Math.max(rate, 10 ** low)) - low) / (high - low)) * HEIGHT;
  return { rates, p0, p1, low, high, x, y };
}

export function pointLabel(point) {
  const rate = Number(point.rate);
  return `d = ${point.distance}, p = ${point.p}: ${point.failures} failures in ${point.shots} shots, ${rate.toExponential(2)}`;
}

export function pointTitle(point) {
  const rate = Number(point.rate);
  return `d = ${point.distance}, p = ${point.p}: ${point.failures}/${point.shots} = ${rate.toExponential(2)} ± ${Number(point.stderr).toExponential(1)}`;
}

export function thresholdPlot(points = []) {
  const s = plotScale(points);
  const distances = [...new Set(points.map((p) => Number(p.distance)))].sort((a, b) => a - b);
  const svg = svgElement('svg', {
    viewBox: '0 0 520 240', class: 'ca-frontier ca-qec-plot', role: 'img',
    'aria-label': `Logical failure rate against physical rate for distances ${distances.join(', ')}`,
  });
  const grid = svgElement('g', { class: 'ca-frontier-grid' });
  for (let k = s.low; k <= s.high; ++k) {
    const y = s.y(10 ** k);
    grid.append(
      svgElement('line', { x1: LEFT, y1: y, x2: LEFT + WIDTH, y2: y }),
      svgElement('text', { x: 56, y, 'text-anchor': 'end', 'dominant-baseline': 'middle', class: 'ca-frontier-tick' }, `1e${k}`),
    );
  }
  for (const p of s.rates) {
    grid.append(svgElement('text', { x: s.x(p), y: 216, 'text-anchor': 'middle', class: 'ca-frontier-tick' }, String(p)));
  }
  svg.append(grid,
    svgElement('text', { x: 246, y: 234, 'text-anchor': 'middle', class: 'ca-frontier-axis' }, 'physical error rate'),
    svgElement('text', { x: 14, y: 107, 'text-anchor': 'middle', class: 'ca-frontier-axis', transform: 'rotate(-90 14 107)' },
      'logical failure rate'));
  // Each series' name stands right of its last point, moved up or down where it would cover
  // another's (near the threshold the lines meet).
  const legends = [];
  distances.forEach((d, k) => {
    const series = `ca-qec-series s${k % 4}`;
    const mine = points.filter((p) => Number(p.distance) === d).sort((a, b) => Number(a.p) - Number(b.p));
    const at = mine.map((p) => [s.x(Number(p.p)), s.y(Number(p.rate))]);
    if (mine.length > 1) {
      svg.append(svgElement('polyline', {
        class: `${series} ca-qec-line`, points: at.map(([x, y]) => `${Math.round(x * 100) / 100},${Math.round(y * 100) / 100}`).join(' '),
      }));
    }
    mine.forEach((p, i) => {
      svg.append(svgElement('g', { class: `${series} ca-frontier-point`, tabindex: 0, 'aria-label': pointLabel(p) },
        svgElement('circle', { class: 'ca-qec-dot', cx: at[i][0], cy: at[i][1], r: 4 }),
        svgElement('title', {}, pointTitle(p))));
    });
    const last = at[at.length - 1];
    if (last) legends.push({ series, text: `d = ${d}`, y: last[1] });
  });
  const boxes = placeLabels(legends.map(({ text, y }) => ({
    candidates: LEGEND_SHIFTS.map((shift) => ({ x: LEGEND_X, y: y + shift - LEGEND_SIZE / 2, w: textWidth(text, LEGEND_SIZE), h: LEGEND_SIZE })),
  })), { bounds: { x: 0, y: 0, w: 520, h: 240 } });
  legends.forEach(({ series, text }, i) => {
    const y = boxes[i].y + LEGEND_SIZE / 2;
    svg.append(svgElement('text', { class: `${series} ca-qec-legend`, x: LEGEND_X, y: Math.round(y * 100) / 100, 'dominant-baseline': 'middle' }, text));
  });
  return svg;
}
