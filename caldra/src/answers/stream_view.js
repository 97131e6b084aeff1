// The answer drawn as it arrives: a card for each statement, evaluated by the engine once its
// statement and what it names have arrived, the program still arriving drawn beneath, and the
// answer's problems listed. Refreshes run one after the other, only when a line is complete.
import { element } from '../element.js';
import { drawCircuit } from '../circuit/draw.js';
import { refusalView, valueView } from './value_view.js';

const countFeeds = (text) => (text.match(/\n/g) ?? []).length;
const FENCE_OPEN = /^```(?:qasm|openqasm)\s+([A-Za-z_][A-Za-z0-9_]*)$/;

// The program fence still open at the end of the complete lines of a partial text.
export function arrivingProgram(text) {
  const lines = text.split('\n');
  lines.pop();
  let open = null;
  for (const line of lines) {
    const t = line.trim();
    if (open) {
      if (t === '```') open = null;
      else open.lines.push(line);
    } else {
      const m = FENCE_OPEN.exec(t);
      if (m) open = { name: m[1], lines: [] };
    }
  }
  return open && open.lines.length ? open : null;
}

export class AnswerStreamView {
  constructor(engine, onEnd = () => {}) {
    this.engine = engine;
    this.onEnd = onEnd;
    this.shell = element('div', { class: 'ca-av-shell', id: 'ca-av-shell' });
    this.live = element('div', { class: 'ca-av-live', id: 'ca-av-live' });
    this.diags = element('ul', { class: 'ca-av-diags', id: 'ca-av-diags' });
    this.node = element('div', { class: 'ca-av', id: 'ca-av' }, this.shell, this.live, this.diags);
    this.refreshes = 0;
    this.reset();
  }

  reset() {
    this.fed = '';
    this.cards = new Map();
    this.done = new Set();
    this.values = new Map();
    this.chain = Promise.resolve();
    this.lines = 0;
    this.snapshotLines = 0;
    this.snapshotText = '';
    this.last = null;
    this.shell.replaceChildren();
    this.live.replaceChildren();
    this.diags.replaceChildren();
    this.node.removeAttribute('data-done');
  }

  text() { return this.fed; }

  feed(piece) {
    this.fed += piece;
    const lines = countFeeds(this.fed);
    if (lines !== this.lines) {
      this.lines = lines;
      this.queue(false);
    }
    return this.chain;
  }

  async end() {
    await this.queue(true);
    for (const [name, card] of this.cards) {
      if (!this.done.has(name)) this.setCard(card, 'dropped', 'never arrived');
    }
    this.node.setAttribute('data-done', 'true');
    this.onEnd({ answer: this.last, text: this.fed, values: this.values });
    return this.last;
  }

  queue(complete) {
    this.chain = this.chain.then(() => this.refresh(complete)).catch(() => {});
    return this.chain;
  }

  card(name, what) {
    let card = this.cards.get(name);
    if (!card) {
      const label = element('span', { class: 'ca-av-what', text: what ? ` · ${what}` : '' });
      const body = element('div', { class: 'ca-av-body' }, element('p', { class: 'ca-note', text: 'waiting for its statement…' }));
      card = element('div', { class: 'ca-av-card', 'data-name': name, 'data-state': 'waiting' },
        element('div', { class: 'ca-k' }, element('span', { text: name }), label), body);
      card.label = label;
      card.body = body;
      this.cards.set(name, card);
      this.shell.append(card);
    } else if (what) {
      card.label.textContent = ` · ${what}`;
    }
    return card;
  }

  setCard(card, state, noteText, body = null) {
    card.setAttribute('data-state', state);
    card.body.replaceChildren(...(body ?? [element('p', { class: 'ca-note', text: noteText })]).filter(Boolean));
  }

  // A seal's value is a signed pair {request, result}: the engine's verify checks its receipt.
  checkSeal(value) {
    return this.engine.verify({ request: value?.request, result: value?.result });
  }

  // The values of several statements from one reading of the text; null when the engine has
  // no `values` call, and each statement is then asked for on its own.
  async valuesOf(names, complete) {
    if (!names.length) return {};
    try {
      const reply = await this.engine.answer('values', { text: this.fed, names, complete });
      return reply?.results && typeof reply.results === 'object' ? reply.results : null;
    } catch {
      return null;
    }
  }

  async evaluate(statement, complete, answer, values = null, given = undefined) {
    if (statement.kind === 'program') {
      try {
        const layout = given ?? await this.engine.layout(statement.qasm);
        return layout?.error ? { ok: false, error: layout.error } : { ok: true, value: { layout } };
      } catch (error) {
        return { ok: false, error: error.message };
      }
    }
    const result = values?.[statement.name]
      ?? await this.engine.answer('value', { text: this.fed, name: statement.name, complete });
    // A number the model wrote in a Text is refused with its code, not drawn. The flag rides on
    // the statement and on its value, so a long list of diagnostics never hides it.
    const stated = statement.claim ?? result?.claim
      ?? (answer.diagnostics ?? []).find((d) => d.code === 'J111' && d.statement === statement.name);
    if (stated && result?.ok) {
      return { ok: false, error: stated.message, code: 'J111', outcome: 'warned', meaning: 'A number written in a view\'s text, which no engine call gave: let a view show it.' };
    }
    return result;
  }

