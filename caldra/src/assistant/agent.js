// The assistant: a language model that speaks from the engine's tools. Every program it proposes
// is read and run here before anyone sees it, and every number in its answer that no tool gave
// is listed as not from a run.
import { translate } from '../translate.js';
import { ASSISTANT_RULES, STANCES, TOOLS } from './agent_texts.js';
import { clipped, ideaBlocks, plainMath, programBlocks, withoutThinking } from './answer_text.js';
import { sourceFigures, unsourcedNumbersSliced } from './unsourced.js';
import { chatBody } from './model_client.js';

export const MAX_TURNS = 8;
// The most figures one answer lists as not from a run; the rest are counted.
export const UNSOURCED_CAP = 100;
const HISTORY_LIMIT = 12;

export const ALTERNATIVES_PROMPT = 'You propose OpenQASM 3 programs for Caldra\'s Alternatives. The Caldra\'s engine reads, measures and compares every program you write; you do not judge them. Write each program whole, in its own ```qasm block, each after one line that starts "Idea:". State no counts, probabilities or costs. Use only what the engine reads: registers, the standard gates, gate definitions, ctrl and negctrl modifiers, measurement and reset, and if on measured bits; no while, inv or pow, and loops only in a program that declares an integer input.';

export const WORKBENCH_PROMPT = 'You propose OpenQASM 3 generators for Caldra\'s Workbench: programs with integer inputs (input uint n;) that write out one circuit for each value. The Caldra\'s engine checks every generator you write at every size of the specification and keeps the cheapest; you do not judge them. Write each generator whole, in its own ```qasm block, each after one line that starts "Idea:". State no counts or costs. Use what the engine reads: integer inputs, registers sized by an input (qubit[n] q;), for loops over inclusive integer ranges (for uint i in [0:n-2] { … }), if on integer conditions (< <= == != && || % **), and the standard gates; no while, inv or pow.';

const TASK_WORDS = {
  prepares: 'prepare the same state from |0…0⟩ as the reference, up to a global phase',
  equivalent: 'be the same circuit as the reference (the same unitary up to a global phase)',
};

// A Workbench specification in four sentences.
export function specificationText(spec) {
  const task = TASK_WORDS[spec?.task] ?? String(spec?.task ?? '');
  const inputs = Object.entries(spec?.inputs ?? {});
  const sizes = inputs.length ? inputs.map(([name, values]) => `${name} = ${[].concat(values).join(', ')}`).join('; ') : 'one size';
  const gates = spec?.gates ?? [];
  const cost = Object.entries(spec?.cost ?? {}).map(([name, weight]) => `${weight} × ${name.replace(/_/g, ' ')}`).join(' + ');
  return [
    `Every member of the family must ${task}, at every size: ${sizes}.`,
    gates.length ? `It may use only these gates: ${gates.join(', ')}.` : 'It may use any standard gate.',
    spec?.connectivity === 'line' ? 'A two-qubit gate may join only neighbours on a line: q[i] and q[i + 1].' : 'A gate may join any qubits.',
    `The cost, summed over the sizes: ${cost}.`,
  ].join(' ');
}

// A cost to three decimals, without trailing zeros.
const costText = (cost) => String(Number(Number(cost).toFixed(3)));

function foundText(found) {
  return (found ?? []).map((entry, i) => {
    const from = entry.proposer === 'reference' ? ', the reference' : entry.note ? `, from the idea "${entry.note}"` : '';
    return `${i === 0 ? 'The cheapest found' : 'Also found'}: cost ${costText(entry.cost)}${from}.\n\`\`\`qasm\n${String(entry.source ?? '').trim()}\n\`\`\``;
  }).join('\n\n');
}

const isSet = (value) => value !== undefined && value !== null && !(Array.isArray(value) && value.length === 0);
const trimmed = (text) => String(text ?? '').trim();

// What the model sees of a run.
export function summarizeRun(job) {
  if (!job) return null;
  const result = job.result ?? {};
  const summary = { method: job.method, why: job.why };
  for (const key of ['accuracy', 'qubits', 'gates', 'distinct_outcomes', 'expectations', 'dynamic', 'warning']) {
    summary[key] = result[key];
  }
  if (result.counts && typeof result.counts === 'object') {
    const largest = Object.entries(result.counts).sort((a, b) => b[1] - a[1]).slice(0, 16);
    summary.counts = Object.fromEntries(largest);
  }
  if (Array.isArray(result.amplitudes)) summary.amplitudes = result.amplitudes.slice(0, 16);
  if (result.verdict) {
    const v = result.verdict;
    const intent = Array.isArray(v.intent)
      ? v.intent.map((i) => ({ kind: i.kind, outcome: i.outcome, strength: i.strength, how: i.how, distance: i.distance }))
      : undefined;
    summary.verdict = { level: v.level, holds: v.holds, statement: v.statement, intent };
  }
  return JSON.parse(JSON.stringify(summary));
}

