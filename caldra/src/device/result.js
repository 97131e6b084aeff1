// The Device block of a result run as on a device target: the target and its calibration, its
// hash, where the program was placed, the expected success, the noise and, when it was
// computed, how far the result lies from the ideal; then the model's statement and its notes.
import { element } from '../element.js';
import { translate, counted } from '../translate.js';

const fixed4 = (value) => (typeof value === 'number' && Number.isFinite(value) ? value.toFixed(4) : '—');
const whole = (value) => String(Math.round(typeof value === 'number' && Number.isFinite(value) ? value : 0));
const list = (value) => (Array.isArray(value) ? value.join(', ') : '');

const row = (key, cell) => element('tr', {}, element('th', { scope: 'row', text: translate(key) }), cell);

// `target`: a result's "target" member; `ideal`: its "ideal" member (or nothing).
export function deviceResult(target, ideal) {
  const placement = target?.placement ?? {};
  const noise = target?.noise ?? {};
  const rows = [
    row('device.row_target', element('td', {
      id: 'ca-dev-name',
      text: translate('device.name_calibration', {
        name: target?.name ?? '', calibration: target?.calibration?.id ?? translate('device.unnamed'),
      }),
    })),
    row('device.row_hash', element('td', { class: 'mono', id: 'ca-dev-hash', title: target?.hash_is ?? null, text: String(target?.hash ?? '') })),
    row('device.row_placed', element('td', {
      text: translate('device.placed_row', {
        layout: list(placement.layout), final: list(placement.final_layout), swaps: counted('frame.count_swaps', placement.swaps ?? 0),
        gates: counted('frame.count_gates', placement.native_gates ?? 0), basis: placement.basis ?? '—',
      }),
    })),
    row('device.row_success', element('td', {
      title: placement.expected_success_is ?? null,
      text: translate('device.success_row', {
        success: fixed4(placement.expected_success), fewest: fixed4(placement.fewest_swaps?.expected_success),
      }),
    })),
    row('device.row_noise', element('td', {
      text: translate('device.noise_row', { channels: noise.channels ?? 0, ns: whole(noise.duration_ns), idle: whole(noise.idle_ns) }),
    })),
  ];
  if (ideal?.computed) {
    rows.push(row('device.row_ideal', element('td', {
      id: 'ca-dev-ideal',
      text: translate('device.ideal_row', { tvd: fixed4(ideal.total_variation_distance), fidelity: fixed4(ideal.hellinger_fidelity) }),
    })));
  }
  const notes = [...(Array.isArray(placement.notes) ? placement.notes : []), ...(Array.isArray(noise.notes) ? noise.notes : [])];
  return element('div', { class: 'ca-block', id: 'ca-device-result' },
    element('div', { class: 'ca-k', text: translate('device.title') }),
    element('table', { class: 'ca-table' }, element('tbody', {}, rows)),
    element('p', { class: 'ca-note', text: translate('device.model_note', { model: noise.model ?? '' }) }),
    notes.map((note) => element('p', { class: 'ca-note', text: String(note) })));
}
