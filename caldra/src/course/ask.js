// The assistant's hint for an exercise: the question it is asked (never for the program), and
// its answer with every fenced block held back, a proposed program that passes held back too.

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

// The text without its fenced blocks (one left open runs to the end), trimmed, and whether
// anything was taken out.
export function withoutCode(text) {
  const lines = String(text ?? '').split('\n');
  const kept = [];
  let inside = false;
  let lost = false;
  for (const line of lines) {
    if (line.trimStart().startsWith('```')) { inside = !inside; lost = true; continue; }
    if (inside) { lost = true; continue; }
    kept.push(line);
  }
  return { text: kept.join('\n').trim(), lost };
}

// Asks `assistant.hint(question)`; each proposed program is checked against the exercise.
// Resolves { text, held: 'solution' | 'code' | null }.
export async function assistantHint({ assistant, question, checkProgram }) {
  const answer = await assistant.hint(question);
  let passes = false;
  for (const proposal of answer?.proposals ?? []) {
    const program = typeof proposal === 'string' ? proposal : proposal?.qasm ?? proposal?.program ?? '';
    if (!program) continue;
    try {
      const check = await checkProgram(program);
      if (check?.passed === true) passes = true;
    } catch { /* a proposal that cannot be checked is held back all the same */ }
  }
  const { text, lost } = withoutCode(answer?.text ?? '');
  return { text, held: passes ? 'solution' : lost ? 'code' : null };
}
