// The browser engine: the same operations answered by a module Web Worker that runs the engine
// package, one message per call; a worker failure or a cancel fails every pending call and
// the next call starts a fresh worker. Also the browser's signing seed in local storage.
export const SEED_KEY = 'vop.dirivuz-uzi.signing-key';
const SEED_FORM = /^[0-9a-f]{64}$/;

// The 32-byte seed: the stored one when it has the exact form, else fresh random bytes stored.
export function browserSeed(storage, random) {
  let stored = null;
  try {
    stored = storage?.getItem(SEED_KEY) ?? null;
  } catch {
    stored = null;
  }
  if (typeof stored === 'string' && SEED_FORM.test(stored)) {
    return Uint8Array.from({ length: 32 }, (_, i) => parseInt(stored.slice(2 * i, 2 * i + 2), 16));
  }
  const seed = new Uint8Array(32);
  random.getRandomValues(seed);
  try {
    storage?.setItem(SEED_KEY, Array.from(seed, (b) => b.toString(16).padStart(2, '0')).join(''));
  } catch {
    // Kept for this page only.
  }
  return seed;
}

export function memoryBudget(deviceMemory) {
  return typeof deviceMemory === 'number' && deviceMemory < 4 ? 512 : 1024;
}

export class BrowserEngine {
  // `env` gives Worker, storage, random and deviceMemory; a page passes its own globals.
  constructor(pkgUrl, workerUrl, env = {}) {
    this.pkgUrl = pkgUrl;
    this.workerUrl = workerUrl;
    this.env = env;
    this.memoryMb = memoryBudget(env.deviceMemory);
    this.where = 'this browser';
    this.worker = null;
    this.waiting = new Map();
    this.next = 1;
    this.seed = null;
  }

  failAll(message) {
    const pending = [...this.waiting.values()];
    this.waiting.clear();
    for (const { reject } of pending) reject(new Error(message));
  }

  start() {
    const worker = new this.env.Worker(this.workerUrl, { type: 'module' });
    worker.onmessage = (event) => {
      const answer = event.data ?? {};
      const call = this.waiting.get(answer.id);
      if (!call) return;
      this.waiting.delete(answer.id);
      if (answer.ok) call.resolve(answer.value);
      else call.reject(new Error(String(answer.error)));
    };
    worker.onerror = (event) => {
      if (this.worker !== worker) return;
      this.worker = null;
      this.failAll(event?.message || 'the engine did not load in this browser');
    };
    this.worker = worker;
    this.seed = browserSeed(this.env.storage, this.env.random);
  }

  send(op, fields = {}) {
    if (!this.worker) {
      try {
        this.start();
      } catch (error) {
        this.worker = null;
        return Promise.reject(new Error(error?.message || 'the engine did not load in this browser'));
      }
    }
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.worker.postMessage({ id, op, pkg: this.pkgUrl, seed: Array.from(this.seed), memoryMb: this.memoryMb, ...fields });
    });
  }

  run(request) { return this.send('run', { request }); }
  plan(request) { return this.send('plan', { request }); }
  methods() { return this.send('methods'); }
  lint(qasm) { return this.send('lint', { qasm }); }
  lintWith(qasm, inputs) { return this.send('lint_with', { qasm, inputs }); }
  critique(qasm) { return this.send('critique', { qasm }); }
  critiqueWith(qasm, inputs) { return this.send('critique_with', { qasm, inputs }); }
  draw(qasm, width) { return this.send('draw', { qasm, width: width ?? 100 }); }
  layout(qasm) { return this.send('layout', { qasm }); }
  verify(job) { return this.send('verify', { job }); }
  equivalent(a, b) { return this.send('equivalent', { a, b }); }
  convert(request) { return this.send('convert', { request }); }
  variants(qasm) { return this.send('variants', { qasm }); }
  shortcuts(qasm, thorough) { return this.send('shortcuts', { qasm, thorough }); }
  compile(request) { return this.send('compile', { request }); }
  targets() { return this.send('targets'); }
  target(spec) { return this.send('target', { spec }); }
  targetPlace(qasm, target) { return this.send('target_place', { qasm, target }); }
  estimate(request) { return this.send('estimate', { request }); }
  estimateVerify(body) { return this.send('estimate_verify', { body }); }
  qec(name, args) { return this.send('qec', { name, args }); }
  pulse(name, args) { return this.send('pulse', { name, args }); }
  landscape(name, request) { return this.send('landscape', { name, request }); }
  verdict(job, intent) { return this.send('verdict', { job, intent }); }
  repair(qasm, options) { return this.send('repair', { qasm, options }); }
  instantiate(qasm, inputs) { return this.send('instantiate', { qasm, inputs }); }
  discoverEvaluate(spec, source) { return this.send('discover_evaluate', { spec, source }); }
  discoverStart(spec) { return this.send('discover_start', { spec }); }
  discoverSubmit(spec, archive, source, parent, proposer, note) {
    return this.send('discover_submit', { spec, archive, source, parent, proposer, note });
  }
  discoverSearch(spec, archive, seed, evaluations) {
    return this.send('discover_search', { spec, archive, from: seed, evaluations });
  }
  discoverNovelty(spec, archive, entry) { return this.send('discover_novelty', { spec, archive, entry }); }
  history(name, args) { return this.send('history', { name, args }); }
  locks(name, args) { return this.send('locks', { name, args }); }
  novelty(args) { return this.send('novelty', { args }); }
  taste(name, args) { return this.send('taste', { name, args }); }
  rewrite(name, args) { return this.send('rewrite', { name, args }); }
  converge(name, args) { return this.send('converge', { name, args }); }
  study(name, args) { return this.send('study', { name, args }); }
  debug(name, args) { return this.send('debug', { name, args }); }
  visualEdit(qasm, edit) { return this.send('visual_edit', { qasm, edit }); }
  picture(qasm, format) { return this.send('picture', { qasm, format }); }
  answer(name, args) { return this.send('answer', { name, args }); }
  telemetry(name, args) { return this.send('telemetry', { name, args }); }
  course(locale) { return this.send('course', { locale }); }
  courseLesson(lesson, locale) { return this.send('course_lesson', { lesson, locale }); }
  courseCheck(lesson, qasm, locale) { return this.send('course_check', { lesson, qasm, locale }); }
  courseHint(lesson, qasm, level, locale) { return this.send('course_hint', { lesson, qasm, level, locale }); }
  async signer() { return (await this.send('signer')).did; }

  cancel() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    this.failAll('cancelled');
  }
}
