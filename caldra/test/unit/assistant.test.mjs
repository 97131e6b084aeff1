import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plainMath, programBlocks, ideaBlocks, unsourcedNumbers, withoutThinking, clipped } from '../../src/assistant/answer_text.js';
import { unsourcedNumbersSliced } from '../../src/assistant/unsourced.js';
import { WebModelClient, DesktopModelClient, readEventStream, chatBody } from '../../src/assistant/model_client.js';
import { Assistant, MAX_TURNS, highestQubitFirst, summarizeRun, toolRequest } from '../../src/assistant/agent.js';
import { TOOLS, ASSISTANT_RULES } from '../../src/assistant/agent_texts.js';
import { courseAssistant } from '../../src/assistant/course_hook.js';
import { TABLES } from '../../src/strings/tables.js';
import { startChatServer, reply } from './chat_server.mjs';

const BELL = 'OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';

test('plainMath writes mathematics as plain text', () => {
  const cases = [
    ['$\\frac{1}{\\sqrt{2}}$', '1/√2'],
    ['\\frac{a}{b}', '(a)/(b)'],
    ['\\sqrt{3}', '√3'],
    ['\\left|\\psi\\right\\rangle', '|ψ⟩'],
    ['\\langle 0|', '⟨ 0|'],
    ['\\Phi^+ and \\Psi^{-}', 'Φ⁺ and Ψ⁻'],
    ['\\pi/4 \\cdot 2 \\pm 1', 'π/4 · 2 ± 1'],
    ['\\pineapple', '\\pineapple'],
  ];
  for (const [written, plain] of cases) assert.equal(plainMath(written), plain, written);
});

test('programBlocks keeps fenced programs, trimmed, with one line feed', () => {
  const text = 'Here:\n```qasm\n  OPENQASM 3.0;\nqubit q;\n```\nnot this:\n```\nprint(1)\n```\n```OpenQASM \nqreg q[1];\n```';
  assert.deepEqual(programBlocks(text), ['OPENQASM 3.0;\nqubit q;\n', 'qreg q[1];\n']);
  assert.deepEqual(programBlocks('```qasm\nqubits are nice\n```'), []);
});

test('ideaBlocks takes the last idea line before each program', () => {
  const text = [
    '1. **Idea:** fewer CNOTs.', '```qasm', 'qubit[2] q;', '```',
    '> idea. a ladder', '- Idea: a fan-out.', '```qasm', 'qubit[3] q;', '```',
    '```qasm', 'qubit q;', '```',
  ].join('\n');
  assert.deepEqual(ideaBlocks(text), [
    { idea: 'fewer CNOTs', qasm: 'qubit[2] q;\n' },
    { idea: 'a fan-out', qasm: 'qubit[3] q;\n' },
    { idea: '', qasm: 'qubit q;\n' },
  ]);
});

test('unsourcedNumbers lists the figures no source holds', () => {
  const cases = [
    ['about 0.5 of the shots', 'counts 0.55', []],
    ['3 qubits and 7 gates', '', []],
    ['12.5% of them', 'nothing', ['12.5%']],
    ['12.5% of them', 'holds 12.5 here', []],
    ['0.73 of the shots, 0.73 again, and 512', '{"00":512}', ['0.73']],
    ['```qasm\nrx(0.123) q;\n```\nsee 0.9', '', ['0.9']],
    ['v1.25 and x_12 and .25', '', ['.25']],
    // Whole tokens, with their sign, exponent, fraction, separators and any script's digits.
    ['5e-4 of the shots', '{"p":0.05}', ['5e-4']],
    ['5e-4, 5 × 10^-4 and 5·10⁻⁴', '{"p":0.0005}', []],
    ['3/4 of them', '{"p":0.7}', ['3/4']],
    ['3/4 of them, 1/3 of those', '{"p":0.75,"q":0.3333}', []],
    ['０.５ and ٠٫٥', '{"p":0.55}', []],
    ['０.５ and ٠٫٥', '{"p":0.25}', ['０.５', '٠٫٥']],
    ['1,337 shots', '{"shots":[1,337]}', ['1,337']],
    ['1,337 shots', '{"shots":1337}', []],
    ['-0.98 for ZZ', '{"ZZ":0.98}', ['-0.98']],
    ['−0.98 for ZZ', '{"ZZ":-0.98}', []],
    ['0.74 rounded and 0.73 cut', '{"F":0.7373}', []],
    ['337 of them', '{"n":1337}', ['337']],
    ['12.5% of them', '{"p":0.125}', []],
    ['~~~\nrx(0.123) q;\n~~~\nsee 0.9', '', ['0.9']],
  ];
  for (const [text, sources, want] of cases) assert.deepEqual(unsourcedNumbers(text, sources), want, text);
});

