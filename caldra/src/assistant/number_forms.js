// The figures a model's answer states, read as the engine's Text check reads them, with the value
// each stands for. A number is read whole: its sign, thousands groups (1,337, 1_000, 1 000), a
// decimal point or comma (0.5, 0,5), an exponent or power (5e-4, 5 × 10^-4, 10^3, 10⁻³), a
// fraction (3/4, ½), a percent or per mille sign (9%, 99 %, 5‰), a literal in another base (0x1F,
// 0b1011), a k or M suffix (1.5k), number words (fifteen, five percent, a third, two thirds, a
// dozen, zero point seven three) and Chinese numerals (七十三, 零点七三, 百分之五, 三分之一, 五成,
// 一半), in any script's digits. A single digit alone, a number run into a word (3rd, 2x) or in a
// name (H2, q[0]), a language's version (OpenQASM 3.0) and an outcome named as one (the string is
// 101, the register read 1000, |01⟩) is no figure. The engine's tests and the page's read one
// table of texts (engine/tests/answer/stated_numbers.json) alike.

const ZEROS = [0x30, 0xff10, 0x660, 0x6f0, 0x966, 0x9e6, 0xae6, 0xe50, 0x1040, 0xbe6];
const cp = (s) => s.codePointAt(0);

export function digitValue(c) {
  for (const zero of ZEROS) if (c >= zero && c <= zero + 9) return c - zero;
  return -1;
}
const isDigit = (c) => digitValue(c) >= 0;
const isLetter = (c) => (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a);
const isSign = (c) => c === 0x2d || c === 0x2b || c === 0x2212 || c === 0xff0d;
const isPoint = (c) => c === 0x2e || c === 0xff0e || c === 0x66b;
const isComma = (c) => c === 0x2c || c === 0xff0c || c === 0x66c;
const isPercent = (c) => c === 0x25 || c === 0xff05 || c === 0x66a;
const isVulgar = (c) => c === 0xbc || c === 0xbd || c === 0xbe || (c >= 0x2150 && c <= 0x215e);
const isSuperscript = (c) => c === 0x2070 || c === 0xb9 || c === 0xb2 || c === 0xb3 || (c >= 0x2074 && c <= 0x2079);
const isGap = (c) => c === 0x20 || c === 0xa0 || c === 0x2009 || c === 0x202f;
const blocks = (before) => isLetter(before) || isDigit(before) || before === 0x5f || before === 0x5b;
const lower = (c) => (c >= 0x41 && c <= 0x5a ? c + 32 : c);

const VULGAR = { 0xbc: 1 / 4, 0xbd: 1 / 2, 0xbe: 3 / 4, 0x2150: 1 / 7, 0x2151: 1 / 9, 0x2152: 1 / 10, 0x2153: 1 / 3, 0x2154: 2 / 3,
  0x2155: 1 / 5, 0x2156: 2 / 5, 0x2157: 3 / 5, 0x2158: 4 / 5, 0x2159: 1 / 6, 0x215a: 5 / 6, 0x215b: 1 / 8, 0x215c: 3 / 8, 0x215d: 5 / 8, 0x215e: 7 / 8 };
const SUPERSCRIPT_VALUE = { 0x2070: 0, 0xb9: 1, 0xb2: 2, 0xb3: 3, 0x2074: 4, 0x2075: 5, 0x2076: 6, 0x2077: 7, 0x2078: 8, 0x2079: 9 };

const WORDS = new Map(Object.entries({
  zero: 0, one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10, eleven: 11, twelve: 12,
  thirteen: 13, fourteen: 14, fifteen: 15, sixteen: 16, seventeen: 17, eighteen: 18, nineteen: 19, twenty: 20, thirty: 30,
  forty: 40, fifty: 50, sixty: 60, seventy: 70, eighty: 80, ninety: 90, hundred: 100, thousand: 1000, million: 1e6,
  billion: 1e9, half: -1, halves: -1, quarter: -1, quarters: -1, dozen: 12,
}));
// Fraction words, read only after "a", "one" or another number word: alone they are ordinals.
const PARTS = new Map(Object.entries({
  third: 3, thirds: 3, fourth: 4, fourths: 4, fifth: 5, fifths: 5, sixth: 6, sixths: 6, seventh: 7, sevenths: 7,
  eighth: 8, eighths: 8, ninth: 9, ninths: 9, tenth: 10, tenths: 10, half: 2, halves: 2, quarter: 4, quarters: 4,
}));
const ALONE = { half: 0.5, halves: 0.5, quarter: 0.25, quarters: 0.25 };

