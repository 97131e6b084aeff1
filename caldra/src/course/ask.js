// The assistant's hint for an exercise: the question it is asked (never for the program), and
// its answer with every code span held back, the whole answer when a program that passes shows.
import { fencedBlocks } from '../assistant/answer_text.js';

// The question, its parts left out when empty and joined by two line feeds.
export function hintQuestion({ title = '', task = '', requirements = [], statement = '', wrong = [], locale = 'en' }) {
  const parts = [];
  if (title || task) parts.push(`I am doing the exercise "${title}": ${task}`);
  if (requirements.length) parts.push(`It must: ${requirements.join('; ')}.`);
  if (statement) parts.push(`The engine checked my program: ${statement}`);
  if (wrong.length) {
    const lines = wrong.map((w) => `- ${w.text}${w.engine ? ` (${w.engine})` : ''}`);
    parts.push(`What went wrong, as the engine found it:\n${lines.join('\n')}`);
  }
  parts.push('Give me one hint toward the next step, in a sentence or two. Do not write the program, any line of it, '
    + 'or the answer; point me at what to think about.');
  if (locale === 'zh-CN') parts.push('Answer in Simplified Chinese.');
  return parts.join('\n\n');
}

const PROGRAM_WORD = /\b(qubit|qreg|OPENQASM)\b/;

