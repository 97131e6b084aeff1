import { test } from 'node:test';
import assert from 'node:assert/strict';
import { splitList, requestFrom, runTitle, leadingInteger, settingsProblem } from '../../src/run/request.js';
import { EXAMPLES } from '../../src/run/examples.js';
import { translateIn } from '../../src/translate.js';
import { authorshipText, refusalBlocks, resultPane, resultView, ranInText } from '../../src/run/result_view.js';
import { installFakeDom } from './fake_dom.mjs';

test('splitList splits on commas and line feeds, trims, drops empties', () => {
  for (const [text, list] of [
    ['Z0 Z1, X0 X1', ['Z0 Z1', 'X0 X1']],
    ['Z0 Z1\nX0 X1', ['Z0 Z1', 'X0 X1']],
    [' , ,', []],
    ['', []],
    [undefined, []],
    ['000,\n\n 111 ', ['000', '111']],
  ]) assert.deepEqual(splitList(text), list, JSON.stringify(text));
});

const base = { qasm: 'OPENQASM 3.0;\n', shots: '', seed: '', observables: '', amplitudes: '', noise: {}, method: 'auto', mitigate: 'none', target: null };
const build = (values) => requestFrom({ ...base, ...values });

test('the request: shots, seed, lists and method only when set', () => {
  const cases = [
    [{}, {}],
    [{ shots: '2.7' }, { shots: 2 }],
    [{ shots: '0' }, {}],
    [{ shots: '-3' }, {}],
    [{ shots: 'many' }, {}],
    [{ seed: '0' }, { seed: 0 }],
    [{ seed: ' 12abc' }, { seed: 12 }],
    [{ seed: '-1' }, {}],
    [{ observables: 'Z0 Z1\nX0 X1' }, { observables: ['Z0 Z1', 'X0 X1'] }],
    [{ observables: ' , ,' }, {}],
    [{ amplitudes: '000, 111' }, { amplitudes: ['000', '111'] }],
    [{ method: 'stabilizer' }, { method: 'stabilizer' }],
  ];
  for (const [values, members] of cases) {
    assert.deepEqual(build(values), { qasm: base.qasm, ...members }, JSON.stringify(values));
  }
  assert.equal(Number.isNaN(leadingInteger('')), true);
});

test('the request: noise only with positive rates, mitigation only with noise, never with a target', () => {
  assert.deepEqual(build({ noise: { depolarizing_1q: '0.01', readout: '0', dephasing: 'x', amplitude_damping: '' }, mitigate: 'zne' }),
    { qasm: base.qasm, noise: { depolarizing_1q: 0.01 }, mitigate: 'zne' });
  assert.deepEqual(build({ mitigate: 'zne' }), { qasm: base.qasm });
  const target = { name: 'lab-5' };
  assert.deepEqual(build({ noise: { readout: '0.02' }, mitigate: 'zne', target }), { qasm: base.qasm, target });
});

test('runTitle: the program\'s name, else its first comment, else its size and kind', () => {
  const bell = 'OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  const ghz = `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[40] q;\nbit[40] c;\nh q[0];\n${Array.from({ length: 39 }, (_, i) => `cx q[${i}], q[${i + 1}];`).join('\n')}\nc = measure q;\n`;
  const cases = [
    [bell, 'Bell pair', 'Bell pair'],
    [bell, '', 'Clifford circuit · 2 qubits · 2 gates'],
    [ghz, '', 'Clifford circuit · 40 qubits · 40 gates'],
    ['OPENQASM 3.0;\nqubit q;\nrx(0.3) q;\n', '', 'circuit · 1 qubit · 1 gate'],
    ['OPENQASM 3.0;\nqubit[2] q;\nctrl @ x q[0], q[1];\n', '', 'circuit · 2 qubits · 1 gate'],
    ['OPENQASM 3.0;\n// GHZ, the long way\nqubit[3] q;\nh q[0];\n', '', 'GHZ, the long way'],
    ['/* a block\n   comment */\nqubit q;\n', '', 'a block comment'],
    ['// @lock\nqubit q;\n// @unlock\n// mine\nx q;', '', 'mine'],
    ['OPENQASM 3.0;\nqubit[3] q;\nfor uint i in [0:1] { cx q[i], q[i + 1]; }\n', '', 'Clifford circuit · 3 qubits'],
    ['OPENQASM 2.0;\nqreg q[5];\nh q[0];\n', '', 'Clifford circuit · 5 qubits · 1 gate'],
    ['', '', ''],
  ];
  for (const [program, name, title] of cases) assert.equal(runTitle(program, name), title, program);
  assert.equal(runTitle(`// ${'a'.repeat(80)}`).length, 60);
});

