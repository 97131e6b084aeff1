// The browser engine's worker's work: loads the engine package once, keeps one engine instance per
// seed and memory budget, runs one operation per message and answers {id, ok, value|error}; worker.js feeds it.
const PASS_WHOLE = new Set(['lint', 'critique', 'lint_with', 'critique_with', 'answer', 'telemetry']);
let pkg = null;
let instance = null;
let instanceKey = '';

const json = (value) => JSON.stringify(value);
const orEmpty = (value) => json(value ?? {});
const asText = (value) => (typeof value === 'string' ? value : json(value));

function engineFor(message) {
  const key = `${message.seed.join(',')}/${message.memoryMb}`;
  if (!instance || key !== instanceKey) {
    if (instance && typeof instance.free === 'function') instance.free();
    instance = new pkg.RodavarEngine(new Uint8Array(message.seed), message.memoryMb);
    instanceKey = key;
  }
  return instance;
}

function answerCall(m) {
  const { name, args = {} } = m;
  switch (name) {
    case 'parse': return pkg.engine_answer_parse(args.text);
    case 'snapshot': {
      const stream = new pkg.AnswerStream();
      try {
        stream.push(args.text);
        return stream.snapshot();
      } finally {
        stream.free();
      }
    }
    case 'value': return engineFor(m).answer_value(args.text, args.name, Boolean(args.complete));
    case 'values': {
      const results = {};
      for (const name of Array.isArray(args.names) ? args.names : []) {
        if (typeof name === 'string' && !(name in results)) {
          results[name] = JSON.parse(engineFor(m).answer_value(args.text, name, Boolean(args.complete)));
        }
      }
      return json({ format: 'vop.rodavar.answer/1', results });
    }
    case 'evaluate': return engineFor(m).answer_evaluate(args.text);
    case 'verify': return pkg.engine_answer_verify(args.text, m.memoryMb);
    case 'marker': return pkg.engine_answer_marker(args.statement, json(args.sealed));
    case 'prompt': return pkg.engine_answer_prompt();
    default: throw new Error(`no answer call ${name}`);
  }
}

function telemetryCall(m) {
  const args = m.args ?? {};
  if (m.name === 'record') return pkg.engine_telemetry_record(orEmpty(args.fields));
  if (m.name === 'corpus') return pkg.engine_telemetry_corpus(json(args.records ?? []));
  throw new Error(`no telemetry call ${m.name}`);
}

function operate(m) {
  const e = () => engineFor(m);
  switch (m.op) {
    case 'run': case 'plan': case 'compile': case 'estimate': return e()[m.op](json(m.request));
    case 'methods': return e().methods();
    case 'signer': return json({ did: e().signer_did() });
    case 'qec': case 'pulse': case 'history': case 'study': return e()[m.op](m.name, orEmpty(m.args));
    case 'landscape': return e().landscape(m.name, orEmpty(m.request));
    case 'discover_start': return e().discover_start(json(m.spec));
    case 'discover_submit':
      return e().discover_submit(json(m.spec), json(m.archive), m.source, m.parent ?? undefined, m.proposer, m.note ?? undefined);
    case 'discover_search': return e().discover_search(json(m.spec), json(m.archive), m.from >>> 0, m.evaluations >>> 0);
    case 'lint': case 'layout': case 'critique': case 'variants': return pkg[`engine_${m.op}`](m.qasm);
    case 'draw': return pkg.engine_draw(m.qasm, m.width ?? 100);
    case 'verify': return pkg.engine_verify(asText(m.job));
    case 'equivalent': return pkg.engine_equivalent(m.a, m.b);
    case 'convert': return pkg.engine_convert(json(m.request));
    case 'shortcuts': return pkg.engine_shortcuts(m.qasm, Boolean(m.thorough));
    case 'targets': return pkg.engine_targets();
    case 'target': return pkg.engine_target(m.spec);
    case 'target_place': return pkg.engine_target_place(m.qasm, json(m.target));
    case 'estimate_verify': return pkg.engine_estimate_verify(json(m.body));
    case 'verdict':
      return pkg.engine_verdict(json(m.job), m.intent === undefined || m.intent === null ? '' : json(m.intent), m.memoryMb);
    case 'repair': return pkg.engine_repair(m.qasm, orEmpty(m.options));
    case 'lint_with': case 'critique_with': case 'instantiate': return pkg[`engine_${m.op}`](m.qasm, orEmpty(m.inputs));
    case 'discover_evaluate': return pkg.engine_discover_evaluate(json(m.spec), m.source);
    case 'discover_novelty': return pkg.engine_discover_novelty(json(m.spec), json(m.archive), m.entry);
    case 'locks': case 'converge': case 'rewrite': case 'taste': case 'debug': return pkg[`engine_${m.op}`](m.name, orEmpty(m.args));
    case 'novelty': return pkg.engine_novelty(orEmpty(m.args));
    case 'visual_edit': return pkg.engine_visual_edit(m.qasm, orEmpty(m.edit));
    case 'picture': return pkg.engine_picture(m.qasm, m.format);
    case 'answer': return answerCall(m);
    case 'telemetry': return telemetryCall(m);
    case 'course': return pkg.engine_course(m.locale ?? 'en');
    case 'course_lesson': return pkg.engine_course_lesson(m.lesson, m.locale ?? 'en');
    case 'course_check': return pkg.engine_course_check(m.lesson, m.qasm, m.locale ?? 'en', m.memoryMb);
    case 'course_hint': return pkg.engine_course_hint(m.lesson, m.qasm ?? '', m.level >>> 0, m.locale ?? 'en', m.memoryMb);
    default: throw new Error(`no operation ${m.op}`);
  }
}

let loading = null;

// One message: load the package on the first, run the operation, answer.
export async function handle(message, importer = (url) => import(url)) {
  try {
    if (!loading) {
      loading = (async () => {
        const module = await importer(message.pkg);
        await module.default();
        pkg = module;
      })();
    }
    await loading;
    const value = JSON.parse(operate(message));
    if (value && typeof value === 'object' && value.error && !PASS_WHOLE.has(message.op)) {
      return { id: message.id, ok: false, error: String(value.error) };
    }
    return { id: message.id, ok: true, value };
  } catch (error) {
    return { id: message.id, ok: false, error: error?.message ?? String(error) };
  }
}

