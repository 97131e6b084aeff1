// The desktop engine: each engine method is one of the desktop program's named commands, sent
// through the shell's invoke function; an answer with an "error" member fails the call, except
// for the methods whose answers carry their failures as members the caller reads.
const json = (value) => JSON.stringify(value);
const orEmpty = (value) => json(value ?? {});

export class DesktopEngine {
  constructor(invoke) {
    this.where = 'this computer';
    this.invoke = invoke;
  }

  async call(name, args = {}) {
    const answer = JSON.parse(await this.invoke(name, args));
    if (answer && typeof answer === 'object' && answer.error) throw new Error(String(answer.error));
    return answer;
  }

  async whole(name, args = {}) {
    return JSON.parse(await this.invoke(name, args));
  }

  run(request) { return this.call('run_job', { request: json(request) }); }
  plan(request) { return this.call('plan_job', { request: json(request) }); }
  methods() { return this.call('methods'); }
  lint(qasm) { return this.whole('lint', { qasm }); }
  lintWith(qasm, inputs) { return this.whole('lint', { qasm, inputs: orEmpty(inputs) }); }
  critique(qasm) { return this.whole('critique', { qasm }); }
  critiqueWith(qasm, inputs) { return this.whole('critique', { qasm, inputs: orEmpty(inputs) }); }
  draw(qasm, width) { return this.call('draw', { qasm, width }); }
  layout(qasm) { return this.call('layout', { qasm }); }
  verify(job) { return this.call('verify', { job: typeof job === 'string' ? job : json(job) }); }
  equivalent(a, b) { return this.call('equivalent', { a, b }); }
  convert(request) { return this.whole('convert', { request: json(request) }); }
  variants(qasm) { return this.call('variants', { qasm }); }
  shortcuts(qasm, thorough) { return this.call('shortcuts', { qasm, thorough: thorough ?? false }); }
  compile(request) { return this.call('compile', { request: json(request) }); }
  targets() { return this.call('targets'); }
  target(spec) { return this.call('target', { spec }); }
  targetPlace(qasm, target) { return this.call('target_place', { qasm, target: json(target) }); }
  estimate(request) { return this.call('estimate', { request: json(request) }); }
  estimateVerify(body) { return this.call('estimate_verify', { body: json(body) }); }
  qec(name, args) { return this.call('qec', { op: name, args: orEmpty(args) }); }
  pulse(name, args) { return this.call('pulse', { op: name, args: orEmpty(args) }); }
  landscape(name, request) { return this.call('landscape', { op: name, request: orEmpty(request) }); }
  verdict(job, intent) {
    return this.call('verdict', { job: json(job), intent: intent === undefined || intent === null ? '' : json(intent) });
  }
  repair(qasm, options) { return this.call('repair', { qasm, options: orEmpty(options) }); }
  instantiate(qasm, inputs) { return this.call('instantiate', { qasm, inputs: orEmpty(inputs) }); }
  discoverEvaluate(spec, source) { return this.call('discover_evaluate', { spec: json(spec), source }); }
  discoverStart(spec) { return this.call('discover_start', { spec: json(spec) }); }
  discoverSubmit(spec, archive, source, parent, proposer, note) {
    return this.call('discover_submit', {
      spec: json(spec), archive: json(archive), source, parent: parent ?? null, proposer, note: note ?? null,
    });
  }
  discoverSearch(spec, archive, seed, evaluations) {
    return this.call('discover_search', { spec: json(spec), archive: json(archive), seed, evaluations });
  }
  discoverNovelty(spec, archive, entry) {
    return this.call('discover_novelty', { spec: json(spec), archive: json(archive), id: entry });
  }
  history(name, args) { return this.call('history', { name, args: json(args) }); }
  locks(name, args) { return this.call('locks', { name, args: json(args) }); }
  novelty(args) { return this.call('novelty', { args: json(args) }); }
  taste(name, args) { return this.call('taste', { name, args: json(args) }); }
  rewrite(name, args) { return this.call('rewrite', { name, args: json(args) }); }
  converge(name, args) { return this.call('converge', { name, args: json(args) }); }
  study(name, args) { return this.call('study', { name, args: json(args) }); }
  debug(name, args) { return this.call('debug', { name, args: json(args) }); }
  visualEdit(qasm, edit) { return this.call('visual_edit', { qasm, edit: json(edit) }); }
  picture(qasm, format) { return this.call('picture', { qasm, format }); }
  answer(name, args) { return this.whole('answer', { op: name, args: orEmpty(args) }); }
  // The model server's answer text, as it came; the model client reads it.
  chat(endpoint, body) { return this.invoke('chat', { endpoint, body }); }
  models(endpoint) { return this.invoke('models', { endpoint }); }
  telemetry(name, args) { return this.whole('telemetry', { op: name, args: orEmpty(args) }); }
  course(locale) { return this.call('course', { locale }); }
  courseLesson(lesson, locale) { return this.call('course_lesson', { lesson, locale }); }
  courseCheck(lesson, qasm, locale) { return this.call('course_check', { lesson, qasm, locale }); }
  courseHint(lesson, qasm, level, locale) { return this.call('course_hint', { lesson, qasm, level, locale }); }
  async signer() { return (await this.call('signer')).did; }
  saveJob(name, job) { return this.call('save_job', { name, job: JSON.stringify(job, null, 2) }); }
  saveProgram(name, text) { return this.call('save_program', { name, text }); }

  cancel() { sendCancel(this.invoke); }
}

// The desktop's `cancel`, sent and forgotten: neither its answer nor its failure is reported.
export function sendCancel(invoke) {
  try {
    Promise.resolve(invoke('cancel', {})).catch(() => {});
  } catch {
    // A bridge that throws at once is as silent as one that fails later.
  }
}