test('the examples: the Bell pair first, every program with the header lines and line feeds', () => {
  assert.deepEqual(EXAMPLES.map((e) => e.id), ['bell', 'ghz', 'rotation', 'qft', 'teleport', 'grover', 'noisy-bell']);
  assert.equal(EXAMPLES[0].job.qasm,
    'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n');
  assert.deepEqual(EXAMPLES[0].job.observables, ['Z0 Z1', 'X0 X1']);
  for (const e of EXAMPLES) {
    assert.ok(e.job.qasm.startsWith('OPENQASM 3.0;\ninclude "stdgates.inc";\n'), e.id);
    assert.ok(e.job.qasm.endsWith(';\n'), e.id);
    assert.equal(e.job.verdict, undefined, e.id);
  }
  const lines = (id) => EXAMPLES.find((e) => e.id === id).job.qasm.split('\n');
  assert.equal(lines('ghz').filter((l) => l.startsWith('cx ')).length, 39);
  assert.equal(lines('grover').filter((l) => l === 'ccx q[0], q[1], q[2];').length, 4, 'the round twice');
});

test('the authorship text of an attested request', () => {
  const history = { contributors: [{ hand: 'person', name: 'Ada', gates: 3 }, { hand: 'assistant', gates: 1 }, { hand: 'engine' }],
    of: { gates: 4 }, version: 'v2' };
  assert.equal(authorshipText(history, (hand) => ({ person: 'you' })[hand]), '3 by you (Ada), 1 by assistant · of 4 gates in v2');
  assert.equal(authorshipText({ contributors: [] }), 'no gates · of 0 gates in ');
  // An origin reads as where the gates came from, not as a hand "by" someone.
  const opened = { contributors: [{ hand: 'origin', name: 'the example Bell pair', gates: 2 }], of: { gates: 2 }, version: 'v0' };
  assert.equal(authorshipText(opened, (hand) => ({ origin: 'where it came from' })[hand]), '2 from the example Bell pair · of 2 gates in v0');
  assert.equal(translateIn('zh-CN', 'frame.written', { parts: translateIn('zh-CN', 'frame.gates_from', { n: 2, who: '示例“贝尔对”' }), of: 2, version: 'v0' }),
    '2 个来自示例“贝尔对” · v0 共 2 个门');
});

test("the ran-in figure: the result's own, else the provider's record, else this page's clock, else none", () => {
  const minutes = { submitted_ms: 1_000_000, finished_ms: 1_000_000 + 4 * 60_000 + 12_000 };
  for (const [job, took, text] of [
    [{ result: { elapsed_ms: 12 } }, 99, '12 ms'],
    [{ result: {}, ...minutes }, 0.2, "252.0 s, from sending to the result, by the job's record"],
    [{ result: {}, submitted_ms: 5, finished_ms: 5 }, null, "under 1 ms, from sending to the result, by the job's record"],
    [{ result: {}, submitted_ms: 9, finished_ms: 5 }, 40, '40 ms, timed by this page'],
    [{ result: {}, submitted_ms: 5 }, 0.3, 'under 1 ms, timed by this page'],
    [{ result: {}, ...minutes, finished_ms: null }, null, null],
    [{ result: {} }, null, null],
    [{ result: {} }, undefined, null],
  ]) assert.equal(ranInText(job, took), text, JSON.stringify([job, took]));
});

test('a refused run says its message in the result area, then the verdict when one answered', () => {
  installFakeDom();
  const message = 'line 3: unknown gate foo [Q103]';
  const [alone, ...rest] = refusalBlocks(message);
  assert.equal(rest.length, 0);
  assert.equal(alone.id, 'ca-refusal');
  assert.equal(alone.getAttribute('class'), 'ca-block');
  assert.deepEqual(alone.childNodes.map((c) => [c.getAttribute('class'), c.textContent]), [['ca-k', 'refused'], ['ca-refusal', message]]);

  const blocks = refusalBlocks(message, { level: 'refused', statement: 'the program does not read' });
  assert.equal(blocks.length, 2);
  assert.equal(blocks[0].childNodes[1].textContent, message);
  assert.equal(blocks[1].childNodes[0].textContent, 'Verdict');
  assert.equal(blocks[1].querySelector('#ca-verdict').textContent, 'refused');
});

