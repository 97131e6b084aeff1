// Builds the page's five files into dist/ (or --out DIR): caldra.js and worker.js bundled and
// minified by esbuild as ES modules, the two stylesheets copied, and index.html with the job
// service's address (--service URL, empty for none) put in.
import { build } from 'esbuild';
import { mkdir, readFile, writeFile, copyFile, rename } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

function escapeAttribute(text) {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Written under a temporary name and renamed, so a failed build never leaves half a file.
async function writeWhole(path, bytes) {
  const temp = `${path}.${process.pid}.tmp`;
  await writeFile(temp, bytes);
  await rename(temp, path);
}

const out = resolve(option('--out', join(here, 'dist')));
const service = option('--service', '');
await mkdir(out, { recursive: true });

// The page's Intl.Segmenter is built on its first use (src/editor/lazy_segmenter.js), so that
// the editor library's module does not load the break dictionaries in the page's first task.
const lazySegmenter = {
  inject: [join(here, 'src/editor/lazy_segmenter.js')], define: { 'Intl.Segmenter': 'lazySegmenter' },
};
for (const [entry, file, extra] of [['src/main.js', 'caldra.js', lazySegmenter], ['src/worker.js', 'worker.js', {}]]) {
  const result = await build({
    entryPoints: [join(here, entry)], bundle: true, minify: true, format: 'esm',
    target: ['es2022'], write: false, legalComments: 'none', logLevel: 'warning', ...extra,
  });
  await writeWhole(join(out, file), result.outputFiles[0].contents);
}
// The light theme's block, once more for "auto" when the system prefers a light scheme.
function withAutoLight(tokens) {
  const light = tokens.match(/\[data-theme="light"\] \{[^}]*\}/);
  if (!light) throw new Error('tokens.css: no [data-theme="light"] block to repeat for "auto"');
  const body = light[0].slice(light[0].indexOf('{'));
  const indented = body.replace(/\n/g, '\n  ');
  return `${tokens.trimEnd()}\n@media (prefers-color-scheme: light) {\n  [data-theme="auto"] ${indented}\n}\n`;
}

await writeWhole(join(out, 'tokens.css'), withAutoLight(await readFile(join(here, 'tokens.css'), 'utf8')));
const temp = join(out, `caldra.css.${process.pid}.tmp`);
await copyFile(join(here, 'caldra.css'), temp);
await rename(temp, join(out, 'caldra.css'));
const page = await readFile(join(here, 'index.html'), 'utf8');
await writeWhole(join(out, 'index.html'), page.replace('@SERVICE_URL@', escapeAttribute(service)));