// The equivalence engine writes a basis state qubit 0 first; what reaches the model (and the
// learner through it) is written the course's way, highest qubit on the left, as counts are.
export function highestQubitFirst(value, inWhy = true) {
  if (typeof value === 'string') {
    return inWhy ? value.replace(/\|([01]+)⟩/g, (_, bits) => `|${[...bits].reverse().join('')}⟩`) : value;
  }
  if (Array.isArray(value)) return value.map((item) => highestQubitFirst(item, inWhy));
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, highestQubitFirst(item, key === 'why')]));
  }
  return value;
}

// The request of plan_job and run_job from the model's arguments.
export function toolRequest(args, qasm) {
  const request = { qasm };
  for (const key of ['shots', 'observables', 'amplitudes', 'method', 'intent']) {
    if (isSet(args[key])) request[key] = args[key];
  }
  if (!isSet(request.shots) && !isSet(request.observables) && !isSet(request.amplitudes)) request.shots = 1000;
  if (!isSet(request.intent)) request.verdict = true;
  return request;
}

function runSettings(args) {
  const settings = {};
  for (const key of ['shots', 'observables', 'amplitudes', 'method', 'intent']) {
    if (isSet(args[key])) settings[key] = args[key];
  }
  if (!isSet(settings.shots) && !isSet(settings.observables) && !isSet(settings.amplitudes)) settings.shots = 1000;
  return settings;
}