test('a Shots or Seed field that is not a whole number in its range stops the run with its own message', () => {
  const problem = (values) => settingsProblem({ ...base, ...values });
  for (const values of [{}, { shots: '0' }, { shots: ' 1000000 ' }, { seed: '0' }, { seed: '9007199254740991' }, { shots: '', seed: '' }]) {
    assert.equal(problem(values), null, JSON.stringify(values));
  }
  const shots = 'Shots takes a whole number from 0 to 1000000, or nothing for the default: change the Shots field, then run again.';
  const seed = 'Seed takes a whole number from 0 to 9007199254740991, or nothing for the default: change the Seed field, then run again.';
  for (const [values, field, message] of [
    [{ shots: '-5' }, 'shots', shots],
    [{ shots: '1.5' }, 'shots', shots],
    [{ shots: '1e3' }, 'shots', shots],
    [{ shots: '2000000' }, 'shots', shots],
    [{ shots: '', bad: { shots: true } }, 'shots', shots],
    [{ seed: '-1' }, 'seed', seed],
    [{ seed: '2.5' }, 'seed', seed],
    [{ seed: '9007199254740992' }, 'seed', seed],
    [{ seed: '', bad: { seed: true } }, 'seed', seed],
    [{ shots: '-5', seed: '-1' }, 'shots', shots],
  ]) assert.deepEqual(problem(values), { field, message }, JSON.stringify(values));
});

test('the examples\' titles name what they show, in both locales, and no engine', () => {
  const qft = EXAMPLES.find((e) => e.id === 'qft');
  assert.equal(translateIn('en', qft.title), 'Quantum Fourier transform, 3 qubits');
  assert.equal(translateIn('zh-CN', qft.title), '量子傅里叶变换，3 个量子比特');
  for (const locale of ['en', 'zh-CN']) {
    for (const example of EXAMPLES) assert.doesNotMatch(translateIn(locale, example.title), /Rodavar/, `${locale} ${example.id}`);
  }
});

test('what a change of language carries is taken once; a missing, full or garbled store carries nothing', async () => {
  const { carryStore, CARRY_KEY } = await import('../../src/run/carry.js');
  const map = new Map();
  const tab = { getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k) };
  const carried = { qasm: 'OPENQASM 3.0;\n', fields: { shots: '1000', observables: 'Z0' }, target: null, exampleSet: null, example: 'bell' };
  carryStore(tab).keep(carried);
  assert.deepEqual(carryStore(tab).take(), carried);
  assert.equal(carryStore(tab).take(), null, 'taken once');
  for (const text of ['not json', '[]', '{"qasm": 3, "fields": {}}', '{"qasm": ""}']) {
    map.set(CARRY_KEY, text);
    assert.equal(carryStore(tab).take(), null, text);
  }
  const full = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); }, removeItem: () => {} };
  carryStore(full).keep(carried);
  assert.equal(carryStore(full).take(), null);
  assert.equal(carryStore(null).take(), null);
});

// A saved job whose envelope was changed after signing: the view shows what the receipt covers.
test('the result view shows the signed method, marks the envelope\'s reason unsigned, and says what verify vouches for', async () => {
  installFakeDom();
  const result = { method: 'stabilizer', accuracy: { class: 'exact' }, counts: { '00': 3, '11': 1 },
    verdict: { level: 'executed', statement: 's' }, receipt: { key: 'ed25519:00' } };
  const job = { status: 'sealed by the service', method: 'exact', why: 'changed after signing', request: { qasm: 'q' }, result };
  const seen = [];
  const local = {
    verify: async (asked) => { seen.push(asked); return { valid: true, reasons: [], vouches_for: ['request', 'result'], outside: ['status', 'method', 'why'] }; },
    verdict: async () => null,
  };
  const pane = resultPane();
  const view = resultView({ pane, local, desktop: true, serviceKey: () => null, signerDid: () => null });
  await view.renderResult({ job, where: null, took: 5 });
  assert.equal(pane.area.querySelector('.ca-method').textContent, 'Stabilizer tableau');
  assert.equal(pane.badge.textContent, 'done');
  assert.equal(pane.area.querySelector('.ca-why').textContent, ' changed after signing');
  assert.match(pane.area.querySelector('.ca-unsigned').textContent, /outside the receipt/);
  // verify was asked about the request and result alone, and its answer says what it vouches for.
  assert.deepEqual(seen, [{ request: job.request, result }]);
  assert.equal(pane.area.querySelector('#ca-vouches').textContent, ' the receipt vouches for the request, result');
  // Without a reason nothing is marked, and without a method in the result none is shown.
  await view.renderResult({ job: { method: 'exact', request: {}, result: { accuracy: { class: 'exact' } } }, took: 1 });
  assert.equal(pane.area.querySelector('.ca-method').textContent, '');
  assert.equal(pane.area.querySelector('.ca-unsigned'), null);
});

