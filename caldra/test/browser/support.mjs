// What the browser tests share: a vop-quantum-desktop started headless on its loopback bridge
// with a temporary home, and Debian's chromium driven by playwright-core in a fresh profile.
import { spawn } from 'node:child_process';
import http from 'node:http';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';

export const FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export function findOnPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(dir, name);
    if (dir && existsSync(candidate)) return candidate;
  }
  return null;
}

export function desktopExecutable() {
  return process.env.VOP_DESKTOP_EXE || null;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the program headless; answers its url, token and a stop function.
export async function startDesktop() {
  const home = mkdtempSync(join(tmpdir(), 'caldra-page-home-'));
  const file = join(home, 'bridge.json');
  const child = spawn(desktopExecutable(), [], {
    env: {
      ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CACHE_HOME: join(home, '.cache'), VOP_DESKTOP_BRIDGE: file, VOP_DESKTOP_HEADLESS: '1',
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (d) => { errors += d; });
  for (let i = 0; i < 200 && !existsSync(file); ++i) {
    if (child.exitCode !== null) break;
    await sleep(25);
  }
  if (!existsSync(file)) {
    child.kill('SIGTERM');
    throw new Error(`the desktop program did not publish its bridge: ${errors}`);
  }
  let published = null;
  for (let i = 0; i < 40 && !published; ++i) {
    try { published = JSON.parse(readFileSync(file, 'utf8')); } catch { await sleep(25); }
  }
  const stop = async () => {
    if (child.exitCode === null) {
      child.kill('SIGTERM');
      await new Promise((r) => child.once('exit', r));
    }
    rmSync(home, { recursive: true, force: true });
  };
  return { url: published.url, token: published.token, stop };
}

// The bridge called from node, as the window's invoke calls it: the command's answer text. Calls
// go over one kept connection with node:http: node's own fetch spends about a millisecond on
// each call by itself, more than the bridge takes to answer a call that runs nothing.
export function nodeInvoke(desktop) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 8 });
  const url = new URL(desktop.url);
  const post = (name, body, again) => new Promise((resolve, reject) => {
    const request = http.request({
      host: url.hostname, port: url.port, path: `/invoke/${encodeURIComponent(name)}`, method: 'POST', agent,
      headers: { 'X-Caldra-Token': desktop.token, 'Content-Type': 'text/plain;charset=UTF-8', 'Content-Length': Buffer.byteLength(body) },
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('error', reject);
      response.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        if (response.statusCode >= 200 && response.statusCode < 300) resolve(text);
        else reject(new Error(text));
      });
    });
    // A kept connection the program closed meanwhile (idle, or its last call): once more, on a new one.
    request.on('error', (error) => (again && request.reusedSocket ? post(name, body, false).then(resolve, reject) : reject(error)));
    request.end(body);
  });
  return (name, args) => post(name, JSON.stringify(args ?? {}), true);
}

// The window's contract over the bridge: invoke(name, args) answers the command's text, and a
// refused call fails with its message.
export function bridgeScript(token) {
  return `(() => {
    const token = ${JSON.stringify(token)};
    const invoke = async (name, args) => {
      const r = await fetch('/invoke/' + encodeURIComponent(name), {
        method: 'POST', headers: { 'X-Caldra-Token': token }, body: JSON.stringify(args ?? {}),
      });
      const text = await r.text();
      if (!r.ok) throw new Error(text);
      return text;
    };
    window.caldraShell = Object.freeze({ core: Object.freeze({ invoke }) });
  })();`;
}

// Every policy violation from the page's very start, kept on the window.
export const VIOLATIONS = `window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));`;

export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'caldra-page-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findOnPath('chromium'), headless: true, args: FLAGS, ...options,
  });
  return {
    context,
    close: async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

// Why a browser test cannot run here, or false.
export const skip = !desktopExecutable() ? 'VOP_DESKTOP_EXE names no program: run through ctest'
  : !findOnPath('chromium') ? 'chromium is not on PATH: run scripts/setup' : false;

// One headless desktop and one browser for a test file; the answer's members are set once started.
// `start` starts the desktop (a test file may give it an environment of its own).
export function fileSession({ start = startDesktop } = {}) {
  const session = { desktop: null, browser: null };
  before(async () => {
    if (skip) return;
    session.desktop = await start();
    session.browser = await launch();
  });
  after(async () => {
    await session.browser?.close();
    await session.desktop?.stop();
  });
  return session;
}

// A page of the session's bridge whose storage (local and IndexedDB) starts empty once, not on
// a reload; not yet opened.
export async function freshPage(session) {
  const page = await session.browser.context.newPage();
  await page.addInitScript(`if (!sessionStorage.getItem('fresh')) {
    localStorage.clear(); indexedDB.deleteDatabase('vop-caldra'); sessionStorage.setItem('fresh', '1'); }`);
  await page.addInitScript(VIOLATIONS);
  await page.addInitScript(bridgeScript(session.desktop.token));
  return page;
}

// The boxes of the labels `selector` finds in the drawing, as the browser lays them out, meet
// neither one another nor `marks`; answers them.
export async function labelsApart(page, selector, marks = null) {
  const seen = await page.evaluate(([s, m]) => {
    const box = (n) => { const r = n.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height, text: n.textContent }; };
    return { labels: [...document.querySelectorAll(s)].map(box), marks: m ? [...document.querySelectorAll(m)].map(box) : [] };
  }, [selector, marks]);
  const meet = (a, b) => a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;
  seen.labels.forEach((a, i) => {
    for (const b of [...seen.labels.slice(i + 1), ...seen.marks]) assert.ok(!meet(a, b), `${a.text} meets ${b.text}: ${JSON.stringify([a, b])}`);
  });
  return seen.labels;
}
