import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

installFakeDom();
const land = await import('../../src/landscape/pane.js');
const pulse = await import('../../src/pulse/pane.js');
const schedule = await import('../../src/pulse/schedule.js');

const byId = (node, id) => node.querySelector(`#${id}`);
const text = (node, id) => byId(node, id).textContent;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('short numbers: exponent form past 10^4 and below 0.001, else rounded without trailing zeros', () => {
  const cases = [
    [12345, 3, '1.23e+4'], [0.0004, 3, '4.00e-4'], [1.5, 3, '1.5'], [0, 3, '0'], [10000, 3, '1.00e+4'],
    [9999.9996, 3, '10000'], [0.001, 3, '0.001'], [-0.0004, 3, '-4.00e-4'], [2.123456, 6, '2.123456'],
    [132.004, 2, '132'], [-0.0001, 2, '-1.0e-4'], [1.23456, 3, '1.235'], [-0.0000001, 6, '-1.00000e-7'],
  ];
  for (const [value, decimals, want] of cases) assert.equal(schedule.shortNumber(value, decimals), want, `${value}, ${decimals}`);
  assert.equal(schedule.shortNumber(0.5), '0.5');
  assert.equal(schedule.counted(1, 'frame'), '1 frame');
  assert.equal(schedule.counted(0, 'gate call'), '0 gate calls');
});

// A schedule of 200 samples on two frames: a play, a capture, a barrier, a phase shift, a delay.
const twoFrames = {
  duration: 200, duration_ns: 44.44, dt_ns: 0.2222,
  frames: [
    { name: 'q0', kind: 'drive', port: 'd0', qubit: 0 },
    { name: 'c0', kind: 'measure', port: 'a0', qubit: 0 },
  ],
  calls: [
    { name: 'x', params: [], qubits: [0], start: 0, end: 64, line: 18 },
    { name: 'rz', params: [0.5], qubits: [0, 1], start: 64, end: 64, line: 19 },
  ],
  instructions: [
    { op: 'play', frame: 0, start: 0, length: 64, waveform: 0, phase: 0, frequency_hz: 5e9, line: 11 },
    { op: 'capture', frame: 1, start: 100, length: 100, bit: 'c', line: 15 },
    { op: 'barrier', frame: 0, start: 100, length: 0, line: 20 },
    { op: 'shift_phase', frame: 0, start: 64, length: 0, value: 1.5, line: 21 },
    { op: 'delay', frame: 0, start: 70, length: 10, line: 22 },
  ],
  waveforms: [{ name: 'drag', samples: [[0, 0], [0.3, 0.4], [0.1, 0]], samples_every: 32 }],
};

