// The Workbench in headless Chromium on a headless vop-quantum-desktop, the discovery commands
// answered by the real engine: Start on the GHZ generator, Search ×100 in four calls whose
// seeds continue, the editor's program submitted (a duplicate), a scripted model whose idea is
// an aberration and carries markup, Try without that rule, an entry's novelty, Download's two
// files, and the archive taken up again on a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { skip, fileSession, panePage, setProgram } from './panes_support.mjs';

const session = fileSession();
const GHZ = 'OPENQASM 3.0;\ninclude "stdgates.inc";\ninput uint n;\nqubit[n] q;\nh q[0];\n'
  + 'for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n';
const WITH_T = GHZ.replace('h q[0];\n', 'h q[0];\nt q[0];\ntdg q[0];\n');
const shot = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'workbench.png') : null;

const logLines = (page) => page.evaluate(() => [...document.querySelectorAll('#ca-wb-log > li')].map((li) => li.textContent));
// Waits for the log's newest entry (or, with `anywhere`, any entry) to match; on a timeout the
// failure says what the panel shows instead: its stats line and newest entry.
const newestLine = async (page, pattern, { anywhere = false } = {}) => {
  try {
    return await page.waitForFunction(([source, any]) => {
      const entries = [...document.querySelectorAll('#ca-wb-log > li')];
      const looked = any ? entries : entries.slice(0, 1);
      return looked.some((li) => new RegExp(source).test(li.textContent));
    }, [pattern.source, anywhere], { timeout: 60_000 });
  } catch (failure) {
    const shown = await page.evaluate(() => ({
      stats: document.getElementById('ca-wb-stats')?.textContent,
      newest: document.querySelector('#ca-wb-log > li')?.textContent,
    })).catch(() => ({}));
    throw new Error(`${failure.message}; waiting for ${pattern}, the panel shows ${JSON.stringify(shown)}`);
  }
};
const idle = (page) => page.waitForFunction(() => !document.getElementById('ca-wb-start').disabled, null, { timeout: 120_000 });

