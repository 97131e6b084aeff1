// The convergence view at the foot of the Versions panel ("Your own way"): the own-way switch's
// button and chip, and the engine's answer on whether the user's versions converge on the
// model's proposals, with how far their own versions are from them.
//
// convergenceView({ engine, history(), inputs(), organic }) -> { node, show }
import { element } from '../element.js';
import { translate } from '../translate.js';

const two = (x) => Number(x).toFixed(2);
const present = (x) => x !== null && x !== undefined;
const sentence = (text) => {
  const s = String(text ?? '');
  return s ? `${s[0].toUpperCase()}${s.slice(1)}.` : '';
};

// The engine's four reasons, said in the page's words (its figures kept); any other reason is
// the engine's own sentence, as it wrote it.
const WHY = [
  [/^(\d+(?:\.\d+)?)% of the program's gates are a model's$/, 'converge.why_share', ['share']],
  [/^the last (\d+) versions came (\d+(?:\.\d+)?) closer to the model's proposals each$/, 'converge.why_closer', ['n', 'step']],
  [/^no version of yours follows a model's proposal yet$/, 'converge.why_none', []],
  [/^holding its own: not moving toward the model's proposals$/, 'converge.why_holding', []],
];

export function whyWords(why, tr = translate) {
  const text = String(why ?? '');
  for (const [pattern, key, parts] of WHY) {
    const m = pattern.exec(text);
    if (m) return tr(key, Object.fromEntries(parts.map((part, i) => [part, m[i + 1]])));
  }
  return null;
}

// The line of the view, from the engine's answer and whether the switch is on.
export function convergenceLine(answer, organicOn) {
  if (!answer) return '';
  const why = whyWords(answer.why);
  const parts = [answer.converging ? translate('converge.converging', { why: why ?? answer.why ?? '' })
    : why !== null ? translate('converge.reason', { why: `${why[0].toUpperCase()}${why.slice(1)}` }) : sentence(answer.why)];
  const series = Array.isArray(answer.series) ? answer.series : [];
  const last = series[series.length - 1];
  if (last && present(last.distance)) parts.push(translate('converge.latest', { distance: two(last.distance) }));
  const own = answer.organic ?? {};
  if (own.versions > 0) {
    const rest = present(answer.assisted?.distance) ? translate('converge.own_rest', { distance: two(answer.assisted.distance) }) : '';
    parts.push(translate(own.versions === 1 ? 'converge.own_one' : 'converge.own_many', {
      n: own.versions, distance: present(own.distance) ? two(own.distance) : '—', rest,
    }));
  }
  if (answer.converging && !organicOn) parts.push(translate('converge.try_own'));
  return parts.filter(Boolean).join(' ');
}

export function convergenceView({ engine, history = () => null, inputs = () => ({}), organic }) {
  const chip = element('span', { class: 'ca-badge find', id: 'ca-organic-chip', text: translate('converge.chip') });
  const button = element('button', { type: 'button', class: 'ca-btn ca-small', id: 'ca-organic' });
  const line = element('p', { class: 'ca-note', id: 'ca-converge' });
  const node = element('div', { class: 'ca-converge', id: 'ca-converge-box' },
    element('div', { class: 'ca-actions' },
      element('span', { class: 'ca-k', text: translate('converge.title') }), chip, element('span', { class: 'ca-grow' }), button),
    line);
  let last = null;

  const refresh = () => {
    const on = organic.on();
    button.textContent = translate(on ? 'converge.end' : 'converge.start');
    button.title = translate(on ? 'converge.end_title' : 'converge.start_title');
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    chip.hidden = !on;
    node.classList.toggle('converging', Boolean(last?.converging) && !on);
    line.textContent = convergenceLine(last, on);
  };

  async function show() {
    const held = history();
    if (!held) {
      refresh();
      return;
    }
    try {
      last = await engine.converge('history', { history: held, inputs: inputs() ?? {} });
    } catch {
      last = null;
    }
    refresh();
  }

  button.addEventListener('click', () => { organic.set(!organic.on()); show(); });
  organic.onChange(() => refresh());
  refresh();
  return { node, show };
}