test('the schedule: geometry, lanes, calls alternating, every mark with its title', () => {
  const g = schedule.scheduleGeometry(twoFrames);
  assert.deepEqual([g.lanes, g.height, g.amplitude, g.x(0), g.x(200), g.x(100)], [2, 144, 0.5, 132, 748, 440]);
  const empty = schedule.scheduleGeometry({ duration: 0 });
  assert.deepEqual([empty.lanes, empty.height, empty.amplitude, empty.x(1)], [1, 100, 1e-12, 748]);

  const svg = schedule.pulseSchedule(twoFrames);
  assert.equal(svg.getAttribute('viewBox'), '0 0 760 144');
  assert.equal(svg.getAttribute('class'), 'ca-pulse-svg');
  assert.equal(svg.getAttribute('role'), 'img');
  assert.equal(svg.getAttribute('aria-label'), 'Pulse schedule: 200 samples (44.44 ns) on 2 frames, 2 gate calls');

  const calls = svg.querySelectorAll('g.ca-pulse-call');
  assert.equal(calls.length, 2);
  assert.equal(calls[0].querySelector('path.ca-pulse-bracket').getAttribute('d'), 'M132 14V6H329.12V14');
  // A call of no length is 2 wide, one line lower than its neighbour.
  assert.equal(calls[1].querySelector('path.ca-pulse-bracket').getAttribute('d'), 'M329.12 24V16H331.12V24');
  assert.equal(calls[1].querySelector('text.ca-pulse-call-label').textContent, 'rz(0.5) $0, $1');
  assert.equal(calls[1].querySelector('text').getAttribute('y'), '15');
  assert.equal(calls[0].querySelector('title').textContent, 'x $0: samples 0–64, line 18');

  const lanes = svg.querySelectorAll('g.ca-pulse-lane');
  assert.deepEqual(lanes.map((l) => [l.getAttribute('class'), l.getAttribute('data-frame')]),
    [['ca-pulse-lane drive', 'q0'], ['ca-pulse-lane measure', 'c0']]);
  assert.equal(lanes[1].querySelector('line.ca-pulse-base').getAttribute('y1'), '96');
  assert.equal(lanes[1].querySelector('text.ca-pulse-frame').getAttribute('y'), '92');
  assert.equal(lanes[1].querySelector('text.ca-pulse-port').textContent, 'a0 · measure $0');

  const play = lanes[0].querySelector('g.ca-pulse-play');
  const box = play.querySelector('rect.ca-pulse-box');
  assert.deepEqual(['x', 'y', 'width', 'height'].map((a) => box.getAttribute(a)), ['132', '33', '197.12', '38']);
  // Samples kept one in 32: at 0, 32 and 64, scaled by the largest modulus 0.5 to 17 units.
  assert.equal(play.querySelector('polyline.ca-pulse-env').getAttribute('points'),
    '132,52 132,52 230.56,35 329.12,48.6 329.12,52');
  assert.equal(play.querySelector('title').textContent,
    'play drag on q0: samples 0–64 (96 samples), phase 0 rad at 5 GHz, line 11');
  assert.equal(lanes[1].querySelector('g.ca-pulse-capture').querySelector('title').textContent, 'capture on c0: samples 100–200 into c, line 15');
  assert.equal(lanes[1].querySelector('rect.ca-pulse-cap').getAttribute('height'), '38');
  const barrier = lanes[0].querySelector('line.ca-pulse-barrier');
  assert.deepEqual(['x1', 'y1', 'y2'].map((a) => barrier.getAttribute(a)), ['440', '32', '72']);
  assert.equal(barrier.querySelector('title').textContent, 'barrier at sample 100');
  const tick = lanes[0].querySelector('circle.ca-pulse-tick');
  assert.deepEqual(['cy', 'r'].map((a) => tick.getAttribute(a)), ['36', '3']);
  assert.equal(tick.querySelector('title').textContent, 'shift_phase(1.5) at sample 64, line 21');
  // A delay draws nothing: the first lane holds its base, two texts, the play, the barrier and the dot.
  assert.equal(lanes[0].children.length, 6);

  const axis = svg.querySelector('g.ca-pulse-axis');
  assert.equal(axis.querySelector('line').getAttribute('y1'), '122');
  assert.deepEqual(axis.querySelectorAll('text').map((t) => [t.getAttribute('x'), t.getAttribute('y'), t.getAttribute('text-anchor'), t.textContent]),
    [['132', '138', 'start', '0'], ['748', '138', 'end', '200 samples · 44.44 ns at dt = 0.2222 ns']]);
});

test('the schedule: one frame and one gate call take the singular words; a capture without a bit', () => {
  const one = {
    duration: 10, duration_ns: 12345, dt_ns: 1,
    frames: [{ name: 'q0', kind: 'drive', port: 'd0', qubit: 0 }],
    calls: [{ name: 'x', params: [], qubits: [0], start: 0, end: 10, line: 3 }],
    instructions: [{ op: 'capture', frame: 0, start: 2, length: 3, line: 4 }], waveforms: [],
  };
  const svg = schedule.pulseSchedule(one);
  assert.equal(svg.getAttribute('aria-label'), 'Pulse schedule: 10 samples (1.23e+4 ns) on 1 frame, 1 gate call');
  assert.equal(svg.querySelector('g.ca-pulse-capture').querySelector('title').textContent, 'capture on q0: samples 2–5, line 4');
  assert.equal(pulse.scheduleSummary(one, true),
    '10 samples (1.23e+4 ns) at dt = 1 ns on 1 frame: 0 plays, 1 capture, 1 gate call; the schedule is sealed and its seal verifies here.');
  assert.equal(pulse.scheduleSummary(twoFrames, false),
    '200 samples (44.44 ns) at dt = 0.2222 ns on 2 frames: 1 play, 1 capture, 2 gate calls; the schedule is sealed and its seal DOES NOT VERIFY here.');
});

