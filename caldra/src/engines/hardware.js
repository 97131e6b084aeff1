// The hardware engine: runs on one of the user's own providers through the desktop's provider
// commands. It asks the price, has the user confirm a run that is not free, sends the run and
// follows the provider job until it ends, or leaves it to a background loop ("later"); jobs still
// running when the page starts are followed again. Also the dialogs of the price and of the jobs
// sent from this computer, and keeping a provider job in the history. Every text a provider or
// the ledger gives goes into the page as text.
//
// new HardwareEngine(invoke, ask, { setTimer, clearTimer }) ; waitAfter(asks) -> ms
// costText(estimate, say?) ; deviceWords(provider, say?) -> { device, provenance } ; confirmRun(estimate, root) -> Promise<bool>
// jobsDialog(engine, { root, setStatus, show(job) }) ; keepProviderJob(job, { store, history, now })
// showProviderJob(job, { recordOrigin, fillJob, view, state, setStatus, store, history, now, reveal }) -> bool
// A run the user declines at the price fails with "cancelled" marked `unsent`: nothing left here.
// A Cancel ends the run here at once, also while the job is being sent; the job is then followed
// in the background, its cancel asked first. The frame hears of background jobs through
// onFinished(job, despiteCancel), onEnded(job) and onNotCancelled(said). `sent` is the latest
// run's provider request as it was sent.
import { element } from '../element.js';
import { translate, currentLocale, pluralKey } from '../translate.js';
import { engineSaid, saidNodes, saidShown, sentence } from '../views/engine_words.js';
import { runTitle } from '../run/request.js';
import { dateWriter } from '../date_text.js';
import { sendCancel } from './desktop.js';

export const FIRST_WAIT = 2000;
export const MOST_WAIT = 60000;
// How long a cancel waits for the provider to answer it before the run ends here anyway; the
// job is then followed in the background until the provider says how it ended.
export const CANCEL_GRACE = 800;
// How often a background cancel is asked before the job is only followed.
export const CANCEL_TRIES = 3;

// The wait before the ask that follows `asks` asks.
export const waitAfter = (asks) => Math.min(MOST_WAIT, FIRST_WAIT * 1.5 ** asks);

// A table's text split once at its placeholders, for the texts drawn per ask or per row; filled
// in one pass, so a value that itself holds "{name}" stays as it is.
function compiled(template) {
  const parts = template.split(/\{([a-z_]+)\}/);
  return (values) => {
    let text = parts[0];
    for (let i = 1; i < parts.length; i += 2) {
      const name = parts[i];
      text += (Object.hasOwn(values, name) ? String(values[name]) : `{${name}}`) + parts[i + 1];
    }
    return text;
  };
}

// The same split for a text drawn per row of a long list: its values given as an array in the
// order of `names`, so a row builds no object and looks up no name.
function compiledInOrder(template, names) {
  const parts = template.split(/\{([a-z_]+)\}/);
  const slots = [];
  for (let i = 1; i < parts.length; i += 2) slots.push(names.indexOf(parts[i]));
  return (values) => {
    let text = parts[0];
    for (let i = 1, k = 0; i < parts.length; i += 2, ++k) {
      text += (slots[k] < 0 ? `{${parts[i]}}` : values[slots[k]]) + parts[i + 1];
    }
    return text;
  };
}

const messageOf = (error) => error?.message ?? String(error);
// A failure at the provider, marked with where it happened and how far the job got.
const atProvider = (error, provider, { sent, ran = false }) => Object.assign(error instanceof Error ? error : new Error(String(error)),
  { at: 'provider', provider: String(provider ?? ''), sent, ran });
const unsentCancel = () => Object.assign(new Error('cancelled'), { unsent: true });
const providerOf = (job) => String(job?.request?.provider ?? '');

// Where a job ran, in the history's words.
const whereFor = (provider) => (provider ? `your provider ${provider}` : 'your hardware');