// The table the engine's Text check reads too: each text's figures, in order, quoted whole.
test('the figures of the table of stated numbers, read as the engine reads them', () => {
  const table = JSON.parse(readFileSync(new URL('../../../engine/tests/answer/stated_numbers.json', import.meta.url), 'utf8'));
  assert.ok(table.cases.length >= 40);
  for (const { text, claims } of table.cases) assert.deepEqual(unsourcedNumbers(text, ''), claims, text);
});

// A figure is from the run only when it states the run's figure to the precision written.
test('a figure with an exponent or a power is from the run only at the precision the run writes', () => {
  for (const [text, sources, want] of [
    ['1e+2 times', '{"counts":{"0":61,"1":39}}', ['1e+2']],
    ['the fidelity is 1e+0', '{"fidelity":0.98}', ['1e+0']],
    ['1e+3 shots', '{"shots":1000}', ['1e+3']],
    ['10^3 shots', '{"shots":1000}', ['10^3']],
    ['5e-4 of the shots', '{"p":0.0005}', []],
    ['1000 shots and 61 times', '{"shots":1000,"counts":{"0":61}}', []],
    ['a third, 五成 and 99 % of them', '{"p":0.3333,"q":0.5,"r":0.99}', []],
    ['a third of them', '{"p":0.4}', ['a third']],
    ['1.5k shots and 0x1F', '{"shots":1500,"mask":31}', []],
  ]) assert.deepEqual(unsourcedNumbers(text, sources), want, text);
});

test('thinking and long tool results', () => {
  assert.equal(withoutThinking('<think>a\nb</think>\n\nHello'), 'Hello');
  assert.equal(clipped('x'.repeat(6003)), `${'x'.repeat(6000)}… (3 more characters)`);
  assert.equal(clipped('short'), 'short');
});

async function* chunksOf(parts) {
  for (const part of parts) yield typeof part === 'string' ? new TextEncoder().encode(part) : part;
}

test('the stream reader gives the same text however the bytes are split', async () => {
  const whole = 'data: {"choices":[{"delta":{"content":"|00⟩ and "}}]}\n\n: keep-alive\n' +
    'data: {"choices":[{"delta":{"content":""}}]}\ndata: not json\n' +
    'data: {"choices":[{"delta":{"content":"√2"}}]}\n\ndata: [DONE]\ndata: {"choices":[{"delta":{"content":"late"}}]}\n';
  const bytes = new TextEncoder().encode(whole);
  const arrow = whole.indexOf('⟩');
  const midCharacter = new TextEncoder().encode(whole.slice(0, arrow)).length + 1;
  const splits = [[bytes], [bytes.slice(0, 20), bytes.slice(20)], [bytes.slice(0, midCharacter), bytes.slice(midCharacter)],
    [...bytes].map((b) => new Uint8Array([b]))];
  for (const parts of splits) {
    const pieces = [];
    const text = await readEventStream(chunksOf(parts), async (p) => { pieces.push(p); });
    assert.equal(text, '|00⟩ and √2');
    assert.deepEqual(pieces, ['|00⟩ and ', '√2']);
  }
});

test('the web client calls one path, leaves out an empty model, and words failures', async () => {
  const server = await startChatServer([
    reply('hi'),
    { status: 500, body: { error: { message: 'the model is loading' } } },
    { status: 500, type: 'text/html', body: '<html>oops</html>' },
    { body: { data: [{ id: 'a' }, { id: 'b' }] } },
    { status: 200, type: 'text/event-stream', chunks: ['data: {"choices":[{"delta":{"content":"Hel', 'lo"}}]}\n', 'data: [DONE]\n'] },
  ]);
  try {
    const client = new WebModelClient(`${server.endpoint}///`, '');
    const answer = await client.chat(chatBody(client, { messages: [], temperature: 0 }));
    assert.equal(answer.choices[0].message.content, 'hi');
    assert.equal(server.requests[0].url, '/v1/chat/completions');
    assert.equal('model' in server.requests[0].body, false);
    await assert.rejects(client.chat({ messages: [] }), { message: 'the model is loading' });
    await assert.rejects(client.chat({ messages: [] }), { message: 'the model answered 500' });
    assert.deepEqual(await client.models(), ['a', 'b']);
    assert.equal(server.requests[3].url, '/v1/models');
    const pieces = [];
    assert.equal(await client.stream({ messages: [] }, (p) => pieces.push(p)), 'Hello');
    assert.equal(server.requests[4].body.stream, true);
    const named = new WebModelClient(server.endpoint, 'tiny');
    assert.equal(chatBody(named, { messages: [] }).model, 'tiny');
  } finally {
    await server.close();
  }
});

