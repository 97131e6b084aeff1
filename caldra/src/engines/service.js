// The quantum job service's client: runs, the method list and the service's description over
// HTTP. A submission carries an idempotency key only when the service says it honours them, and
// only then is it tried again after a dropped connection, so that no job starts twice. A job
// is followed by polls that wait longer each time, up to 2 s; a cancel deletes it and ends the
// run at once, even while a poll is held open or a submission is out (a job that the service
// makes after the cancel is deleted as soon as its id comes back).
// A failure names the service as where it happened (`at` "service") and whether the job had
// been taken (`sent`), so the page can tell a failure there from a refusal of the program. A
// cancelled run whose delete the service did not take says, in its `note`, that the service
// may still run the job.
//
// new ServiceEngine(base, { fetch, sleep, random }) -> { where, sent (the latest run's request
//   as sent), describe(), keepsKeys(), submit(request), run(request, progress), methods(),
//   qec(name, args), pulse(name, args), landscape(name, args), cancel() }
import { translate } from '../translate.js';
import { engineSaid, saidShown, sentence } from '../views/engine_words.js';

export const FIRST_DELAY_MS = 300;
export const LONGEST_DELAY_MS = 2000;
export const POLL_FAILURES = 5;
export const SUBMIT_TRIES = 3;
const KEYED_ROUTE = 'POST /v1/jobs';

const sleeping = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const segment = (text) => encodeURIComponent(String(text ?? ''));

