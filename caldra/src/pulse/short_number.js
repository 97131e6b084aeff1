// shortNumber(x, d = 3): large (10^4 and up) and tiny (below 0.001, not 0) sizes in exponent
// form with d - 1 decimals; otherwise rounded to d decimals, trailing zeros dropped.
export function shortNumber(value, decimals = 3) {
  const x = Number(value);
  if (!Number.isFinite(x)) return String(x);
  const size = Math.abs(x);
  if (size >= 1e4 || (x !== 0 && size < 0.001)) return x.toExponential(Math.max(decimals - 1, 0));
  const rounded = Number(x.toFixed(decimals));
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

// "1 frame", "2 frames": the count and its word, with a final "s" unless the count is 1.
export const counted = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;