test('the Workbench: start, search, submit, a model\'s aberration, download and a reload', { skip }, async () => {
  const searches = [];
  const page = await panePage(session, {
    watch: async (p) => {
      p.on('request', (request) => {
        if (request.url().endsWith('/invoke/discover_search')) searches.push(JSON.parse(request.postData()));
      });
    },
  });
  await setProgram(page, GHZ);
  await page.fill('#ca-wb-sizes', 'n = 3, 4, 5');
  await page.click('#ca-wb-start');
  await newestLine(page, /^Started: the reference is e0, cost /);
  assert.equal(await page.isVisible('#ca-wb-search'), true);
  assert.equal(await page.evaluate(() => document.getElementById('ca-wb-spec').open), false);
  assert.equal(await page.locator('#ca-wb-map .ca-pt').count(), 1);

  // Search ×100: four calls of 25, each seed after the evaluations and duplicates so far.
  await page.click('#ca-wb-search');
  // The novelty of what the search kept may be said after it, as soon as it is read.
  await newestLine(page, /^The blind search: 100 edits judged, \d+ kept\.$/, { anywhere: true });
  await idle(page);
  assert.equal(searches.length, 4);
  assert.deepEqual(searches.map((s) => s.evaluations), [25, 25, 25, 25]);
  assert.equal(searches[0].seed, 2);
  for (let i = 1; i < 4; ++i) {
    const archive = JSON.parse(searches[i].archive);
    assert.equal(searches[i].seed, archive.stats.evaluations + archive.stats.duplicates + 1);
    assert.ok(searches[i].seed > searches[i - 1].seed);
  }
  const stats = await page.textContent('#ca-wb-stats');
  assert.match(stats, /^101 evaluated, \d+ verified, \d+ kept, \d+ improvements?\. Best e\d+: cost /);

  // The taste panel stands in the Workbench: Compare two asks for the pair the profile is least
  // sure of among the kept generators, and Rank orders them all.
  assert.equal(await page.locator('#ca-wb-h ~ * #ca-taste, .ca-wb #ca-taste').count(), 1);
  assert.equal(await page.textContent('#ca-taste-count'), 'no choices yet');
  await page.click('#ca-taste > summary');
  await page.click('#ca-taste-compare');
  await page.waitForFunction(() => {
    const pair = document.getElementById('ca-taste-pair');
    return pair.querySelector('.ca-taste-side') !== null || pair.querySelector('.ca-empty') !== null;
  }, null, { timeout: 60_000 });
  const sides = await page.locator('#ca-taste-pair .ca-taste-side').count();
  if (sides === 2) {
    await page.click('#ca-taste-pair .ca-taste-pick >> nth=0');
    await page.waitForSelector('#ca-taste-chosen', { timeout: 60_000 });
    assert.match(await page.textContent('#ca-taste-chosen'), /^Kept: e\d+ over e\d+\. /);
    assert.equal(await page.textContent('#ca-taste-count'), '1 choice');
  } else {
    assert.match(await page.textContent('#ca-taste-pair'), /^(Nothing to compare: |Start an archive)/);
  }
  await page.click('#ca-taste-rank');
  await page.waitForSelector('#ca-taste-list > li, #ca-taste-ranked .ca-empty, #ca-taste-pair .ca-empty', { timeout: 60_000 });
  const kept = await page.evaluate(() => document.querySelectorAll('#ca-wb-map .ca-pt').length);
  if (kept >= 2) assert.equal(await page.locator('#ca-taste-list > li').count(), kept);
  if (shot) await page.locator('#ca-taste').screenshot({ path: shot.replace(/\.png$/, '-taste.png') });

  // The editor's program is the reference: seen before.
  await page.click('#ca-wb-submit');
  await newestLine(page, /^Your program: seen before, not evaluated again$/);
  await idle(page);

  // A scripted model: its idea breaks the gate rule only, and carries markup.
  const idea = '<img src=x onerror="window.__pwned = 1">';
  await page.evaluate(([program, text]) => window.caldra.workbench.setModel({
    name: 'scripted', propose: async () => [{ idea: text, qasm: program }],
  }), [WITH_T, idea]);
  await page.click('#ca-wb-ask');
  await newestLine(page, /^<img src=x onerror="window.__pwned = 1">: an aberration\. It breaks only one rule/);
  await idle(page);
  const lines = await logLines(page);
  // The engine's backquoted gate is shown as code, not as raw backquotes.
  assert.ok(lines[1].startsWith(`${idea}: not verified: at n = 3: it uses t, which the specification does not allow (allowed: cx, h)`), lines[1]);
  assert.equal(await page.locator('#ca-wb-log li').nth(1).locator('code').first().textContent(), 't');
  assert.equal(await page.locator('#ca-wb-log img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.equal(await page.locator('#ca-found-list > li[data-kind="aberration"]').count(), 1);
  await page.click('#ca-wb-log .ca-wb-try');
  assert.equal(await page.inputValue('#ca-wb-gates'), 'h, cx, t');
  assert.equal(await page.textContent('#ca-wb-stats'),
    'The specification now allows t. This archive was built under the old rule; start a new one to search under the new.');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'ca-wb-start');

  // An entry on the map: its title, its check and its lineage.
  await page.click('#ca-wb-map .ca-wb-best');
  assert.match(await page.textContent('#ca-wb-entry .ca-cand-title'), /^e\d+ · cost [\d.]+ · two-qubit gates \d+, depth \d+$/);
  assert.match(await page.textContent('#ca-wb-entry .ca-badge.ok'), /^checked by \w+, sealed$/);
  // Its novelty, measured by the engine against the other cells' holders and the textbook.
  await page.waitForSelector('#ca-wb-novelty .ca-badge', { timeout: 60_000 });
  assert.match(await page.textContent('#ca-wb-novelty .ca-badge'),
    /^(new: \d+\.\d\d from the nearest \(.+\)|a known construction: .+|a different route to .+)$/);
  assert.match(await page.textContent('#ca-wb-novelty .ca-note'), /^(Its gates and their order are|The engine finds)/);
  // A part the entry lacks is left out, not written as "null".
  assert.doesNotMatch(await page.textContent('#ca-wb-entry'), /null|undefined/);

  // Download: the specification and the archive, two files.
  await page.click('#ca-wb-save');
  await newestLine(page, /^Saved .+ and its archive; vop-quantum discover verify workbench-[0-9a-f]{8}-\d+\.json checks every seal\.$/);
  const saved = (await logLines(page))[0].match(/^Saved (.+) and its archive;/)[1];
  assert.ok(existsSync(saved), saved);
  const spec = JSON.parse(readFileSync(saved, 'utf8'));
  assert.deepEqual(Object.keys(spec), ['name', 'task', 'reference', 'inputs', 'connectivity', 'cost', 'axes', 'gates']);
  assert.deepEqual(spec.inputs, { n: [3, 4, 5] });
  const archivePath = saved.replace(/\.json$/, '.archive.json');
  assert.ok(existsSync(archivePath), archivePath);
  const archive = JSON.parse(readFileSync(archivePath, 'utf8'));
  assert.ok(readFileSync(archivePath, 'utf8').endsWith('}\n'));
  assert.equal(archive.entries[0].proposer, 'reference');

  if (shot) await page.locator('.ca-wb').screenshot({ path: shot });

  // A reload takes the archive up again.
  await page.reload();
  await page.waitForFunction(() => window.caldra !== undefined);
  await newestLine(page, /^Taken up again: \d+ evaluated so far\.$/);
  assert.equal((await logLines(page))[0], `Taken up again: ${archive.stats.evaluations} evaluated so far.`);
  assert.equal(await page.inputValue('#ca-wb-sizes'), 'n = 3, 4, 5');
  await page.close();
});