function lettersFrom(t, at) {
  let end = at;
  while (end < t.length && isLetter(t[end])) end += 1;
  return end;
}
const wordAt = (t, at, end) => String.fromCodePoint(...t.slice(at, end).map(lower));
const digitsFrom = (t, at) => {
  let end = at;
  while (end < t.length && isDigit(t[end])) end += 1;
  return end - at;
};
const digitsValue = (t, from, to) => {
  let v = 0;
  for (let k = from; k < to; k += 1) if (isDigit(t[k])) v = v * 10 + digitValue(t[k]);
  return v;
};

// Number words in order to their value: "twenty-one" 21, "two hundred" 200.
function wordsValue(values) {
  let total = 0;
  let current = 0;
  for (const v of values) {
    if (v === 100) current = (current || 1) * 100;
    else if (v >= 1000) { total += (current || 1) * v; current = 0; } else current += v;
  }
  return total + current;
}

function close(t, n) {
  const mark = (c) => (isPercent(c) ? 100 : c === 0x2030 ? 1000 : 0);
  if (n.end < t.length && mark(t[n.end])) { n.per = mark(t[n.end]); n.end += 1; return; }
  if (n.end + 1 < t.length && isGap(t[n.end]) && mark(t[n.end + 1])) { n.per = mark(t[n.end + 1]); n.end += 2; return; }
  let k = n.end;
  if (k < t.length && t[k] === 0x20) k += 1;
  for (const word of ['percent', 'per cent']) {
    const w = [...word].map(cp);
    if (!w.every((c, j) => t[k + j] === c)) continue;
    if (k + w.length < t.length && isLetter(t[k + w.length])) continue;
    n.per = 100;
    n.end = k + w.length;
    return;
  }
}

const blank = (start) => ({ start, end: start, integerDigits: 0, fraction: false, per: 0, signed: false, word: false,
  tenOrMore: false, binary: false, leadingZero: false, scaled: false, value: 0, step: 1, negative: false });

function partAt(t, at) {
  const end = lettersFrom(t, at);
  const part = PARTS.get(wordAt(t, at, end));
  return part ? { end, part } : null;
}

function readWords(t, at) {
  let end = lettersFrom(t, at);
  const first = WORDS.get(wordAt(t, at, end));
  if (first === undefined) return null;
  const n = { ...blank(at), end, word: true, fraction: first < 0, tenOrMore: first >= 10 };
  if (first < 0) {
    n.value = ALONE[wordAt(t, at, end)];
    n.step = 0;
    close(t, n);
    return n;
  }
  const values = [first];
  let last = first;
  while (n.end < t.length && (t[n.end] === 0x2d || t[n.end] === 0x20)) {
    const next = n.end + 1;
    const nextEnd = lettersFrom(t, next);
    const part = t[n.end] === 0x20 && last >= 1 && last < 10 ? partAt(t, next) : null;
    if (part) {
      n.end = part.end;
      n.fraction = true;
      n.value = wordsValue(values) / part.part;
      n.step = 0;
      close(t, n);
      return n;
    }
    if (t[n.end] === 0x20 && last >= 0 && last < 10 && wordAt(t, next, nextEnd) === 'point') {
      let k = nextEnd;
      let past = n.end;
      let decimals = '';
      while (k < t.length && t[k] === 0x20) {
        const digitEnd = lettersFrom(t, k + 1);
        const digit = WORDS.get(wordAt(t, k + 1, digitEnd));
        if (digit === undefined || digit < 0 || digit > 9) break;
        decimals += String(digit);
        past = digitEnd;
        k = digitEnd;
      }
      if (past === n.end) break;
      n.end = past;
      n.fraction = true;
      n.value = Number(`${wordsValue(values)}.${decimals}`);
      n.step = 10 ** -decimals.length;
      close(t, n);
      return n;
    }
    const more = WORDS.get(wordAt(t, next, nextEnd));
    if (more === undefined || more < 0) break;
    n.end = nextEnd;
    values.push(more);
    last = more;
    n.tenOrMore = true;
  }
  n.value = wordsValue(values);
  close(t, n);
  return n;
}