function parsedArguments(text) {
  try {
    const value = JSON.parse(text ?? '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

export class Assistant {
  constructor({ engine, model, context, stance, rules }) {
    this.engine = engine;
    this.model = model;
    this.context = context ?? (() => ({ qasm: '', job: {}, last: null }));
    this.stance = stance ?? (() => 'questions');
    this.rules = rules ?? (() => []);
    this.history = [];
  }

  async ruled() {
    let rules = [];
    try {
      rules = (await this.rules()) ?? [];
    } catch {
      rules = [];
    }
    if (!rules.length) return '';
    return '\n\nThe reader\'s rules, which the Caldra checks every change against (a change that breaks one is blocked):\n' +
      rules.map((r) => `- ${r}`).join('\n');
  }

  async tool(name, args) {
    const { qasm: editor, job, last } = this.context();
    const program = typeof args.qasm === 'string' && args.qasm ? args.qasm : editor;
    switch (name) {
      case 'get_program': return { qasm: editor, job, last_result: summarizeRun(last) };
      case 'lint_qasm': return this.engine.lint(program);
      case 'critique_qasm': return this.engine.critique(program);
      case 'check_equivalent': return highestQubitFirst(await this.engine.equivalent(args.a || editor, args.b || editor));
      case 'classical_shortcuts': return this.engine.shortcuts(program, args.thorough === true);
      case 'novelty_qasm': {
        const against = trimmed(program) === trimmed(editor) ? [] : [{ name: 'the program in the editor', qasm: editor }];
        return this.engine.novelty({ qasm: program, against });
      }
      case 'draw_circuit': return { text: (await this.engine.draw(program, 80)).text };
      case 'plan_job': return this.engine.plan(toolRequest(args, program));
      case 'run_job': return summarizeRun(await this.engine.run(toolRequest(args, program)));
      default: throw new Error(`no tool ${name}`);
    }
  }

  async ask(question, onEvent = () => {}) {
    const { qasm: editor, job, last } = this.context();
    const passed = [];
    const settings = new Map();
    const sources = [editor, JSON.stringify(job ?? {}), JSON.stringify(summarizeRun(last) ?? {})];
    // What the tools gave back, less every figure the model itself put in the call: a tool that
    // echoes its input (a drawing of rz(0.7373), a run of its own intent) vouches for nothing.
    const toolFigures = [];
    const stance = STANCES[this.stance()] ?? STANCES.questions;
    const messages = [
      { role: 'system', content: `${ASSISTANT_RULES}\n${stance.text}` },
      ...this.history,
      { role: 'user', content: `${question}${await this.ruled()}\n\n(The program in the editor:)\n\`\`\`qasm\n${editor}\n\`\`\`` },
    ];
    let corrected = false;
    for (let turn = 0; turn < MAX_TURNS; turn += 1) {
      const answer = await this.model.chat(chatBody(this.model, {
        messages, tools: TOOLS, tool_choice: turn === 0 ? 'required' : 'auto', temperature: 0.2,
      }));
      const message = answer?.choices?.[0]?.message;
      if (!message) throw new Error(translate('assistant.no_answer'));
      const said = { role: 'assistant', content: message.content ?? '' };
      const calls = Array.isArray(message.tool_calls) && message.tool_calls.length ? message.tool_calls : null;
      if (calls) said.tool_calls = message.tool_calls;
      messages.push(said);
      if (calls) {
        for (const call of calls) {
          const name = call?.function?.name;
          const args = parsedArguments(call?.function?.arguments);
          let result;
          try {
            result = await this.tool(name, args);
          } catch (error) {
            result = { error: error.message };
          }
          if (typeof args.qasm === 'string' && trimmed(args.qasm) && trimmed(args.qasm) !== trimmed(editor)) {
            passed.push(`${trimmed(args.qasm)}\n`);
          }
          if (name === 'run_job') settings.set(trimmed(args.qasm || editor), runSettings(args));
          onEvent({ type: 'tool', name, args, result });
          const resultText = JSON.stringify(result ?? null);
          messages.push({ role: 'tool', tool_call_id: call.id, content: clipped(resultText) });
          // What the model itself put in a call is no source: only what the tool gave back.
          toolFigures.push(...sourceFigures(resultText, sourceFigures(JSON.stringify(args ?? {}))));
        }
        continue;
      }
      const text = plainMath(withoutThinking(message.content ?? '').trim());
      let programs = programBlocks(text);
      if (!programs.length && passed.length) programs = [passed[passed.length - 1]];
      const lints = [];
      for (const qasm of programs) lints.push(await this.engine.lint(qasm));
      const unreadable = lints.findIndex((l) => !l?.ok);
      if (unreadable >= 0 && !corrected) {
        corrected = true;
        const error = lints[unreadable]?.error ?? '';
        onEvent({ type: 'retry', error });
        messages.push({
          role: 'user',
          content: `The engine could not read the program you proposed: ${error}. Give the corrected whole program in one \`\`\`qasm block.`,
        });
        continue;
      }
      const proposals = [];
      for (let i = 0; i < programs.length; i += 1) proposals.push(await this.proposal(programs[i], lints[i], settings, job));
      this.history.push({ role: 'user', content: question }, { role: 'assistant', content: text });
      this.history = this.history.slice(-HISTORY_LIMIT);
      // Read in slices: a long answer makes no long task.
      const { listed, more } = await unsourcedNumbersSliced(text, [...sourceFigures(sources.join(' ')), ...toolFigures], { cap: UNSOURCED_CAP });
      onEvent({ type: 'answer', text, proposals, usage: answer.usage, unsourced: listed, unsourcedMore: more });
      return;
    }
    throw new Error(translate('assistant.kept_calling'));
  }

  async proposal(qasm, lint, settings, job) {
    const proposal = { qasm, lint };
    if (!lint?.ok) {
      proposal.verdict = await this.engine.verdict({ request: { qasm }, error: lint?.error }).catch(() => null);
      proposal.sealed = false;
      return proposal;
    }
    const stored = settings.get(trimmed(qasm));
    const request = { qasm, ...(stored ?? { shots: job?.shots ?? 1000, ...(job?.observables ? { observables: job.observables } : {}) }) };
    if (!isSet(request.intent)) request.verdict = true;
    try {
      proposal.job = await this.engine.run(request);
      const verdict = proposal.job?.result?.verdict;
      proposal.verdict = verdict ?? null;
      proposal.sealed = Boolean(verdict);
    } catch (error) {
      proposal.error = error.message;
      proposal.verdict = await this.engine.verdict({ request, error: error.message }).catch(() => null);
      proposal.sealed = false;
    }
    return proposal;
  }

  async muse(prompt, temperature, system = ALTERNATIVES_PROMPT) {
    const answer = await this.model.chat(chatBody(this.model, {
      messages: [{ role: 'system', content: system }, { role: 'user', content: prompt }], temperature,
    }));
    return ideaBlocks(plainMath(withoutThinking(answer?.choices?.[0]?.message?.content ?? '')));
  }

  async improve(program, count = 3) {
    const prompt = `Write ${count} programs that are the same circuit as this one (the same unitary up to a global phase, and the same measurements) but cheaper: fewer two-qubit gates, less depth or fewer T gates. Before each, one line that starts "Idea:" and says what it changes. Each program whole, in its own \`\`\`qasm block.${await this.ruled()}\n\n\`\`\`qasm\n${program}\n\`\`\``;
    return this.muse(prompt, 0.4);
  }

  async propose(specification, found, count = 3) {
    const prompt = `Write ${count} generators that meet this specification at a lower cost than any found so far. ${specificationText(specification)}\n\n${foundText(found)}\n\nMake the ideas differ from each other in kind: another structure, another order of the gates, another way to share the work between the qubits. Before each, one line that starts "Idea:" and says what it tries. Each generator whole, with its input declarations, in its own \`\`\`qasm block.`;
    return this.muse(prompt, 0.9, WORKBENCH_PROMPT);
  }

  async explore(program, aim, count = 4) {
    const clause = aim ? `, toward this aim: ${aim}` : '';
    const prompt = `Imagine ${count} different programs in the spirit of this one${clause}. Make them differ from each other in kind, not only in their angles: another structure, another entangler, another symmetry, another use of the qubits. Before each, one line that starts "Idea:" and says what it tries. Each program whole, in its own \`\`\`qasm block.${await this.ruled()}\n\n\`\`\`qasm\n${program}\n\`\`\``;
    return this.muse(prompt, 0.9);
  }
}
