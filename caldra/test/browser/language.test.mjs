// One language per sentence: the page in Simplified Chinese, after the steps that fill the
// assistant, the critique, the course, Versions, the own-way line, the Study's probes, the
// Workbench's log and the hardware dialogs, holds no English word in those panels' text, beyond
// program text, names, numbers and the engine's own sentences shown apart (marked lang="en").
// The model is a scripted server on 127.0.0.1 and the provider an open provider faked there.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileSession, freshPage, skip, startDesktop } from './support.mjs';
import { drawingQuiet, setProgram } from './panes_support.mjs';
import { startChatServer, reply } from '../unit/chat_server.mjs';
import { fake, startProvider, withProviders } from './provider_fake.mjs';

// The desktop of this file knows the faked provider "lab".
const provider = { running: null };
const session = fileSession({
  start: async () => {
    provider.running = await startProvider();
    return withProviders(provider.running.list, startDesktop);
  },
});
after(() => provider.running?.close());
// Screenshots of the Chinese panels, when asked for (VOP_LANGUAGE_SHOTS names a folder).
const SHOTS = process.env.VOP_LANGUAGE_SHOTS ?? null;
const PROPOSAL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nz q[1];\nc = measure q;\n';
// Two smells the engine names: a pair that cancels and a qubit no gate uses.
const SMELLY = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[3] q;\nbit[2] c;\nh q[0];\nh q[0];\nx q[1];\nc[0] = measure q[0];\nc[1] = measure q[1];\n';

// The words of the panels' visible text that are English: a word of two or more Latin letters
// that is not inside program text or the engine's marked sentences, not part of a name or
// number (a token with a digit, "-", "_", ".", "/", ":" or brackets), and not a proper name.
const SCAN = `(selectors) => {
  const NAMES = new Set(['Caldra', 'Clifford', 'Toffoli', 'Rodavar', 'OpenQASM', 'QASM', 'MiB', 'ms', 'SVG', 'LaTeX', 'Bell', 'CX', 'CZ', 'SWAP', 'Rz', 'Vendi', 'USD', 'J']);
  const apart = 'pre, code, textarea, input, [lang="en"], .cm-editor, .ca-ai-code, .ca-ai-user, .ca-ai-answer, svg, [hidden]';
  const found = [];
  for (const root of selectors.flatMap((s) => [...document.querySelectorAll(s)])) {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!el || el.closest(apart) || !el.getClientRects().length) continue;
      const text = n.textContent.replace(/“[^”]*”/g, ' ');
      for (const token of text.split(/[\\s，。；：、（）()·,;！？]+/)) {
        if (!/[A-Za-z]{2}/.test(token) || /[0-9_+\\-./:\\[\\]$@]/.test(token)) continue;
        const word = token.replace(/[^A-Za-z'’]/g, '');
        if (NAMES.has(word)) continue;
        const where = word + ' in «' + n.textContent.trim().slice(0, 120) + '»';
        if (!found.includes(where)) found.push(where);
      }
    }
  }
  return found;
}`;

