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

// A text as a program reader would see it: full-width forms folded (；→;), a program written as
// a JSON string unescaped, and each line's quote and list markers ("> ", "- ", "1. ") taken off.
export function plainLines(text) {
  let source = String(text ?? '').normalize('NFKC');
  if (/\\n/.test(source) && PROGRAM_WORD.test(source)) {
    source = source.replace(/\\(["\\/nrt])/g, (_, c) => ({ n: '\n', r: '', t: '\t' }[c] ?? c));
  }
  return source.split('\n').map((line) => line.replace(/^\s*(?:>\s?)+/, '').replace(/^\s*(?:[-*+•]|\d{1,3}[.)])\s+/, ''));
}

// Statements a text names, in order, bare or quoted as code: "x q[0];", "cx q[0], q[1];",
// "rz(pi/4) q[1];". Declarations and measurements are the starter's own.
const STATEMENT = /\b([a-z][a-z0-9_]*(?:\([^()\n]*\))?\s+[a-z_][a-z0-9_]*\[\d+\](?:\s*,\s*[a-z_][a-z0-9_]*\[\d+\])*\s*;)/gi;
const NOT_A_GATE = /^(qubit|qreg|bit|creg|include|OPENQASM|measure|let|const|input|output)\b/i;
export function namedStatements(text) {
  const found = [];
  for (const line of plainLines(text)) {
    for (const m of line.matchAll(STATEMENT)) {
      const statement = m[1].replace(/\s+/g, ' ').replace(/ ;$/, ';');
      if (!NOT_A_GATE.test(statement) && !found.includes(statement)) found.push(statement);
    }
  }
  return found;
}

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

// At most this many named statements are tried in runs in the starter (21 runs of 6).
const MOST_STATEMENTS_TRIED = 6;

// Asks `assistant.hint(question)`. Every program in the answer, proposed or written in any code
// form (quoted, in a list, full-width, as a JSON string), is checked against the exercise, and
// so is the starter with the statements the answer names put in it (all, and each run of them);
// the code is taken out of the text, and when what is left still holds a program, or names
// statements, that pass, nothing of the answer is shown.
// Resolves { text, held: 'solution' | 'code' | null }.
export async function assistantHint({ assistant, question, checkProgram, starter = '' }) {
  const answer = await assistant.hint(question);
  const passes = async (program) => {
    try {
      return (await checkProgram(program))?.passed === true;
    } catch {
      return false; // a program that cannot be checked is held back as code all the same
    }
  };
  const candidates = new Set();
  for (const proposal of answer?.proposals ?? []) {
    const program = typeof proposal === 'string' ? proposal : proposal?.qasm ?? proposal?.program ?? '';
    if (program.trim()) candidates.add(`${program.trim()}\n`);
  }
  const spans = codeSpans(answer?.text ?? '');
  for (const span of spans) if (PROGRAM_WORD.test(span.content)) candidates.add(`${span.content.trim()}\n`);
  let solution = false;
  for (const program of candidates) if (!solution && await passes(program)) solution = true;
  const { text, lost } = withoutCode(answer?.text ?? '');
  const left = bareProgram(text);
  if (left && await passes(left)) return { text: '', held: 'solution' };
  const named = namedStatements(answer?.text ?? '');
  if (named.length && String(starter).trim()) {
    // All of them, then every run of them in their order ("not this, but these two").
    const first = named.slice(0, MOST_STATEMENTS_TRIED);
    const sets = [named];
    for (let from = 0; from < first.length; from += 1) {
      for (let to = from + 1; to <= first.length; to += 1) if (to - from < named.length) sets.push(first.slice(from, to));
    }
    const tried = new Set();
    for (const set of sets) {
      for (const program of starterWith(starter, set)) {
        if (tried.has(program)) continue;
        tried.add(program);
        if (await passes(program)) return { text: '', held: 'solution' };
      }
    }
  }
  return { text, held: solution ? 'solution' : lost ? 'code' : null };
}
