// The Versions panel in headless Chromium on a headless vop-quantum-desktop, its `history`
// command answered by the stand-in of the page's tests (the real engine's locks check the
// rules): typing recorded after 4 s of quiet, a reviewed proposal with a change the rules
// block, Reject all, a proposal's markup shown as text, Open and Bring in, the hands, a run's
// attestation checked again, and the history taken up again on a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { skip, fileSession, panePage, setProgram } from './panes_support.mjs';
import { routeHistory } from '../unit/fake_history.mjs';

const session = fileSession();
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const shot = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'versions.png') : null;

const listed = (page) => page.evaluate(() => [...document.querySelectorAll('#ca-vs-list > li')]
  .map((li) => `${li.dataset.id} ${li.querySelector('.ca-vs-by').textContent}`));
const doc = (page) => page.evaluate(() => window.caldra.view.state.doc.toString());
const status = (page, pattern) => page.waitForFunction((source) => new RegExp(source).test(document.querySelector('.ca-status').textContent), pattern.source);
const count = (calls, op) => calls.filter((c) => c.op === op).length;
// Screenshots of the merge review at both sizes, when asked for (VOP_MERGE_SHOTS names a folder).
const MERGE_SHOTS = process.env.VOP_MERGE_SHOTS ?? null;

test('the history of one page: recorded, reviewed, opened, merged, attested and taken up again', { skip }, async () => {
  let calls = null;
  let clock = null;
  let held = null;
  const page = await panePage(session, {
    watch: async (p) => {
      await p.clock.install();
      clock = p.clock;
      calls = await routeHistory(p, { wait: (op) => (op === 'attest' ? held : null) });
    },
  });
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 1);
  assert.deepEqual(await listed(page), ['v0 started from the example Bell pair']);
  assert.equal(await page.textContent('#ca-vs-h'), 'Versions');
  assert.equal(count(calls, 'start'), 1);
  assert.deepEqual(calls.find((c) => c.op === 'start').args.by, { kind: 'origin', name: 'the example Bell pair' });

  // Typing, then 4 s of quiet, makes one version; within the 4 s nothing is recorded.
  await clock.pauseAt(Date.now() + 60_000);
  await setProgram(page, `${BELL}x q[1];\n`);
  await clock.runFor(2000);
  await setProgram(page, `${BELL}x q[1];\ny q[1];\n`);
  await clock.runFor(3999);
  assert.equal(count(calls, 'commit'), 0);
  await clock.runFor(1);
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 2);
  assert.equal(count(calls, 'commit'), 1);
  assert.deepEqual(await listed(page), ['v1 edited by you', 'v0 started from the example Bell pair']);
  assert.equal(await page.textContent('#ca-vs-list > li.here .ca-note'), '+2 −0 · in the editor');
  await clock.resume();

  // A proposal with three changes, one adding a gate the rules avoid: the engine's check blocks it.
  await page.evaluate(() => {
    const avoid = document.getElementById('ca-rule-avoid');
    avoid.value = 't';
    avoid.dispatchEvent(new Event('change'));
  });
  const v1 = await doc(page);
  const proposed = v1.replace('include "stdgates.inc";\n', 'include "stdgates.inc";\n// a comment first\n')
    .replace('h q[0];\n', 'h q[0];\nt q[0];\n').concat('z q[0];\n');
  await page.evaluate(([program]) => {
    window.__offer = window.caldra.propose(program, { kind: 'assistant', name: 'qwen' }, 'Try this.');
  }, [proposed]);
  await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
  const review = await page.evaluate(() => ({
    items: [...document.querySelectorAll('#ca-review .ca-review-list > li')].map((li) => [li.className,
      li.querySelector('input').checked, li.querySelector('input').disabled]),
    why: document.querySelector('#ca-review .ca-blocked-why')?.textContent,
    head: document.querySelector('#ca-review .ca-review-head').textContent,
    button: document.getElementById('ca-review-apply').textContent,
    reject: document.getElementById('ca-review-reject').textContent,
    readOnly: window.caldra.view.state.readOnly,
    locked: document.getElementById('ca-editor').classList.contains('ca-locked'),
  }));
  assert.deepEqual(review.items, [['', true, false], ['ca-blocked', false, true], ['', true, false]]);
  assert.match(review.why, /^Blocked: .+\.$/);
  assert.equal(review.head, 'A proposal from the assistant (qwen) · 3 changes, 1 blocked by your rules. Take the ones you want; the program waits until you choose.');
  assert.deepEqual([review.button, review.reject, review.readOnly, review.locked], ['Take 2 of 2', 'Reject all', true, true]);
  // While it is open every other offer is refused, and the review it waits on is pointed to.
  assert.equal(await page.evaluate(() => window.caldra.propose('OPENQASM 3.0;\n', { kind: 'engine', name: 'a fix' }, 'x')), null);
  assert.equal(await page.textContent('.ca-status'), 'The review above the editor still waits: take or reject its changes before another offer.');
  await page.uncheck('#ca-review-0');
  assert.equal(await page.textContent('#ca-review-apply'), 'Take 1 of 2');
  await page.click('#ca-review-apply');
  await status(page, /^Took /);
  assert.equal(await page.textContent('.ca-status'), 'Took 1 of 3 changes from the assistant (qwen); 1 blocked by your rules, as v2.');
  assert.equal(await page.textContent('#ca-shows'), 'Try this.');
  assert.equal(await doc(page), `${v1}z q[0];\n`);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('ca-review').hidden, window.caldra.view.state.readOnly]), [true, false]);
  const propose = calls.filter((c) => c.op === 'propose').at(-1).args;
  assert.deepEqual([propose.parent, propose.accepted, propose.blocked, propose.by], ['v1', [2], [1], { kind: 'assistant', name: 'qwen' }]);

  // Markup in a proposal's lines and note goes in as text and runs nothing; Reject all keeps it.
  const markup = '// <img src=x onerror="window.__pwned=1">';
  await page.evaluate(([program]) => {
    window.__offer = window.caldra.propose(program, { kind: 'assistant', name: '<b>qwen</b>' }, '<img src=y onerror="window.__pwned=2">');
  }, [`${await doc(page)}${markup}\n`]);
  await page.waitForSelector('#ca-review:not([hidden]) #ca-review-reject');
  const shown = await page.evaluate(() => ({
    diff: document.querySelector('#ca-review pre.ca-diff').textContent,
    note: document.querySelector('#ca-review .ca-review-note').textContent,
    head: document.querySelector('#ca-review .ca-review-head b').textContent,
    images: document.querySelectorAll('#ca-review img, #ca-review b b').length,
  }));
  assert.deepEqual(shown, {
    diff: `+ ${markup}\n`, note: '<img src=y onerror="window.__pwned=2">', head: 'A proposal from the assistant (<b>qwen</b>)', images: 0,
  });
  const before = await doc(page);
  await page.click('#ca-review-reject');
  await status(page, /^Took none/);
  assert.equal(await page.textContent('.ca-status'), 'Took none of the proposal from the assistant (<b>qwen</b>); v3 in Versions keeps it.');
  assert.equal(await doc(page), before);
  await page.click('#ca-vs-list > li[data-id="v3"] .ca-vs-item');
  await page.waitForSelector('#ca-vs-review');
  assert.equal(await page.textContent('#ca-vs-review'),
    '0 of 1 change taken; the rest were not taken, and the whole proposal is kept below.');
  assert.ok((await page.textContent('#ca-vs-detail pre.ca-ai-code')).endsWith(`${markup}\n`));
  assert.deepEqual(await page.evaluate(() => [window.__pwned, document.querySelectorAll('#ca-vs-detail img, #ca-vs-list img').length]), [undefined, 0]);

  // Open v1, change it: a second line of work; then bring v3 in as a merge.
  await page.click('#ca-vs-list > li[data-id="v1"] .ca-vs-item');
  await page.click('#ca-vs-open');
  await status(page, /^Opened v1/);
  assert.equal(await page.textContent('.ca-status'), 'Opened v1. What you change from here is a line of work of its own.');
  assert.equal(await doc(page), v1);
  await setProgram(page, v1.replace('x q[1];\n', 'x q[1];\ns q[1];\n'));
  assert.equal(await page.evaluate(() => window.caldra.versions.record()), 'v4');
  await page.waitForFunction(() => document.querySelector('#ca-vs-list > li')?.dataset.id === 'v4');
  await page.click('#ca-vs-list > li[data-id="v3"] .ca-vs-item');
  assert.equal(await page.textContent('#ca-vs-merge'), 'Bring v3 in');
  await page.click('#ca-vs-merge');
  await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
  assert.equal(await page.textContent('#ca-review .ca-review-head b'), 'Bring in v3 (the assistant (<b>qwen</b>))');
  assert.equal(await page.textContent('#ca-review-reject'), 'Not now');
  // The change that would delete "s q[1];", written on this line of work after v3 parted from
  // it, starts unchecked; the rest are taken.
  const items = await page.$$eval('#ca-review-list > li, .ca-review-list > li', (lis) => lis.map((li) => ({
    diff: li.querySelector('pre.ca-diff').textContent, checked: li.querySelector('input').checked, why: li.querySelector('.ca-kept-why')?.textContent ?? null,
  })));
  const deleting = items.filter((i) => i.diff.includes('− s q[1];'));
  assert.equal(deleting.length, 1, JSON.stringify(items));
  assert.deepEqual([deleting[0].checked, deleting[0].why], [false, 'Left unchecked: it would delete a line you wrote after v3.']);
  assert.ok(items.filter((i) => i !== deleting[0]).every((i) => i.checked), JSON.stringify(items));
  assert.equal(await page.textContent('#ca-review-apply'), `Take ${items.length - 1} of ${items.length}`);
  await page.click('#ca-review-apply');
  await page.waitForFunction(() => document.querySelector('#ca-vs-list > li')?.dataset.id === 'v5');
  const merge = calls.filter((c) => c.op === 'merge').at(-1).args;
  assert.deepEqual([merge.a, merge.b, merge.note, merge.by], ['v4', 'v3', 'v3 brought in', { kind: 'person' }]);
  assert.equal((await listed(page))[0], 'v5 merged by you');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.ca-vs-svg circle').length), 6);
  // v3's change is in, and the user's own line stays.
  assert.equal(await doc(page), `${v1.replace('x q[1];\n', 'x q[1];\ns q[1];\n')}z q[0];\n`);

  // The hands: the editor's gutter and the diagram's gates marked by who wrote them.
  await page.check('#ca-vs-hands');
  await page.waitForSelector('.ca-hand-gutter .ca-hand.ca-hand-origin');
  await page.waitForSelector('#ca-diagram.ca-by-hand .qc-item.qc-by-origin');
  const hands = await page.evaluate(() => ({
    gutter: [...new Set([...document.querySelectorAll('.ca-hand-gutter .cm-gutterElement .ca-hand')].map((s) => s.className))].sort(),
    title: document.querySelector('.ca-hand-gutter .cm-gutterElement .ca-hand-origin').title,
    person: document.querySelectorAll('#ca-diagram .qc-item.qc-by-person').length,
  }));
  assert.ok(hands.gutter.includes('ca-hand ca-hand-person'), JSON.stringify(hands));
  assert.equal(hands.title, 'where it came from · v0');
  assert.ok(hands.person >= 1);
  assert.match(await page.textContent('#ca-vs-sum'), /^v5: \d+ gates, \d+ lines$/);
  if (shot) await page.screenshot({ path: shot, fullPage: true });

  // A run carries the attestation of the version in the editor, and its account is checked again.
  let sent = null;
  page.on('request', (r) => { if (r.url().endsWith('/invoke/run_job')) sent = JSON.parse(JSON.parse(r.postData()).request); });
  await page.click('#ca-run');
  await page.waitForFunction(() => /^✓|^✗|^not in/.test(document.getElementById('ca-account')?.textContent ?? ''));
  assert.equal(await page.textContent('#ca-account'), '✓ recomputed from v5 in Versions');
  const v5 = await page.evaluate(() => window.caldra.versions.history().versions[5]);
  assert.deepEqual([sent.history.head, sent.history.version, sent.qasm], [v5.digest, 'v5', v5.source]);
  assert.match(await page.textContent('#ca-written-by'), /\d+ (from the example|by where it came from)/);
  // A cancel while the attestation is asked for: the run does not start.
  let release = null;
  held = new Promise((r) => { release = r; });
  sent = null;
  await page.click('#ca-run');
  await page.waitForFunction(() => document.getElementById('ca-state').textContent === 'running', null, { polling: 50 });
  await page.click('#ca-cancel');
  release();
  // Nothing was sent: the Result pane keeps the run before, under its own badge.
  await page.waitForFunction(() => document.querySelector('.ca-status').textContent.startsWith('Cancelled'), null, { polling: 50 });
  held = null;
  assert.deepEqual([await page.textContent('.ca-status'), sent, await page.textContent('#ca-state')],
    ['Cancelled: nothing was sent, and the result pane is as it was.', null, 'done']);
  assert.equal(await page.textContent('#ca-account'), '✓ recomputed from v5 in Versions');

  // A reload takes the history up again; one whose digest was changed is dropped.
  const starts = count(calls, 'start');
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 6, null, { timeout: 120000 });
  assert.equal(count(calls, 'start'), starts);
  assert.equal(await page.evaluate(() => window.caldra.versions.current()), 'v5');
  // The changed digest must differ from the kept one, and still be there when the page goes.
  await page.evaluate(async () => {
    const read = () => JSON.parse(localStorage.getItem('vop.caldra.versions'));
    const digest = read().history.versions[2].digest;
    const changed = `${digest[0] === '0' ? '1' : '0'}${digest.slice(1)}`;
    for (let i = 0; i < 20; ++i) {
      const kept = read();
      if (kept.history.versions[2].digest === changed) return;
      kept.history.versions[2].digest = changed;
      localStorage.setItem('vop.caldra.versions', JSON.stringify(kept));
      await new Promise((r) => setTimeout(r, 250));
    }
  });
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 1, null, { polling: 50, timeout: 120000 });
  assert.deepEqual(await listed(page), ['v0 started from the draft kept here']);
  await page.close();
});