test('a Chinese page mixes no English into the sentences of the assistant, critique, course, Versions, own-way line and Result', { skip, timeout: 180000 }, async () => {
  const server = await startChatServer([reply(`试试这个：\n\`\`\`qasm\n${PROPOSAL}\`\`\``)]);
  try {
    const page = await chinesePage();

    // The assistant proposes; its proposal is taken through the review.
    await page.click('#ca-ai-gear');
    await page.fill('#ca-ai-endpoint', server.endpoint);
    await page.fill('#ca-ai-model', '/models/tiny-fake.Q4.gguf');
    await page.fill('#ca-ai-input', '改进这个程序');
    await page.click('#ca-ai-send');
    await page.waitForSelector('.ca-ai-proposal .ca-ai-apply');
    await page.click('.ca-ai-proposal .ca-ai-apply');
    await page.waitForSelector('#ca-review:not([hidden]) #ca-review-apply');
    await page.click('#ca-review-apply');
    await page.waitForFunction(() => document.querySelector('#ca-review')?.hidden === true);
    // The taken proposal is credited to the assistant by its model's short name.
    await page.waitForFunction(() => /由助手（tiny-fake\.Q4）提议/.test(document.querySelector('#ca-vs-list')?.textContent ?? ''));

    // The critique's smells.
    const quiet = drawingQuiet(page);
    await setProgram(page, SMELLY);
    await quiet();
    await page.waitForFunction(() => document.querySelectorAll('#ca-critique .ca-smell').length >= 2);
    const smells = await page.evaluate(() => [...document.querySelectorAll('#ca-critique .ca-smell-text')].map((s) => s.textContent));
    assert.ok(smells.includes('量子比特 0 上连续两次 h：两者合起来不起任何作用'), smells.join(' | '));
    assert.deepEqual(await page.evaluate(`(${SCAN})(['#ca-critique'])`), []);

    // The course: the starter (a version from the lesson), a failed check and what went wrong.
    await page.click('#ca-course-open');
    await page.waitForFunction(() => document.querySelector('#ca-course-title')?.textContent === '一个量子比特、一个门、一次测量');
    await page.click('#ca-course-starter');
    await page.waitForFunction(() => window.caldra.view.state.doc.toString().includes('// your gate here'));
    await page.click('#ca-course-check');
    await page.waitForSelector('#ca-course-passed.bad');
    await page.click('#ca-course-why');
    await page.waitForSelector('#ca-course-wrong:not([hidden]) li');
    await page.click('#ca-course-cases .ca-course-tech summary');
    await page.waitForFunction(() => /从示例“.*”开始/.test(document.querySelector('#ca-vs-list')?.textContent ?? ''));

    // A run: the Result's engine sentences stand apart as English.
    await page.click('#ca-run');
    await page.waitForFunction(() => document.getElementById('ca-state')?.textContent === '完成'
      || document.querySelector('#ca-verdict-line [lang="en"]') !== null, null, { timeout: 60000 });

    const texts = await page.evaluate(() => ({
      course: document.querySelector('#ca-course-cases li').firstChild.textContent,
      versions: document.querySelector('#ca-vs-list').textContent,
      converge: document.querySelector('#ca-converge')?.textContent ?? '',
    }));
    assert.equal(texts.course, '你的程序每次都得到 0；练习要求每次都得到 1。');
    // The lesson by its title in the page's language, never its id.
    assert.match(texts.versions, /打开了课程 \S/);
    assert.doesNotMatch(texts.versions, /first-circuit/);
    assert.match(texts.converge, /[\u4e00-\u9fff]/);
    assert.equal(await page.textContent('.ca-ai-reject'), '不要这个');

    const english = await page.evaluate(`(${SCAN})(['.ca-ai', '#ca-critique', '#ca-course', '.ca-vs', '#ca-converge-box', '#ca-result'])`);
    assert.deepEqual(english, []);
    await page.close();
  } finally {
    await server.close();
  }
});

const GHZ = 'OPENQASM 3.0;\ninclude "stdgates.inc";\ninput uint n;\nqubit[n] q;\nh q[0];\n'
  + 'for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n';
const WITH_T = GHZ.replace('h q[0];\n', 'h q[0];\nt q[0];\n');
const BELL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const scan = (page, selectors) => page.evaluate(`(${SCAN})(${JSON.stringify(selectors)})`);
const shoot = async (page, name) => {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  for (const [width, height] of [[1280, 800], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: `${SHOTS}/${name}-${width}.png` });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
};
const statusLine = (page) => page.evaluate(() => document.querySelector('.ca-status').textContent);
const waitStatus = async (page, pattern) => {
  try {
    await page.waitForFunction((p) => new RegExp(p).test(document.querySelector('.ca-status')?.textContent ?? ''), pattern.source, { timeout: 60000 });
  } catch {
    throw new Error(`the status line never matched ${pattern}: it reads ${JSON.stringify(await statusLine(page))}`);
  }
};

