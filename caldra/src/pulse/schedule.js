// The pulse schedule drawn as an SVG: one lane per frame on a shared time axis, each play a box
// with its envelope, captures boxed, barriers as lines, other frame operations as dots, and the
// gate calls as alternating brackets above the lanes. Every text goes in as text.
//
// pulseSchedule(schedule) -> the `svg.ca-pulse-svg`
import { svgElement } from '../circuit/svg.js';
import { shortNumber, counted } from './short_number.js';

export { shortNumber, counted } from './short_number.js';

export const SCHEDULE_WIDTH = 760;
export const AXIS_LEFT = 132;
export const AXIS_RIGHT = SCHEDULE_WIDTH - 12;
export const LANE_TOP = 30;
export const LANE_HEIGHT = 44;

const list = (value) => (Array.isArray(value) ? value : []);
const modulus = (pair) => Math.hypot(Number(pair?.[0]) || 0, Number(pair?.[1]) || 0);
const at = (value) => shortNumber(value, 2);

// The figures the drawing is laid out by.
export function scheduleGeometry(schedule) {
  const frames = list(schedule?.frames);
  const lanes = Math.max(frames.length, 1);
  const duration = Math.max(Number(schedule?.duration) || 0, 1);
  let amplitude = 1e-12;
  for (const waveform of list(schedule?.waveforms)) {
    for (const pair of list(waveform?.samples)) amplitude = Math.max(amplitude, modulus(pair));
  }
  return {
    lanes,
    height: LANE_TOP + LANE_HEIGHT * lanes + 26,
    amplitude,
    x: (sample) => AXIS_LEFT + (Number(sample) / duration) * (AXIS_RIGHT - AXIS_LEFT),
  };
}

const titled = (tag, attributes, title, ...children) => svgElement(tag, attributes, svgElement('title', {}, title), ...children);

export function callLabel(call) {
  const params = list(call?.params);
  const qubits = list(call?.qubits).map((q) => `$${q}`).join(', ');
  return `${call?.name ?? ''}${params.length ? `(${params.map((p) => shortNumber(p)).join(', ')})` : ''} ${qubits}`;
}

function callsGroup(calls, g) {
  return svgElement('g', { class: 'ca-pulse-calls' }, calls.map((call, i) => {
    const x0 = g.x(call.start);
    const x1 = Math.max(g.x(call.end), x0 + 2);
    const y = 6 + 10 * (i % 2);
    const label = callLabel(call);
    return titled('g', { class: 'ca-pulse-call' }, `${label}: samples ${call.start}–${call.end}, line ${call.line}`,
      svgElement('path', { class: 'ca-pulse-bracket', d: `M${at(x0)} ${at(y + 8)}V${at(y)}H${at(x1)}V${at(y + 8)}` }),
      svgElement('text', { class: 'ca-pulse-call-label', x: (x0 + x1) / 2, y: y - 1, 'text-anchor': 'middle' }, label));
  }));
}

function instructionMark(instruction, frame, schedule, g, top, middle) {
  const start = Number(instruction.start) || 0;
  const length = Number(instruction.length) || 0;
  const x0 = g.x(start);
  const x1 = g.x(start + length);
  const box = (cls) => svgElement('rect', { class: cls, x: x0, y: top + 3, width: Math.max(x1 - x0, 1), height: 38 });
  switch (instruction.op) {
    case 'play': {
      const waveform = list(schedule.waveforms)[instruction.waveform] ?? {};
      const samples = list(waveform.samples);
      const every = Number(waveform.samples_every) || 1;
      const points = [`${at(x0)},${at(middle)}`];
      samples.forEach((pair, j) => {
        points.push(`${at(g.x(start + j * every))},${at(middle - (modulus(pair) / g.amplitude) * 17)}`);
      });
      points.push(`${at(x1)},${at(middle)}`);
      const title = `play ${waveform.name ?? ''} on ${frame.name}: samples ${start}–${start + length} `
        + `(${samples.length * every} samples), phase ${shortNumber(instruction.phase ?? 0)} rad at `
        + `${shortNumber((Number(instruction.frequency_hz) || 0) / 1e9, 6)} GHz, line ${instruction.line}`;
      return titled('g', { class: 'ca-pulse-play' }, title, box('ca-pulse-box'),
        svgElement('polyline', { class: 'ca-pulse-env', points: points.join(' ') }));
    }
    case 'capture': {
      const into = instruction.bit === undefined || instruction.bit === null ? '' : ` into ${instruction.bit}`;
      return titled('g', { class: 'ca-pulse-capture' },
        `capture on ${frame.name}: samples ${start}–${start + length}${into}, line ${instruction.line}`, box('ca-pulse-cap'));
    }
    case 'barrier':
      return titled('line', { class: 'ca-pulse-barrier', x1: x0, y1: top + 2, x2: x0, y2: top + 42 }, `barrier at sample ${start}`);
    case 'delay':
      return null;
    default:
      return titled('circle', { class: 'ca-pulse-tick', cx: x0, cy: top + 6, r: 3 },
        `${instruction.op}(${shortNumber(instruction.value ?? 0, 6)}) at sample ${start}, line ${instruction.line}`);
  }
}

function laneGroup(frame, f, schedule, g) {
  const top = LANE_TOP + LANE_HEIGHT * f;
  const middle = top + 22;
  const marks = list(schedule.instructions).filter((instruction) => instruction?.frame === f)
    .map((instruction) => instructionMark(instruction, frame, schedule, g, top, middle));
  return svgElement('g', { class: `ca-pulse-lane ${frame.kind ?? ''}`.trim(), 'data-frame': frame.name },
    svgElement('line', { class: 'ca-pulse-base', x1: AXIS_LEFT, y1: middle, x2: AXIS_RIGHT, y2: middle }),
    svgElement('text', { class: 'ca-pulse-frame', x: 4, y: middle - 4 }, String(frame.name ?? '')),
    svgElement('text', { class: 'ca-pulse-port', x: 4, y: middle + 10 }, `${frame.port} · ${frame.kind} $${frame.qubit}`),
    marks);
}

export function pulseSchedule(schedule) {
  const g = scheduleGeometry(schedule);
  const frames = list(schedule?.frames);
  const calls = list(schedule?.calls);
  const ns = shortNumber(schedule?.duration_ns ?? 0);
  const axisY = LANE_TOP + LANE_HEIGHT * g.lanes + 4;
  return svgElement('svg', {
    viewBox: `0 0 ${SCHEDULE_WIDTH} ${g.height}`, class: 'ca-pulse-svg', role: 'img',
    'aria-label': `Pulse schedule: ${schedule?.duration} samples (${ns} ns) on ${counted(frames.length, 'frame')}, `
      + `${counted(calls.length, 'gate call')}`,
  },
  callsGroup(calls, g),
  frames.map((frame, f) => laneGroup(frame, f, schedule, g)),
  svgElement('g', { class: 'ca-pulse-axis' },
    svgElement('line', { x1: AXIS_LEFT, y1: axisY, x2: AXIS_RIGHT, y2: axisY }),
    svgElement('text', { x: AXIS_LEFT, y: axisY + 16, 'text-anchor': 'start' }, '0'),
    svgElement('text', { x: AXIS_RIGHT, y: axisY + 16, 'text-anchor': 'end' },
      `${schedule?.duration} samples · ${ns} ns at dt = ${schedule?.dt_ns} ns`)));
}