export class HardwareEngine {
  // `english`: whether the page speaks English (else a failed ask's message stands apart).
  constructor(invoke, ask, { setTimer = globalThis.setTimeout, clearTimer = globalThis.clearTimeout, english = currentLocale === 'en' } = {}) {
    this.english = english;
    this.invoke = invoke;
    this.ask = ask;
    this.first = FIRST_WAIT;
    this.most = MOST_WAIT;
    this.provider = null;
    this.where = whereFor(null);
    this.current = null;
    this.stop = null;
    this.wake = null;
    this.interrupt = null;
    this.watched = new Set();
    // The ids of jobs the user cancelled that may still finish.
    this.cancelled = new Set();
    this.sending = false;
    // The latest run's provider request as sent: its sealed result must vouch for it.
    this.sent = null;
    this.onFinished = () => {};
    this.onEnded = () => {};
    this.onNotCancelled = () => {};
    // Called bare: the browser's timers refuse another `this`.
    this.setTimer = (fn, ms) => setTimer(fn, ms);
    this.clearTimer = (timer) => clearTimer(timer);
  }

  // An answer carrying a plan or a status beside its error is the caller's to read.
  async call(name, args = {}) {
    const answer = JSON.parse(await this.invoke(name, args));
    if (answer && typeof answer === 'object' && answer.error && !('plan' in answer) && !('status' in answer)) {
      // Whether a refused job reached the provider is the desktop's member, kept with the failure.
      throw Object.assign(new Error(String(answer.error)), 'sent' in answer ? { sent: answer.sent } : {});
    }
    return answer;
  }

  async providers() { return (await this.call('providers_list')).providers ?? []; }

  select(name) {
    this.provider = name ? String(name) : null;
    this.where = whereFor(this.provider);
  }

  estimate(request) {
    return this.call('provider_estimate', { name: this.provider, request: JSON.stringify({ ...request, provider: this.provider }) });
  }

  async run(request, progress) {
    if (!this.provider) throw new Error(translate('hardware.choose_provider'));
    const sent = { qasm: request?.qasm, shots: request?.shots, seed: request?.seed, provider: this.provider };
    this.stop = null;
    let price;
    try {
      price = await this.interruptible(this.estimate(sent));
    } catch (error) {
      if (error?.interrupted) throw unsentCancel();
      throw atProvider(error, this.provider, { sent: false });
    }
    if (this.stop) throw unsentCancel();
    if (price?.error) throw atProvider(new Error(String(price.error)), this.provider, { sent: false });
    let confirmed = false;
    if (price?.free !== true) {
      // Nothing runs while the price is shown: the status line says the choice is awaited.
      progress?.({ choosing: true });
      if (!(await this.ask(price))) throw unsentCancel();
      confirmed = true;
    }
    if (this.stop) throw unsentCancel();
    progress?.({ sending: true });
    this.sent = sent;
    // The desktop watches the job a while after sending it: a Cancel meanwhile ends the run here
    // at once, and the answer, when it comes, is acted on in the background.
    const sending = this.call('run_on_provider', { name: this.provider, request: JSON.stringify(sent), confirmCost: confirmed });
    let job;
    this.sending = true;
    try {
      job = await this.interruptible(sending);
    } catch (error) {
      if (error?.interrupted) throw this.cancelledSending(sending);
      // Whether the provider holds it is the desktop's `sent` (null when that is not known).
      throw atProvider(error, this.provider, { sent: error?.sent === undefined ? false : error.sent });
    } finally {
      this.sending = false;
    }
    // A job that already ended is followed no further: `follow` says why it ended.
    if (job?.error && !job?.status) throw atProvider(new Error(String(job.error)), this.provider, { sent: false });
    return this.follow(job, progress);
  }

  // `promise`, unless `cancel` or `later` comes first: then it fails marked `interrupted` (the
  // ask itself is left to answer into nothing).
  interruptible(promise) {
    // Cleared where it settles (a `finally` costs two more promises a step), and only while it is
    // still this ask's: an ask interrupted earlier may settle after the next one began.
    return new Promise((resolve, reject) => {
      const interrupt = () => { settled(); reject(Object.assign(new Error('interrupted'), { interrupted: true })); };
      const settled = () => { if (this.interrupt === interrupt) this.interrupt = null; };
      this.interrupt = interrupt;
      promise.then((value) => { settled(); resolve(value); }, (error) => { settled(); reject(error); });
    });
  }

