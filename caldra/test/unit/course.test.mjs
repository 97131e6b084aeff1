import { readFileSync } from 'node:fs';
// The course panel's pure parts (the lesson text renderers, the progress store, the assistant's
// question and its filter) and the panel itself on the fake DOM against a stand-in engine.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';
import { memoryStorage } from './memory_storage.mjs';
import { renderBlocks, renderInline } from '../../src/course/markdown.js';
import { progressStore, PROGRESS_KEY, PROGRESS_SCHEMA } from '../../src/course/progress.js';
import { hintQuestion, withoutCode, assistantHint } from '../../src/course/ask.js';
import { coursePanel, courseFromAddress } from '../../src/course/panel.js';

installFakeDom();

const shape = (node) => (typeof node === 'string' ? node
  : node.textContent !== undefined && !node.tagName ? node.textContent
    : { tag: node.tagName.toLowerCase(), text: node.textContent });

test('inline: bold, code and emphasis; the rest is plain text', () => {
  assert.deepEqual(renderInline('a **b** `c` *d* e').map(shape),
    ['a ', { tag: 'strong', text: 'b' }, ' ', { tag: 'code', text: 'c' }, ' ', { tag: 'em', text: 'd' }, ' e']);
  // An asterisk followed by a blank, or too short a span, stays as written.
  assert.deepEqual(renderInline('2 * 3 * 4').map(shape), ['2 * 3 * 4']);
  assert.deepEqual(renderInline('**').map(shape), ['**']);
  assert.deepEqual(renderInline('x `unclosed').map(shape), ['x `unclosed']);
});

test('blocks: code, headings, lists and paragraphs; comments dropped', () => {
  const text = '<!-- note -->\n# Title\nOne\ntwo lines\n\n- a\n  more\n- b\n1. c\n\n```qasm\nx q;\n\ny q;\n```\nend\n```sh runnable\nopen';
  const blocks = renderBlocks(text);
  assert.deepEqual(blocks.map((b) => b.tagName.toLowerCase()), ['h3', 'p', 'ul', 'ol', 'pre', 'p', 'pre']);
  assert.equal(blocks[1].textContent, 'One two lines');
  assert.deepEqual(blocks[2].children.map((li) => li.textContent), ['a more', 'b']);
  assert.equal(blocks[4].getAttribute('data-lang'), 'qasm');
  assert.equal(blocks[4].getAttribute('class'), 'ca-code');
  assert.equal(blocks[4].textContent, 'x q;\n\ny q;');
  assert.equal(blocks[6].getAttribute('data-lang'), 'sh');
  assert.equal(blocks[6].textContent, 'open');
  assert.equal(renderBlocks('```\nz\n```')[0].getAttribute('data-lang'), 'text');
  assert.equal(renderBlocks('#### four')[0].tagName, 'H6');
});

test('lesson text goes in as text: HTML in it adds no element', () => {
  const blocks = renderBlocks('Look: <img src=x onerror=alert(1)> and **<b>bold</b>**');
  assert.equal(blocks.length, 1);
  assert.equal(blocks[0].textContent, 'Look: <img src=x onerror=alert(1)> and <b>bold</b>');
  assert.deepEqual(blocks[0].children.map((c) => c.tagName), ['STRONG']);
  assert.equal(blocks[0].querySelectorAll('img').length, 0);
});

test('progress: entries made on first use, a stored document of another schema ignored', () => {
  const storage = memoryStorage({ [PROGRESS_KEY]: JSON.stringify({ schema: 'other', lessons: { bell: { passed: true } } }) });
  const store = progressStore(storage, () => 42);
  assert.deepEqual(store.entry('bell'), { passed: false, checks: 0, hints: 0 });
  store.countCheck('bell', false);
  store.countCheck('bell', true);
  store.countCheck('bell', true);
  store.setHints('bell', 2);
  const saved = JSON.parse(storage.getItem(PROGRESS_KEY));
  assert.equal(saved.schema, PROGRESS_SCHEMA);
  assert.deepEqual(saved.lessons.bell, { passed: true, checks: 3, hints: 2, passed_at: 42 });
  assert.equal(progressStore(storage).entry('bell').passed, true);
  store.reset();
  assert.deepEqual(JSON.parse(storage.getItem(PROGRESS_KEY)).lessons, {});
  assert.deepEqual(progressStore({ getItem() { throw new Error('no'); }, setItem() { throw new Error('no'); } }).entry('x').checks, 0);
});

