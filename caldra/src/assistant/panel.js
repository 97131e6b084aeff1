// The assistant panel: the model server's address and name, Connect, how the assistant helps
// and when it speaks, quick questions, the log of each exchange (the tools used, the answer,
// each proposal with how far the engine checked it, the numbers not from a run), and the
// assistant lent to the course. Model text always goes in as text.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { methodName, shortBits, countEntries } from '../results/blocks.js';
import { verdictBadge } from '../views/verdict.js';
import { Assistant } from './agent.js';
import { STANCES } from './agent_texts.js';
import { DEFAULT_ENDPOINT, DesktopModelClient, WebModelClient } from './model_client.js';
import { courseAssistant } from './course_hook.js';
import { recordControls } from '../answers/record_controls.js';

export const SETTINGS_KEY = 'vop.caldra.assistant';
// How long one ask may go without the model finishing before it fails with a message: a server
// that takes the request and never answers must not hold Ask.
export const ASK_DEADLINE_MS = 180_000;

// A model answer past the size the page takes, as the page's client or the desktop's `chat`
// words it: the server answered, so the connection stands.
export const answerTooLong = (message) => /is longer than \d+ MiB|larger than (the )?request limit/i.test(String(message ?? ''));

export const QUICK_QUESTIONS = [
  ['ai.q.question', 'Ask me one question about this program that would help me see what it does or how to make it better. Use the tools first if they help, and do not give the answer.'],
  ['ai.q.hint', 'Give me one hint toward what is wrong or could be better in this program: point at where to look, not at the fix. Use the tools to find it first.'],
  ['ai.q.explain', 'Explain what this program does, step by step, and what its result shows.'],
  ['ai.q.method', 'Why does the engine pick this method for this job, and what would make it pick another?'],
  ['ai.q.fix', 'The program has a problem. Find it with the tools and give the corrected whole program.'],
];

function readSettings(storage) {
  const settings = { endpoint: DEFAULT_ENDPOINT, model: '', stance: 'questions', initiative: 'asked' };
  try {
    const stored = JSON.parse(storage?.getItem(SETTINGS_KEY) ?? 'null');
    if (stored && typeof stored === 'object') Object.assign(settings, stored);
  } catch {
    // a stored value that does not parse leaves the defaults
  }
  if (!STANCES[settings.stance]) settings.stance = 'questions';
  if (!['asked', 'hint'].includes(settings.initiative)) settings.initiative = 'asked';
  return settings;
}

// An answer's text: prose paragraphs with **bold** and `code`, and code pieces as blocks.
export function answerNodes(text) {
  const pieces = String(text ?? '').split(/```[A-Za-z0-9]*\n?/);
  const out = [];
  pieces.forEach((piece, i) => {
    if (i % 2 === 1) {
      out.push(element('pre', { class: 'ca-ai-code', text: piece.replace(/\n$/, '') }));
      return;
    }
    if (!piece.trim()) return;
    const p = element('p', { class: 'ca-ai-text' });
    piece.trim().split('\n').forEach((line, n) => {
      if (n > 0) p.append(element('br'));
      for (const part of line.trim().split(/(\*\*[^*]+\*\*|`[^`]+`)/)) {
        if (!part) continue;
        if (part.startsWith('**') && part.endsWith('**') && part.length > 4) p.append(element('strong', { text: part.slice(2, -2) }));
        else if (part.startsWith('`') && part.endsWith('`') && part.length > 2) p.append(element('code', { text: part.slice(1, -1) }));
        else p.append(part.replace(/\$([^$]*)\$/g, '$1'));
      }
    });
    out.push(p);
  });
  return out;
}

// The "Not from a run" line: the first figures, then how many more, so a long answer's list
// stays a line.
export const UNSOURCED_SHOWN = 24;
export function unsourcedLine({ unsourced = [], unsourcedMore = 0 } = {}) {
  const shown = unsourced.slice(0, UNSOURCED_SHOWN);
  const rest = unsourced.length - shown.length + (Number(unsourcedMore) || 0);
  return translate('ai.unsourced', { list: `${shown.join(', ')}${rest > 0 ? translate('ai.unsourced_more', { n: rest }) : ''}` });
}