test('the landscape request: seeds 4 for all but a run, empty fields send nothing', () => {
  const cases = [
    ['run', '1', '', { program: 'p', seed: '1' }],
    ['replay', ' 7 ', ' 0.5 ', { program: 'p', seed: '7', temperature: '0.5', seeds: 4 }],
    ['sweep', '', '', { program: 'p', seeds: 4 }],
    ['compare', '  ', '2', { program: 'p', temperature: '2', seeds: 4 }],
  ];
  for (const [op, seed, temperature, want] of cases) assert.deepEqual(land.landscapeRequest(op, 'p', seed, temperature), want, op);
  assert.equal(land.LANDSCAPE_EXAMPLE.split('\n').length, 9);
  assert.ok(land.LANDSCAPE_EXAMPLE.endsWith('solve restarts=4 steps=20\n'));
  assert.deepEqual(land.LANDSCAPE_OPERATIONS.map(([op]) => op), ['run', 'replay', 'sweep', 'compare']);
});

test('the landscape lines of each operation', () => {
  assert.equal(land.memberText({ id: 'ref-1', kernels: [{ kernel: 'a/b/anneal', parity: 'even' }, { kernel: 'walk', parity: 'odd' }] }, 'Reference.'),
    'Ran on ref-1 (anneal even, walk odd). Reference.');
  assert.equal(land.memberText({ id: 'ref-1', kernel: 'x/y/z', parity: 'p0' }, 'L'), 'Ran on ref-1 (z p0). L');
  const run = {
    verdict: 'reached', summary: 'the lowest energy', state: '0,1,1', energy: -2,
    truth: { arrangements: 27, lowest: -2 }, replay: 'abc', joules: { line: '1 J', left_out: { line: 'and more' } },
  };
  assert.deepEqual(land.landscapeLines('run', run), {
    verdict: 'REACHED: the lowest energy',
    state: 'State 0,1,1, energy -2; all 27 arrangements checked, the lowest -2. Replay digest abc.',
    joules: '1 J and more', table: '',
  });
  for (const truth of [null, undefined]) {
    assert.equal(land.stateText({ ...run, truth }), 'State 0,1,1, energy -2; too many arrangements to check them all. Replay digest abc.');
  }
  assert.equal(land.joulesText({ line: '2 J' }), '2 J');
  assert.equal(land.landscapeLines('replay', { seeds: 4, lines: 'a\nb' }).table, 'a\nb');
  assert.match(land.landscapeLines('replay', { seeds: 4 }).verdict, /^4 seeds, one line each: the seed, .* the replay digest\.$/);
  const sweep = land.landscapeLines('sweep', { rows: [
    { temperature: 0.5, is_default: false, mode: 'anneal', best_energy: -2, mean_energy: -1.5, priced_per_run: '3 nJ' },
    { temperature: 1, is_default: true, mode: 'anneal', best_energy: -2, mean_energy: -2, priced_per_run: '3 nJ' },
    { temperature: 1.1547005383792515, is_default: false, mode: 'anneal', best_energy: -2, mean_energy: -2, priced_per_run: '3 nJ' },
    { temperature: '1.1547005383792515', is_default: false, mode: 'anneal', best_energy: -2, mean_energy: -2, priced_per_run: '3 nJ' },
  ] });
  assert.equal(sweep.verdict, '4 temperatures, the same budget at each.');
  assert.equal(sweep.table, ['T 0.5  anneal  best -2  mean -1.5  3 nJ', 'T 1*  anneal  best -2  mean -2  3 nJ',
    'T 1.155  anneal  best -2  mean -2  3 nJ', 'T 1.155  anneal  best -2  mean -2  3 nJ'].join('\n'));
  const compare = (exact) => land.landscapeLines('compare', { target: -2, target_is_exact: exact, rows: [
    { solver: 'greedy', reached_target: 3, runs: 4, best_energy: -2, operations_per_run: 90 },
  ] });
  assert.equal(compare(true).verdict, 'Target -2, from every arrangement.');
  assert.equal(compare(false).verdict, 'Target -2, the lowest any solver found.');
  assert.equal(compare(true).table, 'greedy  3/4 at target  best -2  90 operations a run');
});

