// The quantum job service's client: runs, the method list and the service's description over
// HTTP. A submission carries an idempotency key only when the service says it honours them, and
// only then is it tried again after a dropped connection, so that no job starts twice. A job
// is followed by polls that wait longer each time, up to 2 s; a cancel deletes it.
//
// new ServiceEngine(base, { fetch, sleep, random }) -> { where, describe(), keepsKeys(),
//   submit(request), run(request, progress), methods(), qec(name, args), pulse(name, args),
//   landscape(name, args), cancel() }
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
  let body = {};
  try {
    const parsed = JSON.parse(await response.text());
    if (parsed && typeof parsed === 'object') body = parsed;
  } catch {
    body = {};
  }
  if (!response.ok) {
    const error = typeof body.error === 'string' && body.error ? body.error : body.error?.message;
    throw new Error(error ? String(error) : `the service answered ${response.status}`);
  }
  return body;
}

export class ServiceEngine {
  constructor(base, { fetch = globalThis.fetch?.bind(globalThis), sleep = sleeping, random = globalThis.crypto } = {}) {
    this.base = String(base ?? '').trim().replace(/\/+$/, '');
    this.where = 'the service';
    this.current = null;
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

  async run(request, progress = () => {}) {
    this.stopped = false;
    const job = await this.submit(request);
    const id = job?.id;
    if (id === undefined || id === null || id === '') throw new Error('the service gave the job no id');
    this.current = id;
    const path = `/v1/jobs/${segment(id)}`;
    let delay = FIRST_DELAY_MS;
    let failures = 0;
    try {
      for (;;) {
        if (this.stopped) throw new Error('cancelled');
        let response;
        try {
          response = await this.fetcher(`${this.base}${path}`, { method: 'GET' });
        } catch (error) {
          failures += 1;
          if (failures >= POLL_FAILURES) throw error;
          await this.sleep(delay);
          continue;
        }
        failures = 0;
        const document = await readAnswer(response);
        progress(document);
        if (document.status === 'done') {
          if (document.request === undefined) document.request = request;
          return document;
        }
        if (document.status !== 'queued' && document.status !== 'running') {
          throw new Error(document.error ? String(document.error) : `the job ${document.status}`);
        }
        await this.sleep(delay);
        delay = Math.min(LONGEST_DELAY_MS, delay * 1.5);
      }
    } finally {
      if (this.current === id) this.current = null;
    }
  }

  cancel() {
    this.stopped = true;
    if (this.current === null) return;
    const path = `/v1/jobs/${segment(this.current)}`;
    try {
      Promise.resolve(this.fetcher(`${this.base}${path}`, { method: 'DELETE' })).catch(() => {});
    } catch {
      // A cancel that cannot be sent still stops the run here.
    }
  }
}