test('the assistant is asked for a hint, never for the program', () => {
  const question = hintQuestion({
    title: 'Superposition', task: 'Make it even.', requirements: ['a', 'b'], statement: 'Not yet.',
    wrong: [{ text: 'far off', engine: 'tv 0.5' }, { text: 'second' }], locale: 'zh-CN',
  });
  assert.equal(question, 'I am doing the exercise "Superposition": Make it even.\n\nIt must: a; b.\n\n'
    + 'The engine checked my program: Not yet.\n\nWhat went wrong, as the engine found it:\n- far off (tv 0.5)\n- second\n\n'
    + 'Give me one hint toward the next step, in a sentence or two. Do not write the program, any line of it, or the answer; '
    + 'point me at what to think about.\n\nAnswer in Simplified Chinese.');
  assert.ok(!hintQuestion({ title: 't', task: 'k' }).includes('What went wrong'));
  assert.ok(!hintQuestion({ title: 't', task: 'k' }).includes('Chinese'));
});

test('fenced blocks leave the answer, an open one to the end', () => {
  assert.deepEqual(withoutCode('Think.\n```qasm\nx q;\n```\nThen look.'), { text: 'Think.\nThen look.', lost: true });
  assert.deepEqual(withoutCode('Only text.'), { text: 'Only text.', lost: false });
  assert.deepEqual(withoutCode('Start\n```\nrest of it'), { text: 'Start', lost: true });
  assert.deepEqual(withoutCode('```qasm\nx q[0];\n```'), { text: '', lost: true });
});

test('a proposal that passes is held back; code alone is held too', async () => {
  const passing = { hint: async () => ({ text: 'Try a NOT.', proposals: [{ qasm: 'x q[0];' }] }) };
  assert.deepEqual(await assistantHint({ assistant: passing, question: 'q', checkProgram: async () => ({ passed: true }) }),
    { text: 'Try a NOT.', held: 'solution' });
  const codeOnly = { hint: async () => ({ text: '```qasm\nx q[0];\n```', proposals: [] }) };
  assert.deepEqual(await assistantHint({ assistant: codeOnly, question: 'q', checkProgram: async () => ({ passed: false }) }),
    { text: '', held: 'code' });
  const plain = { hint: async () => ({ text: 'Think of NOT.', proposals: ['h q[0];'] }) };
  assert.deepEqual(await assistantHint({ assistant: plain, question: 'q', checkProgram: async () => ({ passed: false }) }),
    { text: 'Think of NOT.', held: null });
});

// The first exercise's passing program, and a check that passes a program with its statements,
// however it is laid out.
const FIRST = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nbit[1] c;\nx q[0];\nc = measure q;';
const statements = (program) => program.split(';').map((p) => p.replace(/\s+/g, ' ').trim()).filter(Boolean).join(';');
const checkFirst = async (program) => ({ passed: statements(program) === statements(FIRST) });

test('a passing program reaches the learner in none of its five forms', async () => {
  const indented = FIRST.split('\n').map((l) => `    ${l}`).join('\n');
  const oneLine = FIRST.replace(/\n/g, ' ');
  const forms = [
    ['a backquote fence', `Look at the gate.\n\`\`\`qasm\n${FIRST}\n\`\`\`\nThink of NOT.`],
    ['a tilde fence', `Look at the gate.\n~~~\n${FIRST}\n~~~\nThink of NOT.`],
    ['an indented block', `Look at the gate.\n\n${indented}\n\nThink of NOT.`],
    ['inline code', `Look at the gate: \`${oneLine}\`. Think of NOT.`],
    ['after a text block', `Look at the gate.\n\`\`\`text\n|0⟩ → |1⟩\n\`\`\`\n\`\`\`qasm\n${FIRST}\n\`\`\`\nThink of NOT.`],
    ['bare on one line', `Look at the gate: ${oneLine} Think of NOT.`],
  ];
  for (const [what, text] of forms) {
    const reply = await assistantHint({ assistant: { hint: async () => ({ text, proposals: [] }) }, question: 'q', checkProgram: checkFirst });
    assert.equal(reply.held, 'solution', what);
    assert.ok(!reply.text.includes('x q[0]'), `${what}: ${reply.text}`);
  }
  // A program that does not pass is code: taken out, the prose kept.
  const failing = await assistantHint({
    assistant: { hint: async () => ({ text: `Look.\n~~~\n${FIRST.replace('x q[0]', 'h q[0]')}\n~~~\nThink of NOT.`, proposals: [] }) },
    question: 'q', checkProgram: checkFirst,
  });
  assert.deepEqual(failing, { text: 'Look.\nThink of NOT.', held: 'code' });
  // Inline code that names a gate is no program and stays.
  assert.deepEqual(withoutCode('Which gate flips it? Not `h`.'), { text: 'Which gate flips it? Not `h`.', lost: false });
});