test('the landscape seal line', () => {
  const holds = 'the seal verifies here, the answer holds every rule of its form';
  assert.equal(land.sealText({ valid: true, signer: 'did:key:z6', landscape: { recomputed: { energy: true, plan: true } } }),
    `Sealed by did:key:z6; ${holds}, and its energy and plan are its program’s.`);
  assert.equal(land.sealText({ valid: true, landscape: { recomputed: null } }), `Sealed by this engine; ${holds}.`);
  assert.equal(land.sealText({ valid: false, reasons: ['signature', 'digest'], landscape: { problems: ['check 3', 'check 9'] } }),
    'Its receipt DOES NOT VERIFY here: signature, digest (check 3; check 9).');
  assert.equal(land.sealText(null), 'Its receipt DOES NOT VERIFY here: unread.');
});

function landscapeEngine({ fail = false, verify = { valid: true, signer: 'did:key:me', landscape: { recomputed: { energy: true, plan: true } } } } = {}) {
  const asked = [];
  return {
    asked,
    async landscape(op, request) {
      asked.push(['landscape', op, request]);
      if (fail) throw new Error('line 3: vars wants a number');
      return { result: { member: { id: 'ref', kernel: 'k/one', parity: 'even' }, label: 'Emulated.', verdict: 'reached', summary: 's',
        state: '011', energy: -2, truth: null, replay: 'r0', joules: { line: '5 nJ' } } };
    },
    async verify(answer) {
      asked.push(['verify', answer.result.replay]);
      if (verify instanceof Error) throw verify;
      return verify;
    },
  };
}

test('the landscape pane: the request sent, every line, the seal, and a refusal', async () => {
  const engine = landscapeEngine();
  const pane = land.landscapePane({ engine });
  const { node } = pane;
  assert.equal(node.getAttribute('id'), 'ca-land-pane');
  assert.equal(node.getAttribute('class'), 'ca-pane ca-land');
  assert.equal(byId(node, 'ca-land').hasAttribute('open'), false);
  assert.equal(byId(node, 'ca-land-program').value, land.LANDSCAPE_EXAMPLE);
  assert.equal(byId(node, 'ca-land-program').getAttribute('rows'), '9');
  assert.equal(text(node, 'ca-land-receipt'), 'Write a program, or run the example.');
  assert.deepEqual(byId(node, 'ca-land-op').querySelectorAll('option').map((o) => o.textContent),
    ['Run', 'Replay seeds', 'Sweep temperatures', 'Compare with classical methods']);
  // The fake document keeps a field's value as its attribute only: set it as a browser would.
  assert.equal(byId(node, 'ca-land-seed').getAttribute('value'), '1');
  assert.equal(byId(node, 'ca-land-temperature').getAttribute('placeholder'), 'the program’s');
  byId(node, 'ca-land-seed').value = '1';
  byId(node, 'ca-land-op').value = 'run';
  byId(node, 'ca-land-temperature').value = '';
  const running = pane.run();
  assert.equal(text(node, 'ca-land-receipt'), 'Running on the reference…');
  assert.equal(byId(node, 'ca-land-run').disabled, true);
  await pane.run();  // ignored while in flight
  await running;
  assert.deepEqual(engine.asked, [['landscape', 'run', { program: land.LANDSCAPE_EXAMPLE, seed: '1' }], ['verify', 'r0']]);
  assert.equal(text(node, 'ca-land-member'), 'Ran on ref (one even). Emulated.');
  assert.equal(text(node, 'ca-land-verdict'), 'REACHED: s');
  assert.equal(text(node, 'ca-land-state'), 'State 011, energy -2; too many arrangements to check them all. Replay digest r0.');
  assert.equal(text(node, 'ca-land-joules'), '5 nJ');
  assert.match(text(node, 'ca-land-receipt'), /^Sealed by did:key:me; .*, and its energy and plan are its program’s\.$/);
  assert.equal(byId(node, 'ca-land-run').disabled, false);

  byId(node, 'ca-land-op').value = 'sweep';
  byId(node, 'ca-land-seed').value = '';
  await pane.run();
  assert.deepEqual(engine.asked[2], ['landscape', 'sweep', { program: land.LANDSCAPE_EXAMPLE, seeds: 4 }]);

  const unsealed = landscapeEngine({ verify: new Error('no bridge') });
  const second = land.landscapePane({ engine: unsealed });
  second.node.querySelector('#ca-land-op').value = 'run';
  await second.run();
  assert.equal(text(second.node, 'ca-land-receipt'), 'Its receipt DOES NOT VERIFY here: unread.');

  const refusing = land.landscapePane({ engine: landscapeEngine({ fail: true }) });
  refusing.node.querySelector('#ca-land-op').value = 'run';
  await refusing.run();
  assert.equal(text(refusing.node, 'ca-land-receipt'), 'Refused: line 3: vars wants a number');
  for (const id of ['ca-land-verdict', 'ca-land-state', 'ca-land-member', 'ca-land-joules', 'ca-land-table']) {
    assert.equal(text(refusing.node, id), '', id);
  }
  assert.equal(byId(refusing.node, 'ca-land-run').disabled, false);
});

