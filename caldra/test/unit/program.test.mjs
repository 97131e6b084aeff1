// The program pane's pure parts: a file's format, the base64 of its bytes, the sentence for a
// converted file, the job's file name and the program's link.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatOf, base64Bytes, conversionRequest, openedFromText, jobFileName, programLink } from '../../src/program/files.js';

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