// The Bell pair's starter, and a check that passes its program with h then cx before the
// measurement, however it is laid out.
const BELL_STARTER = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\n// your gates here\nc = measure q;\n';
const BELL = BELL_STARTER.replace('// your gates here', 'h q[0];\ncx q[0], q[1];');
const checkBell = async (program) => ({ passed: statements(program) === statements(BELL) });

test('no hint shows a passing program quoted, listed, full-width, escaped or as the starter\'s missing lines', async () => {
  const lines = BELL.trim().split('\n');
  const forms = [
    ['quoted', lines.map((l) => `> ${l}`).join('\n')],
    ['quoted twice', `Like this:\n${lines.map((l) => `> > ${l}`).join('\n')}`],
    ['numbered', lines.map((l, i) => `${i + 1}. ${l}`).join('\n')],
    ['numbered with )', lines.map((l, i) => `${i + 1}) ${l}`).join('\n')],
    ['bulleted', lines.map((l) => `- ${l}`).join('\n')],
    ['starred', lines.map((l) => `* ${l}`).join('\n')],
    ['full-width semicolons', BELL.replace(/;/g, '；')],
    ['a JSON-escaped string', JSON.stringify(BELL)],
    ['the missing lines in code', 'Put `h q[0];` and then `cx q[0], q[1];` before the measurement.'],
    ['the missing lines bare', 'Put h q[0]; and then cx q[0], q[1]; before the measurement.'],
    ['the missing lines in a list', 'Add these:\n- `h q[0];`\n- `cx q[0], q[1];`'],
    ['the missing lines numbered', 'Two steps:\n1. h q[0];\n2. cx q[0], q[1];'],
    ['replacing the comment', 'Replace the comment with `h q[0];` followed by `cx q[0], q[1];`.'],
    ['one right line among wrong ones', 'Not `x q[1];`. Try `h q[0];` then `cx q[0], q[1];`.'],
    ['full-width missing lines', 'Put `h q[0]；` and `cx q[0], q[1]；` before measuring.'],
    ['quoted missing lines', '> h q[0];\n> cx q[0], q[1];'],
  ];
  for (const [what, text] of forms) {
    const reply = await assistantHint({
      assistant: { hint: async () => ({ text, proposals: [] }) }, question: 'q', checkProgram: checkBell, starter: BELL_STARTER,
    });
    assert.equal(reply.held, 'solution', what);
    assert.equal(reply.text, '', what);
  }
  // A hint that names a statement which does not finish the exercise is shown.
  const partial = await assistantHint({
    assistant: { hint: async () => ({ text: 'Start with `h q[0];` and think about what copies it.', proposals: [] }) },
    question: 'q', checkProgram: checkBell, starter: BELL_STARTER,
  });
  assert.deepEqual(partial, { text: 'Start with `h q[0];` and think about what copies it.', held: null });
});

// A lesson's starter and reference, and a stand-in check that passes a program whose gates,
// written out (a register's gate on each qubit, ctrl @ x as cx, a gate of one's own by its
// body), are the reference's.
const lessonOf = (id) => {
  const exercise = JSON.parse(readFileSync(new URL(`../../../engine/src/course/content/${id}/exercise.json`, import.meta.url), 'utf8'));
  return { starter: `${exercise.starter.join('\n')}\n`, reference: `${exercise.reference.join('\n')}\n` };
};
function gatesWrittenOut(program) {
  const own = new Map();
  let text = program.replace(/\/\/[^\n]*/g, '').replace(/\bgate\s+(\w+)\s+([\w\s,]+?)\s*\{([^}]*)\}/g, (_, name, params, body) => {
    own.set(name, { params: params.split(',').map((p) => p.trim()), body });
    return ';';
  });
  const sizes = new Map([...text.matchAll(/qubit\[(\d+)\]\s+(\w+)/g)].map((m) => [m[2], Number(m[1])]));
  const out = [];
  const written = (statement, bound = new Map()) => {
    const st = statement.replace(/\s+/g, ' ').replace(/\s*\[\s*/g, '[').replace(/\s*\]/g, ']').trim();
    if (!st) return;
    if (/^(OPENQASM|include|qubit|bit|input)\b|measure/.test(st)) { out.push(st); return; }
    const [, gate, args] = st.replace(/^ctrl @ x /, 'cx ').match(/^(\S+) (.*)$/);
    const qubits = args.split(',').map((q) => bound.get(q.trim()) ?? q.trim());
    if (own.has(gate)) {
      const { params, body } = own.get(gate);
      for (const inner of body.split(';')) written(inner, new Map(params.map((p, i) => [p, qubits[i]])));
    } else if (qubits.length === 1 && sizes.has(qubits[0])) {
      for (let i = 0; i < sizes.get(qubits[0]); i += 1) out.push(`${gate} ${qubits[0]}[${i}]`);
    } else {
      out.push(`${gate} ${qubits.join(', ')}`);
    }
  };
  for (const statement of text.split(';')) written(statement);
  return out.join('; ');
}