  // The cancelling ask, given a short time: a provider that does not answer it in time leaves
  // the job followed in the background, and the run ends here as cancelled.
  cancelAsk(id) {
    return new Promise((resolve, reject) => {
      const timer = this.setTimer(() => reject(Object.assign(new Error('cancelled'), { pending: true })), CANCEL_GRACE);
      this.askAfter(id, true).then(
        (answer) => { this.clearTimer(timer); resolve(answer); },
        (error) => { this.clearTimer(timer); reject(error); },
      );
    });
  }

  // Cancelled while the job was being sent: the desktop was told to stop watching it, so its
  // answer comes soon; a job still waiting then is cancelled before it is asked about again, one
  // that finished goes to the history as finished in spite of the cancel, one that ended is said.
  cancelledSending(sending) {
    const provider = this.provider ?? '';
    this.stop = null;
    sending.then((job) => {
      if (job?.status === 'done') this.onFinished(job, true);
      else if (job?.status === 'running' && job.id) this.watch(job.id, { cancel: true, provider: providerOf(job) || provider });
      else if (job?.status) this.onEnded(job);
    }, () => {});
    return Object.assign(new Error('cancelled'), { note: translate('hardware.cancel_sending', { provider }) });
  }

  // The run's end when a cancel did not take: the job is followed in the background, and a
  // result it still gives reads as finished in spite of the cancel.
  notCancelled(job, error) {
    this.watch(job.id, { cancelled: true });
    return Object.assign(new Error('cancelled'), { note: saidShown(this.refusedSaid(providerOf(job), job.id, error)) });
  }

  refusedSaid(provider, id, error) {
    return sentence('hardware.cancel_refused', { provider: String(provider ?? ''), id: String(id ?? '') }, 'why',
      engineSaid(messageOf(error), { english: this.english }));
  }

  // A wait that `cancel` or `later` ends at once.
  pause(ms) {
    return new Promise((resolve) => {
      const timer = this.setTimer(() => { this.wake = null; resolve(); }, ms);
      this.wake = () => { this.clearTimer(timer); this.wake = null; resolve(); };
    });
  }

  async follow(job, progress) {
    this.current = job?.id ?? null;
    let asks = 0;
    let failure = null;
    try {
      while (job?.status === 'running') {
        progress?.({ job, asks, failure });
        if (!this.stop) await this.pause(waitAfter(asks));
        if (this.stop === 'later') {
          this.watch(job.id);
          const error = new Error(translate('hardware.left_waiting', { id: String(job.id ?? ''), provider: providerOf(job) }));
          error.later = true;
          throw error;
        }
        const cancelling = this.stop === 'cancel';
        try {
          const answer = cancelling ? await this.cancelAsk(job.id) : await this.interruptible(this.askAfter(job.id, false));
          job = answer?.id && answer.request ? answer : { ...answer, id: answer?.id ?? job.id, request: answer?.request ?? job.request };
          failure = null;
        } catch (error) {
          // An ask overtaken by Cancel or "Wait in the background": the loop acts on it now.
          if (error?.interrupted) continue;
          if (cancelling && error?.pending) {
            this.watch(job.id, { cancelled: true });
            throw Object.assign(error, { note: translate('hardware.cancel_sent', { id: String(job.id ?? ''), provider: providerOf(job) }) });
          }
          if (cancelling) throw this.notCancelled(job, error);
          failure = messageOf(error);
        }
        asks += 1;
        // Finished before the cancel reached it: kept as that, never as this run's result.
        if (cancelling && job?.status === 'done') {
          this.onFinished(job, true);
          throw Object.assign(new Error('cancelled'), { note: translate('hardware.finished_after_cancel', { id: String(job.id ?? ''), provider: providerOf(job) }) });
        }
      }
    } finally {
      this.current = null;
      this.stop = null;
      this.wake = null;
    }
    if (job?.status === 'done') return job;
    if (job?.status === 'cancelled') throw new Error('cancelled');
    // The page's words for why, beside the record's own text. A job that finished at the
    // provider ran (and may have been charged) even when its result does not read here.
    const error = Object.assign(new Error(job?.error ? String(job.error) : `the job ${job?.status}`), { said: endedSaid(job) });
    throw atProvider(error, providerOf(job) || this.provider, { sent: job?.sent === undefined ? true : job.sent, ran: job?.ran === true });
  }

