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

// Fenced blocks: three backquotes, an optional language word, white space, a line feed, the
// content, three backquotes. `counted` is whether the content is a program.
function fencedBlocks(text) {
  const blocks = [];
  const open = /```(?:qasm|openqasm3|openqasm)?[ \t]*\r?\n/gi;
  let match;
  while ((match = open.exec(text)) !== null) {
    const start = match.index + match[0].length;
    const close = text.indexOf('```', start);
    if (close < 0) break;
    const content = text.slice(start, close);
    blocks.push({ from: match.index, to: close + 3, content, counted: /\b(qubit|qreg|OPENQASM)\b/.test(content) });
    open.lastIndex = close + 3;
  }
  return blocks;
}

export function programBlocks(text) {
  return fencedBlocks(String(text ?? '')).filter((b) => b.counted).map((b) => `${b.content.trim()}\n`);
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
