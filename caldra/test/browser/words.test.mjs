// The words around a run, in headless Chromium on a headless vop-quantum-desktop, in English and
// in Simplified Chinese: every method the Method list offers runs the Bell pair or says which
// field to change; a program the engine cannot read sets its English apart in the Circuit pane;
// the expectation values' bound, the receipt's origin row and a lesson's check read in the
// page's language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { skip, fileSession, freshPage } from './support.mjs';
import { setProgram } from './panes_support.mjs';

const session = fileSession();
const SHOTS = process.env.VOP_PAGE_SHOT ? process.env.VOP_PAGE_SHOT.replace(/\.png$/, '') : null;

async function openIn(locale, path = '/', size = { width: 1280, height: 800 }) {
  const page = await freshPage(session);
  await page.setViewportSize(size);
  await page.addInitScript(`localStorage.setItem('vop.caldra.locale', '${locale}');`);
  await page.goto(`${session.desktop.url}${path}`);
  await page.waitForFunction(() => window.caldra !== undefined);
  return page;
}

const text = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);

// Run, and wait until the run has ended and its receipt is checked.
async function runAndWait(page) {
  await page.click('#ca-run');
  await page.waitForFunction(() => document.getElementById('ca-run').disabled === false
    && !document.getElementById('ca-state').classList.contains('run'), null, { timeout: 60000 });
}

// What the Bell pair's own fields (1000 shots, observables Z0 Z1 and X0 X1) ask of each method
// that does not give it, and what to change so that it runs.
const NEEDS = {
  pauli: {
    en: 'Sparse Pauli dynamics gives expectation values only: empty the Shots field, or choose another method.',
    zh: '稀疏泡利动力学只给出期望值：请清空“采样次数”栏，或者换一种方法。',
    then: { shots: '' },
  },
  stabilizer_rank: {
    en: 'Stabilizer-rank sum gives amplitudes and expectation values only: empty the Shots field, or choose another method.',
    zh: '稳定子秩求和只给出振幅和期望值：请清空“采样次数”栏，或者换一种方法。',
    then: { shots: '' },
  },
  tensor_network: {
    en: 'Tensor network gives amplitudes only: empty the Shots field, empty the Observables field and fill the Amplitudes field (such as 00), or choose another method.',
    zh: '张量网络只给出振幅：请清空“采样次数”栏，清空“可观测量”栏，并在“振幅”栏填入内容（例如 00），或者换一种方法。',
    then: { shots: '', observables: [], amplitudes: ['00'] },
  },
  cutrank: {
    en: 'Cut-rank sum gives counts and amplitudes only: empty the Observables field, or choose another method.',
    zh: '割秩求和只给出计数和振幅：请清空“可观测量”栏，或者换一种方法。',
    then: { observables: [] },
  },
  density_matrix: {
    en: 'Density matrix is for noisy circuits: give a rate under Noise, such as 0.01 for one-qubit depolarizing, or choose another method.',
    zh: '密度矩阵用于有噪声的电路：请在“噪声”下给出一个比率，例如单比特退极化 0.01，或者换一种方法。',
    then: { noise: { depolarizing_1q: 0.01 } },
  },
  trajectories: {
    en: 'Trajectories is for noisy circuits: give a rate under Noise, such as 0.01 for one-qubit depolarizing, or choose another method.',
    zh: '轨迹用于有噪声的电路：请在“噪声”下给出一个比率，例如单比特退极化 0.01，或者换一种方法。',
    then: { noise: { depolarizing_1q: 0.01 } },
  },
  pulse: {
    en: 'A pulse run does not take what the Observables field asks: clear it, or choose another method.',
    zh: '脉冲运行不接受“可观测量”栏所要求的内容：请清空它，或者换一种方法。',
    then: { observables: [] },
    // A circuit program is no pulse program: the method says so, and that is all it can say.
    after: { en: /^Line 3: the pulse method runs pulse programs only/, zh: /^第 3 行：脉冲方法只运行脉冲程序/ },
  },
};

test('every method the Method list offers runs the Bell pair or says which field to change, and runs once changed; pulse gets no authorship record', { skip, timeout: 300000 }, async () => {
  for (const [locale, lang] of [['en', 'en'], ['zh-CN', 'zh']]) {
    const page = await openIn(locale);
    const sent = [];
    page.on('request', (r) => { if (r.url().endsWith('/invoke/run_job')) sent.push(JSON.parse(JSON.parse(r.postData()).request)); });
    await page.waitForFunction(() => document.querySelectorAll('#ca-method option').length > 1);
    const methods = await page.$$eval('#ca-method option', (options) => options.map((o) => o.value).filter((v) => v !== 'auto'));
    assert.ok(methods.includes('pulse') && methods.includes('pauli'), methods.join(', '));
    const done = locale === 'en' ? 'done' : '完成';
    for (const method of methods) {
      const bell = await page.evaluate(() => window.caldra.request());
      await page.evaluate(([job, m]) => window.caldra.fill({ ...job, method: m }), [bell, method]);
      await runAndWait(page);
      const status = await text(page, '.ca-status');
      const need = NEEDS[method];
      if (!need) {
        assert.equal(await text(page, '#ca-state'), done, `${locale} ${method}: ${status}`);
      } else {
        const said = await text(page, '#ca-refusal .ca-refusal');
        assert.equal(said, need[lang], `${locale} ${method}`);
        assert.ok(status.includes(need[lang]), `${locale} ${method}: ${status}`);
        // Doing what it says runs it (or, for pulse, reaches what only a pulse program gives).
        await page.evaluate(([job, m, then]) => window.caldra.fill({ ...job, method: m, ...then }), [bell, method, need.then]);
        await runAndWait(page);
        if (need.after) assert.match(await text(page, '#ca-refusal .ca-refusal'), need.after[lang], `${locale} ${method}`);
        else assert.equal(await text(page, '#ca-state'), done, `${locale} ${method} once changed: ${await text(page, '.ca-status')}`);
      }
      await page.evaluate((job) => window.caldra.fill(job), bell);
    }
    const pulse = sent.filter((r) => r.method === 'pulse');
    assert.ok(pulse.length >= 2);
    for (const request of pulse) assert.equal('history' in request, false, JSON.stringify(Object.keys(request)));
    assert.ok(sent.some((r) => r.method === 'stabilizer' && 'history' in r), 'a circuit method still carries the authorship record');
    await page.close();
  }
});