// A result changed after sealing: nothing of it reads as done or sealed, and its figures stay
// marked; a check that cannot be made is no better.
test('a result whose receipt fails is never shown as done, sealed or signed, and its figures are marked', async () => {
  installFakeDom();
  const sealed = { level: 'executed', statement: 'ran as asked' };
  const result = { method: 'statevector', accuracy: { class: 'exact' }, counts: { '00': 634, '11': 490 }, verdict: sealed, receipt: { key: 'ed25519:aa' } };
  const job = { status: 'done', request: { qasm: 'q', shots: 1024 }, result };
  const cases = [
    { name: 'forged', verify: async () => ({ valid: false, key: 'ed25519:aa', signer: 'did:key:z6Mk' }),
      badge: 'not verified', check: '✗ does not verify', signed: /^claims the service’s key; the signature does not hold did:key:z6Mk…$/, outcome: { valid: false, error: null } },
    { name: 'unchecked', verify: async () => { throw new Error('the engine is gone'); },
      badge: 'not checked', check: 'not checked: the engine is gone', signed: /…$/, outcome: { valid: null, error: 'the engine is gone' } },
  ];
  for (const c of cases) {
    const asked = [];
    const local = { verify: c.verify, verdict: async (what) => { asked.push(what); return { level: 'executed', statement: 'worked out' }; } };
    const pane = resultPane();
    const view = resultView({ pane, local, desktop: true, serviceKey: () => 'ed25519:aa', signerDid: () => null });
    const heard = [];
    const pending = view.renderResult({ job, where: 'the service', took: 840 }, { onChecked: (o) => heard.push(o) });
    // Before the check answers: not done, the sealed verdict not yet claimed, the counts marked.
    assert.equal(pane.badge.textContent, 'checking…', c.name);
    assert.doesNotMatch(pane.area.querySelector('#ca-verdict-line').textContent, /sealed by the receipt/, c.name);
    assert.ok(pane.area.querySelector('.ca-figures').classList.contains('ca-pending'), c.name);
    await pending;
    assert.equal(pane.badge.textContent, c.badge, c.name);
    assert.match(pane.badge.className, /bad/, c.name);
    assert.equal(pane.area.querySelector('#ca-verified').textContent, c.check, c.name);
    assert.match(pane.area.querySelector('#ca-signed-by').textContent, c.signed, c.name);
    const line = pane.area.querySelector('#ca-verdict-line').textContent;
    assert.doesNotMatch(line, /sealed by the receipt\)/, c.name);
    assert.match(line, /worked out here, not sealed by a receipt/, c.name);
    assert.equal(asked.length, 1, `${c.name}: the verdict is worked out here instead`);
    const counts = pane.area.querySelector('.ca-figures');
    assert.ok(counts.classList.contains('ca-untrusted') && !counts.classList.contains('ca-pending'), c.name);
    assert.equal(pane.area.querySelector('#ca-unverified').hidden, false, c.name);
    assert.deepEqual(heard, [c.outcome], c.name);
  }
  // The same result with a receipt that holds: done, sealed, the figures unmarked.
  const pane = resultPane();
  const view = resultView({ pane, local: { verify: async () => ({ valid: true, key: 'ed25519:aa', signer: 'did:key:z6Mk' }), verdict: async () => null },
    desktop: true, serviceKey: () => 'ed25519:aa', signerDid: () => null });
  const heard = [];
  await view.renderResult({ job, where: 'the service', took: 840 }, { onChecked: (o) => heard.push(o) });
  assert.equal(pane.badge.textContent, 'done');
  assert.match(pane.area.querySelector('#ca-verdict-line').textContent, /\(sealed by the receipt\)/);
  assert.match(pane.area.querySelector('#ca-signed-by').textContent, /^the service’s key did:key:z6Mk…$/);
  assert.equal(pane.area.querySelector('.ca-figures').getAttribute('class'), 'ca-block ca-figures');
  assert.equal(pane.area.querySelector('#ca-unverified').hidden, true);
  assert.deepEqual(heard, [{ valid: true, error: null }]);
});

