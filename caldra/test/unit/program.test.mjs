// The program pane's pure parts: a file's format, the base64 of its bytes, the sentence for a
// converted file, the job's file name and the program's link.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { programPane, reviewWaits } from '../../src/program/pane.js';
import { formatOf, base64Bytes, conversionRequest, openedFromText, jobFileName, programLink } from '../../src/program/files.js';
import { draftKeeper, DRAFT_KEY } from '../../src/program/draft.js';
import { memoryStorage } from './memory_storage.mjs';

test('the format follows the name in any letter case', () => {
  const cases = [['BELL.QIR', 'qir'], ['bell.ll', 'qir'], ['a.Ll', 'qir'], ['circuit.Jeff', 'jeff'], ['notes.txt', 'text'],
    ['program', 'text'], ['x.qasm', 'text'], ['jeff', 'text'], ['x.qir.txt', 'text']];
  for (const [name, format] of cases) assert.equal(formatOf(name), format, name);
});

test('a file of 100,000 bytes is one base64 text, built in four chunks', () => {
  const bytes = new Uint8Array(100000);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = (i * 7919) & 0xff;
  let chunks = 0;
  const text = base64Bytes(bytes, () => { chunks += 1; });
  assert.equal(chunks, 4);
  assert.equal(text, Buffer.from(bytes).toString('base64'));
  assert.equal(base64Bytes(new Uint8Array(0)), '');
  assert.deepEqual(conversionRequest('jeff', { bytes: new Uint8Array([1, 2, 3]) }), { from: 'jeff', to: 'qasm', program_base64: 'AQID' });
  assert.deepEqual(conversionRequest('qir', { text: 'define void @main()' }), { from: 'qir', to: 'qasm', program: 'define void @main()' });
});

test('a converted file names its format version, the check and the notes', () => {
  assert.equal(openedFromText('b.ll', 'qir', {
    program: 'x', read: { version: ' 1.0 ' }, check: { verdict: { verdict: 'equivalent' } },
    notes: [{ message: 'a barrier dropped', code: 'Q12' }, { message: 'names kept', code: 'Q3' }],
  }), 'Opened b.ll, read from QIR 1.0 as OpenQASM 3 (written back and checked: equivalent). Notes: a barrier dropped [Q12]; names kept [Q3].');
  assert.equal(openedFromText('c.jeff', 'jeff', { program: 'x', notes: [] }),
    'Opened c.jeff, read from jeff as OpenQASM 3 (written back and checked: unchecked). Notes: none.');
});

test('a job downloads under its id, else its receipt digest, else "here"', () => {
  assert.equal(jobFileName({ id: 'job-42', result: { receipt: { digest: 'abcdef0123456789' } } }), 'vop-quantum-job-job-42.json');
  assert.equal(jobFileName({ result: { receipt: { digest: 'abcdef0123456789' } } }), 'vop-quantum-job-abcdef012345.json');
  assert.equal(jobFileName({ status: 'done' }), 'vop-quantum-job-here.json');
  assert.equal(jobFileName(null), 'vop-quantum-job-here.json');
});

test('the link drops the query and carries the program, encoded as one component, in the fragment', () => {
  const program = 'OPENQASM 3.0;\nh q[0]; // a&b=#?\n';
  const link = programLink('http://127.0.0.1:5000/index.html?x=1#old', program);
  assert.equal(link, `http://127.0.0.1:5000/index.html#qasm=${encodeURIComponent(program)}`);
  assert.equal(new URLSearchParams(new URL(link).hash.slice(1)).get('qasm'), program);
});

