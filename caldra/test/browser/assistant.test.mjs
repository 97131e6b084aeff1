// The assistant panel against a scripted chat-completions server on 127.0.0.1 (never a real
// model), its tools run by the desktop program's engine over the loopback bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { desktopExecutable, nodeInvoke, startDesktop } from './support.mjs';
import { installFakeDom } from '../unit/fake_dom.mjs';
import { startChatServer, reply } from '../unit/chat_server.mjs';
import { DesktopEngine } from '../../src/engines/desktop.js';
import { assistantPanel } from '../../src/assistant/panel.js';

const skip = desktopExecutable() ? false : 'VOP_DESKTOP_EXE names no desktop program';
const BELL = 'OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
let desktop = null;
let engine = null;

before(async () => {
  if (skip) return;
  installFakeDom();
  desktop = await startDesktop();
  engine = new DesktopEngine(nodeInvoke(desktop));
});
after(async () => { if (desktop) await desktop.stop(); });

const walk = (node, out = []) => { out.push(node); for (const c of node.childNodes ?? []) walk(c, out); return out; };
const byClass = (node, cls) => walk(node).filter((n) => n.classList?.contains(cls));
const memory = () => { const m = new Map(); return { getItem: (k) => m.get(k) ?? null, setItem: (k, v) => m.set(k, v) }; };

function panelOn(server) {
  const panel = assistantPanel({ engine, storage: memory(), desktop: true, editorText: () => BELL, jobRequest: () => ({ shots: 100 }) });
  walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-endpoint').value = server.endpoint;
  return panel;
}

test('the assistant quotes the run and lists the figure no run gave', { skip }, async () => {
  const server = await startChatServer([
    reply(null, [['run_job', { qasm: BELL }]]),
    (request) => {
      const tool = JSON.parse(request.body.messages.find((m) => m.role === 'tool').content);
      return reply(`The engine counted ${tool.counts['00']} for 00, <img src=x onerror=alert(1)> about 0.73 of the shots.`);
    },
  ]);
  try {
    const panel = panelOn(server);
    await panel.ask('What does it give?');
    const log = walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-log');
    assert.ok(log.textContent.includes('used run_job'), log.textContent);
    const [unsourced] = byClass(log, 'ca-ai-unsourced');
    assert.equal(unsourced.textContent, 'Not from a run: 0.73. The model gave these itself; the engine did not compute them.');
    const answer = byClass(log, 'ca-ai-answer')[0];
    assert.ok(answer.textContent.includes('<img src=x onerror=alert(1)>'));
    assert.equal(walk(answer).some((n) => n.tagName === 'IMG'), false);
    assert.equal(panel.connected(), true);
    assert.equal(server.requests[0].url, '/v1/chat/completions');
  } finally {
    await server.close();
  }
});

test('a program that does not read gets one correction request, then does not parse', { skip }, async () => {
  const bad = 'Here:\n```qasm\nOPENQASM 3.0;\nqubit[2] q\nh q[0];\n```';
  const server = await startChatServer([reply(bad), reply(bad)]);
  try {
    const panel = panelOn(server);
    await panel.ask('Write it');
    assert.equal(server.requests.length, 2);
    assert.ok(server.requests[1].body.messages.at(-1).content.startsWith('The engine could not read the program you proposed:'));
    const log = walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-log');
    assert.ok(log.textContent.includes('asked for a correction'));
    const [row] = byClass(log, 'ca-ai-proposal');
    assert.ok(row.textContent.includes('does not parse'), row.textContent);
  } finally {
    await server.close();
  }
});

test('a readable program is checked and run here before it is offered', { skip }, async () => {
  const server = await startChatServer([reply(`Try this:\n\`\`\`qasm\n${BELL}\`\`\``)]);
  try {
    const offered = [];
    const panel = assistantPanel({ engine, storage: memory(), desktop: true, editorText: () => 'OPENQASM 3.0;\nqubit q;\n', offer: (...a) => offered.push(a) });
    walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-endpoint').value = server.endpoint;
    await panel.ask('Make a Bell pair');
    const [row] = byClass(panel.node, 'ca-ai-proposal');
    assert.ok(row.textContent.includes('checked: 2 qubits, 2 gates'), row.textContent);
    assert.ok(row.textContent.includes(' ran here on'), row.textContent);
    byClass(row, 'ca-ai-apply')[0].listeners.click[0]();
    assert.equal(offered[0][0], BELL);
    assert.deepEqual(offered[0][1], { kind: 'assistant', name: undefined });
  } finally {
    await server.close();
  }
});

test('Connect names the first model without its path or .GGUF ending', { skip }, async () => {
  const server = await startChatServer([{ body: { data: [{ id: '/models/Tiny-Q4.GGUF' }] } }]);
  try {
    const panel = panelOn(server);
    await panel.connect();
    const state = walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-state');
    assert.equal(state.textContent, 'connected · Tiny-Q4');
    assert.equal(panel.course.available, true);
  } finally {
    await server.close();
  }
});

test('exploring on my own: the model is told to ask, and a proposal is held back with its note', { skip }, async () => {
  const server = await startChatServer([reply(`Try this:\n\`\`\`qasm\n${BELL}\`\`\``)]);
  try {
    const offered = [];
    const panel = assistantPanel({
      engine, storage: memory(JSON.stringify({ stance: 'write' })), desktop: true, editorText: () => 'OPENQASM 3.0;\nqubit q;\n',
      offer: (...a) => offered.push(a), organic: () => true,
    });
    walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-endpoint').value = server.endpoint;
    await panel.ask('Make a Bell pair');
    assert.ok(server.requests[0].body.messages[0].content.endsWith('Write a whole program only when they ask you to.'));
    const [row] = byClass(panel.node, 'ca-ai-proposal');
    assert.equal(byClass(row, 'ca-ai-apply').length, 0);
    assert.equal(byClass(row, 'ca-ai-held')[0].textContent, ' You are exploring on your own: end that under Versions to take it.');
    assert.equal(offered.length, 0);
  } finally {
    await server.close();
  }
});

test('with the asking feature off the stance is held and the model is told to suggest', { skip }, async () => {
  const server = await startChatServer([reply('Fine.')]);
  try {
    const panel = assistantPanel({ engine, storage: memory(), desktop: true, editorText: () => BELL, asks: { on: () => false, held: () => false } });
    walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-endpoint').value = server.endpoint;
    assert.equal(walk(panel.node).find((n) => n.getAttribute?.('id') === 'ca-ai-stance').disabled, true);
    await panel.ask('?');
    assert.ok(server.requests[0].body.messages[0].content.endsWith('write a whole program only when they ask for one.'));
  } finally {
    await server.close();
  }
});
