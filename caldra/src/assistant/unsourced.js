// The numbers a model's answer states that no source holds. The answer's figures are read as the
// engine's Text check reads them (number_forms.js), each whole as written. A figure is held by a
// source figure of the same sign that it quotes, exactly or cut or rounded to the digits it shows,
// so 0.73 and 0.74 quote 0.7373, while 337 does not quote 1337 nor -0.98 quote 0.98; a figure
// written with an exponent or a power quotes only to the precision the source writes.

import { fencedBlocks } from './answer_text.js';
import { claimedNumbers } from './number_forms.js';

// A source's figures are read in the forms of JSON and of programs: a sign, digits, decimals
// and an exponent, in ASCII.
const PLAIN = /(-?)(\d+)?(?:\.(\d+))?(?:[eE]([+-]?\d+))?/y;
const BEFORE = /[\p{L}\p{N}_.]/u;

function readPlain(text, at) {
  PLAIN.lastIndex = at;
  const m = PLAIN.exec(text);
  if (!m) return null;
  const [whole, sign, integer = '', decimals = '', exponentText] = m;
  if (!integer && !decimals) return null;
  if (sign && at > 0 && BEFORE.test(text[at - 1])) return null;
  const exponent = exponentText ? Number(exponentText) : 0;
  return {
    whole,
    value: Number(`${integer || '0'}.${decimals || '0'}e${exponent}`),
    step: 10 ** (exponent - decimals.length),
    negative: sign === '-',
    decimals: decimals.length,
  };
}

// Every plain number of a text, left to right, that starts where no word or figure does.
function plainNumbersOf(text) {
  const found = [];
  for (let at = 0; at < text.length;) {
    const char = text[at];
    const starts = /[0-9.-]/.test(char) && !(at > 0 && BEFORE.test(text[at - 1]) && char !== '-');
    const number = starts ? readPlain(text, at) : null;
    if (number && number.whole.length) {
      found.push(number);
      at += number.whole.length;
    } else {
      at += 1;
    }
  }
  return found;
}

const near = (a, b) => Math.abs(a - b) <= 1e-12 * Math.max(1, Math.abs(a), Math.abs(b));

// Whether the source figure `y` is what `x` quotes: the same sign, and the same value, or `y` cut
// or rounded to the digits `x` shows; a fraction quotes a figure it rounds to.
function quotes(x, y, value = x.value, step = x.step) {
  if (value !== 0 && y.value !== 0 && x.negative !== y.negative) return false;
  // A figure written with an exponent or a power states the run's figure only to the precision
  // the run wrote it: 1e+2 does not state 61, nor 1e+3 the 1000 shots.
  if (x.exponent && step > y.step * (1 + 1e-9)) return false;
  const a = Math.abs(value);
  const b = Math.abs(y.value);
  if (near(a, b)) return true;
  if (step === 0) return y.decimals > 0 && Math.abs(a - b) < 0.5 * 10 ** -y.decimals * (1 - 1e-9);
  const slack = 1e-9 * step;
  return b >= a - step / 2 - slack && b < a + step - slack;
}

// The source figures sorted by magnitude, so that a claim is looked up in the window of values
// it could quote instead of against every figure: the check stays linear in the answer.
function figureIndex(figures) {
  const index = figures.map((f) => ({ ...f, abs: Math.abs(f.value) }));
  index.sort((a, b) => a.abs - b.abs);
  return index;
}

