// The number forms of the state views: `fixed` (a count of decimals, "—" when not a finite
// number) and `signed` (the same with "+" or the minus sign U+2212 before the magnitude). A value
// that rounds to zero is written without a sign of its own ("0.000", "+0.000"), never "-0.000".
const isNumber = (value) => typeof value === 'number' && Number.isFinite(value);

export function fixed(value, decimals = 3) {
  if (!isNumber(value)) return '—';
  const text = Math.abs(value).toFixed(decimals);
  return value < 0 && Number(text) !== 0 ? `-${text}` : text;
}

export function signed(value, decimals = 3) {
  if (!isNumber(value)) return '—';
  const text = Math.abs(value).toFixed(decimals);
  return `${value < 0 && Number(text) !== 0 ? '\u2212' : '+'}${text}`;
}

// A complex entry as "+0.7071 − 0.0000i".
export function complexText(re, im, decimals = 4) {
  return `${signed(re, decimals)} ${isNumber(im) && im < 0 && Number(Math.abs(im).toFixed(decimals)) !== 0 ? '−' : '+'} ${fixed(isNumber(im) ? Math.abs(im) : im, decimals)}i`;
}
