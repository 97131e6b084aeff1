// The Error correction pane, folded at start: a code read and its distance certified by the
// engine, its lattice, on which the user flips qubits and has a decoder correct them, the
// certificate's witness, and a threshold measured and plotted. Every answer is sealed; the pane
// says whether each seal verifies here. Its texts are English in every locale.
//
// qecPanel(engine) -> { node, show() }: engine.qec(op, args) and engine.verify(answer); show()
//   loads the selected code.
// syndromeOf(code, flipped) -> the set of checks holding an odd number of flipped qubits.
import { element } from '../element.js';
import { qecLattice } from './lattice.js';
import { thresholdPlot } from './plot.js';

export { qecLattice, latticeGeometry } from './lattice.js';
export { thresholdPlot, plotScale } from './plot.js';

export const CODES = [
  ['surface:3', 'Surface code, d = 3'],
  ['surface:5', 'Surface code, d = 5'],
  ['surface:7', 'Surface code, d = 7'],
  ['toric:4', 'Toric code, L = 4'],
  ['steane', 'Steane code [[7,1,3]]'],
  ['color:5', 'Colour code, d = 5'],
  ['color:7', 'Colour code, d = 7'],
  ['bb:72', 'Bivariate bicycle [[72,12,6]]'],
  ['gross', 'Gross code [[144,12,12]]'],
];

export const DECODER_LABELS = {
  matching: 'exact matching',
  union_find: 'union-find',
  color: 'colour (restriction)',
  relay_bp: 'Relay-BP',
  search: 'exact search',
};

export const FAMILIES = [
  ['color', 'colour code, code capacity'],
  ['surface_capacity', 'surface code, code capacity'],
  ['surface', 'surface code, circuit level'],
];

// What each family is measured at.
export function familyRequest(family, shots) {
  const surface = family === 'surface';
  return {
    family,
    distances: surface ? [3, 5] : [3, 5, 7],
    p: surface ? [0.003, 0.006, 0.009] : [0.02, 0.05, 0.08],
    shots,
  };
}

export const START_TEXT = 'Click qubits to flip them, then Decode.';
export const SHOTS_TEXT = 'Shots per point: a whole number from 1 to 50000 here.';

export function syndromeOf(code, flipped) {
  const out = new Set();
  (code?.checks ?? []).forEach((check, i) => {
    let odd = false;
    for (const q of check) if (flipped.has(q)) odd = !odd;
    if (odd) out.add(i);
  });
  return out;
}

export const decoderLabel = (name) => DECODER_LABELS[name] ?? String(name);
const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;
const sealText = (verified) => (verified ? 'Sealed; the seal verifies here.' : 'The seal DOES NOT VERIFY here.');

export function summaryText(code, certificate) {
  return `${code.name}: [[${code.n}, ${code.k}, ${certificate ? certificate.distance : '?'}]], `
    + `${(code.checks ?? []).length} Z checks (shown) and ${(code.stabs ?? []).length} X stabilizers.`;
}

export function certificateText(certificate, verified) {
  if (!certificate) return 'Not certified.';
  const nodes = Number(certificate.x?.nodes ?? 0) + Number(certificate.z?.nodes ?? 0);
  return `${certificate.reading} ${nodes} search nodes; `
    + `${verified ? 'the certificate is sealed and its seal verifies here' : 'its seal DOES NOT VERIFY here'}.`;
}

export function flipText(flipped, violated) {
  if (!flipped) return START_TEXT;
  return `${plural(flipped, 'qubit')} flipped; ${plural(violated, 'check')} violated. Decode to correct it.`;
}

export function residualText(residual) {
  if (!residual) return '';
  if (!residual.logical) return 'The residual is a product of stabilizers: the logical state is unharmed.';
  const qubits = residual.qubits ?? [];
  return `The residual ${qubits.length ? `on qubits ${qubits.join(', ')} ` : ''}is a logical operator: a logical error.`;
}

export function decodeText(result, verified) {
  const correction = result.correction ?? [];
  const parts = [
    `${decoderLabel(result.decoder)}: correction on ${correction.length ? `qubits ${correction.join(', ')}` : 'no qubits'} `
      + `(weight ${result.weight}), which ${result.explains ? 'explains' : 'DOES NOT explain'} the syndrome.`,
    residualText(result.residual),
    sealText(verified),
  ];
  return parts.filter(Boolean).join(' ');
}