  progressText({ job, asks, failure, choosing, sending } = {}) {
    if (choosing) return translate('hardware.choosing', { provider: this.provider ?? '' });
    if (sending) return translate('hardware.sending', { provider: this.provider ?? '' });
    // One compiled text per plural form, as the count of asks grows.
    const key = pluralKey('hardware.waiting', asks ?? 0);
    this.waitingTexts ??= new Map();
    if (!this.waitingTexts.has(key)) this.waitingTexts.set(key, compiled(translate(key)));
    const text = this.waitingTexts.get(key)({ provider: providerOf(job), id: String(job?.id ?? ''), asked: asks ?? 0 });
    if (!failure) return text;
    if (this.english) return `${text} ${translate('hardware.ask_failed', { why: failure })}`;
    return [text, ' ', ...saidNodes(sentence('hardware.ask_failed', {}, 'why', engineSaid(failure, { english: false })))];
  }

  cancel() {
    this.stop = 'cancel';
    // The desktop stops watching a job it is sending, so the job's cancel goes next.
    if (this.sending) sendCancel(this.invoke);
    this.wake?.();
    this.interrupt?.();
  }

  // Not offered while the job is being sent: there is no job to leave waiting yet.
  later() {
    if (this.sending) return;
    this.stop = 'later';
    this.wake?.();
    this.interrupt?.();
  }

  async jobs() { return (await this.call('provider_jobs')).jobs ?? []; }

  askAfter(id, cancel = false) { return this.call('provider_job', { id, cancel: Boolean(cancel) }); }

  async resume() {
    let listed = [];
    try { listed = await this.jobs(); } catch { listed = []; }
    for (const job of listed) if (job?.status === 'running') this.watch(job.id);
  }

  // `cancel`: the job's cancel is still to be asked, at once and before any status ask (tried
  // CANCEL_TRIES times, then the job is only followed, and the page told, naming `provider`);
  // `cancelled`: the user cancelled it, so a result it still gives finished in spite of it.
  watch(id, { cancel = false, cancelled = false, provider = '' } = {}) {
    if (cancel || cancelled) this.cancelled.add(id);
    if (this.watched.has(id)) return;
    this.watched.add(id);
    let tries = cancel ? CANCEL_TRIES : 0;
    const loop = async () => {
      for (let asks = 0; ; asks += 1) {
        if (!(asks === 0 && tries)) await new Promise((resolve) => this.setTimer(resolve, waitAfter(asks)));
        const cancelling = tries > 0;
        let job;
        try {
          job = await this.askAfter(id, cancelling);
        } catch (error) {
          if (cancelling && --tries === 0) this.onNotCancelled(this.refusedSaid(provider, id, error));
          continue;
        }
        tries = 0;
        if (job?.status === 'running') continue;
        if (job?.status === 'done') this.onFinished(job, this.cancelled.has(id)); else this.onEnded(job);
        return;
      }
    };
    loop();
  }

  methods() { return Promise.resolve({ methods: [] }); }
}

// A unit of billing the tables name ("shot", "task", ...), in the page's words; any other as sent.
function unitWords(unit, say) {
  const key = `hardware.unit_${String(unit)}`;
  const text = say(key);
  return text === key ? String(unit) : text;
}

// `say` is the lookup of the texts (the page's locale unless given).
export function costText(estimate, say = translate) {
  const e = estimate ?? {};
  if (e.unknown) return say('hardware.cost_unknown', { why: String(e.unknown) });
  return pricedText(e, say);
}

// The cost as said values: a reason the price is unknown is the desktop's English.
export function costSaid(estimate, opts) {
  const e = estimate ?? {};
  if (e.unknown) return sentence('hardware.cost_unknown', {}, 'why', engineSaid(String(e.unknown), opts), opts);
  return { text: pricedText(e, opts?.tr ?? translate), engine: null };
}

