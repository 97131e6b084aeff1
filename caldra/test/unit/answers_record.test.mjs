import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { CorrectnessRecord, RECORD_KEY, answerRecordFields } from '../../src/answers/record.js';
import { recordControls } from '../../src/answers/record_controls.js';
import { AnswerStreamView, arrivingProgram } from '../../src/answers/stream_view.js';

installFakeDom();
const memory = (initial) => { const m = new Map(initial ? [[RECORD_KEY, initial]] : []); return { m, getItem: (k) => m.get(k) ?? null, setItem: (k, v) => m.set(k, v) }; };
const telemetry = (answer) => ({ sent: [], async telemetry(op, args) { this.sent.push([op, args]); return typeof answer === 'function' ? answer(op, args) : answer; } });

test('the record keeps answers only while it is on', async () => {
  const engine = telemetry((op, args) => (op === 'record' ? { ...args.fields, id: 1 } : { format: 'corpus' }));
  const storage = memory();
  const record = new CorrectnessRecord(engine, storage, () => 42);
  assert.equal(await record.record({ codes: [] }), undefined);
  assert.equal(engine.sent.length, 0);
  record.set(true);
  assert.equal(await record.record({ codes: ['J104'] }), 0);
  assert.deepEqual(engine.sent[0], ['record', { fields: { at: 42, surface: 'caldra', codes: ['J104'] } }]);
  record.decide(0, 'accepted');
  assert.equal(record.records()[0].decision, 'accepted');
  assert.equal(JSON.parse(storage.m.get(RECORD_KEY)).records[0].decision, 'accepted');
  record.set(false);
  record.decide(0, 'rejected');
  assert.equal(record.records()[0].decision, 'accepted');
  record.clear();
  assert.deepEqual(record.records(), []);
  assert.equal(record.on(), false);
});

test('an engine without telemetry records nothing, and a bad store starts off', async () => {
  const record = new CorrectnessRecord(telemetry({ error: 'telemetry needs the versions, discovery and telemetry, which this build does not have yet' }), memory('{not json'));
  assert.equal(record.on(), false);
  record.set(true);
  assert.equal(await record.record({}), undefined);
  assert.equal(record.records().length, 0);
});

test('the controls count, export and delete', async () => {
  const engine = telemetry((op, args) => (op === 'record' ? { ...args.fields } : { format: 'vop.rodavar.eval-corpus/1' }));
  const record = new CorrectnessRecord(engine, memory(), () => 1);
  const saved = [];
  const node = recordControls(record, (...a) => saved.push(a));
  const find = (id) => { const walk = (n) => (n.getAttribute?.('id') === id ? n : (n.childNodes ?? []).map(walk).find(Boolean)); return walk(node); };
  assert.equal(find('ca-tel-count').textContent, '0 answers recorded; recording is off');
  assert.equal(find('ca-tel-export').disabled, true);
  record.set(true);
  await record.record({ codes: [] });
  assert.equal(find('ca-tel-count').textContent, '1 answer recorded');
  await record.record({ codes: ['J111'] });
  find('ca-tel-export').listeners.click[0]();
  const [name, text, type] = saved[0];
  assert.equal(name, 'correctness-record.json');
  assert.equal(type, 'application/json');
  assert.ok(text.endsWith('}\n'));
  const file = JSON.parse(text);
  assert.equal(file.format, 'vop.rodavar.telemetry/1');
  assert.equal(file.records.length, 2);
  await find('ca-tel-corpus').listeners.click[0]();
  assert.equal(saved[1][0], 'correctness-failures.json');
  find('ca-tel-delete').listeners.click[0]();
  assert.equal(find('ca-tel-count').textContent, '0 answers recorded');
});

test('the fields of an answer', () => {
  const answer = {
    diagnostics: [{ code: 'J104' }, { code: 'J111' }, { code: 'J104' }],
    statements: [
      { name: 'bell', kind: 'program', reads: true, qasm: 'Q' },
      { name: 'check', view: 'Verdict', expr: { view: 'Verdict', args: [{ call: 'Check', args: [{ ref: 'bell' }, { object: [['00', { value: 0.5 }], ['11', { value: 0.5 }]] }] }] } },
      { name: 'seal', view: 'Receipt' },
    ],
  };
  const values = new Map([
    ['check', { ok: true, value: { level: 'proof', holds: true }, codes: ['J111', 'J020'] }],
    ['seal', { ok: true, value: { result: { receipt: { digest: 'abc' } } } }],
  ]);
  assert.deepEqual(answerRecordFields(answer, values), {
    codes: ['J104', 'J111', 'J104', 'J020'], program: 'Q', receipt: 'abc', verdict: { level: 'proof', holds: true },
    intent: { distribution: { '00': 0.5, 11: 0.5 } },
  });
});

