// What the page reads out of a model's answer: its thinking removed, its mathematics made plain,
// the programs in its fenced blocks (with the idea line before each), and the numbers it states
// that no source holds.
export { unsourcedNumbers } from './unsourced.js';

// Every span from <think> to the next </think>, with the white space after it.
export function withoutThinking(text) {
  return String(text ?? '').replace(/<think>[\s\S]*?<\/think>\s*/g, '');
}

const GREEK = {
  Phi: 'Φ', Psi: 'Ψ', psi: 'ψ', phi: 'φ', theta: 'θ', pi: 'π', alpha: 'α', beta: 'β', gamma: 'γ',
  otimes: '⊗', cdot: '·', pm: '±',
};

export function plainMath(text) {
  let out = String(text ?? '').replace(/\$/g, '');
  out = out.replace(/\\frac\{([^{}]*)\}\{\\sqrt\{([^{}]*)\}\}/g, '$1/√$2');
  out = out.replace(/\\frac\{([^{}]*)\}\{([^{}]*)\}/g, '($1)/($2)');
  out = out.replace(/\\sqrt\{([^{}]*)\}/g, '√$1');
  out = out.replace(/\\rangle/g, '⟩').replace(/\\langle/g, '⟨');
  out = out.replace(/\\(Phi|Psi|psi|phi|theta|pi|alpha|beta|gamma|otimes|cdot|pm)(?![A-Za-z])/g, (_, w) => GREEK[w]);
  out = out.replace(/\^\{\+\}|\^\+/g, '⁺').replace(/\^\{-\}|\^-/g, '⁻');
  out = out.replace(/\\left|\\right/g, '');
  return out;
}

const PROGRAM_WORD = /\b(qubit|qreg|OPENQASM)\b/;
const PROGRAM_LANGUAGE = /^(?:qasm|openqasm3|openqasm)?$/i;

// Every fenced block, fences paired in order whatever their language: three or more backquotes
// or tildes, closed by three of the same; a fence closed on its own line is a one-line block,
// one never closed runs to the end. Each block: where it begins and ends, its language word,
// its content, whether it was closed, and `counted`: a closed block of OpenQASM (or of no
// language) that holds a program.
export function fencedBlocks(text) {
  const source = String(text ?? '');
  const blocks = [];
  const opener = /(`{3,}|~{3,})/g;
  let match;
  while ((match = opener.exec(source)) !== null) {
    const fence = match[1].slice(0, 3);
    const after = match.index + match[1].length;
    const lineEnd = source.indexOf('\n', after) < 0 ? source.length : source.indexOf('\n', after);
    const sameLine = source.indexOf(fence, after);
    let block;
    if (sameLine >= 0 && sameLine < lineEnd) {
      const inner = source.slice(after, sameLine);
      const word = /^([A-Za-z0-9]+)\s/.exec(inner);
      const language = word && /^(qasm|openqasm3?|text)$/i.test(word[1]) ? word[1] : '';
      block = { from: match.index, to: sameLine + 3, language, content: language ? inner.slice(word[0].length) : inner, closed: true };
    } else {
      const start = Math.min(lineEnd + 1, source.length);
      const close = source.indexOf(fence, start);
      const language = source.slice(after, lineEnd).trim();
      block = close < 0
        ? { from: match.index, to: source.length, language, content: source.slice(start), closed: false }
        : { from: match.index, to: close + 3, language, content: source.slice(start, close), closed: true };
    }
    block.counted = block.closed && PROGRAM_LANGUAGE.test(block.language) && PROGRAM_WORD.test(block.content);
    blocks.push(block);
    // Past the closing fence and the rest of its run.
    opener.lastIndex = block.to;
    while (source[opener.lastIndex] === fence[0]) opener.lastIndex += 1;
  }
  return blocks;
}

export function programBlocks(text) {
  return fencedBlocks(text).filter((b) => b.counted).map((b) => `${b.content.trim()}\n`);
}

const IDEA_LINE = /^[\s>*#-]*(?:\d+[.)]\s*)?\**idea\**\s*[:.]\**\s*(.*)$/i;

export function ideaBlocks(text) {
  const source = String(text ?? '');
  const out = [];
  let previousEnd = 0;
  for (const block of fencedBlocks(source)) {
    if (block.counted) {
      let idea = '';
      for (const line of source.slice(previousEnd, block.from).split('\n')) {
        const found = IDEA_LINE.exec(line);
        if (found) idea = found[1];
      }
      idea = idea.replace(/\*/g, '').trim().replace(/\.$/, '');
      out.push({ idea, qasm: `${block.content.trim()}\n` });
    }
    previousEnd = block.to;
  }
  return out;
}

// A tool result's text as the model is sent it: at most `limit` characters.
export function clipped(text, limit = 6000) {
  if (text.length <= limit) return text;
  return `${text.slice(0, limit)}… (${text.length - limit} more characters)`;
}
