// The Course panel in headless Chromium on a headless vop-quantum-desktop: open the course,
// load the first lesson's starter, check it (not yet, and What went wrong? names the
// distribution), write the one gate, check again (passed, the mark and the progress), two
// hints and then none, Reset's two clicks, and the course in Simplified Chinese.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, panePage, setProgram } from './panes_support.mjs';
import { freshPage } from './support.mjs';

const session = fileSession();
const shot = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'course.png') : null;

const text = (page, selector) => page.textContent(selector);
const doc = (page) => page.evaluate(() => window.caldra.view.state.doc.toString());
const waitText = (page, selector, expected) => page.waitForFunction(
  ([s, e]) => document.querySelector(s)?.textContent === e, [selector, expected]);

test('the first lesson: starter, not yet, the gate, passed, hints and reset', { skip }, async () => {
  const page = await panePage(session);
  assert.equal(await page.isHidden('#ca-course'), true);
  await page.click('#ca-course-open');
  await waitText(page, '#ca-course-title', 'A qubit, a gate, a measurement');
  assert.equal(await page.getAttribute('#ca-course-open', 'aria-expanded'), 'true');
  assert.equal(await text(page, '#ca-course-where'), 'Lesson 1 of 21 · First circuits');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.ca-course-item').length), 21);
  assert.match(await text(page, '#ca-course-progress'), /^0 of 21 lessons passed · kept only in this browser$/);

  await page.click('#ca-course-starter');
  await page.waitForFunction(() => window.caldra.view.state.doc.toString().includes('// your gate here'));
  assert.match(await text(page, '.ca-status'), /The starter program of “A qubit, a gate, a measurement” is in the editor\./);

  await page.click('#ca-course-check');
  await waitText(page, '#ca-course-passed', 'not yet');
  // Said as the lesson would; the engine's technical sentence folded below it.
  // The badge says "not yet"; the sentence beside it does not say it again.
  assert.equal(await text(page, '#ca-course-statement'), 'One thing to look at under “What went wrong?”.');
  assert.equal(await page.evaluate(() => document.querySelector('#ca-course-cases li').firstChild.textContent),
    'Your program gives 0 every time; the exercise asks for 1 every time.');
  assert.equal(await page.isVisible('#ca-course-cases .ca-course-tech .ca-engine-words'), false);
  await page.click('#ca-course-cases .ca-course-tech summary');
  assert.match(await text(page, '#ca-course-cases .ca-engine-words'), /total variation distance/);
  await page.click('#ca-course-why');
  await page.waitForSelector('#ca-course-wrong:not([hidden]) li.ca-course-w-distribution');
  // It reads as the case line: one reading of the two figures.
  assert.match(await text(page, '#ca-course-wrong li.ca-course-w-distribution'), /^Your program gives 0 every time; the exercise asks for 1 every time\. /);

  await setProgram(page, (await doc(page)).replace('// your gate here', 'x q[0];'));
  await page.click('#ca-course-check');
  await waitText(page, '#ca-course-passed', 'passed');
  assert.equal(await text(page, '.ca-course-item[data-lesson="first-circuit"] .ca-course-mark'), '✓');
  assert.match(await text(page, '#ca-course-progress'), /^1 of 21 lessons passed/);
  assert.match(await text(page, '.ca-status'), /Passed: “A qubit, a gate, a measurement”\./);

  await page.click('#ca-course-hint');
  await page.waitForFunction(() => document.querySelectorAll('#ca-course-hints li').length === 1);
  await page.click('#ca-course-hint');
  await page.waitForFunction(() => document.querySelectorAll('#ca-course-hints li').length === 2);
  await waitText(page, '#ca-course-hint', 'No more hints');
  assert.match(await text(page, '#ca-course-hints'), /^Hint 1 of 2 A measurement of \|0⟩/);
  if (shot) await page.screenshot({ path: shot, fullPage: true });

  await page.click('#ca-course-reset');
  assert.equal(await text(page, '#ca-course-reset'), 'Click again to reset');
  await page.click('#ca-course-reset');
  await page.waitForFunction(() => /^0 of 21 lessons passed/.test(document.querySelector('#ca-course-progress').textContent));
  assert.equal(await text(page, '#ca-course-reset'), 'Reset progress');
  await page.close();
});

