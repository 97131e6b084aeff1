// A small stand-in for the engine's `history` command, for the page's tests while the desktop
// has none: the same operations, arguments and answer shapes, a line diff by longest common
// subsequence, a digest over each version's fields and its parents' digests (sha-256 here),
// blame by the first parent and gates counted as the lines that apply a gate. It keeps no
// state: every call carries the history, as with the engine.
//
// fakeHistory(op, args) -> answer (throws Error(message) on a refusal)
// routeHistory(page, { wait(op) }) -> the calls it saw ({ op, args }), once /invoke/history is
//   routed to fakeHistory; each answer waits for wait(op), when given
import { createHash } from 'node:crypto';

export const splitLines = (text) => String(text).split('\n');

// The hunks between two texts: { line (1-based first old line), removed, added, a, b, c, d }.
export function diffTexts(base, proposed) {
  const a = splitLines(base), b = splitLines(proposed);
  const n = a.length, m = b.length;
  const len = Array.from({ length: n + 1 }, () => new Int32Array(m + 1));
  for (let i = n - 1; i >= 0; --i) for (let j = m - 1; j >= 0; --j) {
    len[i][j] = a[i] === b[j] ? len[i + 1][j + 1] + 1 : Math.max(len[i + 1][j], len[i][j + 1]);
  }
  const pairs = [];
  for (let i = 0, j = 0; i < n && j < m;) {
    if (a[i] === b[j]) { pairs.push([i, j]); ++i; ++j; } else if (len[i + 1][j] >= len[i][j + 1]) ++i; else ++j;
  }
  const hunks = [];
  let ci = 0, cj = 0;
  for (const [i, j] of [...pairs, [n, m]]) {
    if (ci < i || cj < j) hunks.push({ line: ci + 1, removed: a.slice(ci, i), added: b.slice(cj, j), a: ci, b: i, c: cj, d: j });
    ci = i + 1; cj = j + 1;
  }
  return { hunks, pairs };
}

function applyChanges(base, proposed, accepted) {
  const { hunks } = diffTexts(base, proposed);
  for (const k of accepted) {
    if (!(k < hunks.length)) throw new Error(`change ${k}: the proposal makes ${hunks.length} change${hunks.length === 1 ? '' : 's'}`);
  }
  const a = splitLines(base), b = splitLines(proposed);
  const taken = new Set(accepted);
  const out = [];
  let at = 0;
  hunks.forEach((h, k) => {
    out.push(...a.slice(at, h.a));
    out.push(...(taken.has(k) ? b.slice(h.c, h.d) : a.slice(h.a, h.b)));
    at = h.b;
  });
  out.push(...a.slice(at));
  return out.join('\n');
}

const sorted = (value) => (Array.isArray(value) ? value.map(sorted) : value && typeof value === 'object'
  ? Object.fromEntries(Object.keys(value).sort().map((k) => [k, sorted(value[k])])) : value);

export function digestOf(parentDigests, v) {
  const fields = { parents: parentDigests, source: v.source, by: v.by, how: v.how, note: v.note ?? null, review: v.review ?? null, at: v.at };
  return createHash('sha256').update(JSON.stringify(sorted(fields))).digest('hex');
}

const give = (op, args, name) => {
  const value = args?.[name];
  if (typeof value !== 'string') throw new Error(`${op}: give "${name}"`);
  return value;
};
const versionsOf = (op, args) => {
  if (!args || !('history' in args)) throw new Error(`${op}: give "history"`);
  if (!Array.isArray(args.history?.versions)) throw new Error('not a history: missing field `versions`');
  return structuredClone(args.history.versions);
};
const byOf = (op, args) => {
  if (!args?.by || typeof args.by !== 'object') throw new Error(`${op}: by: invalid type: null, expected struct By`);
  return args.by;
};
const findIn = (versions, id) => {
  const found = versions.find((v) => v.id === id);
  if (!found) throw new Error(`${id}: no such version`);
  return found;
};

function make(versions, parents, fields) {
  const v = { id: `v${versions.length}` };
  if (parents.length) v.parents = parents.map((p) => p.id);
  Object.assign(v, { source: fields.source, by: fields.by, how: fields.how });
  if (typeof fields.note === 'string' && fields.note) v.note = fields.note;
  if (fields.review) v.review = fields.review;
  v.at = Number.isInteger(fields.at) && fields.at >= 0 ? fields.at : 0;
  v.digest = digestOf(parents.map((p) => p.digest), v);
  v.seal = { alg: 'ed25519', digest: v.digest, fake: true };
  versions.push(v);
  return { history: { versions }, version: v.id };
}

