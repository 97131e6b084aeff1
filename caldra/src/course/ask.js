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

// What is left of a text that could still be a program: from each line that holds a statement's
// end, the part from its first program word (or the line's start) to its last ";" or "}".
function bareProgram(text) {
  const parts = [];
  for (const line of String(text ?? '').split('\n')) {
    const last = Math.max(line.lastIndexOf(';'), line.lastIndexOf('}'));
    if (last < 0) continue;
    const first = line.search(/\b(OPENQASM|include|qubit|qreg|bit|creg)\b/);
    parts.push(line.slice(first >= 0 && first < last ? first : 0, last + 1).trim());
  }
  const program = parts.join('\n');
  return PROGRAM_WORD.test(program) ? `${program}\n` : null;
}

// Asks `assistant.hint(question)`. Every program in the answer, proposed or written in any code
// form, is checked against the exercise; the code is taken out of the text, and when what is
// left still holds a program that passes, nothing of the answer is shown.
// Resolves { text, held: 'solution' | 'code' | null }.
export async function assistantHint({ assistant, question, checkProgram }) {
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
  return { text, held: solution ? 'solution' : lost ? 'code' : null };
}
