// The page in headless Chromium, served by a headless vop-quantum-desktop: the frame, the
// engines with and without the bridge, both languages, the policy and the themes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { VIOLATIONS, bridgeScript, skip, fileSession } from './support.mjs';


const session = fileSession();

// The side panels built so far show; the others stay hidden slots.
const SHOWN = new Set(['circuit', 'debugger', 'alternatives', 'workbench', 'found', 'result', 'qec', 'landscape', 'pulse', 'versions', 'assistant', 'answers', 'history', 'study']);
const SIDE = ['circuit', 'debugger', 'alternatives', 'workbench', 'found', 'result', 'qec', 'landscape', 'pulse',
  'versions', 'assistant', 'answers', 'history', 'study'];

async function started(page) {
  await page.waitForFunction(() => window.caldra !== undefined);
}

async function fresh(options) {
  const page = await session.browser.context.newPage();
  // Storage starts empty once per page, not again on a reload.
  await page.addInitScript("if (!sessionStorage.getItem('fresh')) { localStorage.clear(); sessionStorage.setItem('fresh', '1'); }");
  return openPageOn(page, options);
}

async function openPageOn(page, { bridge = false, languages = null, init = [] } = {}) {
  await page.addInitScript(VIOLATIONS);
  if (languages) await page.addInitScript(`Object.defineProperty(Navigator.prototype, 'languages', { get: () => ${JSON.stringify(languages)} });`);
  if (bridge) await page.addInitScript(bridgeScript(session.desktop.token));
  for (const script of init) await page.addInitScript(script);
  return page;
}

async function signerDid() {
  const r = await fetch(`${session.desktop.url}/invoke/signer`, { method: 'POST', headers: { 'X-Caldra-Token': session.desktop.token }, body: '{}' });
  return (await r.json()).did;
}

test('on the bridge: the frame in order, this computer, the footer signer, no seed stored', { skip }, async () => {
  const page = await fresh({ bridge: true, languages: ['en-GB'] });
  const asked = [];
  page.on('request', (r) => asked.push(r.url()));
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  const did = await signerDid();
  await page.waitForFunction(() => document.getElementById('ca-signer').textContent !== '');
  const seen = await page.evaluate(() => {
    const root = document.getElementById('caldra');
    const grid = root.querySelector(':scope > .ca-grid');
    return {
      cls: root.className,
      children: [...root.children].map((c) => `${c.tagName.toLowerCase()}.${c.className}${c.dataset.panel ? ':' + c.dataset.panel : ''}`),
      grid: [...grid.children].map((c) => c.dataset.panel ?? c.className),
      side: [...grid.querySelector('.ca-side').children].map((c) => `${c.tagName.toLowerCase()}:${c.dataset.panel}:${c.hidden}`),
      title: [root.querySelector('.ca-title').tagName.toLowerCase(), root.querySelector('.ca-title').textContent],
      mark: [root.querySelector('.ca-mark').textContent, root.querySelector('.ca-mark').getAttribute('aria-hidden')],
      segments: [...root.querySelectorAll('.ca-where .ca-seg')].map((b) =>
        [b.dataset.where, b.textContent, b.disabled, b.className, b.getAttribute('aria-pressed')]),
      group: [root.querySelector('.ca-where').getAttribute('role'), root.querySelector('.ca-where').getAttribute('aria-label')],
      signer: document.getElementById('ca-signer').textContent,
      status: [root.querySelector('.ca-status').getAttribute('role'), root.querySelector('.ca-status').getAttribute('aria-live')],
      note: document.getElementById('ca-translation-note'),
      lang: document.documentElement.lang,
      options: [...document.querySelectorAll('#ca-lang option')].map((o) => [o.value, o.textContent, o.selected]),
      seed: localStorage.getItem('vop.dirivuz-uzi.signing-key'),
      violations: window.__violations,
      published: Object.keys(window.caldra).slice(0, 10),
    };
  });
  assert.equal(seen.cls, 'ca');
  assert.deepEqual(seen.children, ['div.ca-update', 'header.ca-top', 'div.:course', 'div.ca-grid', 'footer.ca-foot']);
  assert.deepEqual(seen.grid, ['program', 'ca-side']);
  assert.deepEqual(seen.side, SIDE.map((name) => `div:${name}:${!SHOWN.has(name)}`));
  assert.deepEqual(seen.title, ['h1', 'Caldra']);
  assert.deepEqual(seen.mark, ['⟨ψ⟩', 'true']);
  assert.deepEqual(seen.segments, [
    ['local', 'This computer', false, 'ca-seg on', 'true'],
    ['service', 'The service', true, 'ca-seg', 'false'],
    ['hardware', 'Your hardware', false, 'ca-seg', 'false'],
  ]);
  assert.deepEqual(seen.group, ['group', 'Run on']);
  // The build names no service: its segment shows, disabled, saying why.
  assert.equal(await page.isVisible('.ca-seg[data-where="service"]'), true);
  assert.equal(await page.isDisabled('.ca-seg[data-where="service"]'), true);
  assert.match(await page.getAttribute('.ca-seg[data-where="service"]', 'title'), /^This page names no job service: runs go to this computer or to your own hardware/);
  assert.equal(seen.signer, `Signs as ${did.slice(0, 32)}… (this computer’s key)`);
  assert.deepEqual(seen.status, ['status', 'polite']);
  assert.equal(seen.note, null);
  assert.equal(seen.lang, 'en');
  assert.deepEqual(seen.options, [['en', 'English', true], ['zh-CN', '简体中文', false]]);
  assert.equal(seen.seed, null);
  assert.deepEqual(seen.violations, []);
  assert.deepEqual(seen.published, ['view', 'run', 'fill', 'request', 'gallery', 'versions', 'rules', 'debug', 'course', 'propose']);
  assert.ok(asked.every((u) => u.startsWith(`${session.desktop.url}/`)), `no other origin is asked: ${asked}`);
  await page.close();
});

