// The frame every panel stands in: the top bar (brand, examples, run-on segments, run controls,
// language select), the course slot, the grid of the program slot and the side column's slots,
// and the footer.
import { element } from './element.js';
import { translate, currentLocale, setLocale, machineAssisted } from './translate.js';
import { LOCALES, LOCALE_NAMES } from './strings/tables.js';

// The side column's panels, top to bottom.
export const SIDE_SLOTS = [
  'circuit', 'debugger', 'alternatives', 'workbench', 'found', 'result', 'qec', 'landscape', 'pulse',
  'versions', 'assistant', 'answers', 'history', 'study',
];

// The page names a service when its data-service holds an address (the build puts an empty one,
// or none at all, when there is no service).
export const serviceNamed = (root) => {
  const named = String(root?.dataset?.service ?? '').trim();
  return named !== '' && named !== '@SERVICE_URL@';
};

const slot = (name) => element('div', { 'data-panel': name, hidden: true });

// `beforeSwitch` runs before the page reloads in the chosen language.
export function languageSelect(beforeSwitch = () => {}) {
  const select = element('select', {
    class: 'ca-select', id: 'ca-lang', 'aria-label': translate('frame.language'),
    onchange: (event) => { beforeSwitch(); setLocale(event.target.value); },
  }, Object.keys(LOCALES).map((code) =>
    element('option', { value: code, text: LOCALE_NAMES[code] ?? code, selected: code === currentLocale })));
  return select;
}

function segment(where, text, { pressed = false, disabled = false } = {}) {
  return element('button', {
    type: 'button', class: pressed ? 'ca-seg on' : 'ca-seg', 'aria-pressed': pressed ? 'true' : 'false',
    'data-where': where, text, disabled,
  });
}

// The provider picker beside the segments, hidden until the hardware segment is chosen.
function hardwarePicker() {
  const select = element('select', { class: 'ca-select', id: 'ca-provider', 'aria-label': translate('hardware.provider_label') });
  const jobs = element('button', {
    type: 'button', class: 'ca-btn', id: 'ca-hw-jobs-open', text: translate('hardware.jobs'), title: translate('hardware.jobs_title'),
  });
  const node = element('span', { class: 'ca-hw', hidden: true }, select, jobs);
  return { node, select, jobs };
}

// The heights of the bars that stay in view, as properties of `target` that the stylesheet's
// scroll padding reads; kept as the bars wrap.
function keepHeights(target, bars) {
  const Observer = globalThis.ResizeObserver;
  if (!target?.style || !Observer) return;
  const observer = new Observer(() => {
    for (const [name, bar] of Object.entries(bars)) target.style.setProperty(`--${name}`, `${bar.offsetHeight}px`);
  });
  for (const bar of Object.values(bars)) observer.observe(bar);
}

// Builds the frame into `root` and answers its parts by name. `examples` goes after the brand,
// `controls` (the run controls, in order) after the run-on segments; `beforeSwitch` runs before
// a change of language reloads the page. The service segment is disabled while there is no
// service engine, and says so when the page names no service (`data-service`).
export function buildFrame(root, { desktop, hasService, statusLine, examples = null, controls = [], beforeSwitch }) {
  const embedded = root.hasAttribute('data-embedded');
  const title = element(embedded ? 'span' : 'h1', { class: 'ca-title', text: translate('frame.caldra') });
  const brand = element('div', { class: 'ca-brand' }, element('span', { class: 'ca-mark', text: '⟨ψ⟩', 'aria-hidden': 'true' }), title);
  const local = segment('local', translate(desktop ? 'frame.this_computer' : 'frame.this_browser'), { pressed: true });
  // A page that names no service still shows the segment, disabled, saying why: runs elsewhere
  // exist, this page has none.
  const service = segment('service', translate('frame.the_service'), { disabled: !hasService });
  if (!serviceNamed(root)) service.title = translate('frame.service_none');
  const hardware = segment('hardware', translate('hardware.segment'));
  hardware.id = 'ca-where-hardware';
  hardware.title = translate(desktop ? 'hardware.segment_title' : 'hardware.note');
  const where = element('div', { class: 'ca-where', role: 'group', 'aria-label': translate('frame.run_on') }, local, service, hardware);
  const hw = hardwarePicker();
  const header = element('header', { class: 'ca-top' }, brand, examples, where, hw.node, controls, languageSelect(beforeSwitch));

  const slots = { course: slot('course'), program: slot('program') };
  for (const name of SIDE_SLOTS) slots[name] = slot(name);
  const side = element('div', { class: 'ca-side' }, SIDE_SLOTS.map((name) => slots[name]));
  const grid = element('div', { class: 'ca-grid' }, slots.program, side);

  const signer = element('span', { id: 'ca-signer', class: 'ca-signer' });
  const note = machineAssisted()
    ? element('span', { id: 'ca-translation-note', class: 'ca-note', text: translate('frame.machine_assisted') })
    : null;
  const footer = element('footer', { class: 'ca-foot' }, signer, statusLine, note);

  root.classList.add('ca');
  root.replaceChildren(header, slots.course, grid, footer);
  keepHeights(root.ownerDocument?.documentElement, { 'ca-top-height': header, 'ca-foot-height': footer });
  return { header, where, segments: { local, service, hardware }, hw, slots, signer, footer };
}