function heads(versions) {
  const named = new Set(versions.flatMap((v) => v.parents ?? []));
  return new Set(versions.filter((v) => !named.has(v.id)).map((v) => v.id));
}

function check(versions) {
  const problems = [];
  const seen = new Map();
  let sealed = 0;
  versions.forEach((v, k) => {
    if (v.id !== `v${k}`) problems.push(`version ${k} is named ${v.id}, not v${k}`);
    const parents = (v.parents ?? []).map((id) => seen.get(id));
    if (parents.some((p) => p === undefined)) problems.push(`${v.id}: a parent is not an earlier version`);
    else if (digestOf(parents.map((p) => p.digest), v) !== v.digest) problems.push(`${v.id}: its digest does not recompute`);
    if (v.seal) sealed += 1;
    seen.set(v.id, v);
  });
  return { ok: problems.length === 0, versions: versions.length, sealed, problems };
}

const GATE = /^\s*(h|x|y|z|s|sdg|t|tdg|sx|rx|ry|rz|p|u|cx|cy|cz|ch|cp|swap|ccx|ccz)\b/;

// Each line's credit through first parents: kept lines keep theirs, the rest are the version's.
function credits(versions, target) {
  const byId = new Map();
  for (const v of versions.slice(0, target + 1)) {
    const parent = v.parents?.length ? byId.get(v.parents[0]) : null;
    const lines = splitLines(v.source).map(() => null);
    if (parent) for (const [i, j] of diffTexts(parent.v.source, v.source).pairs) lines[j] = parent.lines[i];
    byId.set(v.id, { v, lines: lines.map((c) => c ?? { version: v.id, hand: v.by.kind }) });
  }
  return byId.get(versions[target].id).lines;
}

function authorship(versions, v, lines) {
  const source = splitLines(v.source);
  const gates = {}, counts = {}, rows = new Map();
  let gateTotal = 0, lineTotal = 0;
  source.forEach((line, i) => {
    const credit = lines[i];
    const trimmed = line.trim();
    // One row per hand and author, as the engine counts them: two versions by one hand are one row.
    const by = findIn(versions, credit.version).by;
    const key = JSON.stringify([credit.hand, by.kind, by.name ?? null]);
    const row = rows.get(key) ?? { hand: credit.hand, by, gates: 0, lines: 0 };
    rows.set(key, row);
    if (trimmed && !trimmed.startsWith('//')) { counts[credit.hand] = (counts[credit.hand] ?? 0) + 1; lineTotal += 1; row.lines += 1; }
    if (GATE.test(line)) { gates[credit.hand] = (gates[credit.hand] ?? 0) + 1; gateTotal += 1; row.gates += 1; }
  });
  const contributors = [...rows.values()].map((r) => ({ kind: r.by.kind, ...(r.by.name ? { name: r.by.name } : {}), hand: r.hand, gates: r.gates, lines: r.lines }))
    .sort((x, y) => y.gates - x.gates || y.lines - x.lines);
  return { gates, lines: counts, of: { gates: gateTotal, lines: lineTotal }, contributors };
}

function attest(versions, id, inputs) {
  const v = findIn(versions, id);
  const index = versions.indexOf(v);
  const summary = authorship(versions, v, credits(versions, index));
  const reached = new Set();
  const walk = [v];
  while (walk.length) {
    const at = walk.pop();
    if (reached.has(at.id)) continue;
    reached.add(at.id);
    for (const p of at.parents ?? []) { const found = versions.find((x) => x.id === p); if (found) walk.push(found); }
  }
  const answer = { head: v.digest, version: id, versions: reached.size, ...summary };
  if (inputs && Object.keys(inputs).length) answer.inputs = Object.fromEntries(Object.entries(inputs).sort());
  return answer;
}

