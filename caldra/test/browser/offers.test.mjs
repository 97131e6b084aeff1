// The offers whose review opens far from them, in headless Chromium on a headless
// vop-quantum-desktop: the assistant's Apply (from a scripted model server), Alternatives'
// Apply, the Workbench's Open in editor and Versions' Bring in each bring the review into view
// with the focus on it and say in the status line what waits there; once taken, the editor has
// the focus, so Ctrl+Z takes the change back at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram, drawingQuiet } from './panes_support.mjs';
import { startChatServer, reply } from '../unit/chat_server.mjs';

const session = fileSession();
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const PAIR = BELL.replace('h q[0];\n', 'h q[0];\nx q[1];\nx q[1];\n');
const GHZ = 'OPENQASM 3.0;\ninclude "stdgates.inc";\ninput uint n;\nqubit[n] q;\nh q[0];\n'
  + 'for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n';
const WITH_T = GHZ.replace('h q[0];\n', 'h q[0];\nt q[0];\ntdg q[0];\n');
const shots = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, '') : null;
const doc = (page) => page.evaluate(() => window.caldra.view.state.doc.toString());

// Where the review stands against the window, the top bar and the footer, and what has the focus.
const seen = (page) => page.evaluate(() => {
  const box = document.getElementById('ca-review').getBoundingClientRect();
  const top = document.querySelector('.ca-top').getBoundingClientRect().bottom;
  const foot = document.querySelector('.ca-foot').getBoundingClientRect().top;
  return {
    inView: box.top >= top - 1 && box.top < foot && box.bottom > top,
    focus: document.activeElement?.id ?? null,
    status: document.querySelector('.ca-status').textContent,
    scrolled: window.scrollY,
  };
});

