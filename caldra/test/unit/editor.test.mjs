// The editor's pure parts: the OpenQASM tokenizer, the completion list, the register scan and
// the lint answer's badge and mark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { StringStream } from '@codemirror/language';
import { Text, EditorState } from '@codemirror/state';
import { removesLinesByHand } from '../../src/editor/typed_away.js';
import { qasmToken, gateTable, KEYWORDS } from '../../src/editor/qasm.js';
import { declaredRegisters, completionOptions, qasmCompletions } from '../../src/editor/completions.js';
import { lintBadge, lintDiagnostics, markedLine, stuckTimer, stuckDelay } from '../../src/editor/lint.js';

// Every token of the lines as [text, class], the comment state carried from line to line.
function tokens(...lines) {
  const state = { inComment: false };
  const out = [];
  for (const line of lines) {
    const stream = new StringStream(line, 4, 2);
    while (!stream.eol()) {
      const start = stream.pos;
      const kind = qasmToken(stream, state);
      assert.ok(stream.pos > start, `progress on ${JSON.stringify(line)} at ${start}`);
      if (kind) out.push([line.slice(start, stream.pos), kind]);
    }
  }
  return out;
}

test('the tokenizer classes words, numbers, strings, operators and stray characters', () => {
  assert.deepEqual(tokens('qubit[2] q;'), [['qubit', 'typeName'], ['2', 'number'], ['q', 'variableName']]);
  assert.deepEqual(tokens('OPENQASM 3.0; include "stdgates.inc";'),
    [['OPENQASM', 'keyword'], ['3.0', 'number'], ['include', 'keyword'], ['"stdgates.inc"', 'string']]);
  assert.deepEqual(tokens('rz(π/2) q[0]; cnot a, b; sin(τ) + pi2 $x'), [
    ['rz', 'variableName.function'], ['π', 'atom'], ['/', 'operator'], ['2', 'number'], ['q', 'variableName'],
    ['0', 'number'], ['cnot', 'variableName.function'], ['a', 'variableName'], ['b', 'variableName'],
    ['sin', 'builtin'], ['τ', 'atom'], ['+', 'operator'], ['pi2', 'variableName'], ['$x', 'variableName'],
  ]);
  for (const number of ['1.5e-3ns', '100dt', '.5', '2im', '10µs', '7', '3E+2', '4.']) {
    assert.deepEqual(tokens(number), [[number, 'number']], number);
  }
  assert.deepEqual(tokens('c -> d == e ** f'), [
    ['c', 'variableName'], ['->', 'operator'], ['d', 'variableName'], ['==', 'operator'], ['e', 'variableName'],
    ['**', 'operator'], ['f', 'variableName'],
  ]);
  assert.deepEqual(tokens('"no end'), [['"no end', 'string']]);
  assert.deepEqual(tokens('x # y'), [['x', 'variableName.function'], ['y', 'variableName.function']]);
  assert.deepEqual(tokens('h q; // a note'), [['h', 'variableName.function'], ['q', 'variableName'], ['// a note', 'comment']]);
});

test('a block comment runs over lines and ends at */, after which tokens are read again', () => {
  assert.deepEqual(tokens('h q; /* one', 'two', 'three */ x q;'), [
    ['h', 'variableName.function'], ['q', 'variableName'], ['/*', 'comment'], [' one', 'comment'],
    ['two', 'comment'], ['three */', 'comment'], ['x', 'variableName.function'], ['q', 'variableName'],
  ]);
  assert.deepEqual(tokens('/**/ reset'), [['/*', 'comment'], ['*/', 'comment'], ['reset', 'keyword']]);
});

test('the gate table holds the 36 standard gates in the completion order', () => {
  assert.equal(gateTable.length, 36);
  assert.equal(KEYWORDS.length, 30);
  assert.deepEqual(gateTable.map((g) => g.name).slice(0, 3), ['id', 'x', 'y']);
  assert.deepEqual(gateTable.slice(-1)[0], { name: 'cswap', angles: 0, qubits: 3 });
  assert.deepEqual(gateTable.find((g) => g.name === 'cu'), { name: 'cu', angles: 4, qubits: 2 });
});