  async refresh(complete) {
    // Lines inside a program fence that a snapshot already saw open change no statement: only
    // the arriving drawing needs them, which spares a round trip per program line.
    // Blank lines complete nothing either.
    const open = complete ? null : arrivingProgram(this.fed);
    const lines = countFeeds(this.fed);
    const whole = this.fed.slice(0, this.fed.lastIndexOf('\n') + 1);
    const blank = !complete && whole.slice(this.snapshotText.length).trim() === '' && whole.startsWith(this.snapshotText);
    if (blank || (open && lines - this.snapshotLines <= open.lines.length)) {
      await this.drawArriving(complete);
      return;
    }
    this.snapshotLines = lines;
    this.snapshotText = whole;
    this.refreshes += 1;
    // The snapshot also answers the values and layouts of what it makes ready, so a refresh is
    // one request; an engine that does not leaves them out and they are asked for below.
    const answer = await this.engine.answer(complete ? 'parse' : 'snapshot', { text: this.fed, values: true, known: [...this.done] });
    if (answer?.error) {
      this.diags.replaceChildren(element('li', { class: 'ca-warn', text: String(answer.error) }));
      return;
    }
    this.last = answer;
    this.node.setAttribute('data-root', answer.root ?? '');
    const statements = new Map((answer.statements ?? []).map((s) => [s.name, s]));
    // A statement the engine left out drops from `order`; one that already shows a card is
    // still told, so that it reads as refused and not as never arrived.
    const order = answer.order ?? [];
    const leftOut = [...statements.keys()].filter((name) => !order.includes(name) && this.cards.has(name));
    for (const name of [...order, ...leftOut]) {
      const s = statements.get(name);
      this.card(name, s?.view ?? (s?.kind === 'program' ? 'program' : ''));
    }
    const ready = [];
    for (const name of [...order, ...leftOut]) {
      const s = statements.get(name);
      if (!s || this.done.has(name)) continue;
      const card = this.cards.get(name);
      if (s.status === 'dropped') {
        this.done.add(name);
        this.setCard(card, 'dropped', 'left out: see the problems below');
      } else if (s.status !== 'ready') {
        const waiting = (s.deps ?? []).filter((d) => statements.get(d)?.status !== 'ready');
        this.setCard(card, 'pending', `waiting for ${waiting.length ? waiting.join(', ') : 'what it names'}…`);
      } else {
        this.done.add(name);
        this.setCard(card, 'running', 'running on the engine here…');
        ready.push(s);
      }
    }
    // One request for the views that became ready and the snapshot did not answer: the text is
    // read once, not once a view.
    const given = answer.results && typeof answer.results === 'object' ? answer.results : {};
    const asked = ready.filter((s) => s.kind !== 'program' && !(s.name in given)).map((s) => s.name);
    const values = { ...given, ...(asked.length ? await this.valuesOf(asked, complete) : {}) };
    const layouts = answer.layouts && typeof answer.layouts === 'object' ? answer.layouts : {};
    for (const s of ready) {
      const card = this.cards.get(s.name);
      const view = s.kind === 'program' ? 'program' : s.view;
      const result = await this.evaluate(s, complete, answer, values, layouts[s.name]);
      this.values.set(s.name, result);
      this.setCard(card, result?.ok ? 'drawn' : 'refused', '', valueView(view, result, (v) => this.checkSeal(v)));
      card.setAttribute('data-view', view ?? '');
    }
    await this.drawArriving(complete);
    this.diags.replaceChildren(...(answer.diagnostics ?? []).map((d) => element('li', {
      class: `ca-av-diag ${d.severity}`, 'data-code': d.code, 'data-severity': d.severity,
    }, element('span', { class: `ca-badge${d.severity === 'error' ? ' bad' : ''}`, text: d.code }), ` line ${d.line}: ${d.message}`)));
  }

  async drawArriving(complete) {
    const open = complete ? null : arrivingProgram(this.fed);
    if (!open) {
      this.live.replaceChildren();
      return;
    }
    try {
      const layout = await this.engine.layout(`${open.lines.join('\n')}\n`);
      this.live.replaceChildren(element('p', { class: 'ca-k', text: `${open.name}, arriving` }),
        layout?.error ? element('p', { class: 'ca-note', text: String(layout.error) }) : drawCircuit(layout).svg);
    } catch {
      this.live.replaceChildren();
    }
  }
}

export { refusalView };