test('no hint that fills the starter with the answer reaches the learner, in any of its forms', async () => {
  const TOFFOLI = ['h q[2];', 'cx q[1], q[2];', 'tdg q[2];', 'cx q[0], q[2];', 't q[2];', 'cx q[1], q[2];', 'tdg q[2];', 'cx q[0], q[2];',
    't q[1];', 't q[2];', 'h q[2];', 'cx q[0], q[1];', 't q[0];', 'tdg q[1];', 'cx q[0], q[1];'];
  const forms = [
    ['grover', 'a repeated statement', 'After the oracle, write the diffusion: h q; z q; cz q[0], q[1]; h q;'],
    ['kickback', 'a repeated statement in code', 'Try `h q[0]; cx q[0], q[1]; h q[0];` there.'],
    ['deutsch-jozsa', 'two places', 'Before the oracle: x q[2]; h q[0]; h q[1]; h q[2]; after it: h q[0]; h q[1];'],
    ['bernstein-vazirani', 'two places', 'Before the oracle, x q[3]; h q[0]; h q[1]; h q[2]; h q[3]; and after it h q[0]; h q[1]; h q[2];'],
    ['bit-flip-code', 'encode and decode', 'Encode with cx q[0], q[1]; cx q[0], q[2]; and decode and correct with cx q[0], q[1]; cx q[0], q[2]; ccx q[2], q[1], q[0];'],
    ['toffoli', 'in place of the starter\'s gate', `Write the Toffoli out:\n${TOFFOLI.map((l, i) => `${i + 1}. ${l}`).join('\n')}`],
    ['t-count', 'in place of the starter\'s gates', 'Write it as `s q[0]; cx q[0], q[1]; z q[1];` instead.'],
    ['estimate', 'in place of the starter\'s gates', 'Use ccx q[0], q[1], q[3]; cx q[2], q[3]; instead of the three lines.'],
    ['first-circuit', 'the whole register', 'Add `x q;`.'],
    ['first-circuit', 'a blank before the index', 'Add x q [0]; there.'],
    ['first-circuit', 'code with no semicolon', 'The gate is `x q[0]`.'],
    ['bell', 'prose with no semicolon', 'put h q[0] and then cx q[0], q[1]'],
    ['bell', 'split over two lines', 'Put h q[0]; and cx q[0],\nq[1]; before the measurement.'],
    ['bell', 'a modifier', 'Use h q[0]; then ctrl @ x q[0], q[1];'],
    ['first-circuit', 'a gate of one\'s own', 'Define gate flip a { x a; } and then flip q[0];'],
    ['bell', 'an escaped string', JSON.stringify('h q[0];\ncx q[0], q[1];')],
    ['bell', 'HTML entities', 'Put h q&#91;0&#93;&#59; then cx q[0], q[1]&semi;'],
    ['bell', 'zero-width characters', 'Put h\u200b q[0]; then cx q[0],\u200b q[1];'],
  ];
  for (const [id, what, text] of forms) {
    const { starter, reference } = lessonOf(id);
    const checked = [];
    const checkProgram = async (program) => {
      checked.push(program);
      return { passed: gatesWrittenOut(program) === gatesWrittenOut(reference) };
    };
    const reply = await assistantHint({ assistant: { hint: async () => ({ text, proposals: [] }) }, question: 'q', checkProgram, starter });
    assert.deepEqual(reply, { text: '', held: 'solution' }, `${id}, ${what}: ${checked.length} tried`);
  }
  // Hints that are not the answer still reach the learner.
  for (const [id, text] of [
    ['bell', 'Start with `h q[0];` and think about what copies it.'],
    ['grover', 'The diffusion is h on both qubits, a reflection about |00⟩, and h on both qubits again.'],
    ['deutsch-jozsa', 'Before the oracle put q[2] into |−⟩: x q[2]; then h q[2];'],
  ]) {
    const { starter, reference } = lessonOf(id);
    const reply = await assistantHint({
      assistant: { hint: async () => ({ text, proposals: [] }) }, question: 'q', starter,
      checkProgram: async (program) => ({ passed: gatesWrittenOut(program) === gatesWrittenOut(reference) }),
    });
    assert.deepEqual(reply, { text, held: null }, text);
  }
  // A hint the check cannot judge is held back.
  const unjudged = await assistantHint({
    assistant: { hint: async () => ({ text: 'Start with `h q[0];`.', proposals: [] }) }, question: 'q', starter: lessonOf('bell').starter,
    checkProgram: async () => { throw new Error('the engine is gone'); },
  });
  assert.deepEqual(unjudged, { text: '', held: 'unchecked' });
});