test('the pulse run lines', () => {
  assert.equal(pulse.capturesText([{ qubit: 0, bit: 'c', p1: 0.5 }, { qubit: 1, p1: 1 }]), '$0 → c: P(1) = 0.500000; $1: P(1) = 1.000000');
  assert.equal(pulse.capturesText([]), 'no capture: the final state read');
  assert.equal(pulse.countsText({ 0: 480, 1: 520 }), '0: 480, 1: 520');
  for (const none of [undefined, null, {}]) assert.equal(pulse.countsText(none), 'none (the captures start at different samples)');
  for (const [field, shots] of [['250', 250], [' 0 ', 0], ['ten', 1000], ['-5', 1000], ['', 1000], ['12.5', 12]]) {
    assert.equal(pulse.pulseShots(field), shots, field);
  }
  assert.equal(pulse.PULSE_EXAMPLE.split('\n').length, 21);
  assert.equal(pulse.PULSE_EXAMPLE.split('\n')[1], 'defcalgrammar "openpulse";');
});

const pulseAnswer = {
  counts: { 0: 3, 1: 997 },
  accuracy: { class: 'bounded', bound: 0.000123, truncation_bound: 0.0000456, rounding_estimate: 1e-12 },
  pulse: {
    captures: [{ qubit: 0, bit: 'c', p1: 0.9971234 }],
    integrator: { substeps: 1, step_ns: 0.2222, order: 4 },
    calibration: { program: 'a'.repeat(64), calibrations: 'b'.repeat(64), schedule: 'c'.repeat(64), device: 'd'.repeat(64) },
    density_hash: 'e'.repeat(64),
  },
};

function pulseEngine({ failSchedule = null, failRun = null, valid = true } = {}) {
  const asked = [];
  return {
    asked,
    async pulse(op, args) {
      asked.push(['pulse', op, args]);
      if (failSchedule) throw new Error(failSchedule);
      return { result: twoFrames };
    },
    async run(request) {
      asked.push(['run', request]);
      if (failRun) throw new Error(failRun);
      return { result: pulseAnswer };
    },
    async verify() {
      asked.push(['verify']);
      return { valid };
    },
  };
}