// A version brought in whose review would delete the user's newer note: what the review says,
// in English and in Chinese, and where it stands in the window at 1280 and 1920.
const MERGE_WORDS = {
  en: {
    head: 'Bring in v2 (the assistant (qwen))', kept: 'Left unchecked: it would delete a line you wrote after v2.',
    take: 'Take 2 of 3', takeAll: 'Take all 3', line: 'at line 3',
  },
  'zh-CN': {
    head: '引入 v2（助手（qwen））', kept: '未勾选：它会删除你在 v2 之后写下的一行。',
    take: '选取 3 处中的 2 处', takeAll: '全部选取 3 处', line: '第 3 行',
  },
};

test('a merge review leaves the user\'s newer line unchecked, said in the page\'s language and in view', { skip }, async () => {
  const NOTE = '// a note of mine';
  for (const [locale, words] of Object.entries(MERGE_WORDS)) {
    const page = await panePage(session, {
      watch: async (p) => {
        await p.addInitScript(`localStorage.setItem('vop.caldra.locale', ${JSON.stringify(locale)});`);
        await routeHistory(p);
      },
    });
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 1);
    const v1 = `${BELL}x q[1];\n`;
    await setProgram(page, v1);
    assert.equal(await page.evaluate(() => window.caldra.versions.record()), 'v1');
    // The assistant's two changes, taken whole, as v2.
    await page.evaluate(([program]) => {
      window.__offer = window.caldra.propose(program, { kind: 'assistant', name: 'qwen' }, null);
    }, [v1.replace('h q[0];\n', 'h q[0];\nz q[0];\n').concat('y q[1];\n')]);
    await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
    await page.click('#ca-review-apply');
    await page.waitForFunction(() => document.querySelector('#ca-vs-list > li')?.dataset.id === 'v2');
    // Back on v1, the user writes a note: v3, a line of work v2 never saw.
    await page.click('#ca-vs-list > li[data-id="v1"] .ca-vs-item');
    await page.click('#ca-vs-open');
    await page.waitForFunction((text) => window.caldra.view.state.doc.toString() === text, v1);
    await setProgram(page, v1.replace('include "stdgates.inc";\n', `include "stdgates.inc";\n${NOTE}\n`));
    assert.equal(await page.evaluate(() => window.caldra.versions.record()), 'v3');
    await page.waitForFunction(() => document.querySelector('#ca-vs-list > li')?.dataset.id === 'v3');
    await page.click('#ca-vs-list > li[data-id="v2"] .ca-vs-item');
    await page.click('#ca-vs-merge');
    await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
    const review = await page.evaluate(() => {
      const box = document.getElementById('ca-review').getBoundingClientRect();
      return {
        head: document.querySelector('#ca-review .ca-review-head b').textContent,
        items: [...document.querySelectorAll('#ca-review .ca-review-list > li')].map((li) => ({
          where: li.querySelector('.ca-check span').textContent, checked: li.querySelector('input').checked,
          why: li.querySelector('.ca-kept-why')?.textContent ?? null, diff: li.querySelector('pre.ca-diff').textContent,
        })),
        button: document.getElementById('ca-review-apply').textContent,
        inView: box.top >= 0 && box.top < window.innerHeight,
      };
    });
    assert.equal(review.head, words.head);
    const mine = review.items.filter((i) => i.diff.includes(`− ${NOTE}`));
    assert.deepEqual(mine, [{ where: words.line, checked: false, why: words.kept, diff: `− ${NOTE}\n` }], JSON.stringify(review.items));
    assert.equal(review.items.length, 3);
    assert.ok(review.items.every((i) => i === mine[0] || (i.checked && i.why === null)), JSON.stringify(review.items));
    assert.deepEqual([review.button, review.inView], [words.take, true]);
    if (MERGE_SHOTS) {
      mkdirSync(MERGE_SHOTS, { recursive: true });
      for (const [width, height] of [[1280, 800], [1920, 1080]]) {
        await page.setViewportSize({ width, height });
        await page.locator('#ca-review').scrollIntoViewIfNeeded();
        await page.screenshot({ path: `${MERGE_SHOTS}/merge-${locale}-${width}.png` });
      }
    }
    // Checking it too takes all three.
    await page.check(`#ca-review-${review.items.indexOf(mine[0])}`);
    assert.equal(await page.textContent('#ca-review-apply'), words.takeAll);
    await page.close();
  }
});