function pricedText(e, say) {
  if (e.free === true) return say('hardware.free');
  const amount = `${e.amount} ${e.currency}`;
  let text = e.at_least ? say('hardware.at_least', { amount }) : amount;
  if (e.unit) text += say('hardware.billed_by', { unit: unitWords(e.unit, say) });
  if (e.seconds !== undefined && e.seconds !== null) text += say('hardware.about_seconds', { seconds: e.seconds });
  return text;
}

// The device and what it is, in words: the provider writes its provenance as "silicon",
// "simulator:NAME" or "emulator:NAME"; a device id of the form "KIND:NAME" is shown by its name.
export function deviceWords(provider, say = translate) {
  const device = String(provider?.device ?? '');
  const shown = /^[a-z_]+:./.test(device) ? device.slice(device.indexOf(':') + 1) : device;
  const provenance = String(provider?.provenance ?? '');
  const [kind, ...rest] = provenance.split(':');
  // The desktop's words for a simulator or emulator its provider did not name are no name.
  let name = rest.join(':').trim();
  if (name === `a provider's ${kind}`) name = '';
  let what = provenance;
  if (kind === 'silicon') what = say('hardware.provenance_silicon');
  else if ((kind === 'simulator' || kind === 'emulator') && name) what = say(`hardware.provenance_${kind}`, { name });
  else if (kind === 'simulator' || kind === 'emulator') what = say(`hardware.provenance_${kind}_bare`);
  return {
    device: shown ? say('hardware.device_named', { device: shown }) : say('hardware.device_unnamed'),
    provenance: what,
  };
}

// Shows `dialog` in `root` with the focus on `focus`; `answer(value)` closes and removes it once.
function modal(root, dialog, focus, settle) {
  let done = false;
  const answer = (value) => {
    if (done) return;
    done = true;
    dialog.close?.();
    dialog.remove();
    settle(value);
  };
  const escape = (event) => { event.preventDefault?.(); answer(false); };
  dialog.addEventListener('cancel', escape);
  dialog.addEventListener('keydown', (event) => { if (event.key === 'Escape') escape(event); });
  root.append(dialog);
  dialog.showModal?.();
  focus.focus?.();
  return answer;
}

// A device's basis as the gates it names: a provider may write it as one id ("rzsxxcz"), read
// by the longest gate name at each place, or as a list; an id that does not read stays as sent.
const BASIS_GATES = ['measure', 'iswap', 'gpi2', 'sxdg', 'swap', 'ecr', 'rzz', 'rxx', 'ryy', 'ccx', 'gpi', 'cx', 'cy', 'cz', 'sx', 'rz', 'rx', 'ry',
  'u1', 'u2', 'u3', 'ms', 'id', 'x', 'y', 'z', 'h', 's', 't', 'p', 'u'];
export function basisGates(basis) {
  const text = String(basis ?? '').trim();
  if (!text) return [];
  if (/[\s,;+/|]/.test(text)) return text.split(/[\s,;+/|]+/).filter(Boolean);
  const gates = [];
  for (let at = 0; at < text.length;) {
    const gate = BASIS_GATES.find((g) => text.startsWith(g, at));
    if (!gate) return [text];
    gates.push(gate);
    at += gate.length;
  }
  return gates;
}
export function basisWords(basis, locale = currentLocale) {
  return basisGates(basis).join(String(locale).startsWith('zh') ? '、' : ', ');
}

export function confirmRun(estimate, root) {
  return new Promise((resolve) => {
    const provider = estimate?.provider ?? {};
    const compile = estimate?.plan?.compile ?? {};
    const no = element('button', { type: 'button', class: 'ca-btn', id: 'ca-hw-no', text: translate('hardware.cancel') });
    const yes = element('button', { type: 'button', class: 'ca-btn ca-primary', id: 'ca-hw-yes', text: translate('hardware.run_it') });
    const lines = [
      translate('hardware.confirm_run', { name: String(provider.name ?? ''), ...deviceWords(provider) }),
      sentence('hardware.confirm_cost', {}, 'cost', costSaid(estimate?.estimate)),
      translate('hardware.confirm_compiled', {
        gates: compile.native_gates ?? '', basis: basisWords(compile.basis), swaps: compile.swaps ?? '', shots: estimate?.plan?.shots ?? '',
      }),
      translate('hardware.confirm_spend'),
    ];
    const dialog = element('dialog', { class: 'ca-dialog', id: 'ca-hw-confirm', 'aria-labelledby': 'ca-hw-confirm-title' },
      element('h2', { id: 'ca-hw-confirm-title', text: translate('hardware.not_free_title') }),
      lines.map((line) => element('p', {}, saidNodes(typeof line === 'string' ? { text: line } : line))),
      element('div', { class: 'ca-row' }, no, yes));
    const answer = modal(root, dialog, no, resolve);
    no.addEventListener('click', () => answer(false));
    yes.addEventListener('click', () => answer(true));
  });
}