// The history names the method the receipt signed, and marks one only the envelope names.
test('a history item names the signed method; an envelope\'s own method is marked unsigned', async () => {
  installFakeDom();
  const { methodLabel, historyItems } = await import('../../src/history/pane.js');
  for (const [job, label] of [
    [{ method: 'envelope-edited', result: { method: 'statevector' } }, 'State vector, double precision'],
    [{ method: 'envelope-edited', result: {} }, 'envelope-edited (not signed)'],
    [{ result: { method: 'stabilizer' } }, 'Stabilizer tableau'],
    [{}, ''],
  ]) assert.equal(methodLabel(job), label, JSON.stringify(job));
  const [item] = historyItems([{ key: 'k', saved: 0, where: 'this computer', title: 'h q[0];', job: { method: 'edited', result: { method: 'statevector' } } }], { locale: 'en' });
  assert.match(item.querySelector('.ca-note').textContent, /^State vector, double precision · this computer · /);
});

// A method refused for what the job asks of it says which field to change, from the request as
// sent; the words are the page's own in both languages.
test('a method that refuses the job says what to give or to empty, in both languages', async () => {
  const { methodNeeds } = await import('../../src/run/method_needs.js');
  const example = { qasm: 'q', shots: 1000, observables: ['Z0 Z1', 'X0 X1'], verdict: true };
  const cases = [
    ['pauli answers expectation values only [J011]', { ...example, method: 'pauli' },
      'Sparse Pauli dynamics gives expectation values only: empty the Shots field, or choose another method.',
      '稀疏泡利动力学只给出期望值：请清空“采样次数”栏，或者换一种方法。'],
    ['pauli answers expectation values only [J011]', { qasm: 'q', shots: 5, method: 'pauli' },
      'Sparse Pauli dynamics gives expectation values only: empty the Shots field and fill the Observables field (such as Z0 Z1), or choose another method.',
      '稀疏泡利动力学只给出期望值：请清空“采样次数”栏，并在“可观测量”栏填入内容（例如 Z0 Z1），或者换一种方法。'],
    ['tensor_network answers amplitudes only [J011]', { ...example, method: 'tensor_network' },
      'Tensor network gives amplitudes only: empty the Shots field, empty the Observables field and fill the Amplitudes field (such as 00), or choose another method.',
      '张量网络只给出振幅：请清空“采样次数”栏，清空“可观测量”栏，并在“振幅”栏填入内容（例如 00），或者换一种方法。'],
    ['stabilizer_rank answers amplitudes and expectation values [J011]', { ...example, method: 'stabilizer_rank' },
      'Stabilizer-rank sum gives amplitudes and expectation values only: empty the Shots field, or choose another method.',
      '稳定子秩求和只给出振幅和期望值：请清空“采样次数”栏，或者换一种方法。'],
    ['stabilizer_rank answers amplitudes and expectation values [J011]', { qasm: 'q', shots: 5, method: 'stabilizer_rank' },
      'Stabilizer-rank sum gives amplitudes and expectation values only: empty the Shots field and fill the Amplitudes field (such as 00) or fill the Observables field (such as Z0 Z1), or choose another method.',
      null],
    ['cutrank answers counts and amplitudes [J011]', { ...example, method: 'cutrank' },
      'Cut-rank sum gives counts and amplitudes only: empty the Observables field, or choose another method.', null],
    ['density_matrix is for noisy circuits (give "noise") [J011]', { ...example, method: 'density_matrix' },
      'Density matrix is for noisy circuits: give a rate under Noise, such as 0.01 for one-qubit depolarizing, or choose another method.',
      '密度矩阵用于有噪声的电路：请在“噪声”下给出一个比率，例如单比特退极化 0.01，或者换一种方法。'],
    ['"observables": a pulse run takes qasm, shots, seed, pulse and target; observables, amplitudes, noise, compile, repair, intent and mitigate belong to the circuit methods (its decay comes from T1 and T2) [J040]',
      { ...example, method: 'pulse' }, 'A pulse run does not take what the Observables field asks: clear it, or choose another method.',
      '脉冲运行不接受“可观测量”栏所要求的内容：请清空它，或者换一种方法。'],
    ['line 3: a pulse program names physical qubits ($0, $1, …), which its calibrations and ports name; a declared qubit reaches no port [Q460]',
      { qasm: 'q', method: 'pulse' }, 'Line 3: the pulse method runs pulse programs only, whose gates act on physical qubits ($0, $1, …) through their calibrations (cal, defcal); this program declares its own qubits, so choose another method for it.', null],
  ];
  for (const [message, request, en, zh] of cases) {
    assert.deepEqual(methodNeeds(message, request), { text: en, engine: null }, message);
    if (zh) {
      const tr = (key, values) => translateIn('zh-CN', key, values);
      const name = (m) => translateIn('zh-CN', `method.${m}`);
      assert.equal(methodNeeds(message, request, { tr, name }).text, zh, message);
    }
  }
  // Any other refusal, and one that asks nothing of the fields, stays the engine's.
  assert.equal(methodNeeds('line 5: unknown gate hh [Q103]', example), null);
  assert.equal(methodNeeds('pauli answers expectation values only [J011]', { qasm: 'q', observables: ['Z0'] }), null);
  assert.equal(methodNeeds('line 3: a pulse program names physical qubits ($0) [Q460]', { qasm: 'q' }), null);
});