// A fetch whose answer's body is `count` chunks of `make(i)`, counting the chunks read.
function fetchOf(make, count, { status = 200 } = {}) {
  const seen = { pulled: 0, closed: false };
  const fetcher = async () => ({
    ok: status < 300, status,
    body: (async function* body() {
      try {
        for (let i = 0; i < count; ++i) { seen.pulled += 1; yield new TextEncoder().encode(make(i)); }
      } finally { seen.closed = true; }
    })(),
  });
  return { fetcher, seen };
}

test('the web client stops at 10 MiB a line or an answer and closes the body', async () => {
  const MIB = 1024 * 1024;
  const cases = [
    ['one line without a line feed', () => 'x'.repeat(MIB), 100, "a line of the model's answer is longer than 10 MiB", 'stream'],
    ['an answer of many pieces', () => `data: {"choices":[{"delta":{"content":"${'y'.repeat(MIB)}"}}]}\n`, 100,
      "the model's answer is longer than 10 MiB", 'stream'],
    ['a whole answer to chat', () => 'z'.repeat(MIB), 100, "the model server's answer is longer than 10 MiB", 'chat'],
    ['a model list', () => ' '.repeat(MIB), 100, "the model server's answer is longer than 10 MiB", 'models'],
  ];
  for (const [what, make, count, message, call] of cases) {
    const { fetcher, seen } = fetchOf(make, count);
    const client = new WebModelClient('http://127.0.0.1:1/v1', '', fetcher);
    const pieces = [];
    const asked = call === 'stream' ? client.stream({ messages: [] }, (p) => pieces.push(p))
      : call === 'chat' ? client.chat({ messages: [] }) : client.models();
    await assert.rejects(asked, { message }, what);
    assert.ok(seen.pulled <= 12, `${what}: read no further than the cap (${seen.pulled} chunks)`);
    assert.equal(seen.closed, true, `${what}: the body is closed`);
  }
  // Just under the cap is an answer: ten pieces of a little under 1 MiB each.
  const under = fetchOf((i) => (i < 10 ? `data: {"choices":[{"delta":{"content":"${'w'.repeat(MIB - 16)}"}}]}\n` : 'data: [DONE]\n'), 11);
  const text = await new WebModelClient('http://127.0.0.1:1/v1', '', under.fetcher).stream({ messages: [] }, () => {});
  assert.equal(text.length, 10 * (MIB - 16));
});

test('a 200 answer that is not a JSON document is said as unreadable by either client; a failing status keeps its own words', async () => {
  for (const body of ['<html>gateway</html>', '', 'null', '[]']) {
    const web = new WebModelClient('http://127.0.0.1:1/v1', '', fetchOf(() => body, 1).fetcher);
    await assert.rejects(web.chat({ messages: [] }), { unreadable: true, message: "the model server's answer could not be read: it is not a JSON document" }, body);
    const desktop = new DesktopModelClient({ chat: async () => body }, 'http://127.0.0.1:1/v1');
    await assert.rejects(desktop.chat({ messages: [] }), { unreadable: true }, body);
  }
  const failing = new WebModelClient('http://127.0.0.1:1/v1', '', fetchOf(() => '<html>', 1, { status: 502 }).fetcher);
  await assert.rejects(failing.chat({ messages: [] }), { message: 'the model answered 502' });
});