// Each offer: what it needs first, the press that offers, and what the status line says.
const OFFERS = [
  {
    name: 'the assistant\'s Apply',
    said: 'A change from the assistant waits for your review above the editor.',
    async offer(page, server) {
      await page.click('#ca-ai-gear');
      await page.fill('#ca-ai-endpoint', server.endpoint);
      await page.fill('#ca-ai-input', 'Add an X on q[1].');
      await page.click('#ca-ai-send');
      await page.waitForSelector('.ca-ai-apply', { timeout: 60_000 });
      await page.click('.ca-ai-apply');
    },
  },
  {
    name: 'Alternatives\' Apply',
    said: 'A change from Alternatives waits for your review above the editor.',
    async offer(page) {
      await setProgram(page, PAIR);
      await page.click('#ca-improve');
      await page.waitForSelector('#ca-cands > li', { timeout: 60_000 });
      await page.click('#ca-cand-0 .ca-apply');
    },
  },
  {
    name: 'the Workbench\'s Open in editor',
    said: 'A program from the Workbench waits for your review above the editor.',
    async offer(page) {
      await setProgram(page, WITH_T);
      await page.fill('#ca-wb-sizes', 'n = 3, 4');
      await page.fill('#ca-wb-gates', 'h, cx, t, tdg');
      await page.click('#ca-wb-start');
      await page.waitForFunction(() => /^Started: /.test(document.querySelector('#ca-wb-log > li')?.textContent ?? ''), null, { timeout: 60_000 });
      // The reference holds the T pair the editor no longer has.
      await setProgram(page, GHZ);
      await page.click('#ca-wb-map .ca-wb-best');
      await page.click('#ca-wb-open');
    },
  },
  {
    name: 'Versions\' Bring in',
    said: 'What v1 brings in waits for your review above the editor.',
    took: /^Brought v1 in, as v3\.$/,
    async offer(page) {
      // v1 a line of work of its own, v2 another from v0; then v1 brought into v2.
      await page.waitForFunction(() => window.caldra.versions.current() === 'v0');
      await setProgram(page, BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nz q[0];\n'));
      assert.equal(await page.evaluate(() => window.caldra.versions.record()), 'v1');
      await page.waitForSelector('#ca-vs-list > li[data-id="v1"]');
      await page.click('#ca-vs-list > li[data-id="v0"] .ca-vs-item');
      await page.click('#ca-vs-open');
      await setProgram(page, BELL.replace('h q[0];\n', 'h q[0];\ns q[1];\n'));
      assert.equal(await page.evaluate(() => window.caldra.versions.record()), 'v2');
      await page.waitForSelector('#ca-vs-list > li[data-id="v2"]');
      await page.click('#ca-vs-list > li[data-id="v1"] .ca-vs-item');
      await page.click('#ca-vs-merge');
    },
  },
];

test('each offer brings its review into view with the focus on it and says what waits there; Take gives the editor the focus', { skip, timeout: 240_000 }, async () => {
  const server = await startChatServer([reply(`Try this:\n\`\`\`qasm\n${BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nx q[1];\n')}\`\`\``)]);
  try {
    for (const { name, said, offer, took = /^Took / } of OFFERS) {
      const page = await panePage(session);
      await page.setViewportSize({ width: 1280, height: 800 });
      await offer(page, server);
      await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply', { timeout: 60_000 });
      await page.waitForFunction(() => document.activeElement?.id === 'ca-review');
      const shown = await seen(page);
      assert.deepEqual([shown.inView, shown.focus, shown.status], [true, 'ca-review', said], name);
      if (shots) await page.screenshot({ path: `${shots}offer-${OFFERS.findIndex((o) => o.name === name)}.png` });
      // Taken, the change is the program's and the editor has the focus: Ctrl+Z takes it back.
      const before = await doc(page);
      await page.click('#ca-review-apply');
      await page.waitForFunction(() => document.getElementById('ca-review').hidden);
      await page.waitForFunction((text) => window.caldra.view.state.doc.toString() !== text, before);
      assert.equal(await page.evaluate(() => window.caldra.view.hasFocus), true, name);
      assert.match(await page.textContent('.ca-status'), took, name);
      await page.keyboard.press('Control+z');
      assert.equal(await doc(page), before, name);
      await page.close();
    }
  } finally {
    await server.close();
  }
});

test('in one column the assistant\'s review is scrolled up into view, and said in Chinese', { skip, timeout: 120_000 }, async () => {
  const server = await startChatServer([reply(`试试：\n\`\`\`qasm\n${BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nx q[1];\n')}\`\`\``)]);
  try {
    const page = await panePage(session);
    await page.evaluate(() => localStorage.setItem('vop.caldra.locale', 'zh-CN'));
    await page.setViewportSize({ width: 820, height: 800 });
    await page.reload();
    await page.waitForFunction(() => window.caldra !== undefined);
    await OFFERS[0].offer(page, server);
    await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply', { timeout: 60_000 });
    await page.waitForFunction(() => document.activeElement?.id === 'ca-review');
    await page.waitForFunction(() => {
      const box = document.getElementById('ca-review').getBoundingClientRect();
      return box.top >= 0 && box.top < window.innerHeight;
    });
    const shown = await seen(page);
    assert.deepEqual([shown.inView, shown.focus, shown.status], [true, 'ca-review', '助手提出的修改正在编辑器上方等你审阅。']);
    await page.close();
  } finally {
    await server.close();
  }
});

test('an offer pressed again while its review waits out of view brings the review back and says so', { skip, timeout: 120_000 }, async () => {
  const server = await startChatServer([reply(`Try:\n\`\`\`qasm\n${BELL.replace('cx q[0], q[1];\n', 'cx q[0], q[1];\nx q[1];\n')}\`\`\``)]);
  try {
    const page = await panePage(session);
    await page.setViewportSize({ width: 820, height: 800 });
    await OFFERS[0].offer(page, server);
    await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply', { timeout: 60_000 });
    // The user scrolls back down to the assistant, away from the review, and presses Apply again.
    await page.locator('.ca-ai-apply').scrollIntoViewIfNeeded();
    await page.evaluate(() => document.querySelector('.ca-ai-apply').focus());
    const away = await seen(page);
    assert.equal(away.inView, false, `the review is out of view before the second press: ${JSON.stringify(away)}`);
    await page.click('.ca-ai-apply');
    await page.waitForFunction(() => document.activeElement?.id === 'ca-review');
    await page.waitForFunction(() => {
      const box = document.getElementById('ca-review').getBoundingClientRect();
      return box.top >= 0 && box.top < window.innerHeight;
    });
    const back = await seen(page);
    assert.deepEqual([back.inView, back.focus, back.status],
      [true, 'ca-review', 'The review above the editor still waits: take or reject its changes before another offer.']);
    // Still the one review, with its one change.
    assert.equal(await page.locator('#ca-review .ca-review-apply, #ca-review #ca-review-apply').count(), 1);
    await page.close();
  } finally {
    await server.close();
  }
});

test('after Fix the editor has the focus, so Ctrl+Z brings the lines back at once', { skip }, async () => {
  const page = await panePage(session);
  const smelly = BELL.replace('h q[0];\n', 'h q[0];\nh q[0];\nh q[0];\n');
  const quiet = drawingQuiet(page);
  await setProgram(page, smelly);
  await quiet();
  await page.waitForSelector('#ca-critique .ca-fix');
  await page.click('#ca-critique .ca-fix');
  await page.waitForFunction(() => /^Fixed, as v\d+\./.test(document.querySelector('.ca-status').textContent));
  const fixed = await doc(page);
  assert.notEqual(fixed, smelly);
  assert.equal(await page.evaluate(() => window.caldra.view.hasFocus), true);
  await page.keyboard.press('Control+z');
  assert.equal(await doc(page), smelly);
  await page.close();
});