function readArticle(t, at) {
  const end = lettersFrom(t, at);
  const word = wordAt(t, at, end);
  if ((word !== 'a' && word !== 'an') || t[end] !== 0x20) return null;
  const next = end + 1;
  const nextEnd = lettersFrom(t, next);
  const n = { ...blank(at), word: true };
  const part = partAt(t, next);
  if (part) Object.assign(n, { end: part.end, fraction: true, value: 1 / part.part, step: 0 });
  else if (wordAt(t, next, nextEnd) === 'dozen') Object.assign(n, { end: nextEnd, tenOrMore: true, value: 12 });
  else return null;
  close(t, n);
  return n;
}

// Chinese numerals.
const HAN_DIGITS = '零一二三四五六七八九';
const HAN_UNITS = { 十: 10, 百: 100, 千: 1000, 万: 1e4, 亿: 1e8 };
const hanDigit = (c) => {
  const s = String.fromCodePoint(c);
  if (HAN_DIGITS.includes(s)) return HAN_DIGITS.indexOf(s);
  if (s === '〇') return 0;
  if (s === '两') return 2;
  return -1;
};
const hanUnit = (c) => HAN_UNITS[String.fromCodePoint(c)] ?? 0;
const isHan = (c) => hanDigit(c) >= 0 || hanUnit(c) > 0;
const hanAt = (t, at, s) => [...s].every((ch, j) => t[at + j] === cp(ch));
function hanRun(t, at) {
  let k = at;
  let unit = false;
  while (k < t.length && isHan(t[k])) { unit ||= hanUnit(t[k]) > 0; k += 1; }
  return { end: k, unit };
}
function hanValue(t, from, to) {
  if (![...t.slice(from, to)].some((c) => hanUnit(c))) return digitsOf(t, from, to);
  let total = 0;
  let section = 0;
  let digit = 0;
  for (let k = from; k < to; k += 1) {
    const d = hanDigit(t[k]);
    const u = hanUnit(t[k]);
    if (d >= 0) digit = d;
    else if (u >= 1e4) { total += (section + digit) * u; section = 0; digit = 0; } else { section += (digit || 1) * u; digit = 0; }
  }
  return total + section + digit;
}
function digitsOf(t, from, to) {
  let v = 0;
  for (let k = from; k < to; k += 1) v = v * 10 + hanDigit(t[k]);
  return v;
}
function hanDecimals(t, k) {
  let end = k;
  let text = '';
  while (end < t.length && hanDigit(t[end]) >= 0) { text += String(hanDigit(t[end])); end += 1; }
  return { end, text };
}
const HAN_WORDS = ['十分', '万一', '一些', '一起', '一样', '一直', '千万', '一定', '一般'];

function readHan(t, at) {
  const n = { ...blank(at), word: true };
  if (hanAt(t, at, '百分之') || hanAt(t, at, '千分之')) {
    const run = hanRun(t, at + 3);
    if (run.end === at + 3) return null;
    let value = hanValue(t, at + 3, run.end);
    let k = run.end;
    let step = 1;
    if (k + 1 < t.length && t[k] === cp('点') && hanDigit(t[k + 1]) >= 0) {
      const d = hanDecimals(t, k + 1);
      value = Number(`${value}.${d.text}`);
      step = 10 ** -d.text.length;
      k = d.end;
    }
    return Object.assign(n, { end: k, per: hanAt(t, at, '百') ? 100 : 1000, value, step });
  }
  if (hanAt(t, at, '一半')) return Object.assign(n, { end: at + 2, fraction: true, value: 0.5, step: 0 });
  if (HAN_WORDS.some((w) => hanAt(t, at, w)) && !hanAt(t, at, '十分之')) return null;
  const run = hanRun(t, at);
  if (run.end === at) return null;
  let k = run.end;
  n.tenOrMore = run.unit || k - at >= 2;
  n.value = hanValue(t, at, k);
  if (hanAt(t, k, '分之')) {
    const more = hanRun(t, k + 2);
    if (more.end > k + 2) return Object.assign(n, { end: more.end, fraction: true, value: hanValue(t, k + 2, more.end) / n.value, step: 0 });
  }
  if (k + 1 < t.length && t[k] === cp('点') && hanDigit(t[k + 1]) >= 0) {
    const d = hanDecimals(t, k + 1);
    Object.assign(n, { fraction: true, value: Number(`${n.value}.${d.text}`), step: 10 ** -d.text.length });
    k = d.end;
  } else if (k < t.length && t[k] === cp('成') && !run.unit && k - at === 1) {
    k += 1;
    n.per = 10;
  }
  n.end = k;
  if (!n.fraction && !n.per && k < t.length && isPercent(t[k])) { n.per = 100; n.end += 1; }
  return n;
}