// Whether the desktop's own `history` command answers (a build with the engine's versions).
async function engineHistory() {
  const r = await fetch(`${session.desktop.url}/invoke/history`, {
    method: 'POST', headers: { 'X-Caldra-Token': session.desktop.token },
    body: JSON.stringify({ name: 'changes', args: JSON.stringify({ base: 'a', proposed: 'b' }) }),
  });
  const text = await r.text();
  return r.ok && !text.includes('"error"');
}

test('with the engine\'s own history: a run\'s attestation is recomputed, a version changed in storage drops the history', { skip }, async (t) => {
  if (!(await engineHistory())) {
    t.skip('the desktop\'s history command is not in this build');
    return;
  }
  const page = await panePage(session);
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 1, null, { polling: 50, timeout: 120000 });
  assert.deepEqual(await listed(page), ['v0 started from the example Bell pair']);
  await setProgram(page, `${BELL}x q[1];\n`);
  await page.click('#ca-run');
  await page.waitForFunction(() => /^✓|^✗|^not in/.test(document.getElementById('ca-account')?.textContent ?? ''), null, { polling: 50 });
  assert.equal(await page.textContent('#ca-account'), '✓ recomputed from v1 in Versions');
  assert.deepEqual(await listed(page), ['v1 edited by you', 'v0 started from the example Bell pair']);
  const sealed = await page.evaluate(() => window.caldra.versions.history().versions.map((v) => [v.id, /^[0-9a-f]{64}$/.test(v.digest), v.seal?.alg]));
  assert.deepEqual(sealed, [['v0', true, 'ed25519'], ['v1', true, 'ed25519']]);
  assert.match(await page.textContent('#ca-vs-sum'), /^v1: 3 gates, \d+ lines$/);
  await page.evaluate(() => {
    const kept = JSON.parse(localStorage.getItem('vop.caldra.versions'));
    kept.history.versions[1].source += '// changed\n';
    localStorage.setItem('vop.caldra.versions', JSON.stringify(kept));
  });
  await page.reload();
  await page.waitForFunction(() => document.querySelector('#ca-vs-list > li .ca-vs-by')?.textContent === 'started from the draft kept here', null, { polling: 50 });
  assert.equal(await page.evaluate(() => window.caldra.versions.history().versions.length), 1);
  await page.close();
});

test('lines typed over the example are the user\'s, on the receipt too, even where they read as the example\'s', { skip }, async (t) => {
  if (!(await engineHistory())) {
    t.skip('the desktop\'s history command is not in this build');
    return;
  }
  const page = await panePage(session);
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 1, null, { polling: 50, timeout: 120000 });
  // Everything selected and typed over by hand: five of the six lines read as the example's.
  const typed = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nx q[1];\n';
  await page.click('#ca-editor .cm-content');
  await page.keyboard.press('Control+a');
  await page.keyboard.type(typed);
  assert.equal(await doc(page), typed);
  await page.evaluate(() => window.caldra.versions.record());
  const hands = await page.evaluate(async () => (await window.caldra.versions.blame()).lines.map((l) => l.hand));
  assert.deepEqual(hands.slice(0, 6), ['person', 'person', 'person', 'person', 'person', 'person']);
  await page.click('#ca-run');
  await page.waitForFunction(() => /^✓|^✗|^not in/.test(document.getElementById('ca-account')?.textContent ?? ''), null, { polling: 50 });
  const written = await page.textContent('#ca-written-by');
  assert.match(written, /^2 by you · of 2 gates in v\d+$/, written);
  assert.doesNotMatch(written, /where it came from/);
  await page.close();
});