test('the course in Simplified Chinese, opened by the address', { skip }, async () => {
  const page = await freshPage(session);
  await page.addInitScript("localStorage.setItem('vop.caldra.locale', 'zh-CN');");
  await page.goto(`${session.desktop.url}/#course=bell`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.waitForFunction(() => document.querySelector('#ca-course-title')?.textContent === '两个量子比特，一个答案');
  assert.equal(await text(page, '#ca-course-open'), '课程');
  assert.equal(await page.isVisible('#ca-course-translation'), true);
  assert.match(await text(page, '#ca-course-where'), /^第 6 课，共 21 课 · 纠缠$/);
  await page.close();
});

test('at 1280 the lesson list keeps each number beside its title and scrolls visibly to the last lessons', { skip }, async () => {
  const page = await panePage(session);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.click('#ca-course-open');
  await waitText(page, '#ca-course-title', 'A qubit, a gate, a measurement');
  const seen = await page.evaluate(() => {
    const list = document.getElementById('ca-course-list');
    const items = [...list.querySelectorAll('.ca-course-item')].map((b) => {
      const li = b.closest('li');
      // The number marker sits on the li's first line: the title must start there too.
      return { title: b.textContent, off: Math.abs(b.getBoundingClientRect().top - li.getBoundingClientRect().top), wraps: b.getBoundingClientRect().height > 1.6 * parseFloat(getComputedStyle(b).fontSize) * 1.2 };
    });
    // The box ends between two rows: no title is cut through a line.
    const bottom = list.getBoundingClientRect().bottom;
    const cut = [...list.querySelectorAll('li')].filter((li) => {
      const r = li.getBoundingClientRect();
      return r.top < bottom - 1 && r.bottom > bottom + 1;
    }).map((li) => li.textContent);
    return { items, cut, bar: list.offsetWidth - list.clientWidth, scrolls: list.scrollHeight > list.clientHeight };
  });
  assert.deepEqual(seen.cut, [], 'a lesson cut by the list\'s lower edge');
  assert.ok(seen.items.some((i) => i.wraps), 'some title wraps at 1280, so the test sees a wrapped one');
  for (const item of seen.items) assert.ok(item.off <= 1, `${item.title} starts below its number`);
  assert.equal(seen.scrolls, true);
  assert.ok(seen.bar >= 6, `the list's scroll bar takes room, ${seen.bar}px`);
  await page.locator('.ca-course-item[data-lesson]').last().scrollIntoViewIfNeeded();
  assert.equal(await page.locator('.ca-course-item').last().isVisible(), true);
  await page.close();
});

// Where screenshots of the panel go, when asked for: beside the page's own shot, or a folder.
const shotDir = process.env.VOP_COURSE_SHOTS ?? null;

test('a check the engine cannot decide reads "not decided", never "not yet", in both languages', { skip }, async () => {
  for (const locale of ['en', 'zh-CN']) {
    const page = await freshPage(session);
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.addInitScript(`localStorage.setItem('vop.caldra.locale', '${locale}');`);
    await page.goto(`${session.desktop.url}/#course=first-circuit`);
    await page.waitForFunction(() => window.caldra !== undefined);
    await page.waitForSelector('#ca-course-title:not(:empty)');
    // Right, but wider than the check computes a distribution.
    await setProgram(page, 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[27] q;\nbit[1] c;\nx q[0];\nc[0] = measure q[0];\n');
    await page.click('#ca-course-check');
    const undecided = locale === 'en' ? 'not decided' : '未判定';
    await waitText(page, '#ca-course-passed', undecided);
    const statement = await text(page, '#ca-course-statement');
    assert.match(statement, locale === 'en' ? /^Not decided: / : /^未判定：/);
    assert.doesNotMatch(statement, /Not yet|还没有/);
    // The companion is named by what it is, with no word of the engine's own.
    assert.doesNotMatch(await text(page, '#ca-course-companion'), /Rodavar/);
    if (shotDir) await page.screenshot({ path: `${shotDir}/course-undecided-${locale}.png` });
    await page.click('#ca-course-hint');
    await page.waitForFunction(() => document.querySelectorAll('#ca-course-hints li').length === 1);
    // One number per hint: its label.
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#ca-course-hints li')).listStyleType), 'none');
    if (shotDir) {
      await page.locator('.ca-course-item[data-lesson]').nth(17).scrollIntoViewIfNeeded();
      await page.locator('#ca-course').screenshot({ path: `${shotDir}/course-list-${locale}.png` });
    }
    await page.close();
  }
});