function exponentAt(t, at) {
  if (at < t.length && (t[at] === 0x65 || t[at] === 0x45)) {
    let k = at + 1;
    const negative = k < t.length && isSign(t[k]) && t[k] !== 0x2b;
    if (k < t.length && isSign(t[k])) k += 1;
    const digits = digitsFrom(t, k);
    if (digits > 0 && !(k + digits < t.length && isLetter(t[k + digits]))) return { end: k + digits, power: (negative ? -1 : 1) * digitsValue(t, k, k + digits), base: 10 };
    return null;
  }
  let k = at;
  if (k < t.length && t[k] === 0x20) k += 1;
  if (k >= t.length || !(t[k] === 0xd7 || t[k] === 0xb7 || t[k] === 0x2a || t[k] === 0x78)) return null;
  k += 1;
  if (k < t.length && t[k] === 0x20) k += 1;
  if (!(t[k] === 0x31 && t[k + 1] === 0x30)) return null;
  const power = powerAt(t, k + 2);
  return power ? { ...power, base: 10 } : null;
}

// "^3", "^-3", "⁻³": the power and where it ends.
function powerAt(t, at) {
  let k = at;
  if (k < t.length && t[k] === 0x5e) {
    k += 1;
    const negative = k < t.length && isSign(t[k]) && t[k] !== 0x2b;
    if (k < t.length && isSign(t[k])) k += 1;
    const digits = digitsFrom(t, k);
    return digits > 0 ? { end: k + digits, power: (negative ? -1 : 1) * digitsValue(t, k, k + digits) } : null;
  }
  const negative = t[k] === 0x207b;
  if (k < t.length && (t[k] === 0x207a || t[k] === 0x207b)) k += 1;
  const first = k;
  let value = 0;
  while (k < t.length && isSuperscript(t[k])) { value = value * 10 + SUPERSCRIPT_VALUE[t[k]]; k += 1; }
  return k > first ? { end: k, power: negative ? -value : value } : null;
}

const isHex = (c) => (c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x66) || (c >= 0x41 && c <= 0x46);
function radixAt(t, at) {
  if (at + 2 >= t.length || t[at] !== 0x30) return null;
  const hex = t[at + 1] === 0x78 || t[at + 1] === 0x58;
  const binary = t[at + 1] === 0x62 || t[at + 1] === 0x42;
  if (!hex && !binary) return null;
  let k = at + 2;
  while (k < t.length && (hex ? isHex(t[k]) : t[k] === 0x30 || t[k] === 0x31)) k += 1;
  if (k === at + 2 || (k < t.length && (isLetter(t[k]) || isDigit(t[k])))) return null;
  return { end: k, value: parseInt(String.fromCodePoint(...t.slice(at + 2, k)), hex ? 16 : 2) };
}

