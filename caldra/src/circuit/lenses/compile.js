// Compile: the program through the engine's passes for a basis, level and ε, each pass's check
// in a table, the signed certificate verified, the circuit drawn after any pass, and the result
// offered with Use.
//
// compileView(engine, program, offer(text, note)) -> { node, compile(), stale(current) }
// `engine` is the inputs-wrapped engine: compile and verify as they are, layout of each stage.
import { element } from '../../element.js';
import { translate, pluralKey, counted } from '../../translate.js';
import { drawCircuit } from '../draw.js';
import { lensFrame, lensButton, failureText } from './frame.js';
import { formatDistance } from './format.js';

export const COUNT_COLUMNS = [['gates', 'compile_view.col_gates'], ['cnots', 'compile_view.col_cnots'], ['t_count', null], ['rotations', 'compile_view.col_rotations']];

const VERDICTS = { approximate: 'compile_view.verdict_approximate', exact: 'compile_view.verdict_exact' };

// ε as typed: a positive finite number, else null.
export function readEpsilon(typed) {
  const text = String(typed ?? '').trim();
  const value = text === '' ? NaN : Number(text);
  return Number.isFinite(value) && value > 0 ? value : null;
}

export function countCell(before, after) {
  return before === after || before === undefined ? String(after ?? '') : `${before}→${after}`;
}

// A pass's count as a counted phrase, or nothing when the pass gave none.
const countOf = (base, n) => (n === undefined || n === null ? '' : counted(base, n));

export function compileSummary(certificate, verifies) {
  const eps = certificate?.epsilon ?? {};
  const rotations = Number(eps.rotations) || 0;
  const spent = rotations === 0 ? translate('compile_view.nothing_approximated')
    : translate(pluralKey('compile_view.spent', rotations), { n: rotations, each: formatDistance(eps.each) });
  const distance = certificate?.whole?.distance;
  return translate('compile_view.summary', {
    verdict: translate(VERDICTS[certificate?.verdict] ?? 'compile_view.verdict_proved'),
    bound: formatDistance(eps.bound), budget: formatDistance(eps.budget), spent,
    whole: distance === null || distance === undefined ? '' : translate('compile_view.whole', { distance: formatDistance(distance) }),
    certificate: translate(verifies ? 'compile_view.cert_verifies' : 'compile_view.cert_fails'),
  });
}

// The note Use offers with; a certificate that does not verify says so, so no version keeps a
// claim of checks that failed.
export function offerNote(certificate, verifies) {
  const note = translate('compile_view.offer_note', {
    basis: certificate?.basis === 'clifford_t' ? 'Clifford+T' : translate('compile_view.the_standard_gates'),
    level: certificate?.level ?? '', bound: formatDistance(certificate?.epsilon?.bound),
    budget: formatDistance(certificate?.epsilon?.budget), t: certificate?.output?.counts?.t_count ?? '',
  });
  return verifies ? note : `${note} ${translate('compile_view.cert_fails')}`;
}

function select(id, labelKey, titleKey, options) {
  return element('select', { id, class: 'ca-input ca-small-input', 'aria-label': translate(labelKey), title: translate(titleKey) },
    options.map(([value, text]) => element('option', { value, text })));
}