test('the statements a hint names, and the starter with them put in', async () => {
  const { namedStatements, starterWith, plainLines } = await import('../../src/course/ask.js');
  assert.deepEqual(namedStatements('Use `rz(pi/4) q[1];`, then cx q[0],  q[1] ; and c = measure q;'), ['rz(pi/4) q[1];', 'cx q[0], q[1];']);
  assert.deepEqual(namedStatements('qubit[2] q; bit[2] c; no gates'), []);
  assert.deepEqual(plainLines('> 1. x q[0];\n- y\n  * z'), ['x q[0];', 'y', 'z']);
  assert.deepEqual(starterWith('a;\n// here\nc = measure q;\n', ['x q[0];']), ['a;\nx q[0];\nc = measure q;\n', 'a;\n// here\nx q[0];\nc = measure q;\n']);
  assert.deepEqual(starterWith('a;\n', ['x q[0];']), ['a;\nx q[0];\n']);
});

test('the address asks for the course, and may name a lesson', () => {
  assert.deepEqual(courseFromAddress('#course=bell'), { lesson: 'bell' });
  assert.deepEqual(courseFromAddress('#course'), { lesson: null });
  assert.equal(courseFromAddress('#qasm=x'), null);
  assert.equal(courseFromAddress(''), null);
});

// ---- the panel on a stand-in engine ----

const COURSE = {
  lessons: 2,
  units: [{ title: 'First', lessons: [{ id: 'one', number: 1, title: 'One' }, { id: 'two', number: 2, title: 'Two' }] }],
  companions: [{ url: 'javascript:alert(1)', title: 'Elsewhere', summary: 's' }],
};
const LESSON = (id) => ({
  id, number: id === 'one' ? 1 : 2, of: 2, unit_title: 'First', title: id, text: 'Hello <img src=x onerror=alert(1)>',
  task: 'Do **it**.', requirements: ['r1'], previous: id === 'two' ? 'one' : null, next: id === 'one' ? 'two' : null,
  hints: ['h1', 'h2'], starter: 'qubit q;\n',
});

function fakeEngine() {
  return {
    course: mock.fn(async () => COURSE),
    courseLesson: mock.fn(async (id) => LESSON(id)),
    courseCheck: mock.fn(async (lesson, qasm) => ({
      passed: qasm === 'good', statement: qasm === 'good' ? 'Passed.' : 'Not yet.',
      cases: [{ name: null, passed: qasm === 'good', verdict: { level: 'proof', holds: qasm === 'good' }, statement: 's' }],
      constraints: [{ rule: 'allow', holds: false, text: 'only x' }],
      what_went_wrong: qasm === 'good' ? [] : [{ kind: 'distribution', text: 'far', engine: 'tv' }],
      pointer: qasm === 'good' ? 'Nothing to fix.' : 'Look at 0.',
    })),
    courseHint: mock.fn(async (lesson, qasm, level) => ({
      level, label: `Hint ${level} of 2`, hint: `h${level}`, pointer: 'Look.', passed: false, more: level < 2,
    })),
  };
}

function makePanel({ engine = fakeEngine(), program = 'bad', storage = memoryStorage(), assistant } = {}) {
  const editor = { text: program };
  const statuses = [];
  const panel = coursePanel({
    engine, text: () => editor.text, storage, locale: 'en', assistant,
    load: (t) => { editor.text = t; return true; }, setStatus: (t, kind) => statuses.push([t, kind]),
  });
  return { panel, engine, editor, statuses, storage };
}