test('a provider run names the basis its reason gives as one id gate by gate; a failure says how far the job got', async () => {
  const { gatesNamed, failureWords } = await import('../../src/run/result_view.js');
  assert.equal(gatesNamed('on lab, dev (p/1): compiled exactly to rzsxxcz on its qubits and checked by simulation here'),
    'on lab, dev (p/1): compiled exactly to rz, sx, x, cz on its qubits and checked by simulation here');
  assert.equal(gatesNamed('the plan chose stabilizer'), 'the plan chose stabilizer');
  const said = { text: 'why', engine: null };
  const words = (sent, ran) => {
    const w = failureWords({ at: 'provider', provider: 'lab', sent, ran }, said);
    return [w.badge, w.head, w.status.text, w.notes.join(' ')];
  };
  assert.deepEqual(words(false, false), ['frame.not_taken_badge', 'Not taken by your provider lab', 'The job was not taken by your provider lab: why', '']);
  assert.deepEqual(words(null, false), ['frame.unknown_badge', 'Not known whether your provider lab took it',
    'It is not known whether your provider lab took the job: why', 'It may have reached lab: Your jobs lists it, and your account there shows anything it cost.']);
  assert.deepEqual(words(true, false), ['frame.failed_badge', 'Failed on your provider lab', 'The job failed on your provider lab: why',
    'It was sent to lab: see your account there for anything it cost.']);
  assert.deepEqual(words(true, true)[3], 'It ran at lab and may have been charged: only its result did not read here. Your jobs lists it.');
});

// Whether an answer is the job sent: the members that differ as the canonical form reads them.
test('the members in which a signed request differs from the one sent, and their words in both locales', async () => {
  const { differingMembers, membersText } = await import('../../src/run/same_job.js');
  const sent = { qasm: 'h q[0];', shots: 1024, seed: undefined, verdict: true, observables: ['Z0 Z1'], noise: { readout: 0.02, dephasing: 0.01 } };
  for (const [signed, members] of [
    [{ verdict: true, noise: { dephasing: 0.01, readout: 0.02 }, observables: ['Z0 Z1'], shots: 1024, qasm: 'h q[0];' }, []],
    [{ ...sent, seed: undefined }, []],
    [{ ...sent, qasm: 'x q[0]; x q[1];' }, ['qasm']],
    [{ ...sent, shots: 100 }, ['shots']],
    [{ ...sent, seed: 7 }, ['seed']],
    [{ ...sent, method: 'mps' }, ['method']],
    [{ ...sent, observables: ['Z0 Z1', 'X0 X1'] }, ['observables']],
    [{ ...sent, noise: { readout: 0.02 } }, ['noise']],
    [{ ...sent, verdict: 'true' }, ['verdict']],
    [{ qasm: 'h q[0];', shots: 1024 }, ['verdict', 'observables', 'noise']],
    [null, ['qasm', 'shots', 'verdict', 'observables', 'noise']],
  ]) assert.deepEqual(differingMembers(sent, signed), members, JSON.stringify(signed));
  const tr = (key) => translateIn('en', key);
  assert.equal(membersText(['qasm', 'shots', 'history', 'contract'], { tr, locale: 'en' }), 'program, shots, written by, contract');
  assert.equal(membersText(['qasm', 'shots', 'verdict', 'contract'], { tr: (key) => translateIn('zh-CN', key), locale: 'zh-CN' }), '程序、采样次数、结论、contract');
});

