// The run history: the IndexedDB database "vop-caldra" (store "jobs", key path "key") holding
// the newest 200 runs, mirrored by an in-memory list that answers when the database cannot be
// opened. Failures of the database are swallowed: the in-memory list still holds the runs.
//
// runStore({ indexedDB }) -> { saveRun(record), loadRuns() -> records newest first, clearRuns() }
// A record: { key, saved (ms since the epoch), where, title, job }.
export const DB_NAME = 'vop-caldra';
export const STORE = 'jobs';
export const KEEP = 200;

const newestFirst = (a, b) => (Number(b.saved) || 0) - (Number(a.saved) || 0);

function open(factory) {
  return new Promise((resolve, reject) => {
    if (!factory) { reject(new Error('no IndexedDB here')); return; }
    const asked = factory.open(DB_NAME, 1);
    asked.onupgradeneeded = () => {
      if (!asked.result.objectStoreNames.contains(STORE)) asked.result.createObjectStore(STORE, { keyPath: 'key' });
    };
    asked.onsuccess = () => resolve(asked.result);
    asked.onerror = () => reject(asked.error ?? new Error('the history database did not open'));
    asked.onblocked = () => reject(new Error('the history database is blocked'));
  });
}

// One transaction on the store, opened anew; answers the result of what `work` asked.
async function transact(factory, mode, work) {
  const db = await open(factory);
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      const asked = work(tx.objectStore(STORE));
      tx.oncomplete = () => resolve(asked?.result);
      tx.onerror = () => reject(tx.error ?? new Error('the history transaction failed'));
      tx.onabort = () => reject(tx.error ?? new Error('the history transaction was aborted'));
    });
  } finally {
    db.close();
  }
}

export function runStore({ indexedDB = globalThis.indexedDB } = {}) {
  let memory = [];

  const loadRuns = async () => {
    try {
      const all = await transact(indexedDB, 'readonly', (store) => store.getAll());
      return [...(all ?? [])].sort(newestFirst);
    } catch {
      return [...memory];
    }
  };

  const saveRun = async (record) => {
    memory = [record, ...memory.filter((r) => r.key !== record.key)].slice(0, KEEP);
    try {
      await transact(indexedDB, 'readwrite', (store) => store.put(record));
      const all = await loadRuns();
      if (all.length > KEEP) {
        const drop = all.slice(KEEP).map((r) => r.key);
        await transact(indexedDB, 'readwrite', (store) => { for (const key of drop) store.delete(key); });
      }
    } catch {
      // The in-memory list keeps the run.
    }
  };

  const clearRuns = async () => {
    memory = [];
    try {
      await transact(indexedDB, 'readwrite', (store) => store.clear());
    } catch {
      // Nothing is left in memory either way.
    }
  };

  return { saveRun, loadRuns, clearRuns };
}