function firstAtLeast(index, value) {
  let lo = 0;
  let hi = index.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (index[mid].abs < value) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// Whether some figure in the window [a - step / 2, a + step) (±0.5 for a fraction, and the
// tolerance of `near` either side) is one `x` quotes.
function quotedIn(x, index, value, step) {
  const a = Math.abs(value);
  const pad = 2e-12 * Math.max(1, a);
  const lo = (step === 0 ? a - 0.5 : a - step / 2) - pad;
  const hi = (step === 0 ? a + 0.5 : a + step) + pad;
  for (let i = firstAtLeast(index, lo); i < index.length && index[i].abs <= hi; i += 1) {
    if (quotes(x, index[i], value, step)) return true;
  }
  return false;
}

function held(x, index) {
  if (quotedIn(x, index, x.value, x.step)) return true;
  return x.per > 0 && quotedIn(x, index, x.value / x.per, x.step / x.per);
}

// Only program blocks are left out (their figures are not claims): an OpenQASM fence, or one
// without a language whose lines are statements. Another fence (text, json, a table) is read.
const PROGRAM_WORD = /\b(qubit|qreg|OPENQASM)\b/;
const STATEMENT_LINE = /^\s*[A-Za-z_][\w.]*\s*(\([^)]*\))?\s+[^;\n]*;\s*$/m;
function blankPrograms(text) {
  let out = '';
  let from = 0;
  for (const block of fencedBlocks(text)) {
    const language = String(block.language ?? '').trim();
    const program = /^(qasm|openqasm3?)$/i.test(language)
      || (!language && (PROGRAM_WORD.test(block.content) || STATEMENT_LINE.test(block.content)));
    if (!program) continue;
    out += text.slice(from, block.from) + ' '.repeat(block.to - block.from);
    from = block.to;
  }
  return out + text.slice(from);
}

// A long text cut into pieces at line feeds (no number spans one), each read in a task of its
// own; a line longer than a piece is cut at a blank that no "× 10" touches.
// A piece of 16 KB dense with figures reads in well under 100 ms on a slow machine.
const PIECE = 1 << 14;
const TIMES = /[×x·*]/;
function pieces(text) {
  const out = [];
  for (let at = 0; at < text.length;) {
    let end = Math.min(text.length, at + PIECE);
    if (end < text.length) {
      const feed = text.indexOf('\n', end);
      if (feed >= 0 && feed - end < PIECE) {
        end = feed + 1;
      } else {
        let blank = end;
        while (blank < text.length && !(text[blank] === ' ' && !TIMES.test(text[blank - 1] ?? '') && !TIMES.test(text[blank + 1] ?? '')
          && !/\d/.test(text[blank - 1] ?? ''))) blank += 1;
        end = Math.min(text.length, blank + 1);
      }
    }
    out.push(text.slice(at, end));
    at = end;
  }
  return out;
}

const figureKey = (f) => `${f.negative ? '-' : ''}${Math.abs(f.value)}`;

// The figures a source text holds. `without`: the figures of the model's own tool arguments; a
// tool that echoes them back does not make them sources.
export function sourceFigures(text, without = []) {
  const figures = plainNumbersOf(String(text ?? ''));
  if (!without.length) return figures;
  const own = new Set(without.map(figureKey));
  return figures.filter((f) => !own.has(figureKey(f)));
}

// The numbers of `text` that no source holds, each once as written. `sources`: a text, or the
// figures of `sourceFigures`.
export function unsourcedNumbers(text, sources) {
  const { listed } = scanOnce(blankPrograms(String(text ?? '')), indexOf(sources), Infinity);
  return listed;
}

// The same, read piece by piece with `pause()` awaited between pieces, so that a long answer
// makes no long task; answers { listed, more }: at most `cap` listed, and how many more.
export async function unsourcedNumbersSliced(text, sources, { pause = nextTask, cap = Infinity } = {}) {
  const written = blankPrograms(String(text ?? ''));
  await pause();
  const index = indexOf(sources);
  const state = { listed: [], seen: new Set(), more: 0 };
  for (const piece of pieces(written)) {
    await pause();
    scanOnce(piece, index, cap, state);
  }
  return { listed: state.listed, more: state.more };
}

const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });
const indexOf = (sources) => figureIndex(Array.isArray(sources) ? sources : sourceFigures(sources));

function scanOnce(piece, index, cap, state = { listed: [], seen: new Set(), more: 0 }) {
  const points = [];
  const offsets = [];
  let at = 0;
  for (const char of piece) {
    points.push(char.codePointAt(0));
    offsets.push(at);
    at += char.length;
  }
  offsets.push(at);
  for (const number of claimedNumbers(points)) {
    if (held(number, index)) continue;
    const shown = piece.slice(offsets[number.start], offsets[number.end]);
    if (state.seen.has(shown)) continue;
    state.seen.add(shown);
    if (state.listed.length < cap) state.listed.push(shown); else state.more += 1;
  }
  return state;
}