test('declaredRegisters finds every declaration in text order, a name twice when declared twice', () => {
  assert.deepEqual(declaredRegisters('qubit[4] q;\nqreg r[2];\nbit c;\ncreg m[1];\nqubit q;\ninput int n;\nbit [ 3 ]b2;'), [
    { name: 'q', kind: 'qubit' }, { name: 'r', kind: 'qubit' }, { name: 'c', kind: 'bit' }, { name: 'm', kind: 'bit' },
    { name: 'q', kind: 'qubit' }, { name: 'b2', kind: 'bit' },
  ]);
  assert.deepEqual(declaredRegisters('qubits x; bitwise y; qubit 2q;'), []);
  assert.deepEqual(declaredRegisters(undefined), []);
});

test('the completion list: gates with details and slots, keywords, three constants, then the registers', () => {
  const options = completionOptions('qubit[4] q;\nqreg r[2];\nbit c;');
  assert.equal(options.length, 36 + 30 + 3 + 3);
  const gate = (name) => options.find((o) => o.label === name);
  assert.deepEqual(gate('u3'), { label: 'u3', type: 'function', detail: '3 angles, 1 qubit', apply: 'u3(, , )' });
  assert.deepEqual(gate('cx'), { label: 'cx', type: 'function', detail: '2 qubits', apply: 'cx' });
  assert.equal(gate('cp').detail, '1 angle, 2 qubits');
  assert.equal(gate('rx').apply, 'rx()');
  assert.equal(gate('u2').apply, 'u2(, )');
  assert.equal(gate('cu').apply, 'cu(, , , )');
  assert.equal(gate('ccx').detail, '3 qubits');
  assert.equal(options[36].label, 'OPENQASM');
  assert.deepEqual(options.slice(66, 69).map((o) => [o.label, o.type]), [['pi', 'constant'], ['tau', 'constant'], ['euler', 'constant']]);
  assert.deepEqual(options.slice(69).map((o) => [o.label, o.type, o.detail]),
    [['q', 'variable', 'qubit register'], ['r', 'variable', 'qubit register'], ['c', 'variable', 'bit register']]);
  assert.ok(!options.some((o) => ['cnot', 'π', 'qubit'].includes(o.label) && o.type !== 'keyword'));
});

test('completion opens on a word, or on nothing only when asked', () => {
  const context = (doc, pos, explicit) => ({
    state: { doc: Text.of(doc.split('\n')) }, explicit,
    matchBefore(re) {
      const text = doc.slice(0, pos);
      const m = new RegExp(`(?:${re.source})$`).exec(text);
      return m ? { from: pos - m[0].length, to: pos, text: m[0] } : null;
    },
  });
  assert.equal(qasmCompletions(context('h q; ', 5, false)), null);
  const asked = qasmCompletions(context('h q; ', 5, true));
  assert.equal(asked.from, 5);
  const typed = qasmCompletions(context('qubit q;\ncx q', 13, false));
  assert.equal(typed.from, 12);
  assert.ok(typed.validFor.test('q_1$') && !typed.validFor.test('q['));
  assert.equal(typed.options.slice(-1)[0].label, 'q');
});

test('the badge: counts, inputs, mid-circuit measurement, a problem, no engine', () => {
  assert.deepEqual(lintBadge({ ok: true, qubits: 2, gates: 2, dynamic_steps: null }),
    { text: '2 qubits · 2 gates', className: 'ca-badge ok' });
  assert.equal(lintBadge({ ok: true, qubits: 3, gates: 5, dynamic_steps: [2] }).text, '3 qubits · 5 gates · measures in the middle');
  assert.equal(lintBadge({ ok: true, qubits: 1, gates: 1, dynamic_steps: null }).text, '1 qubit · 1 gate');
  assert.equal(lintBadge({ ok: true, qubits: 4, gates: 3 }, { text: 'input int n;\ninput uint m;', values: { n: 4, m: 7 } }).text,
    '4 qubits · 3 gates at n = 4, m = 7');
  assert.equal(lintBadge({ ok: true, qubits: 4, gates: 3 }, { text: 'qubit q;', values: {} }).text, '4 qubits · 3 gates');
  assert.deepEqual(lintBadge({ ok: false, error: 'x', line: 2 }), { text: 'problem', className: 'ca-badge bad' });
  assert.deepEqual(lintBadge(null, { failed: true }), { text: 'engine not loaded', className: 'ca-badge bad' });
});