// Each control a panel hides until its time, by its selector: hidden whatever display its class gives.
const HIDDEN_AT_START = [
  ['#ca-wb-search', 'Search ×100 before a start'], ['#ca-wb-ask', 'Ask the model ×3 before a start'],
  ['#ca-wb-submit', 'Submit before a start'], ['#ca-wb-save', 'Download before a start'],
  ['#ca-ai-settings', 'the model server settings before Model…'], ['#ca-ai-stuck', 'the stuck hint'],
  ['#ca-study-file', 'the protocol file input'],
];

test('controls hidden until their time do not show', { skip }, async () => {
  const page = await fresh({ bridge: true });
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  await page.waitForSelector('#ca-wb-start');
  for (const [selector, what] of HIDDEN_AT_START) {
    assert.equal(await page.locator(selector).count(), 1, `${selector} is built`);
    assert.equal(await page.isVisible(selector), false, `${what} is hidden`);
  }
  // Model… shows the server settings and hides them again.
  await page.click('#ca-ai-gear');
  assert.equal(await page.isVisible('#ca-ai-endpoint'), true);
  await page.click('#ca-ai-gear');
  assert.equal(await page.isVisible('#ca-ai-settings'), false);
  await page.close();
});

test('without the bridge: this browser, an empty footer, and the first engine call stores a seed', { skip }, async () => {
  const page = await fresh({ languages: ['en'] });
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  await page.waitForFunction(() => localStorage.getItem('vop.dirivuz-uzi.signing-key') !== null);
  const seen = await page.evaluate(async () => {
    // The worker the browser engine starts answers with its package's load failure.
    const failure = await new Promise((ok) => {
      const worker = new Worker('worker.js', { type: 'module' });
      worker.onmessage = (e) => { worker.terminate(); ok(e.data.ok ? 'answered' : e.data.error); };
      worker.postMessage({ id: 1, op: 'methods', pkg: document.getElementById('caldra').dataset.enginePkg, seed: [], memoryMb: 1024 });
    });
    return {
      local: document.querySelector('.ca-seg[data-where="local"]').textContent,
      signer: document.getElementById('ca-signer').textContent,
      seed: localStorage.getItem('vop.dirivuz-uzi.signing-key'),
      failure, violations: window.__violations,
    };
  });
  assert.equal(seen.local, 'This browser');
  assert.equal(seen.signer, '');
  assert.match(seen.seed, /^[0-9a-f]{64}$/);
  assert.match(seen.failure, /import|module|fetch/i, 'the worker answers its package load failure');
  assert.deepEqual(seen.violations, []);
  // The page says once, in words, where its engine runs, and turns off what needs it.
  const words = 'This page runs its engine in the Caldra desktop program, which this browser does not have: '
    + 'open the program in Caldra on the desktop to check, draw and run it.';
  await page.waitForFunction((w) => document.querySelector('.ca-status').textContent === w, words);
  for (const control of ['#ca-run', '#ca-wb-start', '#ca-improve', '#ca-course-open', '#ca-debug-start', '.ca-seg[data-where="local"]']) {
    assert.equal(await page.isDisabled(control), true, `${control} is off`);
  }
  assert.equal(await page.isDisabled('#ca-lang'), false, 'the language can still be chosen');
  if (process.env.VOP_PAGE_SHOT) await page.locator('.ca-foot').screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'no-engine.png') });
  await page.close();
});