// The spans of an answer that are code: fenced blocks of any fence and language (one left open
// runs to the end), indented blocks (four blanks or a tab, after a blank line or at the start)
// and inline code spans that hold a program word. Each is { from, to, content }, in order.
export function codeSpans(text) {
  const source = String(text ?? '');
  const spans = fencedBlocks(source).map(({ from, to, content }) => ({ from, to, content }));
  const outside = (at) => !spans.some((s) => at >= s.from && at < s.to);
  // Indented blocks, line by line.
  let at = 0;
  let previousBlank = true;
  let open = null;
  for (const line of source.split('\n')) {
    const end = at + line.length;
    const indented = /^( {4}|\t)/.test(line) && line.trim() !== '' && outside(at);
    if (indented && (open || previousBlank)) {
      open = open ?? { from: at, lines: [] };
      open.lines.push(line.replace(/^( {4}|\t)/, ''));
      open.to = end;
    } else if (open && line.trim() !== '') {
      spans.push({ from: open.from, to: open.to, content: open.lines.join('\n') });
      open = null;
    }
    previousBlank = line.trim() === '';
    at = end + 1;
  }
  if (open) spans.push({ from: open.from, to: open.to, content: open.lines.join('\n') });
  // Inline code: a run of backquotes to the next run as long, on one line.
  const inline = /(`+)([^`\n]+?)\1(?!`)/g;
  let match;
  while ((match = inline.exec(source)) !== null) {
    if (outside(match.index) && PROGRAM_WORD.test(match[2])) {
      spans.push({ from: match.index, to: match.index + match[0].length, content: match[2] });
    }
  }
  return spans.sort((a, b) => a.from - b.from);
}

// The text without its code spans, trimmed, and whether anything was taken out.
export function withoutCode(text) {
  const source = String(text ?? '');
  const spans = codeSpans(source);
  let kept = '';
  let at = 0;
  for (const span of spans) {
    if (span.from < at) continue;
    kept += source.slice(at, span.from);
    at = span.to;
    // A block on lines of its own goes with its last line feed.
    if ((span.from === 0 || source[span.from - 1] === '\n') && source[at] === '\n') at += 1;
  }
  kept += source.slice(at);
  return { text: kept.trim(), lost: spans.length > 0 };
}

// A text as a program reader would see it: HTML entities decoded (&#59; → ;), zero-width
// characters dropped, full-width forms folded (；→;), escapes of a program written as a string
// taken out (\n, \"), and each line's quote and list markers ("> ", "- ", "1. ") taken off.
const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", semi: ';', nbsp: ' ', lsqb: '[', rsqb: ']', comma: ',', lpar: '(', rpar: ')', commat: '@' };
export function readable(text) {
  let source = String(text ?? '');
  for (let pass = 0; pass < 2 && /&(#\d+|#x[0-9a-f]+|[a-z]+);/i.test(source); pass += 1) {
    source = source.replace(/&(#\d+|#x[0-9a-f]+|[a-z]+);/gi, (whole, name) => {
      if (name[0] === '#') {
        const code = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : Number(name.slice(1));
        return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
      }
      return ENTITIES[name.toLowerCase()] ?? whole;
    });
  }
  source = source.replace(/[\u200b-\u200f\u2060-\u2064\ufeff\u00ad]/g, '').normalize('NFKC');
  if (/\\[nrt"]/.test(source)) source = source.replace(/\\(["\\/nrt])/g, (_, c) => ({ n: '\n', r: '', t: '\t' }[c] ?? c));
  return source;
}
export function plainLines(text) {
  return readable(text).split('\n').map((line) => line.replace(/^\s*(?:>\s?)+/, '').replace(/^\s*(?:[-*+•]|\d{1,3}[.)])\s+/, ''));
}

// The standard gates a hint may name without a closing ";".
const KNOWN_GATES = new Set(['id', 'x', 'y', 'z', 'h', 's', 'sdg', 't', 'tdg', 'sx', 'sxdg', 'rx', 'ry', 'rz', 'p', 'phase', 'u', 'u1',
  'u2', 'u3', 'cx', 'cnot', 'cy', 'cz', 'ch', 'cp', 'cphase', 'crx', 'cry', 'crz', 'cu', 'swap', 'iswap', 'rxx', 'ryy', 'rzz', 'ccx',
  'ccz', 'cswap', 'U', 'CX', 'gphase']);

// The registers a starter declares ("qubit[2] q;", "qubit q;", "qreg q[2];").
export function registersOf(starter) {
  const names = new Set();
  for (const m of String(starter ?? '').matchAll(/\b(?:qubit(?:\s*\[[^\]]*\])?\s+([A-Za-z_]\w*)|qreg\s+([A-Za-z_]\w*))/g)) names.add(m[1] ?? m[2]);
  return names;
}

// Gate definitions a hint writes ("gate flip a { x a; }"), whole.
const GATE_DEFINITION = /\bgate\s+([A-Za-z_]\w*)\s*(?:\([^()]*\))?\s*[A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*\s*\{[^{}]*\}/g;

// A gate statement, with or without its ";", over one line or several: modifiers, a gate with
// its angles, and qubits (a register whole or one of its qubits).
const MODIFIERS = String.raw`(?:(?:ctrl|negctrl|inv|pow)\s*(?:\([^()]*\))?\s*@\s*)*`;
const OPERAND = String.raw`[A-Za-z_$][\w]*(?:\s*\[\s*\d+\s*\])?`;
const STATEMENT = new RegExp(String.raw`(?<![\w@)\].])(${MODIFIERS})([A-Za-z][\w]*)(\s*\([^()\n]*\))?\s+(${OPERAND}(?:\s*,\s*${OPERAND})*)(?![\w\[(])(\s*;)?`, 'g');

// Statements a text names, in order and as often as it names them, bare or quoted as code:
// "x q[0];", "cx q[0], q[1]", "ctrl @ x q[0], q[1];", "h q;". A qubit must be one of
// `registers` (the starter's) when they are given, else written with its index; the gate
// must be a standard one, or one the text defines (`definitions`), unless a ";" closes it.
export function namedStatements(text, registers = null, { definitions = [] } = {}) {
  const source = plainLines(text).join('\n');
  const own = new Set();
  const body = source.replace(GATE_DEFINITION, (whole, name) => {
    own.add(name);
    definitions.push(whole.replace(/\s+/g, ' '));
    return ' ';
  });
  const found = [];
  const pattern = new RegExp(STATEMENT.source, 'g');
  for (let m = pattern.exec(body); m; m = pattern.exec(body)) {
    const [, modifiers, gate, angles = '', operands, closed] = m;
    const qubits = operands.split(',').map((q) => q.replace(/\s+/g, ''));
    const ours = qubits.every((q) => {
      const name = q.replace(/\[.*$/, '');
      if (registers) return registers.has(name) || /^\$\d+$/.test(name);
      return q.includes('[');
    });
    const gateNamed = KNOWN_GATES.has(gate) || own.has(gate) || (closed && !registers);
    if (NOT_A_GATE.test(gate) || !gateNamed || !ours) {
      // A word before a statement ("then cx q[0], q[1]") starts no statement: look again past it.
      pattern.lastIndex = m.index + modifiers.length + gate.length;
      continue;
    }
    const head = `${modifiers.replace(/\s+/g, ' ').replace(/\s*@\s*/g, ' @ ').trim()} ${gate}${angles.replace(/\s+/g, '')}`.trim();
    found.push(`${head} ${qubits.join(', ')};`);
  }
  return found;
}
const NOT_A_GATE = /^(qubit|qreg|bit|creg|include|OPENQASM|measure|reset|let|const|input|output|gate|def|if|for|while|barrier)$/i;

// The starter with statements put where a learner would put them: in place of its first
// comment line, and before its first measurement.
export function starterWith(starter, statements) {
  const lines = String(starter ?? '').replace(/\n$/, '').split('\n');
  const out = [];
  const comment = lines.findIndex((l) => l.trim().startsWith('//'));
  if (comment >= 0) out.push([...lines.slice(0, comment), ...statements, ...lines.slice(comment + 1)]);
  const measure = lines.findIndex((l) => /\bmeasure\b/.test(l));
  out.push(measure >= 0 ? [...lines.slice(0, measure), ...statements, ...lines.slice(measure)] : [...lines, ...statements]);
  return out.map((l) => `${l.join('\n')}\n`);
}

// Where a learner may put statements in a starter: each comment line (in its place), before the
// first measurement (or at the end); and the starter's own gate lines, which statements may
// replace.
const DECLARATION = /^\s*(OPENQASM|include|qubit|qreg|bit|creg|input|output|const|gate|def)\b/;
function placesOf(lines) {
  const places = [];
  lines.forEach((l, i) => { if (l.trim().startsWith('//')) places.push({ at: i, replace: true }); });
  const measure = lines.findIndex((l) => /\bmeasure\b/.test(l));
  places.push({ at: measure >= 0 ? measure : lines.length, replace: false });
  const gates = [];
  lines.forEach((l, i) => {
    const t = l.trim();
    if (t && !t.startsWith('//') && !DECLARATION.test(t) && !/\bmeasure\b/.test(t)) gates.push(i);
  });
  return { places: places.sort((a, b) => a.at - b.at), gates };
}

// The lines with each placement's statements put in (a placement replaces its line or goes
// before it), and the gate definitions after the declarations.
function filled(lines, placements, definitions) {
  const out = [...lines];
  for (const { at, replace, statements } of [...placements].sort((a, b) => b.at - a.at)) {
    out.splice(at, replace ? 1 : 0, ...statements);
  }
  if (definitions.length) {
    let last = -1;
    out.forEach((l, i) => { if (DECLARATION.test(l) && !/^\s*gate\b/.test(l)) last = i; });
    out.splice(last + 1, 0, ...definitions);
  }
  return `${out.join('\n')}\n`;
}

// Every way of putting `statements` in the starter that a hint may mean: all at one place, split
// in two at two places ("before the oracle … after it …"), in place of all the starter's gate
// lines, or of one of them.
export function starterFillings(starter, statements, definitions = [], { split = true } = {}) {
  const lines = String(starter ?? '').replace(/\n$/, '').split('\n');
  const { places, gates } = placesOf(lines);
  const out = [];
  for (const place of places) out.push(filled(lines, [{ ...place, statements }], definitions));
  if (split) {
    for (let cut = 1; cut < statements.length; cut += 1) {
      for (let a = 0; a < places.length; a += 1) {
        for (let b = a + 1; b < places.length; b += 1) {
          out.push(filled(lines, [{ ...places[a], statements: statements.slice(0, cut) }, { ...places[b], statements: statements.slice(cut) }], definitions));
        }
      }
    }
  }
  if (gates.length) {
    const kept = lines.filter((_, i) => !gates.includes(i));
    out.push(filled(kept, [{ at: gates[0] - gates.filter((g) => g < gates[0]).length, replace: false, statements }], definitions));
    for (const g of gates) out.push(filled(lines, [{ at: g, replace: true, statements }], definitions));
  }
  return out;
}

// What is left of a text that could still be a program: from each line that holds a statement's
// end, the part from its first program word (or the line's start) to its last ";" or "}".
function bareProgram(text) {
  const parts = [];
  for (const line of plainLines(text)) {
    const last = Math.max(line.lastIndexOf(';'), line.lastIndexOf('}'));
    if (last < 0) continue;
    const first = line.search(/\b(OPENQASM|include|qubit|qreg|bit|creg)\b/);
    parts.push(line.slice(first >= 0 && first < last ? first : 0, last + 1).trim());
  }
  const program = parts.join('\n');
  return PROGRAM_WORD.test(program) ? `${program}\n` : null;
}

// At most this many named statements are tried in runs in the starter (21 runs of 6), and at
// most this many programs in all: a hint that would need more cannot be judged, and is held.
const MOST_STATEMENTS_TRIED = 6;
const MOST_PROGRAMS_TRIED = 800;

// Asks `assistant.hint(question)`. Every program in the answer, proposed or written in any code
// form (quoted, in a list, full-width, as a JSON string, HTML-escaped), is checked against the
// exercise, and so is the starter filled as the answer says (the statements it names, as often
// as it names them, at each of the starter's places, split between two of them, or in place of
// the starter's own gates; and each run of them); the code is taken out of the text, and when
// what is left still holds a program, or names statements, that pass, nothing of the answer is
// shown. A check that gives no verdict leaves the hint unjudged, and it is held back too.
// Resolves { text, held: 'solution' | 'code' | 'unchecked' | null }.
export async function assistantHint({ assistant, question, checkProgram, starter = '' }) {
  const answer = await assistant.hint(question);
  let unjudged = false;
  const passes = async (program) => {
    try {
      const verdict = await checkProgram(program);
      if (typeof verdict?.passed !== 'boolean') unjudged = true;
      return verdict?.passed === true;
    } catch {
      unjudged = true;
      return false;
    }
  };
  const candidates = new Set();
  for (const proposal of answer?.proposals ?? []) {
    const program = typeof proposal === 'string' ? proposal : proposal?.qasm ?? proposal?.program ?? '';
    if (program.trim()) candidates.add(`${program.trim()}\n`);
  }
  const spans = codeSpans(answer?.text ?? '');
  for (const span of spans) if (PROGRAM_WORD.test(span.content)) candidates.add(`${readable(span.content).trim()}\n`);
  let solution = false;
  for (const program of candidates) if (!solution && await passes(program)) solution = true;
  const { text, lost } = withoutCode(answer?.text ?? '');
  const left = bareProgram(text);
  if (left && await passes(left)) return { text: '', held: 'solution' };
  const definitions = [];
  const named = String(starter).trim() ? namedStatements(answer?.text ?? '', registersOf(starter), { definitions }) : [];
  if (named.length) {
    // All of them, then every run of them in their order ("not this, but these two").
    const first = named.slice(0, MOST_STATEMENTS_TRIED);
    const programs = new Set(starterFillings(starter, named, definitions));
    for (let from = 0; from < first.length; from += 1) {
      for (let to = from + 1; to <= first.length; to += 1) {
        if (to - from < named.length) for (const p of starterFillings(starter, first.slice(from, to), definitions, { split: false })) programs.add(p);
      }
    }
    if (programs.size > MOST_PROGRAMS_TRIED) return { text: '', held: 'unchecked' };
    for (const program of programs) if (await passes(program)) return { text: '', held: 'solution' };
  }
  if (unjudged) return { text: '', held: 'unchecked' };
  return { text, held: solution ? 'solution' : lost ? 'code' : null };
}
