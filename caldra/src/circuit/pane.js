// The Circuit pane: the diagram of the program (drawn from the engine's layout), its text form,
// the picture exports and the plan note.
//
// circuitPane({ engine, text, inputs, setStatus, saveFile, desktop, critiqueOn, onCritique, onRedraw, palette }) ->
//   { node, refresh() (the program refresh of the drawing; resolves true when the program was drawn,
//     false when the engine could not read it or a newer refresh overtook it), planNote (#ca-plan),
//     mark(cls, ops, wires), diagram (#ca-diagram), drawing() (the last drawCircuit answer or null) }
// `engine` is the inputs-wrapped engine (its draw, layout and critique instantiate the program);
// critiqueOn() says whether smells are flagged (on when absent); onCritique(answer) hands the
// critique answer (or { ok: false, error }) to the critique view; onRedraw(drawing) follows every
// new drawing (for the views that attach to it); palette, when given, stands between the head and
// the diagram.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { engineSaid, saidNodes } from '../views/engine_words.js';
import { drawCircuit, markDrawing, noteOnDrawing } from './draw.js';

export { drawCircuit, markDrawing, noteOnDrawing } from './draw.js';

// Characters per line for the text drawing: the text pane's width, else the diagram's.
export function drawWidth(textPx, diagramPx) {
  const px = textPx > 0 ? textPx : diagramPx > 0 ? diagramPx : 0;
  if (px <= 0) return 80;
  return Math.max(40, Math.floor(px / 7.8));
}

export function legendText(legend, drawn, total) {
  const parts = (legend ?? []).map((entry, i) => `${i + 1}: ${entry}`);
  if (drawn < total) parts.push(`The first ${drawn} of ${total} columns are drawn; “Text” shows them all.`);
  return parts.join(' · ');
}

// The smells' marks: flagged operations (and the wires of smells with no operation), and each
// smell's message on its operations' tooltips whether or not flags are shown.
export function flagSmells(container, critique, flagged) {
  const smells = critique?.ok ? critique.smells ?? [] : [];
  const ops = [], wires = [];
  for (const smell of smells) {
    ops.push(...(smell.ops ?? []));
    if (!(smell.ops ?? []).length) wires.push(...(smell.qubits ?? []));
  }
  markDrawing(container, 'qc-flag', flagged ? ops : [], flagged ? wires : []);
  for (const smell of smells) for (const op of smell.ops ?? []) noteOnDrawing(container, op, smell.message);
}

const button = (id, text, title, onclick) =>
  element('button', { type: 'button', class: 'ca-btn ca-small', id, text, title, onclick });

export function circuitPane({
  engine, text, setStatus = () => {}, saveFile, desktop = false,
  critiqueOn = () => true, onCritique = () => {}, onRedraw = () => {}, palette = null,
} = {}) {
  const heading = element('h2', { id: 'ca-circuit-h', text: translate('frame.circuit') });
  const planNote = element('span', { class: 'ca-note', id: 'ca-plan' });
  const diagram = element('div', { class: 'ca-diagram', id: 'ca-diagram', tabindex: 0, 'aria-describedby': 'ca-describe' });
  // The engine's words for the drawing, English in every locale.
  const describe = element('p', { class: 'ca-sr', id: 'ca-describe', lang: 'en' });
  const pre = element('pre', {
    class: 'ca-circuit', id: 'ca-circuit', tabindex: 0, 'aria-label': translate('frame.circuit_text_label'), hidden: true,
  });
  const legend = element('p', { class: 'ca-note ca-legend', id: 'ca-legend' });

  const toggle = button('ca-astext', translate('frame.text'), translate('frame.text_title'), () => {
    const asText = pre.hidden;
    pre.hidden = !asText;
    diagram.hidden = asText;
    toggle.setAttribute('aria-pressed', asText ? 'true' : 'false');
    toggle.textContent = translate(asText ? 'frame.diagram' : 'frame.text');
  });
  toggle.setAttribute('aria-pressed', 'false');

  const exportPicture = async (format, name, type) => {
    try {
      const qasm = text();
      const instance = engine.instance ? await engine.instance(qasm) : qasm;
      const picture = (await engine.picture(instance, format))[format];
      const saved = await saveFile(name, String(picture ?? ''), type);
      setStatus(desktop ? translate('frame.saved', { path: saved }) : translate('frame.saved_drawing', { name }), 'ok');
    } catch (error) {
      setStatus(error?.message ?? String(error), 'bad');
    }
  };
  const svgButton = button('ca-export-svg', 'SVG', translate('frame.svg_title'), () => exportPicture('svg', 'circuit.svg', 'image/svg+xml'));
  const texButton = button('ca-export-tex', 'LaTeX', translate('frame.latex_title'), () => exportPicture('latex', 'circuit.tex', 'text/x-tex'));

  const head = element('div', { class: 'ca-head' }, heading, element('span', { class: 'ca-grow' }), planNote, toggle, svgButton, texButton);
  const node = element('section', { class: 'ca-pane ca-circ', 'aria-labelledby': 'ca-circuit-h' },
    head, palette, diagram, describe, pre, legend);

  let generation = 0;
  let drawing = null;

  const refresh = async () => {
    const mine = ++generation;
    const latest = () => mine === generation;
    const qasm = text();
    const width = drawWidth(pre.clientWidth ?? 0, diagram.clientWidth ?? 0);
    // The description is only for screen readers: its failure leaves it empty.
    const description = (async () => {
      const instance = engine.instance ? await engine.instance(qasm) : qasm;
      return String((await engine.picture(instance, 'description')).description ?? '');
    })().catch(() => '');
    let drawn, layout, critique;
    try {
      [drawn, layout, critique] = await Promise.all([engine.draw(qasm, width), engine.layout(qasm), engine.critique(qasm)]);
    } catch (error) {
      if (!latest()) return false;
      const message = error?.message ?? String(error);
      onCritique({ ok: false, error: message });
      // In another language the engine's English stands apart, marked as its own words.
      const said = engineSaid(message);
      pre.replaceChildren(...saidNodes(said));
      pre.classList.add('stale');
      diagram.replaceChildren(element('p', { class: 'ca-note' }, saidNodes(said)));
      diagram.classList.add('stale');
      legend.textContent = '';
      drawing = null;
      description.then((said) => { if (latest()) describe.textContent = said; });
      return false;
    }
    if (!latest()) return false;
    pre.textContent = String(drawn?.text ?? '');
    pre.classList.remove('stale');
    drawing = drawCircuit(layout);
    diagram.replaceChildren(drawing.svg);
    diagram.classList.remove('stale');
    legend.textContent = legendText(layout?.legend, drawing.drawn, drawing.total);
    onCritique(critique);
    onRedraw(drawing);
    flagSmells(diagram, critique, critiqueOn());
    description.then((said) => { if (latest()) describe.textContent = said; });
    return true;
  };

  return {
    node, refresh, planNote, diagram,
    drawing: () => drawing,
    mark: (cls, ops = [], wires = []) => markDrawing(diagram, cls, ops, wires),
  };
}
