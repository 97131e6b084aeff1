// The numbers a model's answer states that no source holds. A number is read whole: its sign,
// thousands separators, decimals, exponent (5e-4, 5 × 10^-4, 5·10⁻⁴), a fraction of whole
// numbers (3/4) and a percent sign, in any script's digits (０.５, ٠٫٥). It is held by a source
// figure of the same sign that it quotes, exactly or cut or rounded to the digits it shows, so
// 0.73 and 0.74 quote 0.7373, while 337 does not quote 1337 nor -0.98 quote 0.98.

import { fencedBlocks } from './answer_text.js';

const SUPERSCRIPT = { '⁰': '0', '¹': '1', '²': '2', '³': '3', '⁴': '4', '⁵': '5', '⁶': '6', '⁷': '7', '⁸': '8', '⁹': '9', '⁺': '+', '⁻': '-' };
const DECIMAL_DIGIT = /\p{Nd}/u;

// The value of a decimal digit of any script: its distance from the zero that starts its run
// (every script's digits are runs of ten from zero).
function digitValue(char) {
  let code = char.codePointAt(0);
  let back = 0;
  while (back < 10 && DECIMAL_DIGIT.test(String.fromCodePoint(code - 1))) { code -= 1; back += 1; }
  return back % 10;
}

// The text with one ASCII character per code point where a number can be read in it, and for
// each of those characters where it begins and ends in the text as written.
function normalised(text) {
  let out = '';
  const from = [];
  const to = [];
  let at = 0;
  for (const char of text) {
    let plain = char;
    if (char >= '0' && char <= '9') plain = char;
    else if (char in SUPERSCRIPT) plain = char; // read as an exponent only after × 10
    else if (DECIMAL_DIGIT.test(char)) plain = String(digitValue(char));
    else if (char === '−' || char === '－' || char === '‐' || char === '‑') plain = '-';
    else if (char === '٫') plain = '.';
    else if (char === '٬') plain = ',';
    else if (char.charCodeAt(0) > 0x7f) {
      const folded = char.normalize('NFKC');
      if (folded.length === 1 && '.,+%/^*eE'.includes(folded)) plain = folded;
    }
    out += plain.length === 1 ? plain : '\u0000';
    from.push(at);
    at += char.length;
    to.push(at);
  }
  return { out, from, to };
}

const BEFORE = /[\p{L}\p{N}_.]/u;

// One number read at `at` of the normalised text, or null. `prose` reads the forms people
// write (separators, × 10 exponents, fractions); otherwise only the forms of JSON and programs.
const EXPONENT = '(?:[eE]([+-]?\\d+)|[ ]?[×x·*][ ]?10(?:\\^\\(?([+-]?\\d+)\\)?|\\*\\*\\(?([+-]?\\d+)\\)?|([⁺⁻]?[⁰¹²³⁴⁵⁶⁷⁸⁹]+)))?';
const PROSE = new RegExp(`([+-]?)(\\d{1,3}(?:,\\d{3})+(?!\\d)|\\d+)?(?:\\.(\\d+))?${EXPONENT}(?:\\/(\\d+)(?![\\d.]))?(%?)`, 'y');
const PROSE_NO_FRACTION = new RegExp(`([+-]?)(\\d{1,3}(?:,\\d{3})+(?!\\d)|\\d+)?(?:\\.(\\d+))?${EXPONENT}()(%?)`, 'y');
const PLAIN = /(-?)(\d+)?(?:\.(\d+))?(?:[eE]([+-]?\d+))?/y;

function readNumber(text, at, prose, pattern = prose ? PROSE : PLAIN) {
  pattern.lastIndex = at;
  const m = pattern.exec(text);
  if (!m) return null;
  const [whole, sign, integer = '', decimals = '', e1, e2, e3, sup, over, percent] = m;
  if (!integer && !decimals) return null;
  // A sign belongs to the number only where no word or figure stands right before it.
  if (sign && at > 0 && BEFORE.test(text[at - 1])) return null;
  const exponentText = e1 || e2 || e3 || (sup ? [...sup].map((c) => SUPERSCRIPT[c]).join('') : '');
  // Only whole numbers over a whole number other than 0 make a fraction.
  if (over && (decimals || exponentText || Number(over) === 0)) return readNumber(text, at, prose, PROSE_NO_FRACTION);
  const exponent = exponentText ? Number(exponentText) : 0;
  let value = Number(`${integer.replace(/,/g, '') || '0'}.${decimals || '0'}e${exponent}`);
  let step = 10 ** (exponent - decimals.length);
  if (over) {
    value /= Number(over);
    step = 0;
  }
  return {
    whole, value, step, negative: sign === '-', percent: Boolean(percent), decimals: decimals.length,
    // The whole numbers 0 to 9 written alone are counts of things, not figures.
    bare: !sign && !decimals && !exponentText && !over && !percent && integer.length === 1,
  };
}

// Every number of a normalised text, left to right, that starts where no word or figure does.
function numbersOf(text, prose) {
  const found = [];
  for (let at = 0; at < text.length;) {
    const char = text[at];
    const starts = /[0-9.+-]/.test(char) && !(at > 0 && BEFORE.test(text[at - 1]) && !/[+-]/.test(char));
    const number = starts ? readNumber(text, at, prose) : null;
    if (number && number.whole.length) {
      found.push({ ...number, at });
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
  return x.percent && quotedIn(x, index, x.value / 100, x.step / 100);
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
const PIECE = 1 << 16;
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
  const figures = numbersOf(normalised(String(text ?? '')).out, false);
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
  const { out, from, to } = normalised(piece);
  for (const number of numbersOf(out, true)) {
    if (number.bare || held(number, index)) continue;
    const shown = piece.slice(from[number.at], to[number.at + number.whole.length - 1]);
    if (state.seen.has(shown)) continue;
    state.seen.add(shown);
    if (state.listed.length < cap) state.listed.push(shown); else state.more += 1;
  }
  return state;
}