test('the pulse pane: drawn when opened, run with its lines and bindings, the example loaded', async () => {
  let editorText = 'OPENQASM 3.0; bit c;';
  const engine = pulseEngine();
  const pane = pulse.pulsePane({ engine, source: () => editorText, load: (t) => { editorText = t; } });
  const { node } = pane;
  assert.equal(node.getAttribute('class'), 'ca-pane ca-pulse');
  assert.equal(text(node, 'ca-pulse-summary'), pulse.PULSE_START);
  const details = byId(node, 'ca-pulse');
  details.setAttribute('open', '');
  details.open = true;
  details.dispatch('toggle');
  assert.equal(text(node, 'ca-pulse-summary'), 'Reading the program’s calibrations…');
  await settle();
  assert.deepEqual(engine.asked.slice(0, 2), [['pulse', 'schedule', { qasm: 'OPENQASM 3.0; bit c;' }], ['verify']]);
  assert.equal(byId(node, 'ca-pulse-timeline').querySelectorAll('svg').length, 1);
  assert.match(text(node, 'ca-pulse-summary'), /^200 samples .* its seal verifies here\.$/);

  byId(node, 'ca-pulse-shots').value = 'many';
  await byId(node, 'ca-pulse-run').dispatch('click');
  await settle();
  assert.deepEqual(engine.asked[2], ['run', { qasm: 'OPENQASM 3.0; bit c;', method: 'pulse', shots: 1000 }]);
  assert.equal(text(node, 'ca-pulse-result'),
    '$0 → c: P(1) = 0.997123. Counts 0: 3, 1: 997. Accuracy bounded: every probability within 1.23e-4 of the model’s exact '
    + 'solution (truncation proved 4.6e-5, rounding estimated 1.0e-12); 1 step of 0.222 ns a sample, order 4. '
    + 'The result is sealed and its seal verifies here.');
  assert.equal(text(node, 'ca-pulse-binds'),
    `The receipt binds the program ${'a'.repeat(12)}…, its calibrations ${'b'.repeat(12)}…, the schedule ${'c'.repeat(12)}…, `
    + `the device ${'d'.repeat(12)}… and the final state ${'e'.repeat(12)}…, the same bits on every platform.`);
  // The schedule is shown already: the run does not draw it again.
  assert.equal(engine.asked.filter(([what]) => what === 'pulse').length, 1);

  byId(node, 'ca-pulse-example').dispatch('click');
  assert.equal(editorText, pulse.PULSE_EXAMPLE);
  assert.equal(text(node, 'ca-pulse-result'), '');
  assert.equal(text(node, 'ca-pulse-binds'), '');
  await settle();
  assert.deepEqual(engine.asked.at(-2), ['pulse', 'schedule', { qasm: pulse.PULSE_EXAMPLE }]);
});

test('the pulse pane: a load the page declines (a review is open) changes nothing here', async () => {
  const engine = pulseEngine();
  const loads = [];
  const pane = pulse.pulsePane({ engine, source: () => 'p', load: (t) => { loads.push(t); return false; } });
  byId(pane.node, 'ca-pulse-example').dispatch('click');
  await settle();
  assert.deepEqual(loads, [pulse.PULSE_EXAMPLE]);
  assert.deepEqual(engine.asked, []);
  assert.equal(text(pane.node, 'ca-pulse-summary'), pulse.PULSE_START);
});

test('the pulse pane: a refused schedule and a refused run; a run draws the schedule when none is shown', async () => {
  const refused = pulseEngine({ failSchedule: 'the program has no calibrations', failRun: 'pulse: no defcal for h' });
  const pane = pulse.pulsePane({ engine: refused, source: () => 'x', load: () => {} });
  await pane.show();
  assert.equal(text(pane.node, 'ca-pulse-summary'), 'the program has no calibrations Load the pulse example to see one.');
  assert.equal(byId(pane.node, 'ca-pulse-timeline').childNodes.length, 0);
  assert.equal(byId(pane.node, 'ca-pulse-draw').disabled, false);
  byId(pane.node, 'ca-pulse-run').dispatch('click');
  await settle();
  assert.equal(text(pane.node, 'ca-pulse-result'), 'pulse: no defcal for h');
  assert.equal(text(pane.node, 'ca-pulse-binds'), '');
  assert.equal(byId(pane.node, 'ca-pulse-run').disabled, false);

  const unsealed = pulseEngine({ valid: false });
  const fresh = pulse.pulsePane({ engine: unsealed, source: () => 'p', load: () => {} });
  byId(fresh.node, 'ca-pulse-shots').value = '20';
  byId(fresh.node, 'ca-pulse-run').dispatch('click');
  await settle();
  await settle();
  assert.deepEqual(unsealed.asked.map(([what]) => what), ['run', 'verify', 'pulse', 'verify']);
  assert.equal(unsealed.asked[0][1].shots, 20);
  assert.match(text(fresh.node, 'ca-pulse-result'), /its seal DOES NOT VERIFY here\.$/);
  assert.match(text(fresh.node, 'ca-pulse-summary'), /its seal DOES NOT VERIFY here\.$/);
});