// An answer that signs another request than the one sent: however well signed, none of its
// figures is shown as the run's, and the receipt says whose key signed the other job.
test('another job\'s answer is not this job\'s result; the honest one is checked against the request sent', async () => {
  installFakeDom();
  const sent = { qasm: 'h q[0];\ncx q[0], q[1];', shots: 1024, verdict: true };
  const result = { method: 'statevector', accuracy: { class: 'exact' }, counts: { 11: 1024 }, receipt: { key: 'ed25519:aa' } };
  const asked = [];
  const local = {
    verify: async (what) => { asked.push(what); return { valid: true, key: 'ed25519:aa', signer: 'did:key:z6Mk' }; },
    verdict: async () => ({ level: 'executed', statement: 'ran' }),
  };
  for (const [request, why] of [
    [{ ...sent, qasm: 'x q[0]; x q[1];' }, 'in program.'],
    [{ ...sent, shots: 100 }, 'in shots.'],
  ]) {
    const pane = resultPane();
    const view = resultView({ pane, local, desktop: true, serviceKey: () => 'ed25519:aa', signerDid: () => null });
    const heard = [];
    asked.length = 0;
    await view.renderResult({ job: { status: 'done', request, result }, where: 'the service', took: 9, sent }, { onChecked: (o) => heard.push(o) });
    assert.equal(pane.badge.textContent, 'not this job’s result');
    assert.match(pane.badge.className, /bad/);
    assert.match(pane.area.querySelector('#ca-other-job').textContent, new RegExp(`differs from the one sent ${why.replace('.', '\\.')}`));
    assert.equal(pane.area.querySelector('#ca-verified').textContent, '✗ vouches for another request');
    assert.equal(pane.area.querySelector('.ca-figures'), null, 'no figures are drawn');
    assert.equal(pane.area.querySelector('#ca-verdict-line'), null, 'no verdict is drawn');
    assert.match(pane.area.querySelector('#ca-signed-by').textContent, /^the service’s key did:key:z6Mk…$/);
    assert.deepEqual(heard, [{ valid: false, error: null, other: [why === 'in program.' ? 'qasm' : 'shots'] }]);
    assert.deepEqual(asked, [{ request, result }], 'the signer is named from the answer\'s own request');
  }
  // The honest answer: verified against the request sent, and done.
  const pane = resultPane();
  const view = resultView({ pane, local, desktop: true, serviceKey: () => 'ed25519:aa', signerDid: () => null });
  asked.length = 0;
  const heard = [];
  await view.renderResult({ job: { status: 'done', request: { ...sent }, result }, where: 'the service', took: 9, sent }, { onChecked: (o) => heard.push(o) });
  assert.equal(pane.badge.textContent, 'done');
  assert.equal(asked[0].request, sent);
  assert.deepEqual(heard, [{ valid: true, error: null }]);
});

test('History marks a run whose answer signed another request than the one sent', async () => {
  installFakeDom();
  const { historyItems } = await import('../../src/history/pane.js');
  const job = (shots) => ({ request: { qasm: 'q', shots }, result: { method: 'statevector' } });
  const items = historyItems([
    { key: 'a', saved: 0, where: 'the service', title: 'Bell pair', job: job(100), sent: { qasm: 'q', shots: 1024 } },
    { key: 'b', saved: 0, where: 'the service', title: 'Bell pair', job: job(1024), sent: { qasm: 'q', shots: 1024 } },
    { key: 'c', saved: 0, where: 'this computer', title: 'Bell pair', job: job(100) },
  ], { locale: 'en' });
  assert.deepEqual(items.map((item) => item.querySelector('.ca-other-job')?.textContent ?? null), [' · not this job’s result', null, null]);
});