test('the desktop client goes through the chat and models commands', async () => {
  const calls = [];
  const engine = {
    chat: async (endpoint, body) => { calls.push(['chat', endpoint, body]); return JSON.stringify(calls.length === 1 ? { choices: [{ message: { content: 'whole' } }] } : { error: 'no server at http://x' }); },
    models: async (endpoint) => { calls.push(['models', endpoint]); return JSON.stringify({ error: { message: 'refused' }, data: [{ id: 'm' }] }); },
  };
  const client = new DesktopModelClient(engine, 'http://127.0.0.1:8080/v1/', 'm');
  const pieces = [];
  assert.equal(await client.stream({ messages: [] }, (p) => pieces.push(p)), 'whole');
  assert.deepEqual(pieces, ['whole']);
  assert.equal(calls[0][1], 'http://127.0.0.1:8080/v1');
  await assert.rejects(client.chat({}), { message: 'no server at http://x' });
  assert.deepEqual(await client.models(), ['m']);
});

// An engine that runs Bell's 1000 shots and reads any program with "qubit" in it.
function fakeEngine() {
  const runs = [];
  return {
    runs,
    lint: async (qasm) => (qasm.includes('qubit') && !qasm.includes('oops') ? { ok: true, qubits: 2, gates: 2 } : { ok: false, error: 'line 1: expected `;` [Q004]', line: 1 }),
    run: async (request) => {
      runs.push(request);
      return { method: 'stabilizer', why: 'Clifford', request, result: { counts: { '00': 512, '11': 488 }, verdict: { level: 'executed', holds: true, statement: 'ran' } } };
    },
    verdict: async () => ({ level: 'refused' }),
    critique: async () => ({ ok: true }),
  };
}

function agentOn(server, engine) {
  return new Assistant({
    engine, model: new WebModelClient(server.endpoint, ''), context: () => ({ qasm: BELL, job: { shots: 100 }, last: null }),
  });
}

test('the assistant runs the tools, quotes them, and lists what no run gave', async () => {
  const server = await startChatServer([
    reply(null, [['run_job', { qasm: BELL }]]),
    reply('The engine counted 512 for "00", about 0.73 of the shots. <img src=x onerror=alert(1)>', null, { total_tokens: 9 }),
  ]);
  try {
    const engine = fakeEngine();
    const events = [];
    await agentOn(server, engine).ask('What does it give?', (e) => events.push(e));
    assert.deepEqual(events.map((e) => e.type), ['tool', 'answer']);
    assert.equal(events[0].name, 'run_job');
    assert.deepEqual(events[0].result.counts, { '00': 512, '11': 488 });
    const answer = events[1];
    assert.deepEqual(answer.unsourced, ['0.73']);
    assert.deepEqual(answer.usage, { total_tokens: 9 });
    assert.deepEqual(answer.proposals, []);
    const first = server.requests[0].body;
    assert.equal(first.tool_choice, 'required');
    assert.equal(first.temperature, 0.2);
    assert.deepEqual(first.tools.map((t) => t.function.name), TOOLS.map((t) => t.function.name));
    assert.ok(first.messages[0].content.startsWith(ASSISTANT_RULES));
    assert.ok(first.messages[1].content.endsWith(`\`\`\`qasm\n${BELL}\n\`\`\``));
    const second = server.requests[1].body;
    assert.equal(second.tool_choice, 'auto');
    const toolMessage = second.messages.find((m) => m.role === 'tool');
    assert.equal(toolMessage.tool_call_id, 'call_0');
    assert.ok(toolMessage.content.includes('"00":512'));
    assert.deepEqual(engine.runs[0], { qasm: BELL, shots: 1000, verdict: true });
  } finally {
    await server.close();
  }
});

test('a figure the model put into its own tool call is not a source', async () => {
  const server = await startChatServer([
    reply(null, [['critique_qasm', { qasm: BELL, note_fidelity: 0.7373 }]]),
    reply('Its fidelity is 0.7373 and its counts 512.'),
  ]);
  try {
    const events = [];
    await agentOn(server, fakeEngine()).ask('How good is it?', (e) => events.push(e));
    assert.deepEqual(events.at(-1).unsourced, ['0.7373', '512']);
  } finally {
    await server.close();
  }
});

test('a model that keeps calling tools gets eight requests in all', async () => {
  const server = await startChatServer([reply(null, [['get_program', {}]])]);
  try {
    await assert.rejects(agentOn(server, fakeEngine()).ask('?'), { message: 'the model kept calling tools without answering' });
    assert.equal(server.requests.length, MAX_TURNS);
    assert.equal(MAX_TURNS, 8);
  } finally {
    await server.close();
  }
});