// A long answer goes into the log by its first part, drawn as any answer, and the rest on
// request as one plain text: the log never builds a node per line of megabytes.
export const ANSWER_SHOWN = 20000;
export function longAnswerNodes(text, shown = ANSWER_SHOWN) {
  const whole = String(text ?? '');
  if (whole.length <= shown) return answerNodes(whole);
  const feed = whole.lastIndexOf('\n', shown);
  const cut = feed > shown / 2 ? feed : shown;
  const rest = whole.slice(cut);
  const more = element('button', { type: 'button', class: 'ca-btn ca-small ca-ai-more', text: translate('ai.show_rest', { n: rest.length.toLocaleString() }) });
  const note = element('p', { class: 'ca-note ca-ai-cut' }, translate('ai.answer_cut', { n: rest.length.toLocaleString() }), ' ', more);
  more.addEventListener('click', () => { note.replaceWith(element('pre', { class: 'ca-ai-code ca-ai-rest', text: rest })); });
  return [...answerNodes(whole.slice(0, cut)), note];
}

function proposalCodes(proposal) {
  const codes = [proposal.lint?.code, ...(proposal.verdict?.refusal?.codes ?? []),
    ...((proposal.verdict?.parsed?.diagnostics ?? []).map((d) => d.code))].filter(Boolean);
  return [...new Set(codes)];
}