const stateText = (status, tr = translate) => {
  const key = `hardware.state_${status}`;
  const text = tr(key);
  return text === key ? String(status ?? '') : text;
};

// Counts a provider answered that do not fit the program, as the desktop words them.
function countsSaid(detail, opts) {
  const tr = opts?.tr ?? translate;
  let m;
  if ((m = /^outcome ("[^"]*") for (\d+) bits$/.exec(detail))) return { text: tr('hardware.counts_outcome', { outcome: m[1], bits: m[2] }), engine: null };
  if ((m = /^the count of ("[^"]*") is not a whole number$/.exec(detail))) return { text: tr('hardware.counts_whole', { outcome: m[1] }), engine: null };
  if ((m = /^(\d+) bits; counts over at most 26 are read$/.exec(detail))) return { text: tr('hardware.counts_wide', { bits: m[1] }), engine: null };
  return engineSaid(detail, opts);
}

// Why a job ended, in the page's words where the record's sentence has a known shape: where it
// ended ("cancelled at lab"), a result that does not read here; the provider's own reason and
// any other text stay the provider's or the desktop's English, apart. In English as recorded.
// opts: { tr, english } as for the engine's words.
export function endedSaid(job, opts) {
  const tr = opts?.tr ?? translate;
  const english = opts?.english ?? currentLocale === 'en';
  const error = String(job?.error ?? '');
  if (!error) return { text: '', engine: null };
  if (english) return { text: error, engine: null };
  let m;
  if ((m = /^the job finished at (.+?), and its result does not read here: counts: ([\s\S]*)$/.exec(error))) {
    return sentence('hardware.result_unread', { provider: m[1] }, 'why', countsSaid(m[2], opts), opts);
  }
  if ((m = /^(cancelled|failed) at (.+?)(?:: ([\s\S]*))?$/.exec(error))) {
    const where = tr('hardware.ended_at', { state: tr(`hardware.state_${m[1]}`), provider: m[2] });
    return m[3] ? sentence('hardware.ended_reason', { where }, 'reason', engineSaid(m[3], opts), opts) : { text: where, engine: null };
  }
  if ((m = /^the job (\w+)$/.exec(error))) return { text: tr('hardware.job_status', { status: stateText(m[1], tr) }), engine: null };
  return engineSaid(error, opts);
}

// The date formatter of a locale, made once: making one costs more than a hundred rows' dates.
const dateFormats = new Map();
function dateFormat(locale) {
  if (!dateFormats.has(locale)) {
    dateFormats.set(locale, new Intl.DateTimeFormat(locale, {
      year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric',
    }));
  }
  return dateFormats.get(locale);
}

// What every row of one list shares: its dates' writer, the line's text, the state texts and the
// words of each distinct error, so a row pays for no lookup its list has already made.
function lineMaker() {
  const when = dateWriter(dateFormat(currentLocale));
  const template = compiledInOrder(translate('hardware.job_line'), ['id', 'provider', 'shots', 'state', 'when']);
  const states = new Map();
  const ended = new Map();
  return {
    line(job) {
      const status = job?.status;
      let state = states.get(status);
      if (state === undefined) states.set(status, (state = stateText(status)));
      return template([
        String(job?.id ?? ''), String(job?.provider ?? ''), String(job?.shots ?? ''), state, when(Number(job?.submitted_ms) || 0),
      ]);
    },
    // Why the job ended, as said values (each row makes its own nodes of them).
    note(job) {
      const error = String(job.error);
      let said = ended.get(error);
      if (said === undefined) ended.set(error, (said = endedSaid(job)));
      return said;
    },
  };
}

// A node with a class and a text, made directly: a list of a thousand rows makes thousands.
function textNode(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  node.textContent = text;
  return node;
}

// The jobs dialog; answers { node, filled } where `filled` settles once the list is first drawn.
export function jobsDialog(engine, { root, setStatus, show }) {
  const list = element('ul', { class: 'ca-hw-jobs', id: 'ca-hw-jobs-list' });
  const close = element('button', { type: 'button', class: 'ca-btn', text: translate('hardware.close') });
  const node = element('dialog', { class: 'ca-dialog', id: 'ca-hw-jobs', 'aria-labelledby': 'ca-hw-jobs-title' },
    element('h2', { id: 'ca-hw-jobs-title', text: translate('hardware.jobs') }), list, element('div', { class: 'ca-row' }, close));
  const done = modal(root, node, close, () => {});
  close.addEventListener('click', () => done(false));
  const fail = (error) => setStatus(saidShown(engineSaid(messageOf(error))), 'bad');

  const showJob = async (id) => {
    try {
      show(await engine.askAfter(id));
      done(false);
    } catch (error) { fail(error); }
  };
  const cancelJob = async (id) => {
    try {
      const answer = await engine.askAfter(id, true);
      if (answer?.status === 'done') {
        show(answer);
        done(false);
        return;
      }
      setStatus(saidShown(endedLine(answer, id)), 'bad');
      await fill();
    } catch (error) { fail(error); }
  };
  const button = (text, act) => {
    const node = textNode('button', 'ca-btn', text);
    node.setAttribute('type', 'button');
    node.addEventListener('click', act);
    return node;
  };
  const row = (job, made, texts) => {
    const item = document.createElement('li');
    item.append(textNode('span', '', made.line(job)));
    if (job?.error) {
      const note = textNode('span', 'ca-note', ' ');
      note.append(...saidNodes(made.note(job)));
      item.append(note);
    }
    if (job?.status === 'done') item.append(button(texts.show, () => showJob(job.id)));
    if (job?.status === 'running') item.append(button(texts.cancel, () => cancelJob(job.id)));
    return item;
  };

  async function fill() {
    let jobs = [];
    try { jobs = await engine.jobs(); } catch (error) { fail(error); jobs = null; }
    if (jobs === null) { list.replaceChildren(); return; }
    const made = lineMaker();
    const texts = { show: translate('hardware.show'), cancel: translate('hardware.cancel_job') };
    list.replaceChildren(...(jobs.length ? jobs.map((job) => row(job, made, texts)) : [element('li', { class: 'ca-note', text: translate('hardware.jobs_empty') })]));
  }
  return { node, filled: fill() };
}

// "{id} at {provider} ended: {why}", the why said as the page can.
export function endedLine(job, id = job?.id) {
  const why = job?.error ? endedSaid(job) : { text: stateText(job?.status), engine: null };
  return sentence('hardware.ended', { id: String(job?.id ?? id ?? ''), provider: providerOf(job) }, 'why', why);
}

export async function keepProviderJob(job, { store, history, now = Date.now }) {
  const at = now();
  const digest = job?.result?.receipt?.digest;
  const key = digest ? String(digest) : job?.id ? String(job.id) : String(at);
  await store.saveRun({ key, saved: at, where: whereFor(providerOf(job)), title: runTitle(job?.request?.qasm ?? ''), job });
  history.renderHistory();
}

export function showProviderJob(job, page) {
  const origin = `the job ${job?.id ?? ''} on ${providerOf(job)}`;
  const took = page.recordOrigin(origin, () => page.fillJob(job?.request ?? {}));
  if (!took) return false;
  // This page did not time the job: the result view takes the provider's own record of it.
  page.state.last = { job, where: whereFor(providerOf(job)), took: null };
  page.view.renderResult(page.state.last);
  page.reveal?.();
  page.setStatus(translate('hardware.collected', { id: String(job?.id ?? ''), provider: providerOf(job) }), 'ok');
  keepProviderJob(job, page).catch(() => {});
  return true;
}
