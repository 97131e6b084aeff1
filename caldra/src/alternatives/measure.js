// Two small measures of the Alternatives pane: how many lines one program changes from another
// (comments cut, blank lines dropped, the longest common subsequence kept), and which of a set
// of candidates the engine rates best (fewest T gates, then two-qubit gates, depth, gates).

const programLines = (text) => String(text ?? '').split('\n')
  .map((line) => { const at = line.indexOf('//'); return (at >= 0 ? line.slice(0, at) : line).trim(); })
  .filter(Boolean);

export function lineDistance(a, b) {
  const x = programLines(a);
  const y = programLines(b);
  // One row of the common-subsequence table at a time.
  let previous = new Array(y.length + 1).fill(0);
  for (let i = 1; i <= x.length; ++i) {
    const row = new Array(y.length + 1).fill(0);
    for (let j = 1; j <= y.length; ++j) {
      row[j] = x[i - 1] === y[j - 1] ? previous[j - 1] + 1 : Math.max(previous[j], row[j - 1]);
    }
    previous = row;
  }
  const common = previous[y.length];
  return { changed: (x.length - common) + (y.length - common), of: Math.max(x.length, y.length) };
}

const bestKey = (m) => ['t_count', 'two_qubit', 'depth', 'gates'].map((k) => Number(m?.[k] ?? 0) || 0);

// -1 for none; the earliest of equal keys.
export function bestIndex(measures) {
  let best = -1;
  let bestAt = null;
  (measures ?? []).forEach((m, i) => {
    const key = bestKey(m);
    const k = bestAt === null ? -1 : key.findIndex((v, at) => v !== bestAt[at]);
    if (bestAt === null || (k >= 0 && key[k] < bestAt[k])) {
      best = i;
      bestAt = key;
    }
  });
  return best;
}