export function fakeHistory(op, args) {
  const at = Number.isInteger(args?.at) && args.at >= 0 ? args.at : 0;
  switch (op) {
    case 'start': {
      const source = give(op, args, 'source');
      return make([], [], { source, by: byOf(op, args), how: 'start', note: args.note, at });
    }
    case 'commit': {
      const versions = versionsOf(op, args);
      const parent = give(op, args, 'parent');
      const source = give(op, args, 'source');
      const by = byOf(op, args);
      const p = findIn(versions, parent);
      if (p.source === source) throw new Error(`nothing changed from ${parent}`);
      return make(versions, [p], { source, by, how: 'edit', note: args.note, at });
    }
    case 'merge': {
      const versions = versionsOf(op, args);
      const a = give(op, args, 'a'), b = give(op, args, 'b');
      const source = give(op, args, 'source');
      const by = byOf(op, args);
      const pa = findIn(versions, a), pb = findIn(versions, b);
      if (pa === pb) throw new Error(`${a} cannot be merged with itself`);
      return make(versions, [pa, pb], { source, by, how: 'merge', note: args.note, at });
    }
    case 'propose': {
      const versions = versionsOf(op, args);
      const blocked = [...new Set(args.blocked ?? [])].sort((x, y) => x - y);
      const parent = give(op, args, 'parent');
      const proposed = give(op, args, 'proposed');
      const accepted = args.accepted ?? [];
      const by = byOf(op, args);
      for (const k of accepted) if (blocked.includes(k)) throw new Error(`change ${k} is blocked by the rules, so it cannot be accepted`);
      const p = findIn(versions, parent);
      const { hunks } = diffTexts(p.source, proposed);
      if (!hunks.length) throw new Error(`the proposal is ${parent} as it is`);
      const source = applyChanges(p.source, proposed, accepted);
      const review = { proposed, offered: hunks.length, accepted: [...new Set(accepted)].sort((x, y) => x - y) };
      if (blocked.length) review.blocked = blocked;
      return make(versions, [p], { source, by, how: 'proposal', note: args.note, review, at });
    }
    case 'changes': {
      const base = give(op, args, 'base');
      const proposed = give(op, args, 'proposed');
      return { changes: diffTexts(base, proposed).hunks.map(({ line, removed, added }) => ({ line, removed, added })) };
    }
    case 'apply': {
      const base = give(op, args, 'base');
      const proposed = give(op, args, 'proposed');
      return { source: applyChanges(base, proposed, args.accepted ?? []) };
    }
    case 'log': {
      const versions = versionsOf(op, args);
      const headSet = heads(versions);
      const entries = versions.map((v) => {
        const first = v.parents?.length ? versions.find((x) => x.id === v.parents[0]) : null;
        const { hunks } = diffTexts(first ? first.source : '', v.source);
        const entry = {
          id: v.id, parents: v.parents ?? [], by: v.by, how: v.how, at: v.at,
          added: hunks.reduce((s, h) => s + h.added.length, 0), removed: hunks.reduce((s, h) => s + h.removed.length, 0),
          head: headSet.has(v.id), sealed: Boolean(v.seal),
        };
        if (v.note !== undefined) entry.note = v.note;
        if (v.review) entry.review = { offered: v.review.offered, accepted: v.review.accepted.length, blocked: (v.review.blocked ?? []).length };
        return entry;
      });
      return { versions: entries, check: check(versions) };
    }
    case 'blame': {
      const versions = versionsOf(op, args);
      const id = give(op, args, 'version');
      const v = findIn(versions, id);
      const lines = credits(versions, versions.indexOf(v));
      const summary = authorship(versions, v, lines);
      const gates = splitLines(v.source).flatMap((line, i) => (GATE.test(line) ? [lines[i].hand] : []));
      return { version: id, lines, authorship: summary, gates, unread: null };
    }
    case 'attest': {
      const versions = versionsOf(op, args);
      return attest(versions, give(op, args, 'version'), args.inputs);
    }
    case 'check_job': {
      const versions = versionsOf(op, args);
      if (!args || !('job' in args)) throw new Error('check_job: give "job"');
      const request = args.job?.request ?? args.job;
      const head = request?.history?.head;
      if (typeof head !== 'string') throw new Error('the request\'s history names no head');
      const v = versions.find((x) => x.digest === head);
      if (!v) throw new Error(`no version here has the digest ${head}`);
      const problems = [...check(versions).problems];
      const fresh = attest(versions, v.id, request.history.inputs);
      if (JSON.stringify(sorted(fresh)) !== JSON.stringify(sorted(request.history))) problems.push(`the request's account of ${v.id} is not the history's`);
      if (request.qasm !== v.source) problems.push(`the job did not run ${v.id}'s program`);
      return { ok: problems.length === 0, version: v.id, problems };
    }
    default:
      throw new Error(`${op}: no such call on a history`);
  }
}

export async function routeHistory(page, { wait = null } = {}) {
  const calls = [];
  await page.route('**/invoke/history', async (route) => {
    const body = JSON.parse(route.request().postData() ?? '{}');
    let answer;
    try {
      const args = JSON.parse(body.args);
      calls.push({ op: body.name, args });
      answer = fakeHistory(body.name, args);
    } catch (error) {
      answer = { error: error.message };
    }
    if (wait) await wait(body.name);
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) });
  });
  return calls;
}