test('a program that does not read gets one correction request, then is offered as it is', async () => {
  const bad = 'Try:\n```qasm\nqubit q oops\n```';
  const server = await startChatServer([reply(bad), reply(bad)]);
  try {
    const events = [];
    await agentOn(server, fakeEngine()).ask('Write it', (e) => events.push(e));
    assert.deepEqual(events.map((e) => e.type), ['retry', 'answer']);
    assert.equal(events[0].error, 'line 1: expected `;` [Q004]');
    assert.ok(server.requests[1].body.messages.at(-1).content.startsWith('The engine could not read the program you proposed: line 1'));
    const [proposal] = events[1].proposals;
    assert.equal(proposal.lint.ok, false);
    assert.deepEqual(proposal.verdict, { level: 'refused' });
    assert.equal(proposal.sealed, false);
  } finally {
    await server.close();
  }
});

test('an answer without a block offers the changed program the model ran, with its settings', async () => {
  const changed = 'OPENQASM 3.0;\nqubit[2] q;\nx q[0];\n';
  const server = await startChatServer([reply(null, [['run_job', { qasm: changed, shots: 50 }]]), reply('Done.')]);
  try {
    const engine = fakeEngine();
    const events = [];
    await agentOn(server, engine).ask('Change it', (e) => events.push(e));
    const [proposal] = events.at(-1).proposals;
    assert.equal(proposal.qasm, changed);
    assert.deepEqual(engine.runs.at(-1), { qasm: changed, shots: 50, verdict: true });
    assert.equal(proposal.sealed, true);
  } finally {
    await server.close();
  }
});

test('the course asks the assistant directly for a hint', async () => {
  const server = await startChatServer([reply('Think about the second qubit.\n```qasm\nqubit[2] q;\n```')]);
  try {
    const agent = agentOn(server, fakeEngine());
    let connected = false;
    const hook = courseAssistant(() => connected, () => agent);
    assert.equal(hook.available, false);
    connected = true;
    assert.equal(hook.available, true);
    const answer = await hook.hint('A hint?');
    assert.ok(answer.text.startsWith('Think about the second qubit.'));
    assert.equal(answer.proposals.length, 1);
  } finally {
    await server.close();
  }
});

test('run summaries and tool requests', () => {
  const counts = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [i.toString(2).padStart(5, '0'), i]));
  const summary = summarizeRun({ method: 'm', why: 'w', result: { counts, accuracy: 'exact' } });
  assert.equal(Object.keys(summary.counts).length, 16);
  // the 16 largest stay (bit strings read as indexes, so the object keeps them in numeric order)
  assert.equal(summary.counts['10011'], 19);
  assert.equal('00011' in summary.counts, false);
  assert.equal('verdict' in summary, false);
  assert.deepEqual(toolRequest({ observables: [], intent: null }, 'q'), { qasm: 'q', shots: 1000, verdict: true });
  assert.deepEqual(toolRequest({ observables: ['Z0'], intent: { distribution: {} } }, 'q'), { qasm: 'q', observables: ['Z0'], intent: { distribution: {} } });
});

test('the assistant area holds its keys in both locales', () => {
  for (const locale of ['en', 'zh-CN']) {
    const table = TABLES[locale].assistant;
    assert.equal(table._meta.area, 'assistant');
    assert.equal(Object.keys(table).filter((k) => k !== '_meta').length, 8);
  }
});

test('the Workbench is asked for generators against its specification and what was found', async () => {
  const { specificationText } = await import('../../src/assistant/agent.js');
  assert.equal(specificationText({ task: 'prepares', inputs: { n: [2, 3] }, gates: ['h', 'cx'], connectivity: 'line', cost: { two_qubit: 1, depth: 0.5 } }),
    'Every member of the family must prepare the same state from |0…0⟩ as the reference, up to a global phase, at every size: n = 2, 3. It may use only these gates: h, cx. A two-qubit gate may join only neighbours on a line: q[i] and q[i + 1]. The cost, summed over the sizes: 1 × two qubit + 0.5 × depth.');
  assert.ok(specificationText({ task: 'equivalent', cost: {} }).includes('at every size: one size.'));
  const server = await startChatServer([reply('Idea: a ladder.\n```qasm\ninput uint n;\nqubit[n] q;\n```')]);
  try {
    const agent = new Assistant({ engine: fakeEngine(), model: new WebModelClient(server.endpoint, '') });
    const ideas = await agent.propose({ task: 'prepares', cost: { gates: 1 } }, [{ cost: 3.14159, proposer: 'reference', source: ' qubit q; ' }, { cost: 2.5, note: 'fan', source: 'x' }]);
    assert.deepEqual(ideas, [{ idea: 'a ladder', qasm: 'input uint n;\nqubit[n] q;\n' }]);
    const [system, user] = server.requests[0].body.messages;
    assert.ok(system.content.startsWith('You propose OpenQASM 3 generators'));
    assert.ok(user.content.includes('The cheapest found: cost 3.142, the reference.\n```qasm\nqubit q;\n```\n\nAlso found: cost 2.5, from the idea "fan".'));
    assert.equal(server.requests[0].body.temperature, 0.9);
  } finally {
    await server.close();
  }
});