// `options`: engine, storage, desktop (true for the desktop model client), editorText(),
// jobRequest(), lastJob(), offer(qasm, by, note), organic(), record, save(name, text, type),
// locale(), locks() (the reader's rules in force), askDeadlineMs (180 s unless given), and asks: {on(), held()} (the feature that
// lets the assistant ask questions first, and whether a study holds it).
export function assistantPanel(options) {
  const { engine, storage, desktop = false, editorText = () => '', jobRequest = () => ({}), lastJob = () => null } = options;
  const offer = options.offer ?? (() => {});
  const organic = options.organic ?? (() => false);
  const locale = options.locale ?? (() => 'en');
  const record = options.record ?? null;
  const locks = options.locks ?? (() => ({}));
  const asks = options.asks ?? { on: () => true, held: () => false };
  const deadlineMs = options.askDeadlineMs ?? ASK_DEADLINE_MS;
  // The stance in effect: questions while exploring alone or while a study holds the feature
  // on; the chosen one while the feature is on; suggestions while it is off.
  const stanceInEffect = () => {
    if (organic()) return 'questions';
    if (!asks.on()) return 'suggest';
    return asks.held() ? 'questions' : settings.stance;
  };
  const settings = readSettings(storage);
  let connected = false;
  let current = null;
  let failedRuns = 0;

  const write = () => {
    settings.endpoint = endpointField.value.trim();
    settings.model = modelField.value.trim();
    try { storage?.setItem(SETTINGS_KEY, JSON.stringify(settings)); } catch { /* a refused write is ignored */ }
  };
  const client = () => {
    write();
    return desktop ? new DesktopModelClient(engine, settings.endpoint, settings.model)
      : new WebModelClient(settings.endpoint, settings.model);
  };
  const agent = () => {
    const model = client();
    if (!current || current.model.endpoint !== model.endpoint || current.model.name !== model.name) {
      current = new Assistant({
        engine, model, context: () => ({ qasm: editorText(), job: jobRequest(), last: lastJob() }),
        stance: stanceInEffect,
        rules: async () => (await engine.locks('brief', { base: editorText(), locks: locks() }))?.rules ?? [],
      });
    }
    return current;
  };

  const badge = element('span', { class: 'ca-badge', id: 'ca-ai-state', text: translate('ai.not_connected') });
  const endpointField = element('input', { class: 'ca-input', id: 'ca-ai-endpoint', value: settings.endpoint, spellcheck: 'false', autocomplete: 'off', 'aria-label': translate('ai.server') });
  endpointField.value = settings.endpoint;
  const modelField = element('input', { class: 'ca-input', id: 'ca-ai-model', placeholder: translate('ai.model_placeholder'), spellcheck: 'false', autocomplete: 'off', 'aria-label': translate('ai.model') });
  modelField.value = settings.model;
  const settingsBox = element('div', { class: 'ca-ai-settings', id: 'ca-ai-settings', hidden: true },
    element('label', { class: 'ca-field ca-ai-server' }, translate('ai.server'), endpointField),
    element('label', { class: 'ca-field ca-ai-model' }, translate('ai.model'), modelField),
    element('button', { class: 'ca-btn', id: 'ca-ai-connect', type: 'button', text: translate('ai.connect'), onclick: () => connect() }),
    element('p', { class: 'ca-note', text: translate('ai.settings_note') }));
  const gear = element('button', { class: 'ca-btn ca-small', id: 'ca-ai-gear', type: 'button', 'aria-controls': 'ca-ai-settings', text: translate('ai.gear'),
    onclick: () => { settingsBox.hidden = !settingsBox.hidden; } });
  const stance = element('select', { class: 'ca-select', id: 'ca-ai-stance', 'aria-label': translate('ai.how'),
    onchange: () => { if (!stanceHeld()) { settings.stance = STANCES[stance.value] ? stance.value : 'questions'; write(); } } },
  Object.entries(STANCES).map(([key, s]) => element('option', { value: key, text: translate(s.label) })));
  stance.value = settings.stance;
  const stanceWhy = element('span', { class: 'ca-note ca-ai-held-why', id: 'ca-ai-stance-why', hidden: true });
  const initiative = element('select', { class: 'ca-select', id: 'ca-ai-initiative', 'aria-label': translate('ai.when'),
    onchange: () => { settings.initiative = initiative.value === 'hint' ? 'hint' : 'asked'; write(); if (settings.initiative === 'asked') stuck.hidden = true; } },
  element('option', { value: 'asked', text: translate('ai.when_asked') }), element('option', { value: 'hint', text: translate('ai.when_stuck') }));
  initiative.value = settings.initiative;
  const stop = element('button', { class: 'ca-btn ca-small', id: 'ca-ai-stop', type: 'button', text: translate('ai.stop'), title: translate('ai.stop_title') });
  const log = element('ol', { class: 'ca-ai-log', id: 'ca-ai-log', 'aria-live': 'polite' }, element('li', { class: 'ca-note', text: translate('ai.intro') }));
  const input = element('textarea', { class: 'ca-input ca-ai-input', id: 'ca-ai-input', rows: 2, placeholder: translate('ai.placeholder'), 'aria-label': translate('ai.ask_label') });
  const send = element('button', { class: 'ca-btn ca-primary', id: 'ca-ai-send', type: 'button', text: translate('ai.ask'), onclick: () => sendTyped() });
  const stuck = element('button', { id: 'ca-ai-stuck', type: 'button', class: 'ca-btn ca-small ca-stuck', hidden: true, text: translate('ai.stuck'),
    onclick: () => { stuck.hidden = true; ask(QUICK_QUESTIONS[1][1], translate('ai.q.hint')); } });
  const quick = element('div', { class: 'ca-ai-quick' },
    QUICK_QUESTIONS.map(([key, question]) => element('button', { type: 'button', class: 'ca-btn ca-small', text: translate(key), onclick: () => ask(question, translate(key)) })), stuck);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) { event.preventDefault(); sendTyped(); }
  });

  const appendLog = (item) => { log.append(item); item.scrollIntoView?.({ block: 'nearest' }); return item; };

  function proposalRow(proposal, question) {
    const row = element('div', { class: 'ca-ai-proposal' });
    const fields = {
      model: settings.model || null, task: question, program: proposal.qasm, intent: proposal.job?.request?.intent,
      run: proposal.job ? { shots: proposal.job?.request?.shots } : undefined, codes: proposalCodes(proposal),
      verdict: proposal.verdict ? { level: proposal.verdict.level, holds: proposal.verdict.holds } : undefined,
      repairs: (proposal.verdict?.repairs ?? []).map((r) => r.code), receipt: proposal.job?.result?.receipt?.digest, decision: 'pending',
    };
    const index = record ? record.record(fields).catch(() => undefined) : Promise.resolve(undefined);
    const decide = (decision) => index.then((i) => { if (i !== undefined) record.decide(i, decision); });
    if (proposal.verdict) row.append(verdictBadge(proposal.verdict), ' ');
    if (!proposal.lint?.ok) {
      row.append(element('span', { class: 'ca-badge bad', text: translate('ai.does_not_parse') }),
        element('span', { class: 'ca-note', text: ` ${proposal.lint?.error ?? ''}` }));
    } else {
      row.append(element('span', { class: 'ca-badge ok', text: translate('ai.checked', { qubits: proposal.lint.qubits, gates: proposal.lint.gates }) }));
      let ran;
      if (proposal.job) {
        ran = translate('ai.ran_here', { method: methodName(proposal.job.method) });
        const counts = countEntries(proposal.job.result?.counts).slice(0, 4);
        if (counts.length) ran += `; ${counts.map(([bits, n]) => `${shortBits(bits)}: ${n}`).join(', ')}`;
      } else {
        ran = translate('ai.did_not_run', { error: proposal.error ?? '' });
      }
      row.append(element('span', { class: 'ca-note', text: ran }));
      if (organic()) {
        row.append(element('span', { class: 'ca-note ca-ai-held', text: translate('ai.organic') }));
      } else {
        row.append(' ', element('button', { type: 'button', class: 'ca-btn ca-small ca-ai-apply', text: translate('ai.apply'), onclick: () => {
          decide('accepted');
          offer(proposal.qasm, { kind: 'assistant', name: settings.model || undefined }, 'The assistant’s program, checked and run before it was offered.');
        } }));
      }
    }
    const reject = element('button', { type: 'button', class: 'ca-btn ca-small ca-ai-reject', text: translate('ai.not_this'), onclick: () => {
      decide('rejected');
      reject.disabled = true;
      row.classList.add('ca-set-aside');
    } });
    row.append(' ', reject);
    return row;
  }

  // Each ask has a turn: a stopped or timed-out one writes nothing more into the log.
  let turn = 0;
  async function ask(question, label = question) {
    if (send.disabled) return;
    governStance();
    const mine = ++turn;
    const live = () => mine === turn;
    const sent = locale() === 'zh-CN' ? `${question}\n\nAnswer in Simplified Chinese.` : question;
    send.disabled = true;
    appendLog(element('li', { class: 'ca-ai-user', text: label }));
    const placeholder = appendLog(element('li', { class: 'ca-ai-tool' }, element('span', { class: 'ca-note', text: translate('ai.thinking') }), ' ', stop));
    // Stop and the deadline end the ask here at once; the request is aborted where it can be.
    let halt = () => {};
    const halted = new Promise((_, reject) => { halt = reject; });
    const deadline = setTimeout(() => halt(Object.assign(new Error(translate('ai.deadline', { seconds: Math.round(deadlineMs / 1000) })), { deadline: true })), deadlineMs);
    stop.onclick = () => halt(Object.assign(new Error('stopped'), { stopped: true }));
    const aborter = typeof AbortController === 'function' ? new AbortController() : null;
    try {
      const helper = agent();
      helper.model.signal = aborter?.signal ?? null;
      await Promise.race([halted, helper.ask(sent, (event) => {
        if (!live()) return;
        if (event.type === 'tool') {
          const json = JSON.stringify(event.result ?? null);
          const shown = json.length > 2000 ? `${json.slice(0, 2000)}…` : json;
          log.insertBefore(element('li', { class: 'ca-ai-tool' }, element('details', {},
            element('summary', { text: translate('ai.used', { name: event.name }) }), element('pre', { class: 'ca-ai-code', text: shown }))), placeholder);
        } else if (event.type === 'retry') {
          log.insertBefore(element('li', { class: 'ca-ai-tool' }, element('span', { class: 'ca-note', text: translate('ai.retry', { error: event.error }) })), placeholder);
        } else if (event.type === 'answer') {
          placeholder.remove();
          connected = true;
          const item = element('li', { class: 'ca-ai-answer' }, longAnswerNodes(event.text));
          for (const proposal of event.proposals ?? []) item.append(proposalRow(proposal, sent));
          if (event.unsourced?.length) item.append(element('p', { class: 'ca-ai-unsourced', text: unsourcedLine(event) }));
          if (event.usage?.total_tokens !== undefined) {
            item.append(element('p', { class: 'ca-note', text: translate('ai.tokens', { into: event.usage.prompt_tokens ?? '?', out: event.usage.completion_tokens ?? '?' }) }));
          }
          appendLog(item);
        }
      })]);
    } catch (error) {
      if (!live()) return;
      placeholder.remove();
      if (error?.stopped) {
        appendLog(element('li', { class: 'ca-note ca-ai-stopped', text: translate('ai.stopped') }));
      } else if (error?.deadline) {
        appendLog(element('li', { class: 'ca-ai-error', text: error.message }));
      } else if (error?.unreadable) {
        // The server answered: the connection stands, only this answer did not read.
        appendLog(element('li', { class: 'ca-ai-error', text: translate('ai.unreadable') }));
      } else if (answerTooLong(error?.message)) {
        // The server answered: the connection stands, only this answer was too long.
        appendLog(element('li', { class: 'ca-ai-error', text: translate('ai.too_long', { mib: 10 }) }));
      } else {
        appendLog(element('li', { class: 'ca-ai-error', text: translate('ai.error', { error: error.message }) }));
        badge.textContent = translate('ai.not_connected');
        badge.className = 'ca-badge bad';
        connected = false;
      }
    } finally {
      clearTimeout(deadline);
      if (live()) {
        turn += 1;
        aborter?.abort();
        send.disabled = false;
      }
    }
  }

  function sendTyped() {
    const text = input.value.trim();
    if (!text) return;
    input.value = '';
    ask(text);
  }

  async function connect() {
    // Connecting again gives up an ask still waiting on the old connection: Ask is free again.
    if (send.disabled) stop.onclick?.();
    badge.textContent = translate('ai.connecting');
    badge.className = 'ca-badge run';
    try {
      const models = await client().models();
      const first = models[0];
      const bare = first ? String(first).split(/[/\\]/).pop().replace(/\.gguf$/i, '') : '';
      badge.textContent = bare ? `${translate('ai.connected')} · ${bare}` : translate('ai.connected');
      badge.className = 'ca-badge ok';
      if (first) badge.setAttribute('title', first);
      connected = true;
      if (!modelField.value.trim() && first) modelField.value = first;
    } catch (error) {
      badge.textContent = translate('ai.not_connected');
      badge.className = 'ca-badge bad';
      badge.setAttribute('title', error.message);
      connected = false;
    }
  }

  // The stuck hint: the editor times a standing problem of its live check, the run flow counts
  // failed runs in a row; either can offer the hint, only while the initiative says so.
  const offerHint = () => { if (settings.initiative === 'hint') stuck.hidden = false; };
  const stuckNow = () => offerHint();
  const lintOk = () => { if (failedRuns === 0) stuck.hidden = true; };
  const failures = (count) => { failedRuns = count; if (count >= 2) offerHint(); };
  const ran = () => { failedRuns = 0; };

  const node = element('section', { class: 'ca-pane ca-ai', 'aria-labelledby': 'ca-ai-h' },
    element('div', { class: 'ca-head' }, element('h2', { id: 'ca-ai-h', text: translate('ai.title') }), badge, gear),
    settingsBox,
    element('div', { class: 'ca-ai-modes' }, element('label', { class: 'ca-field' }, translate('ai.how'), stance), element('label', { class: 'ca-field' }, translate('ai.when'), initiative), stanceWhy),
    record ? recordControls(record, options.save ?? (() => {})) : null,
    quick, log, element('div', { class: 'ca-ai-ask' }, input, send));
  // While something holds the stance, the select shows the one in effect, cannot change, and
  // says why; once free it shows the chosen one again.
  function stanceHeld() {
    if (organic()) return 'ai.stance_held_organic';
    if (!asks.on()) return 'ai.stance_held_off';
    if (asks.held()) return 'ai.stance_held_study';
    return null;
  }
  function governStance() {
    const held = stanceHeld();
    stance.disabled = Boolean(held);
    stance.value = held ? stanceInEffect() : settings.stance;
    stanceWhy.hidden = !held;
    stanceWhy.textContent = held ? translate(held) : '';
    if (held) stance.setAttribute('title', translate(held)); else stance.removeAttribute('title');
  }
  // The own-way switch may change at any time: looked at again before the select is used.
  stance.addEventListener('pointerdown', governStance);
  stance.addEventListener('focus', governStance);
  node.addEventListener('pointerenter', governStance);
  governStance();
  return {
    node, ask, connect, agent, stuckNow, lintOk, failures, ran, client, governStance,
    connected: () => connected,
    modelName: () => modelField.value.trim(),
    course: courseAssistant(() => connected, agent),
  };
}