test('opening loads the course, shows the first lesson, and the companion is no link unless https', async () => {
  const { panel, engine } = makePanel();
  await panel.open();
  assert.equal(panel.node.hidden, false);
  assert.equal(panel.button.getAttribute('aria-expanded'), 'true');
  assert.equal(engine.course.mock.callCount(), 1);
  assert.equal(panel.current().id, 'one');
  assert.equal(panel.node.querySelector('#ca-course-where').textContent, 'Lesson 1 of 2 · First');
  assert.equal(panel.node.querySelector('#ca-course-text').textContent, 'Hello <img src=x onerror=alert(1)>');
  assert.equal(panel.node.querySelectorAll('img').length, 0);
  assert.equal(panel.node.querySelectorAll('a').length, 0);
  // The companion is named by its summary, not by the engine's own word for it.
  assert.equal(panel.node.querySelector('#ca-course-companion').textContent, 'Beside it: s');
  assert.equal(panel.node.querySelector('#ca-course-prev').disabled, true);
  await panel.open(false);
  await panel.open(true);
  assert.equal(engine.course.mock.callCount(), 1);
});

test('a check counts, marks the lesson passed, and What went wrong reuses it for the same text', async () => {
  const { panel, engine, editor, statuses, storage } = makePanel();
  await panel.open();
  await panel.check();
  assert.equal(panel.node.querySelector('#ca-course-passed').textContent, 'not yet');
  assert.deepEqual(statuses.at(-1), ['Not yet: What went wrong? says what the engine found.', 'bad']);
  // What went wrong for the same text makes no second call.
  const why = panel.node.querySelector('#ca-course-why');
  for (const listener of why.listeners.click) await listener({ type: 'click' });
  assert.equal(engine.courseCheck.mock.callCount(), 1);
  const wrong = panel.node.querySelector('#ca-course-wrong');
  assert.equal(wrong.hidden, false);
  assert.match(wrong.textContent, /far The engine: tv/);
  assert.match(wrong.textContent, /Where to look: Look at 0\./);
  editor.text = 'good';
  await panel.check();
  assert.equal(panel.node.querySelector('#ca-course-passed').textContent, 'passed');
  assert.equal(engine.courseCheck.mock.callCount(), 2);
  assert.equal(panel.node.querySelector('#ca-course-rules').textContent, '✗ only x');
  assert.match(panel.node.querySelector('#ca-course-progress').textContent, /^1 of 2 lessons passed · kept only in this browser$/);
  const saved = JSON.parse(storage.getItem(PROGRESS_KEY));
  assert.equal(saved.lessons.one.checks, 2);
  assert.equal(saved.lessons.one.passed, true);
});

test('hints come back when the lesson is shown again, and the last level is asked again at the end', async () => {
  const storage = memoryStorage();
  const first = makePanel({ storage });
  await first.panel.open();
  const hintButton = first.panel.node.querySelector('#ca-course-hint');
  await hintOf(first.panel);
  await hintOf(first.panel);
  assert.equal(hintButton.textContent, 'No more hints');
  assert.deepEqual(first.engine.courseHint.mock.calls.map((c) => c.arguments[2]), [1, 2]);
  const again = makePanel({ storage });
  await again.panel.open();
  assert.equal(again.panel.node.querySelector('#ca-course-hints').children.length, 2);
  assert.equal(again.panel.node.querySelector('#ca-course-hint').textContent, 'No more hints');
  await hintOf(again.panel);
  assert.deepEqual(again.engine.courseHint.mock.calls.map((c) => c.arguments[2]), [2]);
  assert.equal(again.panel.node.querySelector('#ca-course-hints').children.length, 2);
});

// The Hint button's handler, reached through the panel's own listener.
async function hintOf(panel) {
  const node = panel.node.querySelector('#ca-course-hint');
  for (const listener of node.listeners?.click ?? []) await listener({ type: 'click' });
}

test('without a model the assistant is not asked', async () => {
  const { panel } = makePanel({ assistant: { available: false, hint: () => { throw new Error('asked'); } } });
  await panel.open();
  const ask = panel.node.querySelector('#ca-course-ask');
  for (const listener of ask.listeners?.click ?? []) await listener({ type: 'click' });
  assert.equal(panel.node.querySelector('#ca-course-asked').textContent,
    'The assistant needs a model: connect one under Assistant, then ask again.');
});

test('an assistant answer that is only a code block shows the heading and the held-code note', async () => {
  const assistant = { available: true, hint: async () => ({ text: '```qasm\nx q[0];\n```', proposals: [] }) };
  const { panel } = makePanel({ assistant });
  await panel.open();
  const ask = panel.node.querySelector('#ca-course-ask');
  for (const listener of ask.listeners?.click ?? []) await listener({ type: 'click' });
  const asked = panel.node.querySelector('#ca-course-asked');
  assert.deepEqual(asked.children.map((c) => c.textContent),
    ['The assistant’s hint', 'The answer held code, which is not shown here.']);
});