test('the draft: kept as written, except a linked program until it is edited', () => {
  const mine = 'OPENQASM 3.0;\nqubit q;\nx q;\n';
  const linked = 'OPENQASM 3.0;\nqubit[3] q;\nh q;\n';

  const plain = memoryStorage({ [DRAFT_KEY]: mine });
  const keeper = draftKeeper(plain);
  assert.equal(keeper.stored(), mine);
  assert.equal(keeper.holding(), false);
  assert.equal(keeper.write('OPENQASM 3.0;\n'), true);
  assert.equal(plain.map.get(DRAFT_KEY), 'OPENQASM 3.0;\n');

  // The link's program, shown and refreshed and hidden as it came, leaves the user's draft.
  const storage = memoryStorage({ [DRAFT_KEY]: mine });
  const link = draftKeeper(storage, linked);
  assert.equal(link.stored(), mine);
  assert.equal(link.holding(), true);
  assert.equal(link.write(linked), false);
  assert.equal(link.write(linked), false);
  assert.equal(storage.map.get(DRAFT_KEY), mine);
  // The first edit makes it the user's; from then on every text is kept, the link's own too.
  assert.equal(link.write(`${linked}x q[0];\n`), true);
  assert.equal(link.holding(), false);
  assert.equal(storage.map.get(DRAFT_KEY), `${linked}x q[0];\n`);
  assert.equal(link.write(linked), true);
  assert.equal(storage.map.get(DRAFT_KEY), linked);

  // With nothing stored, an unedited link stores nothing either.
  const empty = memoryStorage();
  const fresh = draftKeeper(empty, linked);
  assert.equal(fresh.stored(), null);
  assert.equal(fresh.write(linked), false);
  assert.equal(empty.map.has(DRAFT_KEY), false);

  // A storage that refuses reads as absent and keeps nothing, without a throw.
  const refusing = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
  assert.equal(draftKeeper(refusing).stored(), null);
  assert.equal(draftKeeper(refusing).write(mine), false);
  assert.equal(draftKeeper(null).stored(), null);
});

// The pane on the few lines of fake DOM, with a stand-in editor and engine.
function paneWith({ desktop = true, engine = {}, versions = null } = {}) {
  installFakeDom();
  const said = [];
  const pane = programPane({ desktop, engine, versions, setStatus: (text, kind = '') => said.push([text, kind]) });
  let text = 'OPENQASM 3.0;\n';
  const listeners = [];
  pane.attach({ text: () => text, setText: (t) => { text = t; listeners.forEach((l) => l()); }, onChange: (l) => listeners.push(l) });
  return { pane, said, text: () => text };
}
const file = (name, body) => ({ name, text: async () => body, arrayBuffer: async () => new TextEncoder().encode(body).buffer });

test('recordOrigin is refused while a review is open, and else records around the change', () => {
  const steps = [];
  const versions = {
    busy: () => steps.length > 100,
    recordPending: () => steps.push('pending'),
    recordVersion: (by) => steps.push(by),
  };
  const { pane, said } = paneWith({ versions });
  assert.equal(pane.recordOrigin('an earlier run', () => steps.push('change')), true);
  assert.deepEqual(steps, ['pending', 'change', { kind: 'origin', name: 'an earlier run' }]);
  versions.busy = () => true;
  assert.equal(pane.recordOrigin('the file x', () => steps.push('change')), false);
  assert.equal(steps.length, 3);
  assert.deepEqual(said, [['Choose on the proposal under review first.', 'bad']]);
});

test('Open: text replaces the program, a conversion fills it, a refusal or a throw only says why', async () => {
  const asked = [];
  const engine = {
    convert: async (request) => {
      asked.push(request);
      if (request.program === 'bad') return { error: 'the converter is not in this build' };
      if (request.program === 'throw') throw new Error('the bridge is down');
      if (request.program === 'empty') return {};
      return { program: 'OPENQASM 3.0;\nqubit q;\n', read: { version: '2.0' }, notes: [] };
    },
  };
  const { pane, said, text } = paneWith({ engine });
  await pane.open(file('notes.txt', 'qubit q;\n'));
  assert.equal(text(), 'qubit q;\n');
  assert.equal(pane.shows.textContent, 'Opened notes.txt.');
  await pane.open(file('BELL.QIR', 'bad'));
  await pane.open(file('a.ll', 'throw'));
  assert.deepEqual(said, [
    ['BELL.QIR does not read as QIR: the converter is not in this build', 'bad'],
    ['a.ll does not read as QIR: the bridge is down', 'bad'],
  ]);
  assert.equal(text(), 'qubit q;\n', 'nothing changes on a refusal');
  await pane.open(file('ok.qir', 'fine'));
  assert.equal(text(), 'OPENQASM 3.0;\nqubit q;\n');
  assert.equal(pane.shows.textContent,
    'Opened ok.qir, read from QIR 2.0 as OpenQASM 3 (written back and checked: unchecked). Notes: none.');
  await pane.open(file('c.jeff', 'bad'));
  assert.deepEqual(asked.at(-1), { from: 'jeff', to: 'qasm', program_base64: 'YmFk' });
  assert.match(pane.shows.textContent, /^Opened c\.jeff, read from jeff 2\.0 as OpenQASM 3/);
  await pane.open(file('d.qir', 'empty'));
  assert.deepEqual(said.at(-1), ['d.qir does not read as QIR: the conversion gave no program', 'bad']);
});