function readFigure(t, at) {
  const n = blank(at);
  let k = at;
  if (isSign(t[k])) { n.signed = true; n.negative = t[k] !== 0x2b; k += 1; }
  const integerStart = k;
  const radix = radixAt(t, k);
  if (radix) return Object.assign(n, { end: radix.end, integerDigits: radix.end - k, scaled: true, value: radix.value * (n.negative ? -1 : 1), step: 1 });
  n.integerDigits = digitsFrom(t, k);
  k += n.integerDigits;
  let asciiOnly = true;
  for (let d = integerStart; d < k; d += 1) asciiOnly &&= t[d] >= 0x30 && t[d] <= 0x39;
  let grouped = false;
  if (n.integerDigits >= 1 && n.integerDigits <= 3 && k < t.length) {
    const mark = t[k];
    const groups = isComma(mark) || mark === 0x5f || isGap(mark);
    while (groups && k < t.length && t[k] === mark && digitsFrom(t, k + 1) === 3) { k += 4; n.integerDigits += 3; grouped = true; }
  }
  let value = digitsValue(t, integerStart, k);
  let decimals = '';
  const inList = at >= 2 && isComma(t[at - 1]) && isDigit(t[at - 2]);
  if (n.integerDigits === 1 && !inList && k < t.length && isComma(t[k])) {
    const digits = digitsFrom(t, k + 1);
    const past = k + 1 + digits;
    const listed = past + 1 < t.length && isComma(t[past]) && isDigit(t[past + 1]);
    if (digits > 0 && digits !== 3 && !listed) {
      for (let d = k + 1; d < past; d += 1) decimals += String(digitValue(t[d]));
      k = past;
      n.fraction = true;
    }
  }
  if (!n.fraction && k + 1 < t.length && isPoint(t[k]) && isDigit(t[k + 1])) {
    const digits = digitsFrom(t, k + 1);
    for (let d = k + 1; d < k + 1 + digits; d += 1) decimals += String(digitValue(t[d]));
    k += 1 + digits;
    while (k + 1 < t.length && t[k] === 0x2e && isDigit(t[k + 1])) k += 1 + digitsFrom(t, k + 1);
    n.fraction = true;
  }
  let step = 10 ** -decimals.length;
  value = decimals ? Number(`${value}.${decimals}`) : value;
  if (n.integerDigits === 0 && !n.fraction) {
    if (k < t.length && isVulgar(t[k])) {
      Object.assign(n, { end: k + 1, fraction: true, value: VULGAR[t[k]] * (n.negative ? -1 : 1), step: 0 });
      close(t, n);
      return n;
    }
    return null;
  }
  const exponent = exponentAt(t, k);
  const power = exponent ? null : powerAt(t, k);
  if (exponent) {
    k = exponent.end;
    n.fraction = true;
    value *= 10 ** exponent.power;
    step *= 10 ** exponent.power;
    n.exponent = true;
  } else if (power && !n.fraction && !grouped) {
    k = power.end;
    n.fraction = true;
    value **= power.power;
    // A power states one significant figure: 10^3 is a thousand give or take.
    step = value === 0 ? 0 : 10 ** Math.floor(Math.log10(Math.abs(value)));
    n.exponent = true;
  } else if (!n.fraction && !grouped && k < t.length && (t[k] === 0x2f || t[k] === 0x2044)) {
    const digits = digitsFrom(t, k + 1);
    const past = k + 1 + digits;
    const decimalAfter = past + 1 < t.length && isPoint(t[past]) && isDigit(t[past + 1]);
    const over = digitsValue(t, k + 1, past);
    if (digits > 0 && over !== 0 && !decimalAfter) {
      k = past;
      n.fraction = true;
      value /= over;
      step = 0;
    }
  } else if (!n.fraction && k < t.length && isVulgar(t[k])) {
    value += VULGAR[t[k]];
    step = 0;
    k += 1;
    n.fraction = true;
  }
  if (k < t.length && (t[k] === 0x6b || t[k] === 0x4b || t[k] === 0x4d) && !(k + 1 < t.length && (isLetter(t[k + 1]) || isDigit(t[k + 1])))) {
    const times = t[k] === 0x4d ? 1e6 : 1e3;
    value *= times;
    step *= times;
    k += 1;
    n.scaled = true;
  }
  n.end = k;
  n.value = n.negative ? -value : value;
  n.step = step;
  if (!n.fraction && !grouped && !n.signed && !n.scaled && asciiOnly && n.integerDigits >= 2) {
    let binary = true;
    for (let d = integerStart; d < integerStart + n.integerDigits; d += 1) binary &&= t[d] === 0x30 || t[d] === 0x31;
    n.binary = binary;
    n.leadingZero = t[integerStart] === 0x30;
  }
  close(t, n);
  if (n.per) n.binary = false;
  return n;
}

// Every number of the code points `t`, left to right.
export function writtenNumbers(t) {
  const found = [];
  for (let i = 0; i < t.length;) {
    const c = t[i];
    const before = i === 0 ? 0x20 : t[i - 1];
    let n = null;
    if (isLetter(c)) {
      const end = lettersFrom(t, i);
      if (!blocks(before)) n = readArticle(t, i) ?? readWords(t, i);
      if (!n) { i = end; continue; }
    } else if (!blocks(before)) {
      const startsNumber = isDigit(c) || isVulgar(c) || (isPoint(c) && i + 1 < t.length && isDigit(t[i + 1]));
      const startsSigned = isSign(c) && i + 1 < t.length
        && (isDigit(t[i + 1]) || (isPoint(t[i + 1]) && i + 2 < t.length && isDigit(t[i + 2])));
      if (startsNumber || startsSigned) n = readFigure(t, i);
      if (!n && isHan(c)) {
        n = readHan(t, i);
        if (!n) { i = hanRun(t, i).end; continue; }
      }
    }
    if (n) {
      found.push(n);
      i = n.end;
      continue;
    }
    if (isDigit(c)) {
      while (i < t.length && (isDigit(t[i]) || (isPoint(t[i]) && i + 1 < t.length && isDigit(t[i + 1])))) i += 1;
    } else {
      i += 1;
    }
  }
  return found;
}

