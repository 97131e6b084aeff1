import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeDom } from './fake_dom.mjs';

// The fake elements get the one CSSOM call the blocks make.
const dom = installFakeDom();
const create = dom.createElement;
dom.createElement = (tag) => {
  const node = create(tag);
  const props = {};
  node.style = { setProperty: (name, value) => { props[name] = value; }, props };
  return node;
};
const {
  shortBits, durationText, energyText, accuracyNotes, countsView, amplitudeCells, expectationsView, whereText,
  methodName, countEntries,
} = await import('../../src/results/blocks.js');

test('shortBits keeps 24 bits and cuts longer strings around an ellipsis', () => {
  assert.equal(shortBits('0'.repeat(24)), '0'.repeat(24));
  const bits = '10000000' + '0'.repeat(14) + '00000001';
  assert.equal(bits.length, 30);
  assert.equal(shortBits(bits), '10000000…00000001 (30 bits)');
});

test('durationText', () => {
  for (const [ms, text] of [[0, 'under 1 ms'], [0.4, 'under 1 ms'], [1, '1 ms'], [9999.6, '10000 ms'], [12345, '12.3 s'], [undefined, 'under 1 ms']]) {
    assert.equal(durationText(ms), text, String(ms));
  }
});

test('energyText', () => {
  const cases = [
    [{ joules_micro: 1500, energy_provenance: 'estimate' }, '1.5 mJ (estimate)'],
    [{ joules_micro: 1500, energy_provenance: 'estimate', energy_uncertainty: { relative_ppm: 25000 } }, '1.5 mJ (estimate, ±2.5 %)'],
    [{ joules_micro: 800, energy_provenance: 'metered', coverage: 'cpu', energy_uncertainty: { relative_ppm: 5000 } }, '800 µJ (metered, cpu, ±0.50 %)'],
    [{ joules_micro: 2500000, energy_provenance: 'model' }, '2.50 J (model)'],
    [{ joules_micro: 12 }, '12 µJ (no class stated: not a reading)'],
    [{ joules_micro: 0, energy_provenance: 'estimate', unmetered: 'no meter' }, 'unmetered: no meter'],
    [{}, 'unmetered'],
    [undefined, 'unmetered'],
  ];
  for (const [energy, text] of cases) assert.equal(energyText(energy), text, JSON.stringify(energy));
});

test('accuracyNotes in order, each only when present', () => {
  assert.deepEqual(accuracyNotes({}), []);
  assert.deepEqual(accuracyNotes({
    accuracy: { class: 'estimate', fidelity_estimate: 0.98765, discarded_weight: 0.00123, histories: 40, device: 'lab', max_cut: 6 },
    global_phase: '0.25π',
    dynamic: { measurements_and_resets: 3, branches_run: 4, branches_weighed: 2 },
  }), ['fidelity estimate 0.9877', 'discarded weight 1.23e-3', '40 error histories', 'on lab', 'the widest cut 6 bits',
    'global phase 0.25π',
    '3 measurements and resets; the shots split into 4 branches; the expectation values weigh 2 branches exactly']);
  assert.deepEqual(accuracyNotes({ accuracy: { device: '' }, global_phase: '', dynamic: { measurements_and_resets: 1 } }),
    ['1 measurements and resets']);
});

test('counts: sorted, at most 32 bars, widths by the largest count, shares by the whole total', () => {
  assert.deepEqual(countEntries({ '01': 5, '00': 5, '11': 10 }).map(([o]) => o), ['11', '00', '01']);
  const counts = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [i.toString(2).padStart(6, '0'), 40 - i]));
  const view = countsView({ counts, omitted_shots: 180 });
  const [key, bars, more] = view.children;
  const total = 820 + 180;
  assert.equal(key.textContent, `Counts · ${total} shots · highest bit first`);
  assert.equal(bars.children.length, 32);
  assert.equal(more.textContent, '8 more outcomes.');
  const second = bars.children[1];
  assert.equal(second.getAttribute('data-outcome'), '000001');
  assert.equal(second.getAttribute('data-count'), '39');
  const [label, track, n] = second.children;
  assert.equal(label.getAttribute('title'), '000001');
  assert.equal(track.children[0].style.props.width, `${(100 * 39) / 40}%`);
  assert.equal(n.textContent, '39 · 3.9%');
  assert.equal(countsView({}).children[1].children.length, 0);
});

test('amplitudes and expectations read as the blocks write them', () => {
  assert.deepEqual(amplitudeCells({ bits: '01', re: 0.5, im: -0.5 }),
    { state: '|01⟩', amplitude: '0.500000 − 0.500000i', probability: '0.500000', phase: '-0.2500π' });
  assert.equal(amplitudeCells({ bits: '1', re: 0, im: 0 }).phase, '—');
  const table = expectationsView({ expectations: [
    { observable: 'Z0 Z1', value: 1, stderr: 0.00123, bound: 0.1 },
    { observable: 'X0', value: -0.5, bound: 0.02 },
    { observable: 'Y0', value: 0 },
  ] }).children[1];
  const rows = table.children[0].children.map((r) => r.children.map((c) => c.textContent));
  assert.deepEqual(rows, [['⟨Z0 Z1⟩', '1.000000', '± 1.2e-3'], ['⟨X0⟩', '-0.500000', 'error ≤ 2.0e-2'], ['⟨Y0⟩', '0.000000', '']]);
});

test('where and method names', () => {
  for (const [where, text] of [['this computer', 'this computer'], ['your provider lab', 'your provider lab'], ['elsewhere', 'elsewhere']]) {
    assert.equal(whereText(where), text);
  }
  assert.equal(methodName('stabilizer'), 'Stabilizer tableau');
  assert.equal(methodName('brand_new'), 'brand_new');
});