test('a program still arriving is the open fence of the complete lines', () => {
  assert.deepEqual(arrivingProgram('```qasm p\nqubit q;\nh q'), { name: 'p', lines: ['qubit q;'] });
  assert.equal(arrivingProgram('```qasm p\nqubit q;\n```\n'), null);
  assert.equal(arrivingProgram('```qasm p\n'), null);
});

test('program lines and blank lines are drawn arriving without asking for a snapshot', async () => {
  const calls = [];
  const engine = {
    async answer(op, args) { calls.push([op, args.text]); return { format: 'vop.rodavar.answer/1', root: 'root', order: [], statements: [], diagnostics: [] }; },
    async layout(qasm) { calls.push(['layout', qasm]); return { qubits: 1, columns: [], legend: [] }; },
  };
  const view = new AnswerStreamView(engine);
  const liveText = [];
  for (const line of ['root = Answer([c])', '', '```qasm p', 'qubit q;', 'h q;', '```', '', 'c = Circuit(p)']) {
    await view.feed(`${line}\n`);
    liveText.push(view.live.textContent);
  }
  assert.deepEqual(calls.filter(([op]) => op === 'snapshot').map(([, text]) => text.split('\n').length - 1), [1, 3, 6, 8]);
  assert.deepEqual(calls.filter(([op]) => op === 'layout').map(([, qasm]) => qasm), ['qubit q;\n', 'qubit q;\nh q;\n']);
  assert.deepEqual(liveText.map((t) => t.startsWith('p, arriving')), [false, false, false, true, true, false, false, false]);
  await view.end();
  assert.equal(calls.at(-1)[0], 'parse');
});

test('the views that become ready together are asked for in one values call', async () => {
  const calls = [];
  const statements = [
    { name: 'root', kind: 'view', view: 'Answer', status: 'ready', deps: ['a', 'b'] },
    { name: 'a', kind: 'view', view: 'Text', status: 'ready', deps: [] },
    { name: 'b', kind: 'view', view: 'Text', status: 'ready', deps: [] },
  ];
  const engine = {
    async answer(op, args) {
      calls.push([op, args.names ?? args.name ?? null]);
      if (op === 'values') return { results: { a: { ok: true, value: { text: 'one' } }, b: { ok: true, value: { text: 'two' } } } };
      return { format: 'vop.rodavar.answer/1', root: 'root', order: ['a', 'b'], statements, diagnostics: [] };
    },
    async layout() { return { qubits: 0, columns: [], legend: [] }; },
  };
  const view = new AnswerStreamView(engine);
  await view.feed('root = Answer([a, b])\na = Text("one")\nb = Text("two")\n');
  await view.end();
  assert.deepEqual(calls.filter(([op]) => op === 'values' || op === 'value'), [['values', ['a', 'b']]]);
  assert.equal(view.values.get('b').value.text, 'two');
});

test('a snapshot that answers what it makes ready is the refresh\'s one request', async () => {
  const calls = [];
  const statements = [
    { name: 'root', kind: 'view', view: 'Answer', status: 'ready', deps: ['p', 'a', 'b'] },
    { name: 'p', kind: 'program', status: 'ready', deps: [], qasm: 'qubit q;\n' },
    { name: 'a', kind: 'view', view: 'Text', status: 'ready', deps: [] },
    { name: 'b', kind: 'view', view: 'Text', status: 'ready', deps: [] },
  ];
  const engine = {
    async answer(op, args) {
      calls.push([op, args.known ?? args.names ?? null]);
      if (op === 'values') return { results: { b: { ok: true, value: { text: 'asked' } } } };
      const results = args.known.includes('a') ? {} : { a: { ok: true, value: { text: 'one' } } };
      const layouts = args.known.includes('p') ? {} : { p: { qubits: 1, columns: [], legend: [] } };
      return { format: 'vop.rodavar.answer/1', root: 'root', order: ['p', 'a', 'b'], statements, diagnostics: [], results, layouts };
    },
    async layout(qasm) { calls.push(['layout', qasm]); return { qubits: 1, columns: [], legend: [] }; },
  };
  const view = new AnswerStreamView(engine);
  await view.feed('root = Answer([p, a, b])\n');
  await view.end();
  // The first snapshot answers p's layout and a's value; b, which it leaves out, is asked for.
  assert.deepEqual(calls, [['snapshot', []], ['values', ['b']], ['parse', ['p', 'a', 'b']]]);
  assert.equal(view.values.get('a').value.text, 'one');
  assert.equal(view.values.get('b').value.text, 'asked');
  assert.deepEqual(view.values.get('p'), { ok: true, value: { layout: { qubits: 1, columns: [], legend: [] } } });
  assert.equal(view.cards.get('p').getAttribute('data-state'), 'drawn');
});