test('on the desktop saveFile answers the path and downloadJob saves under the job\'s name', async () => {
  const calls = [];
  const engine = {
    saveProgram: async (name, body) => { calls.push(['saveProgram', name, body]); return { path: `/home/me/Documents/Caldra/${name}` }; },
    saveJob: async (name, job) => { calls.push(['saveJob', name, job]); return { path: `/home/me/Documents/Caldra/${name}` }; },
  };
  const { pane, said } = paneWith({ engine });
  assert.equal(await pane.saveFile('circuit.svg', '<svg/>', 'image/svg+xml'), '/home/me/Documents/Caldra/circuit.svg');
  const job = { status: 'done', result: { receipt: { digest: '0123456789abcdef' } } };
  assert.equal(await pane.downloadJob(job), '/home/me/Documents/Caldra/vop-quantum-job-0123456789ab.json');
  assert.deepEqual(calls, [['saveProgram', 'circuit.svg', '<svg/>'], ['saveJob', 'vop-quantum-job-0123456789ab.json', job]]);
  assert.deepEqual(said, [['Saved /home/me/Documents/Caldra/vop-quantum-job-0123456789ab.json.', 'ok']]);
  engine.saveProgram = async () => { throw new Error('/home/me/Documents/Caldra: read-only file system'); };
  await assert.rejects(pane.saveFile('x.json', '{}', 'application/json'), /read-only file system/);
});

test('refreshHeld marks the held operations and counts the regions; a failure or a moved text counts as none', async () => {
  installFakeDom();
  let text = 'OPENQASM 3.0;\n// @lock\nh q[0];\n// @unlock\n';
  let answer = { ops: [0], held: [[2, 4]] };
  const asked = [];
  const engine = { locks: async (name, args) => { asked.push([name, args]); if (answer instanceof Error) throw answer; return answer; } };
  const marks = [];
  const shown = [];
  const inputs = { values: () => ({ n: 3 }) };
  const pane = programPane({ engine, inputs, rules: { node: null, show: (n) => shown.push(n) }, markHeld: (ops) => marks.push(ops) });
  pane.attach({ text: () => text, onChange: () => {} });
  await pane.refreshHeld();
  assert.deepEqual(asked, [['held', { source: text, inputs: {} }]]);
  assert.deepEqual([marks, shown], [[[0]], [1]]);
  // A generator's inputs go with it.
  text = 'OPENQASM 3.0;\ninput int n;\n';
  answer = { ops: [], held: [] };
  await pane.refreshHeld();
  assert.deepEqual(asked[1], ['held', { source: text, inputs: { n: 3 } }]);
  answer = new Error('locks needs the intents and verdicts, which this build does not have yet');
  await pane.refreshHeld();
  assert.deepEqual([marks.at(-1), shown.at(-1)], [[], 0]);
  const moving = { locks: async () => { text = 'edited'; return { ops: [5], held: [[1, 2]] }; } };
  const stale = programPane({ engine: moving, rules: { node: null, show: (n) => shown.push(n) }, markHeld: (ops) => marks.push(ops) });
  stale.attach({ text: () => text, onChange: () => {} });
  const before = marks.length;
  await stale.refreshHeld();
  assert.equal(marks.length, before);
});

