import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const build = join(here, '../../build.mjs');

function built(service) {
  const out = mkdtempSync(join(tmpdir(), 'caldra-dist-'));
  try {
    execFileSync(process.execPath, [build, '--out', out, '--service', service]);
    return { files: readdirSync(out).sort(), page: readFileSync(join(out, 'index.html'), 'utf8'),
      tokens: readFileSync(join(out, 'tokens.css'), 'utf8'), script: readFileSync(join(out, 'caldra.js'), 'utf8') };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

test('the build writes the five files, the service address into the page, escaped', () => {
  const plain = built('');
  assert.deepEqual(plain.files, ['caldra.css', 'caldra.js', 'index.html', 'tokens.css', 'worker.js']);
  assert.match(plain.page, /<main id="caldra" data-engine-pkg="\.\/pkg\/vop_dirivuz_uzi\.js" data-worker="\.\/worker\.js" data-service="">/);
  assert.match(plain.page, /<style nonce="__CALDRA_STYLE_NONCE__">/);
  assert.doesNotMatch(plain.page, /<script>|style="/);
  assert.match(plain.page, /^<!DOCTYPE html>\n<html lang="en" data-theme="auto">/);
  const odd = built('https://jobs.example/a"b<c>&');
  assert.match(odd.page, /data-service="https:\/\/jobs\.example\/a&quot;b&lt;c&gt;&amp;"/);
  // The light tokens serve "auto" under a light system scheme too.
  assert.match(plain.tokens, /@media \(prefers-color-scheme: light\) \{\n {2}\[data-theme="auto"\] \{\n {4}--text-primary: var\(--stone-900\);/);
  assert.doesNotMatch(plain.script, /^\s*export /m);
});

test('the page script builds no word segmenter when it loads: the editor library gets the lazy one', () => {
  const { script } = built('');
  assert.doesNotMatch(script, /Intl\.Segmenter/);
});