async function chinesePage() {
  const page = await freshPage(session);
  await page.addInitScript("localStorage.setItem('vop.caldra.locale', 'zh-CN');");
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${session.desktop.url}/`);
  await page.waitForFunction(() => window.caldra !== undefined);
  await page.waitForSelector('#ca-diagram svg.qc');
  return page;
}

test('a Chinese page says the Study\'s probe failures and the Workbench\'s log in Chinese, the engine\'s rest apart', { skip, timeout: 180000 }, async () => {
  const page = await chinesePage();

  // Study: a record kept here, a probe answered on the wrong number of qubits, then with a gate
  // the probe does not allow.
  await page.check('#ca-study-keep');
  await page.click('#ca-study-probe');
  await page.waitForSelector('#ca-probe-answer');
  await page.selectOption('#ca-probe-pick', 'swap');
  assert.equal(await page.textContent('#ca-probe-task'), '只用“cx”写一个等于“swap q[0], q[1]”的电路。');
  const results = [];
  for (const answer of ['OPENQASM 3.0;\nqubit[3] q;\ncx q[0], q[1];\n', 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n']) {
    await page.fill('#ca-probe-answer', answer);
    await page.evaluate(() => { document.getElementById('ca-probe-result').textContent = ''; });
    await page.click('#ca-probe-score');
    await page.waitForFunction(() => document.getElementById('ca-probe-result')?.textContent !== '');
    results.push(await page.textContent('#ca-probe-result'));
  }
  assert.deepEqual(results, [
    '未验证：与参考不同（按形状比较）：一个有 3 个量子比特，另一个有 2 个。得分 0。',
    '未验证：它用了门“h”，规格不允许（允许的门：“cx”）。得分 0。',
  ]);
  // An answer that does not read: the page's sentence, then the parser's own words apart.
  await page.fill('#ca-probe-answer', 'OPENQASM 3.0;\nqubit[2] q;\nfoo q[0];\n');
  await page.click('#ca-probe-score');
  await page.waitForFunction(() => /^未验证：它无法读取。得分 0。 /.test(document.getElementById('ca-probe-result')?.textContent ?? ''));
  const apart = await page.evaluate(() => {
    const said = document.querySelector('#ca-probe-result .ca-engine-said');
    const words = said?.querySelector('q.ca-engine-words');
    return { label: said?.firstChild?.textContent, lang: words?.getAttribute('lang'), words: words?.textContent };
  });
  assert.equal(apart.label, '引擎原文：');
  assert.equal(apart.lang, 'en');
  assert.match(apart.words, /foo/);
  assert.match(await page.textContent("#ca-study-tools .ca-note"), /3 道探题/);
  await page.locator('.ca-study').scrollIntoViewIfNeeded();
  await shoot(page, 'study');
  assert.deepEqual(await scan(page, ['.ca-study']), []);
  await page.click('#ca-probe-close');

  // Workbench: a start on the GHZ generator, the editor's program with a T gate submitted (not
  // verified: the specification allows h and cx only), and the entry shown.
  await setProgram(page, GHZ);
  await page.fill('#ca-wb-sizes', 'n = 3, 4');
  await page.click('#ca-wb-start');
  await page.waitForFunction(() => /^已开始：参考为 e0/.test(document.querySelector('#ca-wb-log > li')?.textContent ?? ''), null, { timeout: 60000 });
  await setProgram(page, WITH_T);
  await page.click('#ca-wb-submit');
  await page.waitForFunction(() => document.querySelectorAll('#ca-wb-log > li').length >= 2, null, { timeout: 60000 });
  const log = await page.$$eval('#ca-wb-log > li', (items) => items.map((li) => li.textContent));
  assert.ok(log.includes('你的程序：未通过验证：在 n = 3 时：它用了门“t”，规格不允许（允许的门：“cx, h”）'), log.join(' | '));
  await page.click('#ca-wb-map .ca-pt');
  await page.waitForSelector('#ca-wb-entry .ca-cand-head');
  const stats = await page.textContent('#ca-wb-stats');
  assert.match(stats, /由参考程序提出，经态比较检查。$/);
  assert.match(await page.textContent('#ca-wb-entry .ca-badge'), /^经态比较检查/);
  await page.locator('.ca-wb').scrollIntoViewIfNeeded();
  await shoot(page, 'workbench');
  assert.deepEqual(await scan(page, ['.ca-wb']), []);
  await page.close();
});

test('a Chinese page says the price dialog, Your jobs, the provider\'s status lines and a refused result in Chinese', { skip, timeout: 180000 }, async () => {
  const page = await chinesePage();
  await page.evaluate((qasm) => window.caldra.fill({ qasm, shots: 100 }), BELL);
  await page.click('#ca-where-hardware');
  await page.waitForSelector('.ca-hw:not([hidden])');
  fake.free = false;
  fake.status = 'done';
  fake.counts = null;
  try {
    await page.click('#ca-run');
    await page.waitForSelector('#ca-hw-confirm[open]');
    const lines = await page.$$eval('#ca-hw-confirm p', (ps) => ps.map((p) => p.textContent));
    assert.equal(lines[0], '在“lab”上运行：设备“pair”，模拟器？');
    assert.match(lines[1], /^此次运行不免费：3\.20? USD（按任务计费）。$/);
    await shoot(page, 'price');
    assert.deepEqual(await scan(page, ['#ca-hw-confirm']), []);
    await page.click('#ca-hw-yes');
    await waitStatus(page, /完成/);
    assert.deepEqual(await scan(page, ['.ca-status']), []);

    // The price declined with Escape: the result shown keeps its own badge, and the status line
    // says the new run was not sent.
    await page.waitForSelector('#ca-verified.ok');
    await page.click('#ca-run');
    await page.waitForSelector('#ca-hw-confirm[open]');
    await page.keyboard.press('Escape');
    await waitStatus(page, /^已取消：未发送任何内容/);
    assert.equal(await page.textContent('#ca-state'), '完成');

    // A result whose counts do not fit the program: failed at the provider, said in Chinese once,
    // with the note that the job ran there.
    fake.free = true;
    fake.counts = { '000': 100 };
    await page.click('#ca-run');
    await waitStatus(page, /^作业在你的提供方“lab”上失败：/);
    assert.equal(await statusLine(page), '作业在你的提供方“lab”上失败：作业已在“lab”完成，但它的结果在这里无法读取：计数中有结果 "000"，而程序有 2 个比特');
    assert.equal(await page.textContent('#ca-state'), '失败');
    assert.match(await page.textContent('#ca-failure'), /可能已经计费/);
    assert.deepEqual(await scan(page, ['.ca-status', '#ca-result']), []);

    await page.click('#ca-hw-jobs-open');
    await page.waitForSelector('#ca-hw-jobs-list li');
    const jobs = await page.$$eval('#ca-hw-jobs-list li', (items) => items.map((li) => li.textContent));
    assert.equal(jobs.length, 2);
    assert.match(jobs[0], /^pj-[0-9a-f]+ · “lab” · 100 次采样 · 已完成 · 发送于 /);
    assert.match(jobs[1], / · 失败 · .* 作业已在“lab”完成，但它的结果在这里无法读取：计数中有结果 "000"，而程序有 2 个比特$/);
    await shoot(page, 'jobs');
    assert.deepEqual(await scan(page, ['#ca-hw-jobs']), []);
    await page.keyboard.press('Escape');
  } finally {
    fake.free = true;
    fake.counts = null;
  }
  await page.close();
});