test('a problem marks its whole line, or the last line when the line is absent, zero or too large', () => {
  const doc = Text.of(['OPENQASM 3.0;', 'qubit q;', 'hh q;', '']);
  assert.deepEqual(lintDiagnostics({ ok: false, error: 'no gate hh', line: 3, column: 1, length: 2 }, doc),
    [{ from: 23, to: 28, severity: 'error', message: 'no gate hh' }]);
  for (const line of [0, undefined, 9, -1, 2.5]) {
    assert.equal(markedLine(line, 4), 4, String(line));
    assert.deepEqual(lintDiagnostics({ ok: false, error: 'e', line }, doc).map((d) => [d.from, d.to]), [[29, 29]]);
  }
  assert.deepEqual(lintDiagnostics({ ok: true }, doc), []);
});

test('the stuck timer counts from the first of a run of failed checks; a good check stops it', async () => {
  let stuck = 0;
  const timer = stuckTimer({ delay: () => 30, onStuck: () => { stuck += 1; } });
  timer.failed();
  await new Promise((r) => setTimeout(r, 15));
  timer.failed();
  assert.ok(timer.running());
  await new Promise((r) => setTimeout(r, 25));
  assert.equal(stuck, 1, 'the delay counts from the first failure');
  timer.ok();
  assert.ok(!timer.running());
  timer.failed();
  timer.ok();
  await new Promise((r) => setTimeout(r, 40));
  assert.equal(stuck, 1);
  assert.equal(stuckDelay({ dataset: { stuckMs: '500' } }), 500);
  assert.equal(stuckDelay({ dataset: {} }), 45000);
  assert.equal(stuckDelay({ dataset: { stuckMs: 'soon' } }), 45000);
  assert.equal(stuckDelay(null), 45000);
  // Zero or a negative delay is no delay the page takes: the default stands.
  for (const stuckMs of ['0', '-5', '', ' ']) assert.equal(stuckDelay({ dataset: { stuckMs } }), 45000, JSON.stringify(stuckMs));
});

test('an edit by hand that takes away a whole line that held something is a version of its own', () => {
  const start = EditorState.create({ doc: 'OPENQASM 3.0;\nqubit[1] q;\n\nh q[0];\n' });
  const update = (changes, userEvent) => {
    const tr = start.update({ changes, ...(userEvent ? { userEvent } : {}) });
    return { startState: start, changes: tr.changes, transactions: [tr] };
  };
  const all = start.doc.length;
  for (const [changes, userEvent, expected, why] of [
    [{ from: 0, to: all, insert: 'O' }, 'input.type', true, 'everything selected and typed over'],
    [{ from: 0, to: all }, 'delete.selection', true, 'everything deleted'],
    [{ from: 14, to: 26 }, 'delete.backward', true, 'a line and its line end deleted'],
    [{ from: 14, to: 25 }, 'delete.selection', true, 'a line\'s text deleted, its line end kept'],
    [{ from: 14, to: 20, insert: 'bit' }, 'input.type', false, 'part of a line typed over'],
    [{ from: 26, to: 27 }, 'delete.backward', false, 'an empty line deleted'],
    [{ from: 13, to: 14 }, 'delete.backward', false, 'two lines joined'],
    [{ from: 0, to: all, insert: 'x' }, 'undo', false, 'an undo'],
    [{ from: 0, to: all, insert: 'x' }, null, false, 'a change the page made'],
    [{ from: 14, insert: 'x q[0];\n' }, 'input.paste', false, 'nothing taken away'],
  ]) assert.equal(removesLinesByHand(update(changes, userEvent)), expected, why);
});