test('the language follows data-lang, a stored table, then the browser languages', { skip }, async () => {
  const cases = [
    { languages: ['zh-TW', 'en-GB'], lang: 'en', note: false },
    { languages: ['zh-Hans-CN'], lang: 'zh-CN', note: true },
    { languages: ['zh_CN.UTF-8'], lang: 'zh-CN', note: true },
    { languages: ['zh-SG'], lang: 'zh-CN', note: true },
    { languages: ['en-US'], stored: 'fr', lang: 'en', note: false },
    { languages: ['zh-CN'], stored: 'fr', lang: 'zh-CN', note: true },
    { languages: ['en-US'], stored: 'en', dataLang: 'zh-CN', lang: 'zh-CN', note: true },
    { languages: ['zh-CN'], stored: 'en', lang: 'en', note: false },
  ];
  for (const c of cases) {
    const page = await fresh({
      bridge: true, languages: c.languages,
      init: c.stored ? [`localStorage.setItem('vop.caldra.locale', ${JSON.stringify(c.stored)});`] : [],
    });
    if (c.dataLang) {
      await page.route(`${session.desktop.url}/`, async (route) => {
        const response = await route.fetch();
        const body = (await response.text()).replace('<main id="caldra"', `<main id="caldra" data-lang="${c.dataLang}"`);
        await route.fulfill({ response, body });
      });
    }
    await page.goto(`${session.desktop.url}/`);
    await started(page);
    const seen = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      note: document.getElementById('ca-translation-note')?.textContent ?? null,
      local: document.querySelector('.ca-seg').textContent,
      selected: document.getElementById('ca-lang').value,
    }));
    const label = JSON.stringify(c);
    assert.equal(seen.lang, c.lang, label);
    assert.equal(seen.selected, c.lang, label);
    if (c.note) {
      assert.equal(seen.note, '此界面的文字为机器辅助翻译，有待熟练读者审阅。', label);
      assert.equal(seen.local, '这台计算机', label);
    } else {
      assert.equal(seen.note, null, label);
    }
    await page.close();
  }
});

test('choosing a language stores it and reloads in it', { skip }, async () => {
  const page = await fresh({ bridge: true, languages: ['en'] });
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  await Promise.all([page.waitForEvent('load'), page.selectOption('#ca-lang', 'zh-CN')]);
  await started(page);
  assert.equal(await page.evaluate(() => [document.documentElement.lang, localStorage.getItem('vop.caldra.locale')].join()), 'zh-CN,zh-CN');
  await page.close();
});

test('data-embedded makes the title a span; a named service shows its segment, disabled without a client', { skip }, async () => {
  const page = await fresh({ bridge: true });
  await page.route(`${session.desktop.url}/`, async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, body: (await response.text()).replace('<main id="caldra"', '<main id="caldra" data-embedded')
      .replace('data-service=""', 'data-service="https://jobs.example"') });
  });
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  assert.equal(await page.evaluate(() => document.querySelector('.ca-title').tagName), 'SPAN');
  assert.equal(await page.isVisible('.ca-seg[data-where="service"]'), true);
  assert.equal(await page.isDisabled('.ca-seg[data-where="service"]'), true);
  await page.close();
});

