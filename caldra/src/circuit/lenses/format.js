// The lenses' figures as text: bytes, a route's time at the reference rate, a distance in
// exponent form with superscript digits, and a route's size.
//
// formatBytes(n), formatRouteTime(seconds), formatDistance(d), routeSize(size) -> text
import { translate } from '../../translate.js';

const BINARY_UNITS = [['EiB', 60], ['PiB', 50], ['TiB', 40], ['GiB', 30], ['MiB', 20], ['KiB', 10]];

export function formatBytes(bytes) {
  const n = Number(bytes);
  if (!Number.isFinite(n)) return '';
  // Past the exbibytes a unit says nothing more than the power of two.
  if (n >= 2 ** 70) return `2^${Math.log2(n).toFixed(1)} B`;
  for (const [unit, power] of BINARY_UNITS) {
    if (n < 2 ** power) continue;
    const quotient = n / 2 ** power;
    return `${quotient < 10 ? quotient.toFixed(1) : quotient.toFixed(0)} ${unit}`;
  }
  return `${Math.round(n)} B`;
}

// A year here is 31,500,000 s: the figure is an order of magnitude, not a calendar.
export function formatRouteTime(seconds) {
  const s = Number(seconds);
  if (!Number.isFinite(s)) return '';
  if (s < 0.001) return translate('shortcuts_view.under_ms');
  if (s < 1) return `${Math.round(s * 1000)} ms`;
  if (s < 120) return `${Math.round(s)} s`;
  if (s < 7200) return `${Math.round(s / 60)} min`;
  if (s < 172800) return `${Math.round(s / 3600)} h`;
  if (s < 63000000) return translate('shortcuts_view.days', { n: Math.round(s / 86400) });
  return translate('shortcuts_view.years', { n: (s / 31500000).toExponential(1) });
}

const SUPERSCRIPT = '⁰¹²³⁴⁵⁶⁷⁸⁹';

export function formatDistance(distance) {
  if (distance === null || distance === undefined || distance === '') return '';
  const d = Number(distance);
  if (d === 0) return '0';
  if (!Number.isFinite(d)) return String(distance);
  const text = d.toExponential(2);
  if (Math.abs(d) >= 1) return text;
  return text.replace(/e-(\d+)$/, (_, digits) => `·10⁻${[...digits].map((c) => SUPERSCRIPT[Number(c)]).join('')}`);
}

export function routeSize(size) {
  const s = size ?? {};
  const has = (key) => s[key] !== undefined && s[key] !== null;
  if (has('widest_cut')) return translate('shortcuts_view.size_widest_cut', { n: s.widest_cut });
  if (has('log2_bond')) {
    return Number(s.log2_bond) === 0 ? translate('shortcuts_view.size_product_state') : translate('shortcuts_view.size_bond', { n: s.log2_bond });
  }
  if (has('widest')) return translate('shortcuts_view.size_cone', { n: s.widest });
  if (has('log2_largest_tensor')) return translate('shortcuts_view.size_largest_tensor', { n: s.log2_largest_tensor });
  if (has('log2_amplitudes')) return translate('shortcuts_view.size_amplitudes', { n: s.log2_amplitudes });
  if (has('tableau_bits')) return translate('shortcuts_view.size_tableau');
  return '';
}

// A sentence of the engine's written without its capital and full stop, made to start one.
export function capitalised(text) {
  const s = String(text ?? '');
  return s ? s[0].toUpperCase() + s.slice(1) : s;
}