test('an engine without values is asked statement by statement', async () => {
  const calls = [];
  const engine = {
    async answer(op, args) {
      calls.push(op);
      if (op === 'values') return { error: 'no answer call values' };
      if (op === 'value') return { ok: true, value: { text: args.name } };
      return { format: 'vop.rodavar.answer/1', root: null, order: ['a'], statements: [{ name: 'a', kind: 'view', view: 'Text', status: 'ready', deps: [] }], diagnostics: [] };
    },
    async layout() { return { qubits: 0, columns: [], legend: [] }; },
  };
  const view = new AnswerStreamView(engine);
  await view.feed('a = Text("a")\n');
  await view.end();
  assert.deepEqual(calls.filter((op) => op.startsWith('value')), ['values', 'value']);
  assert.equal(view.values.get('a').value.text, 'a');
});

test('a Text that shows a list or an object shows its words, not [object Object]', async () => {
  const { shownText } = await import('../../src/answers/value_view.js');
  assert.equal(shownText('a line'), 'a line');
  assert.equal(shownText(['about', ['half'], null]), 'about half');
  assert.equal(shownText({ claim: 'both agree', n: 3 }), 'claim: both agree n: 3');
  assert.equal(shownText(null), '');
});

test('a program card and a Circuit view draw the circuit itself, never "[object Object]"', async () => {
  const { valueView } = await import('../../src/answers/value_view.js');
  const layout = { qubits: 2, columns: [[{ op: 0, cells: [[0, 'H']], joined: false }], [{ op: 1, cells: [[0, '●'], [1, '⊕']], joined: true }]], legend: [] };
  for (const view of ['program', 'Circuit']) {
    const [box] = valueView(view, { ok: true, value: { layout } }, () => null);
    assert.equal(box.getAttribute('class'), 'ca-av-circuit');
    assert.equal(box.children.length, 1);
    assert.equal(box.children[0].namespaceURI, 'http://www.w3.org/2000/svg');
    assert.ok(!box.textContent.includes('[object Object]'), box.textContent);
  }
});

test('a Text is refused by the flag on its statement or its value, whatever the list of problems holds', async () => {
  const flag = { code: 'J111', statement: 't', message: 'the text states 0.73, which no engine call gave: let a view show it' };
  for (const where of ['statement', 'value']) {
    const engine = {
      async answer(op) {
        const t = { name: 't', kind: 'view', view: 'Text', status: 'ready', deps: [], ...(where === 'statement' ? { claim: flag } : {}) };
        const value = { ok: true, value: { text: 'about 0.73 of the shots' }, ...(where === 'value' ? { claim: flag } : {}) };
        if (op === 'values') return { results: { t: value } };
        if (op === 'value') return value;
        // The list of problems is capped and holds no J111.
        return { format: 'vop.rodavar.answer/1', root: 'root', order: ['t'], statements: [t], diagnostics: [] };
      },
      async layout() { return { qubits: 0, columns: [], legend: [] }; },
    };
    const view = new AnswerStreamView(engine);
    await view.feed('t = Text("about 0.73 of the shots")\n');
    await view.end();
    const card = view.cards.get('t');
    assert.equal(card.getAttribute('data-state'), 'refused', where);
    assert.ok(!card.textContent.includes('about 0.73'), `${where}: ${card.textContent}`);
    assert.ok(card.textContent.includes('J111'), where);
  }
});