// A fresh idempotency key: the browser's random UUID, else 32 hexadecimal characters from 16
// random bytes.
export function idempotencyKey(random = globalThis.crypto) {
  if (typeof random?.randomUUID === 'function') return random.randomUUID();
  const bytes = new Uint8Array(16);
  random.getRandomValues(bytes);
  return [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// Every answer read one way: the body as JSON (an unreadable one is an empty object); a status
// that is not a success fails with the body's error, or with the status.
export async function readAnswer(response) {
  return (await readBody(response)).body;
}

// The same reading, also saying whether the body was a JSON object and what else it was.
async function readBody(response) {
  let body = {};
  let text = '';
  let readable = false;
  try {
    text = await response.text();
    const parsed = JSON.parse(text);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
      body = parsed;
      readable = true;
    }
  } catch {
    body = {};
  }
  if (!response.ok) {
    const error = typeof body.error === 'string' && body.error ? body.error : body.error?.message;
    throw Object.assign(new Error(error ? String(error) : `the service answered ${response.status}`), { status: response.status });
  }
  return { body, text: String(text ?? ''), readable, response };
}

// What came back where a job document was expected, in words: an HTML page, an empty body, text
// that is not JSON, or a document without a status.
export function notAJob({ text, readable, response }) {
  const status = response?.status ?? '';
  const type = String(response?.headers?.get?.('content-type') ?? '');
  const start = text.trimStart();
  let what = 'a JSON document without a status';
  if (!readable && (/html/i.test(type) || /^<(!doctype|html|head|body)\b/i.test(start))) what = 'an HTML page';
  else if (!readable && !start) what = 'an empty body';
  else if (!readable) what = 'text that is not JSON';
  return `the service answered ${status} with ${what} where the job's status was expected`;
}

const failedThere = (error, sent) => Object.assign(error instanceof Error ? error : new Error(String(error)), { at: 'service', sent });
const cancelledRun = () => new Error('cancelled');
// How long a cancelled run waits for the service to answer its delete before it ends anyway.
export const DELETE_WAIT_MS = 800;
const UNANSWERED = Symbol('unanswered');

export class ServiceEngine {
  constructor(base, { fetch = globalThis.fetch?.bind(globalThis), sleep = sleeping, random = globalThis.crypto } = {}) {
    this.base = String(base ?? '').trim().replace(/\/+$/, '');
    this.where = 'the service';
    this.current = null;
    // The latest run's request as sent: the answer's receipt must vouch for it.
    this.sent = null;
    this.stopped = false;
    this.keeps = null;
    this.fetcher = fetch;
    this.sleep = sleep;
    this.random = random;
  }

  async call(method, path, body) {
    const init = { method };
    if (body !== undefined) {
      init.headers = { 'content-type': 'application/json' };
      init.body = JSON.stringify(body);
    }
    return readAnswer(await this.fetcher(`${this.base}${path}`, init));
  }

  describe() { return this.call('GET', '/v1'); }
  methods() { return this.call('GET', '/v1/methods'); }
  qec(name, args) { return this.call('POST', `/v1/qec/${segment(name)}`, args ?? {}); }
  pulse(name, args) { return this.call('POST', `/v1/pulse/${segment(name)}`, args ?? {}); }
  landscape(name, args) { return this.call('POST', `/v1/landscape/${segment(name)}`, args ?? {}); }

  // Asked once per page: whether the service honours idempotency keys for submissions.
  keepsKeys() {
    if (!this.keeps) {
      this.keeps = this.describe().then(
        (about) => Array.isArray(about?.idempotency?.on) && about.idempotency.on.includes(KEYED_ROUTE),
        () => false,
      );
    }
    return this.keeps;
  }

  async submit(request) {
    const key = (await this.keepsKeys()) ? idempotencyKey(this.random) : null;
    const headers = { 'content-type': 'application/json' };
    if (key) headers['idempotency-key'] = key;
    for (let n = 1; ; n += 1) {
      let response;
      try {
        response = await this.fetcher(`${this.base}/v1/jobs`, { method: 'POST', headers, body: JSON.stringify(request) });
      } catch (error) {
        // Without a key a second try could start the job twice.
        if (!key || n >= SUBMIT_TRIES || this.stopped) throw error;
        await this.sleep(1000 * n);
        continue;
      }
      return readAnswer(response);
    }
  }

  // A run's stop: an abort for its polls and a promise that fails the moment it is cancelled.
  begin() {
    this.stopped = false;
    this.aborter = typeof AbortController === 'function' ? new AbortController() : null;
    this.halted = new Promise((_, reject) => { this.halt = () => reject(cancelledRun()); });
    this.halted.catch(() => {});
  }

  // `promise`, or "cancelled" as soon as the run is stopped.
  orStop(promise) {
    if (this.stopped) return Promise.reject(cancelledRun());
    return Promise.race([promise, this.halted]);
  }

  // Deletes the job; answers null once the service took the delete, else why it did not (a
  // delete that cannot be sent leaves the job to the service).
  remove(id) {
    if (id === undefined || id === null || id === '') return Promise.resolve(null);
    try {
      return Promise.resolve(this.fetcher(`${this.base}/v1/jobs/${segment(id)}`, { method: 'DELETE' }))
        .then(readAnswer).then(() => null, (error) => error?.message ?? String(error));
    } catch (error) {
      return Promise.resolve(error?.message ?? String(error));
    }
  }

  // The run's "cancelled", saying when the service may still run the job: its delete failed, or
  // went unanswered for a while, or the job's id had not come back yet.
  async cancelledAfter(removal) {
    const why = removal === null ? UNANSWERED
      : await Promise.race([removal, sleeping(DELETE_WAIT_MS).then(() => UNANSWERED)]);
    if (why === null) return cancelledRun();
    const note = why === UNANSWERED ? translate('frame.cancelled_unconfirmed')
      : saidShown(sentence('frame.cancelled_not_deleted', {}, 'why', engineSaid(why)));
    return Object.assign(cancelledRun(), { note });
  }

  async run(request, progress = () => {}) {
    this.begin();
    this.sent = request;
    this.removal = null;
    try {
      return await this.submitAndPoll(request, progress);
    } catch (error) {
      if (this.stopped) throw await this.cancelledAfter(this.removal);
      throw error;
    }
  }

  async submitAndPoll(request, progress) {
    const submitted = this.submit(request);
    let job;
    try {
      job = await this.orStop(submitted);
    } catch (error) {
      // A job the service makes after the cancel is deleted once its id is known.
      if (this.stopped) {
        submitted.then((late) => this.remove(late?.id), () => {});
        throw cancelledRun();
      }
      throw failedThere(error, false);
    }
    const id = job?.id;
    if (id === undefined || id === null || id === '') throw failedThere(new Error('the service gave the job no id'), false);
    this.current = id;
    const path = `/v1/jobs/${segment(id)}`;
    const init = this.aborter ? { method: 'GET', signal: this.aborter.signal } : { method: 'GET' };
    let delay = FIRST_DELAY_MS;
    let failures = 0;
    try {
      for (;;) {
        if (this.stopped) throw cancelledRun();
        let response;
        try {
          response = await this.orStop(this.fetcher(`${this.base}${path}`, init));
        } catch (error) {
          if (this.stopped) throw cancelledRun();
          failures += 1;
          if (failures >= POLL_FAILURES) throw failedThere(error, true);
          await this.orStop(this.sleep(delay));
          continue;
        }
        failures = 0;
        let read;
        try {
          read = await this.orStop(readBody(response));
        } catch (error) {
          if (this.stopped) throw cancelledRun();
          throw failedThere(error, true);
        }
        const document = read.body;
        if (!read.readable || typeof document.status !== 'string' || !document.status) throw failedThere(new Error(notAJob(read)), true);
        progress(document);
        if (document.status === 'done') {
          if (document.request === undefined) document.request = request;
          return document;
        }
        if (document.status !== 'queued' && document.status !== 'running') {
          throw failedThere(new Error(document.error ? String(document.error) : `the job ${document.status}`), true);
        }
        await this.orStop(this.sleep(delay));
        delay = Math.min(LONGEST_DELAY_MS, delay * 1.5);
      }
    } finally {
      if (this.current === id) this.current = null;
    }
  }

  // Ends the run at once: the poll in flight is aborted, the wait cut short, the job deleted.
  cancel() {
    this.stopped = true;
    this.halt?.();
    try { this.aborter?.abort(); } catch { /* nothing in flight */ }
    if (this.current !== null) this.removal = this.remove(this.current);
  }
}
