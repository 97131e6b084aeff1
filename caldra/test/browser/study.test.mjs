// The Study panel in headless Chromium on a headless vop-quantum-desktop, the study command
// answered by the real engine: a protocol sealed by "seal_protocol" loaded from a file (its
// hypothesis carrying markup), Take part, the flags locked and still locked after a reload, a
// probe scored, ownership saved, My record's table, Export (a record the cohort takes in) and
// Leave.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { skip, fileSession, panePage } from './panes_support.mjs';

const session = fileSession();
const SWAP = 'OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];\n';

async function study(name, args) {
  const r = await fetch(`${session.desktop.url}/invoke/study`, {
    method: 'POST', headers: { 'X-Caldra-Token': session.desktop.token }, body: JSON.stringify({ name, args: JSON.stringify(args) }),
  });
  return JSON.parse(await r.text());
}

test('the Study panel: load, take part, probe, ownership, my record, export and leave', { skip }, async () => {
  const protocol = {
    study: 'critique and cost', hypotheses: ['<img src=x onerror="window.__pwned = 1">'], primary: 'ownership',
    conditions: [{ name: 'plain', flags: { critique: false } }, { name: 'also plain', flags: { critique: false } }],
    control: 'plain', analysis: { resamples: 100, seed: 3, level: 0.9 },
  };
  const sealed = await study('seal_protocol', { protocol });
  assert.equal(typeof sealed.seal.digest, 'string');
  const page = await panePage(session);
  await page.setInputFiles('#ca-study-file', { name: 'protocol.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(sealed)) });
  await page.waitForSelector('#ca-study-join');
  assert.equal(await page.textContent('.ca-study-hyp li'), protocol.hypotheses[0]);
  assert.equal(await page.locator('#ca-study-offer img').count(), 0);
  assert.match(await page.textContent('#ca-study-offer'), new RegExp(`digest ${sealed.seal.digest.slice(0, 16)}…\\)`));
  assert.equal(await page.isVisible('#ca-study-keep'), true, 'the keep switch shows before taking part');
  await page.click('#ca-study-join');
  assert.match(await page.textContent('#ca-study-status'), /^You take part in “critique and cost”, condition (also )?plain, set by your key\./);
  assert.equal(await page.isVisible('#ca-study-keep'), false, 'and not while the person takes part');
  assert.equal(await page.isDisabled('#ca-flag-critique'), true);
  assert.equal(await page.isChecked('#ca-flag-critique'), false);
  await page.reload();
  await page.waitForSelector('#ca-study-export');
  assert.equal(await page.isDisabled('#ca-flag-critique'), true, 'still locked after a reload');

  await page.click('#ca-study-probe');
  await page.waitForSelector('#ca-probe-answer');
  await page.selectOption('#ca-probe-pick', 'swap');
  await page.fill('#ca-probe-answer', SWAP);
  await page.click('#ca-probe-score');
  await page.waitForFunction(() => document.getElementById('ca-probe-result')?.textContent !== '');
  assert.equal(await page.textContent('#ca-probe-result'), 'Verified. Score 1 (the reference scores 1; cost 3 against 3).');
  await page.click('#ca-probe-close');

  await page.click('#ca-study-own');
  await page.waitForSelector('#ca-own-4');
  for (let i = 0; i < 5; ++i) await page.selectOption(`#ca-own-${i}`, String(3 + i % 3));
  await page.click('#ca-own-save');
  await page.waitForSelector('#ca-own-saved');

  await page.click('#ca-study-record');
  await page.waitForSelector('#ca-study-measures');
  assert.equal(await page.locator('#ca-study-measures tr').count(), 11);
  assert.equal(await page.textContent('#ca-study-measures tr[data-measure="unassisted"] td.num'), '1');
  assert.equal(await page.textContent('#ca-study-measures tr[data-measure="ownership"] td.num'), '3.8');  // (3 + 4 + 5 + 3 + 4) / 5

  await page.click('#ca-study-export');
  await page.waitForSelector('#ca-study-exported');
  const where = (await page.textContent('#ca-study-exported')).match(/^Saved (.*), sealed with your key\./)[1];
  const exported = JSON.parse(readFileSync(where, 'utf8'));
  const cohort = await study('cohort', { sealed, records: [exported] });
  assert.equal(cohort.included, 1, JSON.stringify(cohort.refused));
  assert.equal(cohort.ownership_answers, 1);

  await page.click('#ca-study-leave');
  assert.equal(await page.isDisabled('#ca-flag-critique'), false);
  assert.equal(await page.textContent('#ca-study-out'), 'You left the study. What was kept stays in this browser until you forget it.');
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.deepEqual(await page.evaluate(() => window.__violations), []);
  await page.close();
});

test('the program pane\'s Features opens the switches under Study and brings them into view', { skip }, async () => {
  const page = await panePage(session);
  await page.setViewportSize({ width: 1280, height: 800 });
  assert.equal(await page.evaluate(() => document.getElementById('ca-features').open), false);
  await page.click('#ca-features-open');
  await page.waitForFunction(() => document.getElementById('ca-features').open);
  const seen = await page.evaluate(() => {
    const box = document.querySelector('#ca-flags').getBoundingClientRect();
    return { top: box.top, bottom: box.bottom, height: innerHeight, focused: document.activeElement?.closest('#ca-features') !== null };
  });
  assert.ok(seen.top >= 0 && seen.top < seen.height, `the switches in view: ${JSON.stringify(seen)}`);
  assert.equal(seen.focused, true);
  await page.close();
});
