// One language per sentence: the page in Simplified Chinese, after the steps that fill the
// assistant, the critique, the course, Versions and the own-way line, holds no English word in
// those panels' text, beyond program text, names, numbers and the engine's own sentences shown
// apart (marked lang="en"). The model is a scripted server on 127.0.0.1, never a real one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileSession, freshPage, skip } from './support.mjs';
import { drawingQuiet, setProgram } from './panes_support.mjs';
import { startChatServer, reply } from '../unit/chat_server.mjs';

const session = fileSession();
const PROPOSAL = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nz q[1];\nc = measure q;\n';
// Two smells the engine names: a pair that cancels and a qubit no gate uses.
const SMELLY = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[3] q;\nbit[2] c;\nh q[0];\nh q[0];\nx q[1];\nc[0] = measure q[0];\nc[1] = measure q[1];\n';

// The words of the panels' visible text that are English: a word of two or more Latin letters
// that is not inside program text or the engine's marked sentences, not part of a name or
// number (a token with a digit, "-", "_", ".", "/", ":" or brackets), and not a proper name.
const SCAN = `(selectors) => {
  const NAMES = new Set(['Caldra', 'Clifford', 'Toffoli', 'Rodavar', 'OpenQASM', 'QASM', 'MiB', 'ms', 'SVG', 'LaTeX', 'Bell', 'CX', 'CZ', 'SWAP', 'Rz']);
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
    const page = await freshPage(session);
    await page.addInitScript("localStorage.setItem('vop.caldra.locale', 'zh-CN');");
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(`${session.desktop.url}/`);
    await page.waitForFunction(() => window.caldra !== undefined);
    await page.waitForSelector('#ca-diagram svg.qc');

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
    assert.match(texts.versions, /打开了课程 first-circuit/);
    assert.match(texts.converge, /[\u4e00-\u9fff]/);
    assert.equal(await page.textContent('.ca-ai-reject'), '不要这个');

    const english = await page.evaluate(`(${SCAN})(['.ca-ai', '#ca-critique', '#ca-course', '.ca-vs', '#ca-converge-box', '#ca-result'])`);
    assert.deepEqual(english, []);
    await page.close();
  } finally {
    await server.close();
  }
});
