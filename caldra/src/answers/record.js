// The correctness record: an opt-in log, kept only in this browser, of how far the engine
// checked each answer of a model, with the user's decision.
export const RECORD_KEY = 'vop.caldra.telemetry';

function readStored(storage) {
  try {
    const value = JSON.parse(storage.getItem(RECORD_KEY) ?? 'null');
    if (value && typeof value === 'object' && Array.isArray(value.records)) return { on: Boolean(value.on), records: value.records };
  } catch {
    // a stored value that does not read starts an empty record
  }
  return { on: false, records: [] };
}

export class CorrectnessRecord {
  constructor(engine, storage, clock = () => Date.now()) {
    this.engine = engine;
    this.storage = storage;
    this.clock = clock;
    this.state = readStored(storage);
    this.listeners = [];
  }

  write() {
    try {
      this.storage.setItem(RECORD_KEY, JSON.stringify(this.state));
    } catch {
      // a write that fails is ignored
    }
    for (const listener of this.listeners) listener();
  }

  on() { return this.state.on; }
  set(flag) { this.state.on = Boolean(flag); this.write(); }
  records() { return this.state.records.map((r) => structuredClone(r)); }
  onChange(listener) { this.listeners.push(listener); }

  async record(fields) {
    if (!this.state.on) return undefined;
    const answer = await this.engine.telemetry('record', { fields: { at: this.clock(), surface: 'caldra', ...fields } });
    if (!answer || answer.error || !this.state.on) return undefined;
    this.state.records.push(answer);
    this.write();
    return this.state.records.length - 1;
  }

  decide(index, decision) {
    if (!this.state.on || !this.state.records[index]) return;
    this.state.records[index].decision = decision;
    this.write();
  }

  clear() { this.state.records = []; this.write(); }
  corpus() { return this.engine.telemetry('corpus', { records: this.state.records }); }
}

// The fields of an answer of the Answer views panel.
export function answerRecordFields(answer, values) {
  const statements = answer?.statements ?? [];
  const byName = new Map(statements.map((s) => [s.name, s]));
  const codes = (answer?.diagnostics ?? []).map((d) => d.code);
  for (const result of values.values()) {
    for (const code of result?.codes ?? []) if (!codes.includes(code)) codes.push(code);
  }
  const programOf = (name) => byName.get(name)?.qasm ?? null;
  const fields = { codes, program: statements.find((s) => s.kind === 'program' && s.reads)?.qasm ?? null };
  const receipt = statements.find((s) => s.view === 'Receipt' && values.get(s.name)?.ok);
  fields.receipt = receipt ? values.get(receipt.name).value?.result?.receipt?.digest ?? null : null;
  const verdict = statements.find((s) => s.view === 'Verdict' && values.get(s.name)?.ok);
  fields.verdict = verdict ? { level: values.get(verdict.name).value?.level, holds: values.get(verdict.name).value?.holds } : null;
  fields.intent = null;
  const call = verdict?.expr?.args?.[0];
  const intent = call?.call === 'Check' ? call.args?.[1] : null;
  if (intent?.object) {
    const members = intent.object;
    if (members.length === 1 && ['equivalent', 'prepares'].includes(members[0][0]) && members[0][1].ref) {
      fields.intent = { [members[0][0]]: programOf(members[0][1].ref) };
    } else {
      fields.intent = { distribution: Object.fromEntries(members.map(([k, v]) => [k, v.value])) };
    }
  } else if (intent?.ref) {
    fields.intent = { equivalent: programOf(intent.ref) };
  }
  return fields;
}