export function compileView(engine, program, offer = () => {}) {
  const basis = select('ca-compile-basis', 'compile_view.basis_label', 'compile_view.basis_title',
    [['clifford_t', 'Clifford+T'], ['standard', translate('compile_view.standard')]]);
  const level = select('ca-compile-level', 'compile_view.level_label', 'compile_view.level_title',
    [0, 1, 2].map((n) => [String(n), translate('compile_view.level_option', { level: n })]));
  const eps = element('input', {
    type: 'text', id: 'ca-compile-eps', class: 'ca-input ca-small-input', value: '1e-6', inputmode: 'decimal',
    spellcheck: 'false', 'aria-label': 'ε', title: translate('compile_view.eps_title'),
  });
  basis.value = 'clifford_t';
  level.value = '1';
  eps.value = '1e-6';
  const button = lensButton('ca-compile', 'compile_view.compile', 'compile_view.compile_title');
  const frame = lensFrame({
    cls: 'ca-compile', id: 'ca-compile-panel', bodyId: 'ca-compile-body', heading: translate('compile_view.heading'),
    controls: [basis, level, element('label', { class: 'ca-inline' }, 'ε', eps), button], staleKey: 'compile_view.stale',
  });
  let drawing = 0;

  const passRow = (pass, press) => {
    const check = pass.check ?? {};
    const off = check.verdict === 'rejected' || check.verdict === 'skipped';
    const title = check.why ? `${check.how ?? ''}: ${check.why}` : check.how ?? null;
    const distance = Number(check.distance);
    const verdict = `${check.verdict ?? ''}${check.distance !== undefined && check.distance !== null && distance !== 0 ? ` · ${formatDistance(check.distance)}` : ''}`;
    return element('tr', { 'data-pass': pass.pass, class: off ? 'off' : null, title },
      element('th', {}, element('button', { type: 'button', class: 'ca-btn ca-small ca-pass', text: pass.pass, title: translate('compile_view.draw_title'), onclick: press })),
      COUNT_COLUMNS.map(([key]) => element('td', { class: 'num', text: countCell(pass.before?.[key], pass.after?.[key]) })),
      element('td', { text: verdict }));
  };

  const draw = (answer, verifies) => {
    const result = answer?.result ?? {};
    const certificate = result.certificate ?? {};
    const passes = certificate.passes ?? [];
    const stages = result.stages ?? [];
    const caption = element('p', { id: 'ca-compile-caption', class: 'ca-note' });
    const diagram = element('div', { id: 'ca-compile-diagram', class: 'ca-diagram ca-compile-diagram', tabindex: 0 });
    const rows = [];
    // Only the latest press draws: an earlier stage's layout that answers late is dropped.
    const press = async (i) => {
      const mine = ++drawing;
      rows.forEach((row, j) => row.classList.toggle('on', j === i));
      const pass = passes[i];
      const after = pass.after ?? {};
      const stage = stages[i] ?? stages.find((s) => s.pass === pass.pass);
      const words = (partial) => translate('compile_view.caption', {
        pass: pass.pass, number: i + 1, of: passes.length, gates: countOf('frame.count_gates', after.gates), cnots: after.cnots ?? '',
        t: after.t_count ?? '', rotations: countOf('frame.count_rotations', after.rotations), partial,
      });
      try {
        const layout = await engine.layout(String(stage?.qasm ?? ''));
        if (mine !== drawing) return;
        const drawn = drawCircuit(layout);
        diagram.replaceChildren(drawn.svg);
        caption.textContent = words(drawn.drawn < drawn.total ? translate('compile_view.caption_partial', { drawn: drawn.drawn, total: drawn.total }) : '');
      } catch (error) {
        if (mine !== drawing) return;
        diagram.replaceChildren(element('p', { class: 'ca-note', text: failureText(error) }));
        caption.textContent = words('');
      }
    };
    passes.forEach((pass, i) => rows.push(passRow(pass, () => press(i))));
    const head = element('tr', {}, element('th', { text: translate('compile_view.col_pass') }),
      COUNT_COLUMNS.map(([, key]) => element('th', { class: 'num', text: key ? translate(key) : 'T' })),
      element('th', { text: translate('compile_view.col_check') }));
    const use = element('button', {
      type: 'button', class: 'ca-btn ca-small', id: 'ca-compile-use', text: translate('compile_view.use'), title: translate('compile_view.use_title'),
      onclick: () => offer(String(result.qasm ?? ''), offerNote(certificate, verifies)),
    });
    frame.show(
      element('p', { id: 'ca-compile-summary', class: 'ca-why', text: compileSummary(certificate, verifies) }),
      element('div', { class: 'ca-scroll' },
        element('table', { id: 'ca-passes', class: 'ca-passes' }, element('thead', {}, head), element('tbody', {}, rows))),
      caption, diagram,
      element('div', { class: 'ca-row' }, element('p', { class: 'ca-note ca-grow', text: translate('compile_view.note') }), use));
    // The compiled circuit shows first.
    return passes.length ? press(passes.length - 1) : null;
  };

  const compile = async () => {
    let epsilon = null;
    let verifies = false;
    await frame.ask({
      program, buttons: [button], working: translate('compile_view.compiling'),
      refuse: () => ((epsilon = readEpsilon(eps.value)) === null ? translate('compile_view.bad_eps') : null),
      question: async (text) => {
        const answer = await engine.compile({ qasm: text, epsilon, level: Number(level.value), basis: basis.value, stages: true });
        verifies = (await engine.verify(answer))?.valid === true;
        return answer;
      },
      draw: (answer) => draw(answer, verifies),
    });
  };
  button.addEventListener('click', compile);

  return { node: frame.node, compile, stale: (current) => { frame.stale(current); } };
}