export function readingText(result, verified) {
  const helps = (result.below_threshold ?? []).filter((b) => b.distance_helps).map((b) => b.p);
  let text = `${result.noise}; decoder ${result.decoder}. `;
  text += helps.length
    ? `At p = ${helps.join(', ')} every larger distance fails less: below this decoder’s threshold.`
    : 'At no rate here does every larger distance fail less.';
  const fit = result.fit;
  if (fit && typeof fit.prefactor === 'number' && typeof fit.threshold === 'number') {
    text += ` The code model fitted to these points: a = ${fit.prefactor.toFixed(4)}, p* = ${fit.threshold.toFixed(5)}.`;
  }
  return `${text} Each point has its standard error in its title; few shots make a crossing a guess. ${sealText(verified)}`;
}

// The shots field as a whole number from 1 to 50000, or null.
export function readShots(text) {
  const t = String(text ?? '').trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= 50000 ? n : null;
}

const input = (tag, attributes, ...children) => element(tag, { class: 'ca-input ca-small-input', ...attributes }, ...children);
const button = (id, text, title) => element('button', { type: 'button', class: 'ca-btn ca-small', id, text, title });
const options = (pairs) => pairs.map(([value, text]) => element('option', { value, text }));

export function qecPanel(engine) {
  const codeSelect = input('select', { id: 'ca-qec-code', 'aria-label': 'Code' }, options(CODES));
  const decoderSelect = input('select', { id: 'ca-qec-decoder', 'aria-label': 'Decoder' });
  const decodeButton = button('ca-qec-decode', 'Decode', 'Decode the syndrome of the qubits you flipped, and judge the residual');
  const clearButton = button('ca-qec-clear', 'Clear');
  const witnessButton = button('ca-qec-witness', 'Show witness', 'The certificate’s lightest logical operator, on the lattice');
  const summary = element('p', { id: 'ca-qec-summary', class: 'ca-why' });
  const lattice = element('div', { id: 'ca-qec-lattice', class: 'ca-diagram ca-qec-lattice' });
  const cert = element('p', { id: 'ca-qec-cert', class: 'ca-note' });
  const result = element('p', { id: 'ca-qec-result', class: 'ca-note', text: START_TEXT });
  const familySelect = input('select', { id: 'ca-qec-family', 'aria-label': 'Threshold family' }, options(FAMILIES));
  const shotsField = input('input', { id: 'ca-qec-shots', type: 'text', value: '2000', inputmode: 'numeric', 'aria-label': 'Shots per point' });
  const measureButton = button('ca-qec-measure', 'Measure', 'Logical failure rates at distances 3, 5 and 7 over three physical rates');
  const plot = element('div', { id: 'ca-qec-plot', class: 'ca-diagram ca-frontier-figure' });
  const reading = element('p', { id: 'ca-qec-reading', class: 'ca-note' });

  const details = element('details', { id: 'ca-qec', class: 'ca-qec-details' },
    element('summary', { class: 'ca-head' },
      element('h2', { id: 'ca-qec-h', text: 'Error correction' }),
      element('span', { class: 'ca-note', text: 'a code and its distance, an error decoded, a threshold' })),
    element('div', { class: 'ca-shortcuts' },
      element('div', { class: 'ca-shortcuts-head' }, codeSelect, decoderSelect, decodeButton, clearButton, witnessButton),
      summary, lattice, cert, result),
    element('div', { class: 'ca-shortcuts' },
      element('div', { class: 'ca-shortcuts-head' },
        element('span', { class: 'ca-k', text: 'Threshold' }), element('span', { class: 'ca-grow' }), familySelect,
        element('label', { class: 'ca-inline' }, 'shots ', shotsField), measureButton),
      plot, reading));
  const node = element('section', { id: 'ca-qec-pane', class: 'ca-pane ca-qec', 'aria-labelledby': 'ca-qec-h', lang: 'en' }, details);

  const state = {
    code: null, certificate: null, busy: false,
    error: new Set(), syndrome: new Set(), correction: new Set(), residual: new Set(), witness: new Set(),
  };

  const verified = async (answer) => {
    try {
      return (await engine.verify(answer))?.valid === true;
    } catch {
      return false;
    }
  };
  const message = (error) => error?.message ?? String(error);

  const redraw = () => {
    if (!state.code) {
      lattice.replaceChildren();
      return;
    }
    // A qubit flipped from the keyboard keeps the focus through the redraw.
    const active = document.activeElement;
    const focused = active && lattice.contains?.(active) ? active.getAttribute('data-q') : null;
    lattice.replaceChildren(qecLattice(state.code, state, flip));
    if (focused !== null) lattice.querySelector(`[data-q="${focused}"]`)?.focus?.();
  };
  const clearSets = () => {
    for (const name of ['error', 'syndrome', 'correction', 'residual', 'witness']) state[name] = new Set();
    witnessButton.textContent = 'Show witness';
  };

  function flip(q) {
    if (!state.code) return;
    if (state.error.has(q)) state.error.delete(q); else state.error.add(q);
    state.syndrome = syndromeOf(state.code, state.error);
    state.correction = new Set();
    state.residual = new Set();
    result.textContent = flipText(state.error.size, state.syndrome.size);
    result.removeAttribute('data-logical');
    redraw();
  }

  const show = async () => {
    if (state.busy) return;
    state.busy = true;
    const value = codeSelect.value;
    summary.textContent = `Reading ${value} and certifying its distance…`;
    try {
      const answer = await engine.qec('code', { code: value });
      const sealed = await verified(answer);
      const code = answer.result.code;
      state.code = code;
      state.certificate = answer.result.certificate ?? null;
      clearSets();
      decoderSelect.replaceChildren(...(code.decoders ?? []).map((name) =>
        element('option', { value: name, text: decoderLabel(name) })));
      summary.textContent = summaryText(code, state.certificate);
      cert.textContent = certificateText(state.certificate, sealed);
      result.textContent = START_TEXT;
      result.removeAttribute('data-logical');
      redraw();
    } catch (error) {
      summary.textContent = message(error);
    } finally {
      state.busy = false;
    }
  };

  details.addEventListener('toggle', () => {
    if (details.open && !state.code && !state.busy) show();
  });
  codeSelect.addEventListener('change', () => show());

  decodeButton.addEventListener('click', async () => {
    if (state.busy || !state.code) return;
    state.busy = true;
    decodeButton.disabled = true;
    try {
      const answer = await engine.qec('decode', { code: state.code.name, decoder: decoderSelect.value, error: [...state.error] });
      const sealed = await verified(answer);
      const decoded = answer.result;
      state.correction = new Set(decoded.correction ?? []);
      state.residual = new Set(decoded.residual?.logical ? decoded.residual.qubits ?? [] : []);
      result.textContent = decodeText(decoded, sealed);
      result.setAttribute('data-logical', decoded.residual?.logical ? 'yes' : 'no');
      redraw();
    } catch (error) {
      result.textContent = message(error);
    } finally {
      state.busy = false;
      decodeButton.disabled = false;
    }
  });

  clearButton.addEventListener('click', () => {
    clearSets();
    result.textContent = START_TEXT;
    result.removeAttribute('data-logical');
    redraw();
  });

  witnessButton.addEventListener('click', () => {
    if (!state.certificate) return;
    if (state.witness.size === 0) {
      state.witness = new Set(state.certificate.x?.witness ?? []);
      witnessButton.textContent = 'Hide witness';
    } else {
      state.witness = new Set();
      witnessButton.textContent = 'Show witness';
    }
    redraw();
  });

  measureButton.addEventListener('click', async () => {
    if (state.busy) return;
    const shots = readShots(shotsField.value);
    if (shots === null) {
      reading.textContent = SHOTS_TEXT;
      return;
    }
    state.busy = true;
    measureButton.disabled = true;
    reading.textContent = 'Sampling and decoding…';
    try {
      const answer = await engine.qec('threshold', familyRequest(familySelect.value, shots));
      const sealed = await verified(answer);
      plot.replaceChildren(thresholdPlot(answer.result.points ?? []));
      reading.textContent = readingText(answer.result, sealed);
    } catch (error) {
      reading.textContent = message(error);
    } finally {
      state.busy = false;
      measureButton.disabled = false;
    }
  });

  return { node, show, state };
}