test('the policy: both script hashes, a nonce new on every load, inline scripts refused', { skip }, async () => {
  const hash = async (path) => {
    const body = Buffer.from(await (await fetch(`${session.desktop.url}${path}`)).arrayBuffer());
    return `'sha256-${createHash('sha256').update(body).digest('base64')}'`;
  };
  const [worker, script] = [await hash('/worker.js'), await hash('/caldra.js')];
  assert.equal(worker.length, 53);
  const page = await fresh({ bridge: true });
  const nonces = [];
  for (let load = 0; load < 2; ++load) {
    const response = await page.goto(`${session.desktop.url}/`);
    await started(page);
    const policy = response.headers()['content-security-policy'];
    const m = policy.match(/'nonce-([A-Za-z0-9+/=]+)'/);
    assert.ok(m, policy);
    assert.equal(policy, `default-src 'self'; script-src 'self' ${worker} ${script}; `
      + `style-src 'self' 'unsafe-inline' 'nonce-${m[1]}'; img-src 'self' data:; connect-src 'self'; worker-src 'self' blob:`);
    assert.equal(await page.evaluate(() => document.querySelector('style').nonce), m[1]);
    nonces.push(m[1]);
  }
  assert.notEqual(nonces[0], nonces[1]);
  const seen = await page.evaluate(async () => {
    const before = window.__violations.length;
    const refused = new Promise((r) => document.addEventListener('securitypolicyviolation', (e) => r(e.effectiveDirective), { once: true }));
    const s = document.createElement('script');
    s.textContent = 'window.inlineRan = true;';
    document.body.append(s);
    // The wait only stops a hung test: the refusal comes at once.
    const directive = await Promise.race([refused, new Promise((r) => setTimeout(() => r('none'), 30000))]);
    const top = getComputedStyle(document.querySelector('.ca-top')).backgroundColor;
    const body = getComputedStyle(document.body).paddingTop;
    return { before, directive, ran: window.inlineRan === true, top, body };
  });
  assert.equal(seen.before, 0, 'the start raises no violation');
  assert.ok(seen.directive.startsWith('script-src'), seen.directive);
  assert.equal(seen.ran, false);
  assert.equal(seen.body, '12px', 'the nonced inline style applies');
  assert.notEqual(seen.top, 'rgba(0, 0, 0, 0)', 'the stylesheets apply');
  await page.close();
});

test('the themes follow the system scheme under auto, and a narrow window stacks the grid', { skip }, async () => {
  const page = await fresh({ bridge: true });
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  const read = () => page.evaluate(() => {
    const html = getComputedStyle(document.documentElement);
    const root = getComputedStyle(document.getElementById('caldra'));
    return [html.getPropertyValue('--bg-base').trim(), html.getPropertyValue('--accent').trim(), root.getPropertyValue('--ca-dev-0').trim(),
      getComputedStyle(document.body).backgroundColor];
  });
  await page.emulateMedia({ colorScheme: 'light' });
  assert.deepEqual(await read(), ['#fafaf9', '#a87f4f', '#86b6ef', 'rgb(250, 250, 249)']);
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.deepEqual(await read(), ['#0c0a09', '#d4a574', '#184f95', 'rgb(12, 10, 9)']);
  const columns = () => page.evaluate(() => getComputedStyle(document.querySelector('.ca-grid')).gridTemplateColumns.split(' ').length);
  await page.setViewportSize({ width: 1280, height: 800 });
  assert.equal(await columns(), 2);
  await page.setViewportSize({ width: 900, height: 800 });
  assert.equal(await columns(), 1);
  await page.screenshot({ path: process.env.VOP_PAGE_SHOT || '/tmp/caldra-page-900.png' });
  await page.close();
});

test('with two columns the editor stays in view while the side column scrolls to the Result', { skip }, async () => {
  const page = await fresh();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${session.desktop.url}/`);
  await started(page);
  const result = page.locator('[data-panel="result"]');
  await result.scrollIntoViewIfNeeded();
  const boxes = await page.evaluate(() => {
    const box = (selector) => {
      const r = document.querySelector(selector).getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: r.height };
    };
    return { editor: box('#ca-editor'), badge: box('#ca-lint'), result: box('[data-panel="result"]'), scrolled: window.scrollY };
  });
  assert.ok(boxes.scrolled > 0, `the page scrolled to the Result: ${JSON.stringify(boxes)}`);
  assert.ok(boxes.result.top < 800 && boxes.result.bottom > 0, `the Result is in view: ${JSON.stringify(boxes)}`);
  for (const name of ['editor', 'badge']) {
    assert.ok(boxes[name].height > 0 && boxes[name].top >= 0 && boxes[name].bottom <= 800, `the ${name} is in view: ${JSON.stringify(boxes)}`);
  }
  if (process.env.VOP_PAGE_SHOT) await page.screenshot({ path: process.env.VOP_PAGE_SHOT.replace(/[^/]*$/, 'page-1280-result.png') });
  await page.close();
});