test('propose declines without the versions panel, and while a review is open', async () => {
  const said = [];
  installFakeDom();
  const pane = programPane({ setStatus: (text, kind) => said.push([text, kind]) });
  assert.equal(await pane.propose('OPENQASM 3.0;\n', { kind: 'engine', name: 'a fix' }, 'Fixed: x'), null);
  assert.deepEqual(said, [['Versions: a proposal needs the Versions panel, which this build does not have yet', 'bad']]);
  const busy = programPane({ versions: { busy: () => true }, setStatus: (text, kind) => said.push([text, kind]) });
  assert.equal(await busy.propose('x'), null);
  assert.deepEqual(said.at(-1), ['Choose on the proposal under review first.', 'bad']);
});

test('propose reports the review\'s outcome: what was taken, from whom, what the rules blocked', async () => {
  const offers = [];
  const outcomes = [
    { offered: 3, accepted: 2, blocked: 1, version: 'v4' },
    { offered: 2, accepted: 0, blocked: 0, version: 'v5' },
    null,
  ];
  const versions = { busy: () => false, review: async (...args) => { offers.push(args); return outcomes.shift(); } };
  const { pane, said } = paneWith({ versions });
  assert.deepEqual(await pane.propose('a', { kind: 'engine', name: 'Compile' }, 'Compiled.'), { offered: 3, accepted: 2, blocked: 1, version: 'v4' });
  assert.equal(pane.shows.textContent, 'Compiled.');
  assert.deepEqual(said.at(-1), ['Took 2 of 3 changes from the engine (Compile); 1 blocked by your rules, as v4.', 'ok']);
  await pane.propose('b', null, null, { all: true });
  assert.deepEqual(said.at(-1), ['Took none of the proposal from you; v5 in Versions keeps it.', 'ok']);
  assert.equal(pane.shows.textContent, '');
  assert.equal(await pane.propose('c', { kind: 'origin', name: 'the file x' }), null);
  assert.equal(said.length, 2, 'an offer that did not take place says nothing more');
  assert.deepEqual(offers.map((o) => [o[0], o[1], o[2], o[3]]), [
    ['a', { kind: 'engine', name: 'Compile' }, 'Compiled.', {}], ['b', { kind: 'person' }, null, { all: true }],
    ['c', { kind: 'origin', name: 'the file x' }, null, {}]]);
});

test('the gates\' hands mark the diagram only while the record describes the program', () => {
  installFakeDom();
  const diagram = document.createElement('div');
  for (let op = 0; op < 3; ++op) {
    const item = document.createElement('g');
    item.setAttribute('class', 'qc-item');
    item.setAttribute('data-op', String(op));
    diagram.append(item);
  }
  let text = 'h q[0];\n';
  const pane = programPane({ diagram: () => diagram });
  pane.attach({ text: () => text, onChange: () => {} });
  const classes = () => [diagram.className, ...diagram.children.map((c) => c.className)];
  pane.showHands({ source: text, lines: [], gates: ['origin', 'person', 'assistant_then_person'] });
  assert.deepEqual(classes(), ['ca-by-hand', 'qc-item qc-by-origin', 'qc-item qc-by-person', 'qc-item qc-by-assistant_then_person']);
  text = 'x q[0];\n';
  pane.markHands();
  assert.deepEqual(classes(), ['', 'qc-item', 'qc-item', 'qc-item']);
  pane.showHands(null);
  assert.deepEqual(classes(), ['', 'qc-item', 'qc-item', 'qc-item']);
});

test('a review that opens says what waits above the editor, by the panel that offered it', () => {
  const cases = [
    [{ from: 'assistant', by: { kind: 'assistant', name: 'tiny' } }, 'A change from the assistant waits for your review above the editor.'],
    [{ from: 'alternatives', by: { kind: 'engine', name: 'variants' } }, 'A change from Alternatives waits for your review above the editor.'],
    [{ from: 'workbench', by: { kind: 'person' } }, 'A program from the Workbench waits for your review above the editor.'],
    [{ merge: 'v5', by: { kind: 'person' } }, 'What v5 brings in waits for your review above the editor.'],
    [{ by: { kind: 'engine', name: 'Compile' } }, 'A proposal from the engine (Compile) waits for your review above the editor.'],
    [{}, 'A proposal from you waits for your review above the editor.'],
  ];
  for (const [info, said] of cases) assert.equal(reviewWaits(info), said, JSON.stringify(info));
});