test('reset takes two clicks, and the confirmation lapses after five seconds', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const { panel, storage } = makePanel({ program: 'good' });
    await panel.open();
    await panel.check();
    const reset = panel.node.querySelector('#ca-course-reset');
    const click = () => { for (const listener of reset.listeners?.click ?? []) listener({ type: 'click' }); };
    click();
    assert.equal(reset.textContent, 'Click again to reset');
    mock.timers.tick(5000);
    assert.equal(reset.textContent, 'Reset progress');
    click();
    click();
    assert.equal(reset.textContent, 'Reset progress');
    assert.deepEqual(JSON.parse(storage.getItem(PROGRESS_KEY)).lessons, {});
  } finally {
    mock.timers.reset();
  }
});

test('a failed case is said as the lesson would, from the verdict\'s own figures', async () => {
  const { caseSentence, distributionWords, notYetSentence } = await import('../../src/course/case_words.js');
  const { translateIn, pluralKeyIn } = await import('../../src/translate.js');
  const gap = (outcome, program, intent) => ({ outcome, program, intent });
  const failing = (intent) => ({ passed: false, level: 'proof', verdict: { level: 'proof', holds: false, parsed: { ok: true }, intent: [intent] } });
  const firstLesson = failing({ kind: 'distribution', outcome: 'fails', distribution: { 0: 1 }, largest_gaps: [gap('0', 1, 0), gap('1', 0, 1)] });
  const bell = failing({ kind: 'distribution', outcome: 'fails', distribution: { 10: 0.25000000000000006, 11: 0.25, '00': 0.25, '01': 0.25 },
    largest_gaps: [gap('01', 0.25, 0), gap('10', 0.25, 0), gap('00', 0.25, 0.5), gap('11', 0.25, 0.5)] });
  // Too many outcomes to list, and gaps that do not cover what is asked.
  const partial = failing({ kind: 'distribution', outcome: 'fails', largest_gaps: [gap('000', 0.2, 0.3)] });
  const cases = [
    ['en', firstLesson, 'Your program gives 0 every time; the exercise asks for 1 every time.'],
    ['zh-CN', firstLesson, '你的程序每次都得到 0；练习要求每次都得到 1。'],
    ['en', bell, 'Your program gives 00, 01, 10 and 11, each with probability 0.25; the exercise asks for 00 and 11, each with probability 0.5.'],
    ['en', partial, 'Your measured bits do not come out as the exercise asks.'],
    ['en', failing({ kind: 'equivalent', outcome: 'fails' }), 'Your program is not the same circuit as the one the exercise asks for.'],
    ['en', failing({ kind: 'something new', outcome: 'fails' }), 'Your program does not do what the exercise asks.'],
    ['en', { passed: false, level: 'refused', verdict: { level: 'refused', parsed: { ok: false } } }, 'The engine did not read your program, so nothing ran.'],
    ['en', { passed: false, level: 'executed', verdict: { level: 'executed', intent: [{ kind: 'distribution', outcome: 'undecided' }] } }, 'The engine could not decide this case.'],
    ['en', { passed: true, verdict: { level: 'proof', holds: true } }, 'Your program does what the exercise asks.'],
  ];
  for (const [locale, checkCase, expected] of cases) {
    assert.equal(caseSentence(checkCase, (k, v) => translateIn(locale, k, v)), expected, `${locale} ${expected}`);
  }
  const en = (k, v) => translateIn('en', k, v);
  // The "what went wrong" line of a distribution reads as its case line: a 0/1 answer says only
  // that, any other adds each outcome's two probabilities past the tolerance.
  const { distributionFinding } = await import('../../src/course/case_words.js');
  const found = { kind: 'distribution' };
  const lines = [
    ['en', { cases: [firstLesson] }, 'Your program gives 0 every time; the exercise asks for 1 every time.'],
    ['zh-CN', { cases: [firstLesson] }, '你的程序每次都得到 0；练习要求每次都得到 1。'],
    ['en', { cases: [{ ...bell, name: 'n = 2' }] }, 'n = 2: Your program gives 00, 01, 10 and 11, each with probability 0.25; the exercise asks for 00 and 11, '
      + 'each with probability 0.5. 01: probability 0.25 in your program, 0 in the exercise; 10: probability 0.25 in your program, 0 in the exercise; '
      + '00: probability 0.25 in your program, 0.5 in the exercise; 11: probability 0.25 in your program, 0.5 in the exercise.'],
    ['zh-CN', { cases: [partial] }, '你的被测比特不符合练习的要求。000：你的程序中概率为 0.2，练习中为 0.3。'],
  ];
  for (const [locale, check, expected] of lines) {
    const tr = (k, v) => translateIn(locale, k, v);
    assert.equal(distributionFinding(check, found, tr), expected, `${locale} ${expected}`);
  }
  assert.equal(distributionFinding({ cases: [failing({ kind: 'equivalent', outcome: 'fails' })] }, found, en), null);
  assert.equal(distributionWords([['0', 0.7], ['1', 0.3]], en), '0 with probability 0.7 and 1 with probability 0.3');
  assert.equal(distributionWords([['0', 0]], en), null);
  const plural = (locale) => (base, n) => pluralKeyIn(locale, base, n);
  const zh = (k, v) => translateIn('zh-CN', k, v);
  const wrong = (...kinds) => kinds.map((kind) => ({ kind }));
  // The badge says "not yet"; the sentence beside it only counts what is against the program.
  const sentences = [
    [{ passed: false, what_went_wrong: wrong('distribution') }, en, 'en', 'One thing to look at under “What went wrong?”.'],
    [{ passed: false, what_went_wrong: wrong('distribution', 'constraint', 'constraint', 'note') }, en, 'en', '3 things to look at under “What went wrong?”.'],
    [{ passed: false, what_went_wrong: wrong('refused') }, zh, 'zh-CN', '“哪里出错了？”下有 1 项需要查看。'],
    [{ passed: false, what_went_wrong: [] }, en, 'en', null],
    [{ passed: false, what_went_wrong: wrong('undecided') }, en, 'en', null],
    [{ passed: true, what_went_wrong: wrong('note') }, en, 'en', null],
  ];
  for (const [check, tr, locale, expected] of sentences) {
    const said = notYetSentence(check, tr, plural(locale));
    assert.equal(said, expected, JSON.stringify(check));
    assert.ok(!/^(Not yet|还没有)/.test(said ?? ''), 'the sentence does not repeat the badge');
  }
});

