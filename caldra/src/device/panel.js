// The Device section at the end of the job settings: the device target a run goes as on (a
// built-in synthetic target, one of the user's own kept by the engine, or one imported here from
// a file and kept in local storage), its map coloured by its error figures with the legend, the
// tables and a one-line description, and where the plan places the program.
//
// targetsPanel({ engine, changed(target), say(message, tone), desktop, storage })
//   -> { node (#ca-device), target(), forService(), refresh(), set(target), showPlacement(placement, noise) }
// notJson(text), importRefusal(error): how an imported file that does not read is said.
import { element } from '../element.js';
import { translate, counted } from '../translate.js';
import { colourMeasures, measureById } from './figures.js';
import { deviceLegend, deviceMap, deviceTable } from './map.js';

export const IMPORTED_KEY = 'vop.caldra.targets';
const YOURS = 'yours:';
const IMPORTED = 'imported:';

function readImported(storage) {
  try {
    const kept = JSON.parse(storage?.getItem(IMPORTED_KEY) ?? '{}');
    return kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : {};
  } catch {
    return {};
  }
}

function keepImported(storage, imported) {
  try { storage?.setItem(IMPORTED_KEY, JSON.stringify(imported)); } catch { /* kept for the page's life only */ }
}

const option = (value, text) => element('option', { value, text });
const messageOf = (error) => error?.message ?? String(error);

// A file that is no JSON object is no device file: said before the engine is asked (it would
// read the text as a target's name).
export function notJson(text) {
  try {
    const value = JSON.parse(text);
    return !value || typeof value !== 'object' || Array.isArray(value);
  } catch {
    return true;
  }
}

// The engine's refusal of an imported file, said for the panel: the command line's own advice
// (a --format option) has no place here, the choices the panel offers do.
export function importRefusal(error) {
  const reason = String(error ?? '').replace(/\s*\(give --format[^)]*\)/, '');
  return translate('device.import_failed', { error: reason }) + translate('device.import_choose');
}

