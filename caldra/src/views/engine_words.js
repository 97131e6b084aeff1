// Sentences that carry the engine's English. In English they are the engine's text as it came.
// In another locale a sentence whose shape is known is said again from translated pieces with
// its figures; what is left over stands after the page's sentence, apart, marked as the
// engine's own words (lang="en"), never inside it.
//
// A "said" value is { text, engine }: the page's words, and the engine's English left to show
// apart (null when nothing is left).
//
// engineSaid(text, opts?) -> said       the engine's text with no known shape
// evaluationSaid(failure, opts?) -> said  a candidate's failure as the Workbench and the Study's probes give it
// sentence(key, values, name, said, opts?) -> said  a page sentence whose {name} is `said`
// saidNodes(said) -> children for `element`; saidShown(said) -> a text or those nodes
// engineWords(text) -> the marked element
// opts: { tr (the lookup, the page's by default), english (whether the page is in English) }
import { element } from '../element.js';
import { translate, currentLocale } from '../translate.js';

const defaults = (opts) => ({ tr: opts?.tr ?? translate, english: opts?.english ?? currentLocale === 'en' });

export const engineWords = (text) => element('q', { class: 'ca-engine-words', lang: 'en', text: String(text ?? '') });

export function engineSaid(text, opts) {
  const { tr, english } = defaults(opts);
  const shown = String(text ?? '');
  if (english || !shown) return { text: shown, engine: null };
  return { text: tr('dom.engine_reason'), engine: shown };
}

// The page's sentence `key` with the said value in its {name}: the engine's leftover stays after it.
export function sentence(key, values, name, said, opts) {
  const { tr } = defaults(opts);
  return { text: tr(key, { ...values, [name]: said?.text ?? '' }), engine: said?.engine ?? null };
}

export function saidNodes(said) {
  if (!said?.engine) return [String(said?.text ?? '')];
  return [String(said.text ?? ''), ' ', element('span', { class: 'ca-engine-said' },
    translate('dom.engine_says'), ' ', engineWords(said.engine))];
}

// One text when nothing is left apart (as a status line takes it), else the nodes.
export const saidShown = (said) => (said?.engine ? saidNodes(said) : String(said?.text ?? ''));

// What a check's "how" was, in the sentence of a failure.
const HOW = ['shape', 'tableau', 'state', 'exact', 'random', 'rewrites'];
const VERDICT = { different: 'dom.verdict_different', unchecked: 'dom.verdict_unchecked', 'approximately equivalent': 'dom.verdict_approximate' };

// An input the comparison names: a basis label such as "|01⟩" stays, a numbered random input is said.
function inputWords(label, tr) {
  const random = /^random product state (\d+)$/.exec(label);
  return random ? tr('dom.random_input', { n: random[1] }) : label;
}

// Why two circuits differ, as the equivalence checks write it; null for a sentence of no known shape.
function whyWords(why, tr) {
  let m;
  if ((m = /^one has (\d+) qubits and the other (\d+)$/.exec(why))) return tr('dom.why_widths', { n: m[1], m: m[2] });
  if (why === 'they write different qubits to the bits') return tr('dom.why_bits');
  if (why === 'both are Clifford circuits, and their tableaus differ') return tr('dom.why_tableaus');
  if ((m = /^on (.+) the outputs differ: their overlap is ([0-9.eE+-]+)$/.exec(why))) {
    return tr('dom.why_overlap', { input: inputWords(m[1], tr), overlap: m[2] });
  }
  if ((m = /^on (.+) the outputs agree only up to a different phase \(([-0-9.]+)π against ([-0-9.]+)π\): a relative phase the circuits do not share$/.exec(why))) {
    return tr('dom.why_phase', { input: inputWords(m[1], tr), a: m[2], b: m[3] });
  }
  if ((m = /^on (.+) the outputs differ: they are (\S+) apart, more than the (\S+) rounding allows$/.exec(why))) {
    return tr('dom.why_apart', { input: inputWords(m[1], tr), d: m[2], t: m[3] });
  }
  return null;
}

// The rest of a failure after its size: null for a shape not known here.
function restSaid(rest, tr) {
  let m;
  if ((m = /^it does not read: ([\s\S]+)$/.exec(rest))) return { text: tr('dom.fail_not_read'), engine: m[1] };
  if ((m = /^it takes inputs (.*), and the specification gives values for (.*)$/.exec(rest))) {
    return { text: tr('dom.fail_inputs', { taken: m[1], given: m[2] }), engine: null };
  }
  if ((m = /^it uses `([^`]+)`, which the specification does not allow \(allowed: (.*)\)$/.exec(rest))) {
    return { text: tr('dom.fail_gate', { gate: m[1], allowed: m[2] }), engine: null };
  }
  if ((m = /^`([^`]+)` acts on qubits (\[[0-9, ]*\]), which are not neighbours on the line$/.exec(rest))) {
    return { text: tr('dom.fail_line', { gate: m[1], qubits: m[2] }), engine: null };
  }
  if ((m = /^(different|unchecked|approximately equivalent) \(([a-z]+)\): ([\s\S]*)$/.exec(rest))) {
    const [, verdict, how, why] = m;
    const verdictText = tr(VERDICT[verdict]);
    const head = HOW.includes(how) ? tr('dom.fail_verdict', { verdict: verdictText, how: tr(`dom.checked_${how}`) }) : verdictText;
    if (!why) return { text: head, engine: null };
    const said = whyWords(why, tr);
    return said ? { text: tr('dom.fail_because', { head, why: said }), engine: null } : { text: head, engine: why };
  }
  return null;
}

// A candidate's failure, as the engine's evaluation writes it: "at n = 3: it uses `t`, …",
// "different (tableau): …", "it does not read: …". A probe has no size, so its failure starts
// with an empty place ("at : …"), which says nothing and is left out.
export function evaluationSaid(failure, opts) {
  const { tr, english } = defaults(opts);
  const text = String(failure ?? '').replace(/^at : /, '');
  if (english || !text) return { text, engine: null };
  const sized = /^at ([A-Za-z_]\w* = \d+(?:, [A-Za-z_]\w* = \d+)*): ([\s\S]*)$/.exec(text);
  const rest = restSaid(sized ? sized[2] : text, tr);
  if (!rest) return engineSaid(text, opts);
  return sized ? { text: tr('dom.at_size', { size: sized[1], rest: rest.text }), engine: rest.engine } : rest;
}