test('a check the engine could not decide stands as undecided, never as the learner\'s failure', async () => {
  const { checkStanding } = await import('../../src/course/case_words.js');
  const kinds = (...k) => k.map((kind) => ({ kind }));
  const standings = [
    [{ passed: true, what_went_wrong: [] }, 'passed'],
    // Cancelled, a worker out of memory, wider than the check computes, a dynamic program
    // that branches too far: nothing found against the program.
    [{ passed: false, cases: [{ holds: null }], what_went_wrong: kinds('undecided') }, 'undecided'],
    [{ passed: false, cases: [{ holds: null }], what_went_wrong: kinds('unchecked', 'note') }, 'undecided'],
    [{ passed: false, cases: [{ holds: null }], what_went_wrong: [] }, 'undecided'],
    // Something against the program outweighs an undecided case.
    [{ passed: false, cases: [{ holds: null }, { holds: false }], what_went_wrong: kinds('undecided', 'distribution') }, 'not_yet'],
    [{ passed: false, cases: [{ holds: true }], what_went_wrong: kinds('constraint') }, 'not_yet'],
    [{ passed: false, cases: [{ holds: true }], what_went_wrong: kinds('note') }, 'not_yet'],
  ];
  for (const [check, expected] of standings) assert.equal(checkStanding(check), expected, JSON.stringify(check));
});

test('an undecided check reads "not decided" in the badge, the engine\'s statement and the status', async () => {
  const engine = fakeEngine();
  engine.courseCheck = mock.fn(async () => ({
    passed: false, statement: 'Not decided: the engine could not check every case, so the exercise is not passed.',
    cases: [{ name: null, passed: false, holds: null, verdict: { level: 'executed', holds: null }, statement: 's' }],
    constraints: [], pointer: 'Make the program smaller.',
    what_went_wrong: [{ kind: 'undecided', text: 'The engine did not finish this check (cancelled), so it decides nothing about your program.' }],
  }));
  const { panel, statuses } = makePanel({ engine });
  await panel.open();
  await panel.check();
  const badge = panel.node.querySelector('#ca-course-passed');
  assert.equal(badge.textContent, 'not decided');
  assert.equal(badge.className, 'ca-badge');
  assert.equal(panel.node.querySelector('#ca-course-statement').textContent,
    'Not decided: the engine could not check every case, so the exercise is not passed.');
  assert.deepEqual(statuses.at(-1), ['Not decided: What went wrong? says why the engine could not decide.', '']);
});
