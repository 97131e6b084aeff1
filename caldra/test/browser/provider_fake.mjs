// An open provider faked on 127.0.0.1 for the hardware runs' browser tests: a two-qubit device
// named "pair"; `fake.free`, `fake.status` and `fake.counts` are what it says next, `fake.ops`
// what it was asked; `fake.statusHeld` holds each status answer that many milliseconds. `startProvider()` also writes a provider list naming it "lab"; the caller
// starts the desktop with VOP_RODAVAR_PROVIDERS set to `list` (see `withProviders`).
import { createServer } from 'node:http';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const fake = { free: true, status: 'done', ops: [], jobs: 0, counts: null, statusHeld: 0 };

function answerFor(message) {
  const op = message.op ?? '';
  fake.ops.push(op);
  const answer = { ok: true };
  if (op === 'describe') {
    Object.assign(answer, { qubits: 2, native_gates: ['rz', 'sx', 'x', 'cz'], connectivity: [[0, 1]], provenance: 'simulator', device: 'pair' });
    answer.billing = fake.free ? { free: true } : { unit: 'task', price: '3.20', currency: 'USD' };
  } else if (op === 'estimate') {
    Object.assign(answer, fake.free ? { free: true } : { free: false, amount: '3.20', currency: 'USD', unit: 'task' });
  } else if (op === 'submit') {
    fake.jobs += 1;
    answer.job = `p-${fake.jobs}`;
  } else if (op === 'status') {
    answer.status = fake.status;
  } else if (op === 'result') {
    Object.assign(answer, { counts: fake.counts ?? { '00': 52, 11: 48 }, counts_source: 'shots' });
  } else if (op === 'cancel') {
    answer.status = 'cancelled';
  } else {
    return { ok: false, error: { code: 'unsupported', message: 'not here' } };
  }
  return answer;
}

export async function startProvider() {
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      let message = {};
      try { message = JSON.parse(body); } catch { /* answered as unsupported */ }
      res.setHeader('content-type', 'application/json');
      const text = JSON.stringify(answerFor(message));
      const held = message.op === 'status' ? fake.statusHeld : 0;
      if (held) setTimeout(() => res.end(text), held); else res.end(text);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const folder = mkdtempSync(join(tmpdir(), 'caldra-hw-providers-'));
  const list = join(folder, 'providers.json');
  writeFileSync(list, JSON.stringify({
    version: 1, providers: [{ name: 'lab', kind: 'http', endpoint: `http://127.0.0.1:${server.address().port}/x` }],
  }));
  return {
    list,
    close: () => {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Runs `start` (which starts a desktop) with the provider list in the environment, then puts
// the environment back.
export async function withProviders(list, start) {
  const before = process.env.VOP_RODAVAR_PROVIDERS;
  process.env.VOP_RODAVAR_PROVIDERS = list;
  try { return await start(); } finally {
    if (before === undefined) delete process.env.VOP_RODAVAR_PROVIDERS; else process.env.VOP_RODAVAR_PROVIDERS = before;
  }
}