function wordBefore(t, at) {
  for (let joins = 0; joins < 2; joins += 1) {
    let end = at;
    while (end > 0 && (t[end - 1] === 0x20 || t[end - 1] === 0x3a || t[end - 1] === 0x3d)) end -= 1;
    let begin = end;
    while (begin > 0 && isLetter(t[begin - 1])) begin -= 1;
    const word = wordAt(t, begin, end);
    if (joins === 0 && (word === 'is' || word === 'was' || word === 'of')) { at = begin; continue; }
    return word;
  }
  return '';
}
function wordAfter(t, at) {
  while (at < t.length && t[at] === 0x20) at += 1;
  return wordAt(t, at, lettersFrom(t, at));
}
const OUTCOME_WORDS = new Set(['outcome', 'outcomes', 'read', 'reads', 'string', 'strings', 'bitstring', 'bitstrings', 'register',
  'state', 'states', 'result', 'results']);
const COUNT_WORDS = new Set(['times', 'time', 'shots', 'shot', 'counts', 'samples', 'runs', 'of', 'out', 'percent']);
function shotsAfter(t, at) {
  const word = wordAfter(t, at);
  if (['shots', 'shot', 'samples', 'sample'].includes(word)) return true;
  if (word !== 'of') return false;
  let k = at;
  while (k < t.length && t[k] === 0x20) k += 1;
  k += 2;
  let next = wordAfter(t, k);
  if (next === 'the') {
    while (k < t.length && t[k] === 0x20) k += 1;
    next = wordAfter(t, k + 3);
  }
  return next === 'shots' || next === 'samples' || next === 'runs';
}
function joined(t, from, to) {
  if (to - from > 12) return false;
  const plain = String.fromCodePoint(...t.slice(from, to).filter((c) => c !== 0x20 && c !== 0x2c && c !== 0x2f));
  return ['', 'and', 'or', 'vs', 'versus'].includes(plain);
}

// The numbers of `t` (code points) the text states as figures, each with its reading.
export function claimedNumbers(t) {
  const numbers = writtenNumbers(t);
  const reading = numbers.map(() => 'figure');
  numbers.forEach((n, k) => {
    const after = n.end < t.length ? t[n.end] : 0x20;
    if (!n.word && !n.per && (isLetter(after) || after === 0x5d)) { reading[k] = 'none'; return; }
    const before = wordBefore(t, n.start);
    if (before === 'openqasm' || before === 'qasm') { reading[k] = 'none'; return; }
    const claim = n.fraction || n.per || n.scaled || n.integerDigits >= 2 || n.tenOrMore || shotsAfter(t, n.end);
    if (!claim) { reading[k] = 'none'; return; }
    if (!n.binary) return;
    const ket = t[n.start - 1] === 0x7c || t[n.start - 1] === 0x27e8 || after === 0x27e9 || after === 0x7c;
    if (ket) reading[k] = 'outcome';
    else if (COUNT_WORDS.has(wordAfter(t, n.end))) reading[k] = 'count';
    else if (n.leadingZero || OUTCOME_WORDS.has(before)) reading[k] = 'outcome';
  });
  // Names joined to an outcome's name of the same length are outcomes too: along each run of
  // joined bit strings that are figures or outcomes, one outcome makes them all outcomes.
  for (let k = 0; k < numbers.length;) {
    let end = k + 1;
    const link = (a, b) => numbers[a].binary && numbers[b].binary && numbers[a].end - numbers[a].start === numbers[b].end - numbers[b].start
      && ['figure', 'outcome'].includes(reading[a]) && ['figure', 'outcome'].includes(reading[b]) && joined(t, numbers[a].end, numbers[b].start);
    while (end < numbers.length && link(end - 1, end)) end += 1;
    if (reading.slice(k, end).includes('outcome')) for (let j = k; j < end; j += 1) reading[j] = 'outcome';
    k = end;
  }
  return numbers.filter((n, k) => reading[k] === 'figure' || reading[k] === 'count');
}