export function targetsPanel({ engine, changed = () => {}, say = () => {}, desktop = false, storage = null }) {
  const select = element('select', { class: 'ca-input', id: 'ca-target', 'aria-label': translate('device.target_label') },
    option('', translate('device.none')));
  const file = element('input', { type: 'file', id: 'ca-target-file', accept: '.json,application/json', hidden: true });
  const importButton = element('button', {
    type: 'button', id: 'ca-target-import', class: 'ca-btn ca-small', text: translate('device.import'),
    title: translate('device.import_title'), onclick: () => file.click(),
  });
  const about = element('p', { id: 'ca-dev-about', class: 'ca-note' });
  const colour = element('select', { id: 'ca-dev-colour', class: 'ca-select', 'aria-label': translate('device.colour_by') },
    colourMeasures.map((m) => option(m.id, translate(m.key))));
  const map = element('div', { id: 'ca-device-map', class: 'ca-dev-map' });
  const placedLine = element('p', { id: 'ca-dev-placed', class: 'ca-note' });
  const keybox = element('div', { class: 'ca-dev-keybox' });
  const node = element('details', { id: 'ca-device', class: 'ca-noise ca-device' },
    element('summary', { text: translate('device.title') }),
    element('div', { class: 'ca-row' },
      element('label', { class: 'ca-field' }, element('span', { text: translate('device.run_as_on') }), select),
      importButton, file),
    about,
    element('div', { class: 'ca-dev-ctl' },
      element('label', { class: 'ca-field' }, element('span', { text: translate('device.colour_by') }), colour)),
    map, placedLine, keybox);

  const answers = new Map();  // loaded target answers by choice value
  const imported = readImported(storage);
  let placement = null;
  let current = null;
  let listed = false;

  const offered = (value) => [...select.options].some((o) => o.value === value);
  const importedName = (value) => value.slice(IMPORTED.length);

  const targetOf = (value) => {
    if (!value) return null;
    if (value.startsWith(IMPORTED)) return imported[importedName(value)] ?? null;
    if (value.startsWith(YOURS)) return value.slice(YOURS.length);
    return value;
  };
  const specOf = (value) => {
    if (value.startsWith(IMPORTED)) {
      const document = imported[importedName(value)];
      return document ? JSON.stringify(document) : null;
    }
    if (value.startsWith(YOURS)) return value.slice(YOURS.length);
    return value;
  };

  async function refresh() {
    let listing;
    try {
      listing = await engine.targets();
    } catch (error) {
      say(messageOf(error), 'bad');
      return;
    }
    listed = true;
    const kept = select.value;
    const groups = [];
    const builtIn = Array.isArray(listing?.targets) ? listing.targets : [];
    groups.push(element('optgroup', { label: translate('device.built_in') },
      builtIn.map((t) => option(t.name, translate('device.option', { name: t.name, qubits: t.qubits })))));
    const yours = (Array.isArray(listing?.yours) ? listing.yours : []).filter((t) => !t.unreadable);
    if (yours.length) {
      groups.push(element('optgroup', { label: translate('device.yours') },
        yours.map((t) => option(YOURS + t.kept_as, translate('device.option', { name: t.kept_as, qubits: t.qubits })))));
    }
    const names = Object.keys(imported);
    if (names.length) {
      groups.push(element('optgroup', { label: translate('device.imported_here') },
        names.map((name) => option(IMPORTED + name, translate('device.option', {
          name, qubits: Array.isArray(imported[name]?.qubits) ? imported[name].qubits.length : '?',
        })))));
    }
    select.replaceChildren(option('', translate('device.none')), ...groups);
    select.value = offered(kept) ? kept : '';
  }

  function draw() {
    const answer = answers.get(select.value);
    if (!answer) {
      map.replaceChildren();
      keybox.replaceChildren();
      about.textContent = '';
      placedLine.textContent = '';
      return;
    }
    const drawing = deviceMap(answer.view, measureById(colour.value), placement);
    map.replaceChildren(drawing.svg);
    keybox.replaceChildren(deviceLegend(drawing), deviceTable(answer.view));
    const summary = answer.summary ?? {};
    const timestamp = summary.calibration?.timestamp;
    about.textContent = translate('device.about', {
      qubits: summary.qubits ?? 0, pairs: summary.pairs ?? 0, basis: summary.native?.basis ?? '—',
      costed: summary.native?.exact === false ? translate('device.costed_own') : '',
      calibration: summary.calibration?.id ?? translate('device.unnamed'),
      when: timestamp ? translate('device.when', { timestamp }) : '',
      source: summary.source?.note ?? summary.source?.format ?? '', hash: String(summary.hash ?? '').slice(0, 16),
    });
  }

  // The change of choice: the placement forgotten, the target loaded once, then drawn and told.
  let turn = 0;
  async function applyChoice() {
    const mine = ++turn;
    const value = select.value;
    placement = null;
    placedLine.textContent = '';
    if (value && !answers.has(value)) {
      const spec = specOf(value);
      try {
        if (spec !== null) answers.set(value, await engine.target(spec));
      } catch (error) {
        say(messageOf(error), 'bad');
      }
    }
    if (mine !== turn) return;
    current = targetOf(value);
    draw();
    changed(current);
  }

  select.addEventListener('change', () => { applyChoice(); });
  colour.addEventListener('change', draw);
  node.addEventListener('toggle', () => {
    if (node.open && !listed && select.options.length === 1) refresh();
  });

  file.addEventListener('change', async () => {
    const chosen = file.files?.[0];
    file.value = '';
    if (!chosen) return;
    const text = await chosen.text();
    if (notJson(text)) {
      say(translate('device.import_not_json', { name: chosen.name }), 'bad');
      return;
    }
    try {
      const answer = await engine.target(text);
      const document = answer?.document;
      const name = String(document?.name ?? answer?.summary?.name ?? chosen.name);
      imported[name] = document;
      keepImported(storage, imported);
      answers.set(IMPORTED + name, answer);
      await refresh();
      select.value = IMPORTED + name;
      await applyChoice();
      say(translate(desktop ? 'device.imported_app' : 'device.imported_browser', {
        name, format: answer?.summary?.source?.format ?? '', qubits: answer?.summary?.qubits ?? 0,
      }), 'ok');
    } catch (error) {
      say(importRefusal(messageOf(error)), 'bad');
    }
  });

  // A target as a request stores it: a name, a document or nothing.
  async function set(target) {
    if (typeof target === 'string') {
      await refresh();
      select.value = offered(target) ? target : '';
    } else if (target && typeof target === 'object') {
      await refresh();
      const name = String(target.name ?? '');
      imported[name] = target;
      keepImported(storage, imported);
      answers.delete(IMPORTED + name);
      await refresh();
      select.value = IMPORTED + name;
    } else {
      select.value = '';
    }
    await applyChoice();
  }

  function showPlacement(shown, noise) {
    if (!shown || typeof shown !== 'object') {
      placement = null;
      placedLine.textContent = '';
      if (answers.has(select.value)) draw();
      return;
    }
    placement = shown;
    draw();
    const layout = Array.isArray(shown.layout) ? shown.layout : [];
    const final = Array.isArray(shown.final_layout) ? shown.final_layout : layout;
    const differs = final.length !== layout.length || final.some((p, i) => p !== layout[i]);
    const fixed = (v) => (typeof v === 'number' && Number.isFinite(v) ? v.toFixed(4) : '—');
    placedLine.textContent = translate('device.placed', {
      layout: layout.join(', '), ending: differs ? translate('device.ending_on', { layout: final.join(', ') }) : '',
      swaps: counted('frame.count_swaps', shown.swaps ?? 0), success: fixed(shown.expected_success), fewest: fixed(shown.fewest_swaps?.expected_success),
      noise: noise ? translate('device.placed_noise', { channels: noise.channels ?? 0, ns: Math.round(Number(noise.duration_ns) || 0) }) : '',
    });
  }

  const forService = () => {
    const value = select.value;
    if (value.startsWith(YOURS)) return answers.get(value)?.document ?? current;
    return current;
  };

  return { node, target: () => current, forService, refresh, set, showPlacement };
}