test('the Circuit pane sets a program\'s refusal apart as the engine\'s English in Chinese; the bound and the origin row read in the page\'s words', { skip, timeout: 180000 }, async () => {
  const cases = [
    ['en', { width: 1280, height: 800 }, 'error ≤ 0.0e+0', '2 from the example Bell pair · of 2 gates in v0'],
    ['zh-CN', { width: 1920, height: 1080 }, '误差 ≤ 0.0e+0', '2 个来自示例“贝尔对” · v0 共 2 个门'],
  ];
  for (const [locale, size, bound, written] of cases) {
    const page = await openIn(locale, '/', size);
    // The Bell pair opened from the examples: its gates came from the example.
    await page.selectOption('#ca-example', 'bell');
    await runAndWait(page);
    assert.equal(await text(page, '#ca-written-by'), written);
    // The bounded method gives each value with its bound.
    await page.waitForFunction(() => document.querySelectorAll('#ca-method option[value="pauli"]').length === 1);
    await page.evaluate(() => window.caldra.fill({ ...window.caldra.request(), shots: '', method: 'pauli' }));
    await runAndWait(page);
    const bounds = await page.$$eval('#ca-expectations td.ca-note', (cells) => cells.map((c) => c.textContent));
    assert.ok(bounds.includes(bound), `${locale}: ${bounds.join(' | ')}`);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}-words-${locale}-${size.width}.png` });

    await setProgram(page, 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nh q[0];\nhh q[0];\n');
    await page.waitForFunction(() => document.getElementById('ca-diagram').classList.contains('stale')
      && /line 5/.test(document.getElementById('ca-plan').textContent));
    const seen = await page.evaluate(() => ['#ca-diagram', '#ca-plan'].map((s) => {
      const node = document.querySelector(s);
      return { all: node.textContent, apart: [...node.querySelectorAll('q[lang="en"]')].map((q) => q.textContent) };
    }));
    for (const [i, where] of ['diagram', 'plan note'].entries()) {
      const { all, apart } = seen[i];
      assert.match(all, /line 5: unknown gate hh/, `${locale} ${where}`);
      if (locale === 'en') {
        assert.deepEqual(apart, [], `${locale} ${where}`);
      } else {
        assert.match(apart.join(''), /^line 5: unknown gate hh/, `${locale} ${where}: the engine's words marked apart`);
        assert.ok(all.startsWith('原因见引擎原文 引擎原文：'), `${locale} ${where}: ${all}`);
      }
    }
    if (SHOTS) await page.locator('.ca-circ').screenshot({ path: `${SHOTS}-circuit-${locale}-${size.width}.png` });
    await page.close();
  }
});

test('lesson 1\'s starter checked: what went wrong reads as the case line, with no tolerance, in both languages', { skip, timeout: 120000 }, async () => {
  const lines = {
    en: 'Your program gives 0 every time; the exercise asks for 1 every time.',
    'zh-CN': '你的程序每次都得到 0；练习要求每次都得到 1。',
  };
  for (const [locale, line] of Object.entries(lines)) {
    const page = await openIn(locale, '/#course=first-circuit', locale === 'en' ? { width: 1280, height: 800 } : { width: 1920, height: 1080 });
    await page.waitForSelector('#ca-course-title:not(:empty)');
    await page.click('#ca-course-starter');
    await page.click('#ca-course-check');
    await page.waitForSelector('#ca-course-cases li');
    await page.click('#ca-course-why');
    await page.waitForSelector('#ca-course-wrong:not([hidden]) li');
    const seen = await page.evaluate(() => ({
      // The case line, less its folded detail (the engine's own technical sentence).
      cases: [...document.querySelectorAll('#ca-course-cases > li')].map((li) => [...li.childNodes].filter((n) => n.nodeName !== 'DETAILS').map((n) => n.textContent).join('')),
      wrong: [...document.querySelectorAll('#ca-course-wrong li')].map((li) => [...li.childNodes].filter((n) => !n.classList?.contains('ca-course-engine')).map((n) => n.textContent).join('')),
    }));
    assert.deepEqual(seen, { cases: [line], wrong: [line] }, locale);
    if (SHOTS) await page.locator('#ca-course').screenshot({ path: `${SHOTS}-course-${locale}.png` });
    await page.close();
  }
});