test('check_equivalent names basis states with the highest qubit on the left', () => {
  const engine = { equivalent: 'different', why: 'on |0010⟩ the outputs differ: their overlap is 0.000000', qasm: '|01⟩',
    rungs: [{ why: 'the input |001⟩ goes to |011⟩; random product state 2' }] };
  assert.deepEqual(highestQubitFirst(engine), { equivalent: 'different', why: 'on |0100⟩ the outputs differ: their overlap is 0.000000',
    qasm: '|01⟩', rungs: [{ why: 'the input |100⟩ goes to |110⟩; random product state 2' }] });
  assert.equal(highestQubitFirst(null), null);
});

// A tool that echoes what the model sent gives back the model's own figures: they stay unsourced.
test('figures a tool echoes from the model\'s own arguments are not sources', async () => {
  const mine = `${BELL.replace('h q[0];', 'rz(0.7373) q[0];')}`;
  const cases = [
    ['draw_circuit', { qasm: mine }, 'The fidelity of your program is 0.7373.', ['0.7373']],
    ['run_job', { qasm: BELL, intent: { '00': 0.4913, '11': 0.5087 } }, 'It gives 0.4913 for 00 and 512 counts.', ['0.4913']],
  ];
  for (const [tool, args, said, want] of cases) {
    const server = await startChatServer([reply(null, [[tool, args]]), reply(said)]);
    try {
      const engine = fakeEngine();
      engine.draw = async (qasm) => ({ text: qasm.includes('rz(0.7373)') ? 'q0: ─Rz(0.7373)─' : 'q0: ─H─' });
      const run = engine.run;
      engine.run = async (request) => ({ ...(await run(request)), request });
      const events = [];
      await agentOn(server, engine).ask('How good is it?', (e) => events.push(e));
      assert.deepEqual(events.at(-1).unsourced, want, tool);
    } finally {
      await server.close();
    }
  }
});

// Only program blocks are left out of the check: a text fence's figures are claims.
test('figures in a fence that is not a program are checked; a program block\'s are not', () => {
  for (const [text, want] of [
    ['```text\nfidelity 0.912, T1 81.5 us\n```', ['0.912', '81.5']],
    ['```json\n{"p": 0.25}\n```', ['0.25']],
    ['```qasm\nrz(0.125) q[0];\n```', []],
    ['```\nrz(0.125) q[0];\n```', []],
    ['```\nOPENQASM 3.0;\nqubit q;\nrx(0.3) q;\n```', []],
    ['```\na table: 0.5 | 0.25\n```', ['0.5', '0.25']],
  ]) assert.deepEqual(unsourcedNumbers(text, ''), want, text);
});

// The sliced reading gives what the one-pass reading gives, pausing between pieces, capped with
// a count of the rest; work grows with the text (each piece read once).
test('a long answer is read in pieces, the same figures, capped with a count of the rest', async () => {
  const lines = [];
  for (let i = 0; i < 30000; i += 1) lines.push(`row ${i}: ${(i / 7).toFixed(4)} and 0.5`);
  const text = lines.join('\n');
  const whole = unsourcedNumbers(text, '{"p": 0.5}');
  let pauses = 0;
  const { listed, more } = await unsourcedNumbersSliced(text, '{"p": 0.5}', { pause: async () => { pauses += 1; }, cap: 100 });
  assert.deepEqual(listed, whole.slice(0, 100));
  assert.equal(listed.length + more, whole.length);
  assert.ok(!whole.includes('0.5'));
  assert.ok(pauses > text.length / (1 << 16), `${pauses} pauses`);
  const all = await unsourcedNumbersSliced(text, '{"p": 0.5}', { pause: async () => {} });
  assert.deepEqual(all.listed, whole);
});
