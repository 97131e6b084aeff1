// Alternatives, the taste store and the own-way switch in headless Chromium on a headless
// vop-quantum-desktop with the engine's own commands: Improve on a draft with a cancelling pair,
// Apply and Take all teach the profile one choice; the switch on, Explore refuses and Improve
// says it is the engine's alone, and a reload keeps the switch; a history with a model's
// proposal and the user's own version after it gives the convergence line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram } from './panes_support.mjs';

const session = fileSession();
const DRAFT = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nc = measure q;\n';
const shot = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'alternatives.png') : null;

const choices = (page) => page.evaluate(() => {
  const kept = JSON.parse(localStorage.getItem('vop.caldra.taste') ?? 'null');
  return kept?.profiles?.[kept.current]?.choices?.length ?? 0;
});

test('Improve, Apply and Take all: one same-circuit choice in the taste profile', { skip }, async () => {
  const page = await panePage(session);
  await setProgram(page, DRAFT);
  await page.click('#ca-improve');
  await page.waitForSelector('#ca-cands > li');
  const title = await page.textContent('#ca-cand-0 .ca-cand-title');
  assert.ok(title.length > 0);
  assert.match(await page.textContent('#ca-cand-0 .ca-cand-facts'), /same circuit/i);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#ca-atlas .ca-pt[data-i]').length),
    await page.evaluate(() => document.querySelectorAll('#ca-cands > li').length));
  if (shot) await page.screenshot({ path: shot, fullPage: true });
  assert.equal(await choices(page), 0);
  await page.click('#ca-cand-0 .ca-apply');
  await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
  assert.match(await page.textContent('#ca-review-apply'), /^Take all/);
  await page.click('#ca-review-apply');
  await page.waitForFunction(() => {
    const kept = JSON.parse(localStorage.getItem('vop.caldra.taste') ?? 'null');
    return (kept?.profiles?.[kept.current]?.choices?.length ?? 0) === 1;
  });
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vop.caldra.taste')));
  assert.equal(stored.current, 'mine');
  const choice = stored.profiles.mine.choices[0];
  assert.equal(choice.task, 'equivalent');
  assert.equal(choice.other.source, DRAFT);
  assert.equal(Object.keys(choice.chosen.features).length, 10);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the own-way switch holds the model back and survives a reload', { skip }, async () => {
  const page = await panePage(session);
  assert.equal(await page.textContent('#ca-organic'), 'Explore on my own for a while');
  assert.equal(await page.isHidden('#ca-organic-chip'), true);
  await page.click('#ca-organic');
  assert.equal(await page.getAttribute('#ca-organic', 'aria-pressed'), 'true');
  assert.equal(await page.isVisible('#ca-organic-chip'), true);
  await page.click('#ca-explore');
  await page.waitForSelector('#ca-alt-paused');
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.waitForSelector('#ca-organic[aria-pressed="true"]');
  assert.equal(await page.evaluate(() => localStorage.getItem('vop.caldra.organic')), '1');
  await page.click('#ca-explore');
  await page.waitForSelector('#ca-alt-paused');
  await setProgram(page, DRAFT);
  await page.click('#ca-improve');
  await page.waitForSelector('#ca-cands > li');
  assert.match(await page.textContent('#ca-alt-body'), /You are exploring on your own: these are the engine’s alone\./);
  await page.close();
});

test('a model\'s proposal and your own version after it give the convergence line', { skip }, async () => {
  const page = await panePage(session);
  await page.waitForFunction(() => document.querySelectorAll('#ca-vs-list > li').length === 1);
  const proposal = `${await page.evaluate(() => window.caldra.view.state.doc.toString())}s q[1];\n`;
  const outcome = page.evaluate((p) => window.caldra.propose(p, { kind: 'assistant', name: 'a model' }, 'a proposal'), proposal);
  await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
  await page.click('#ca-review-apply');
  assert.ok(await outcome);
  // The user's own version: a gate added after the proposal, noted as made on their own.
  await page.click('#ca-organic');
  await setProgram(page, `${proposal}z q[0];\n`);
  await page.evaluate(() => window.caldra.versions.record());
  try {
    await page.waitForFunction(() => /Your latest version is \d\.\d\d from the model’s proposals/.test(document.getElementById('ca-converge').textContent), null, { timeout: 10000 });
  } catch (error) {
    const seen = await page.evaluate(async () => ({ line: document.getElementById('ca-converge').textContent,
      history: JSON.stringify(window.caldra.versions.history()?.versions?.map((v) => [v.id, v.by, v.parents, v.note])) }));
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  }
  const line = await page.textContent('#ca-converge');
  assert.match(line, /On your own: 1 version, \d\.\d\d from them\./);
  await page.close();
});
