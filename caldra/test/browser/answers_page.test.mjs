// The Answer views and the assistant in the page, through the desktop's bridge: an answer drawn
// from the engine's runs with its typed numbers refused and its seal checked, and a question
// answered by a scripted model server on 127.0.0.1 (never a real model).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileSession, freshPage, skip } from './support.mjs';
import { startChatServer, reply } from '../unit/chat_server.mjs';

const session = fileSession();

// Opens the Answer views; a panel the page builds again while it loads (a loaded machine) is
// opened again, until its input stands visible.
async function openAnswers(page) {
  await page.locator('#ca-answers > summary').click();
  await page.waitForFunction(() => {
    const pane = document.getElementById('ca-answers');
    if (pane !== null && !pane.open) pane.open = true;
    const input = document.getElementById('ca-av-input');
    return input !== null && input.getClientRects().length > 0;
  }, null, { timeout: 60_000 });
}
const BELL = 'OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const ANSWER = `root = Answer([note, counts, fake, check, seal])
note = Text("about 50% of the shots")
\`\`\`qasm bell
${BELL}\`\`\`
counts = Histogram(@Sample(bell, 1000))
fake = Histogram(500)
check = Verdict(@Check(bell, {"00": 0.5, "11": 0.5}))
seal = Receipt(@Seal([bell, counts, check]))`;

test('the Answer views draw, refuse and seal in the page', { skip, timeout: 120000 }, async () => {
  const page = await freshPage(session);
  await page.goto(session.desktop.url);
  await page.waitForFunction(() => window.caldra !== undefined);
  await openAnswers(page);
  await page.fill('#ca-av-input', ANSWER);
  await page.click('#ca-av-draw');
  await page.waitForSelector('#ca-av[data-done="true"]');
  await page.waitForFunction(() => document.querySelector('[data-receipt]')?.dataset.receipt !== 'checking');
  const seen = await page.evaluate(() => ({
    states: Object.fromEntries([...document.querySelectorAll('.ca-av-card')].map((c) => [c.dataset.name, c.dataset.state])),
    bars: [...document.querySelectorAll('.ca-av-card[data-name="counts"] .ca-bar')].map((b) => Number(b.dataset.count)),
    receipt: document.querySelector('[data-receipt]').textContent,
    codes: [...document.querySelectorAll('.ca-av-diag')].map((d) => d.dataset.code),
    note: document.querySelector('.ca-av-card[data-name="note"]').textContent,
    whole: document.querySelector('#ca-answers').textContent,
  }));
  assert.equal(seen.states.counts, 'drawn');
  assert.equal(seen.bars.reduce((a, b) => a + b, 0), 1000);
  assert.equal(seen.states.fake, 'dropped');
  assert.equal(seen.states.note, 'refused');
  assert.ok(seen.note.includes('J111'));
  assert.equal(seen.whole.includes('about 50% of the shots'), false);
  assert.ok(seen.codes.includes('J104') && seen.codes.includes('J111'));
  assert.equal(seen.receipt, '✓ seals bell, counts, check, checked here');
  assert.ok(await page.isVisible('#ca-av-store'));
  if (process.env.VOP_ANSWERS_SHOT) await page.screenshot({ path: process.env.VOP_ANSWERS_SHOT, fullPage: true });
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the assistant answers in the page from a scripted model server', { skip, timeout: 120000 }, async () => {
  const server = await startChatServer([
    reply(null, [['run_job', { qasm: BELL }]]),
    (request) => {
      const tool = JSON.parse(request.body.messages.find((m) => m.role === 'tool').content);
      return reply(`The engine counted ${tool.counts['00']} for 00, about 0.73 of the shots.`);
    },
  ]);
  try {
    const page = await freshPage(session);
    await page.goto(session.desktop.url);
    await page.waitForFunction(() => window.caldra !== undefined);
    await page.click('#ca-ai-gear');
    await page.fill('#ca-ai-endpoint', server.endpoint);
    await page.fill('#ca-ai-input', 'What does it give?');
    await page.click('#ca-ai-send');
    await page.waitForSelector('.ca-ai-answer');
    const log = await page.textContent('#ca-ai-log');
    assert.ok(log.includes('used run_job'), log);
    assert.equal(await page.textContent('.ca-ai-unsourced'),
      'Not from a run: 0.73. The model gave these itself; the engine did not compute them.');
    if (process.env.VOP_ASSISTANT_SHOT) await page.screenshot({ path: process.env.VOP_ASSISTANT_SHOT, fullPage: true });
    await page.close();
  } finally {
    await server.close();
  }
});

test('the correctness record keeps an answer and its decision, with canned telemetry answers', { skip, timeout: 120000 }, async () => {
  const page = await freshPage(session);
  await page.route('**/invoke/telemetry', async (route) => {
    const call = JSON.parse(route.request().postData() ?? '{}');
    const args = JSON.parse(call.args ?? '{}');
    const answer = call.op === 'record' ? { ...args.fields, id: 'r1' } : { format: 'corpus', records: [] };
    await route.fulfill({ status: 200, contentType: 'text/plain', body: JSON.stringify(answer) });
  });
  await page.goto(session.desktop.url);
  await page.waitForFunction(() => window.caldra !== undefined);
  assert.equal(await page.textContent('#ca-tel-count'), '0 answers recorded; recording is off');
  await page.locator('#ca-tel > summary').click();
  await page.check('#ca-tel-on');
  await openAnswers(page);
  await page.fill('#ca-av-input', `\`\`\`qasm bell\n${BELL}\`\`\`\nroot = Answer([c])\nc = Circuit(bell)`);
  await page.click('#ca-av-draw');
  await page.waitForSelector('#ca-av-accept');
  assert.equal(await page.textContent('#ca-tel-count'), '1 answer recorded');
  await page.click('#ca-av-accept');
  assert.equal(await page.textContent('#ca-av-status'), 'Taken.');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vop.caldra.telemetry')));
  assert.equal(stored.on, true);
  assert.equal(stored.records[0].decision, 'accepted');
  assert.equal(stored.records[0].surface, 'caldra');
  assert.equal(stored.records[0].program, BELL);
  await page.close();
});

test('a program card draws its circuit, never "[object Object]"', { skip, timeout: 120000 }, async () => {
  const page = await freshPage(session);
  await page.goto(session.desktop.url);
  await page.waitForFunction(() => window.caldra !== undefined);
  await openAnswers(page);
  await page.fill('#ca-av-input', `root = Answer([bell, counts])\n\`\`\`qasm bell\n${BELL}\`\`\`\ncounts = Histogram(@Sample(bell, 100))`);
  await page.click('#ca-av-draw');
  await page.waitForSelector('#ca-av[data-done="true"]');
  const card = await page.evaluate(() => {
    const node = document.querySelector('.ca-av-card[data-name="bell"]');
    return { state: node?.dataset.state, svg: node?.querySelectorAll('div.ca-av-circuit > svg.qc').length, text: node?.textContent ?? '' };
  });
  assert.equal(card.state, 'drawn');
  assert.equal(card.svg, 1);
  assert.ok(!card.text.includes('[object Object]'), card.text);
  await page.close();
});
