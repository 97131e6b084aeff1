// The Found pane: what the engine's novelty measure and the research panels flagged as worth a
// second look, kept in this browser until saved or dismissed; and the readings of a novelty
// answer that the panels share.
//
// foundView({ open(item), storage }) -> { node, flag(fields) -> added, items() }
// noveltyReading(answer, { verified }) -> null or { text, cls, flag, why }
// unaskedText(answer, labels) -> sentence or null
import { element } from '../element.js';
import { translate, currentLocale } from '../translate.js';
import { drawChunked } from '../views/chunked.js';

export const FOUND_KEY = 'vop.caldra.found';
export const UNSAVED_KEPT = 40;
export const NOVEL_AT = 0.75;

const KINDS = { route: 'novelty.kind_route', aberration: 'novelty.kind_aberration', novel: 'novelty.kind_novel' };

export const hundredths = (x) => (Math.round(Number(x) * 100) / 100).toFixed(2);

// How the engine found the match ("state", "tableau", …), in the page's words outside English.
const howWords = (how) => {
  const text = String(how ?? '');
  if (currentLocale === 'en') return text;
  const key = `dom.checked_${text}`;
  const said = translate(key);
  return said === key ? text : said;
};

export function noveltyReading(answer, { verified = false } = {}) {
  if (!answer || answer.ok === false) return null;
  const found = answer.rediscovers ?? [];
  const what = (r) => translate(r.prepares ? 'novelty.same_state' : 'novelty.same_circuit');
  const route = found.find((r) => r?.route === 'a different route');
  if (route) {
    return {
      text: translate('novelty.route', { name: route.name ?? '' }), cls: 'find', flag: 'route',
      why: translate('novelty.route_why', { what: what(route), name: route.name ?? '', how: howWords(route.how), distance: hundredths(route.distance) }),
    };
  }
  const known = found.find((r) => r?.route === 'the same construction') ?? found[0];
  if (known) {
    return {
      text: translate('novelty.known', { name: known.name ?? '' }), cls: '', flag: null,
      why: translate('novelty.known_why', { what: what(known), name: known.name ?? '', how: howWords(known.how) }),
    };
  }
  if (!answer.nearest) return null;
  const novel = verified === true && Number(answer.novelty) >= NOVEL_AT;
  const novelty = hundredths(answer.novelty);
  const name = answer.nearest.name ?? '';
  return {
    text: translate('novelty.new', { novelty, name }), cls: novel ? 'find' : '', flag: novel ? 'novel' : null,
    why: translate('novelty.new_why', { novelty, name, compared: answer.compared ?? '' }),
  };
}

export function unaskedText(answer, labels = {}) {
  const unasked = answer?.unasked ?? [];
  if (!unasked.length) return null;
  const list = unasked.map((u) => translate('novelty.unasked_item', {
    measure: labels[u.measure] ?? u.measure, candidate: u.candidate, reference: u.reference,
  })).join('; ');
  return translate('novelty.unasked', { list });
}

export const foundKey = (item) => `${item.kind}:${String(item.source ?? '').trim() || String(item.title ?? '').trim()}`;

export function readFound(storage) {
  const store = { items: [], flagged: 0, saved: 0 };
  try {
    const parsed = JSON.parse(storage?.getItem(FOUND_KEY) ?? 'null');
    if (parsed && typeof parsed === 'object') {
      if (Array.isArray(parsed.items)) store.items = parsed.items.filter((i) => i && typeof i === 'object');
      if (Number.isFinite(parsed.flagged)) store.flagged = parsed.flagged;
      if (Number.isFinite(parsed.saved)) store.saved = parsed.saved;
    }
  } catch {
    // An unreadable entry starts an empty store.
  }
  return store;
}

// Every saved item, and the newest unsaved ones up to the limit, in their order.
export function keepFound(items, limit = UNSAVED_KEPT) {
  let unsaved = 0;
  return items.filter((item) => item.saved || ++unsaved <= limit);
}

export function foundView({ open = () => {}, storage = null } = {}) {
  const store = readFound(storage);
  const count = element('span', { class: 'ca-badge', id: 'ca-found-count' });
  const empty = element('p', { class: 'ca-empty', id: 'ca-found-empty', text: translate('novelty.found_empty') });
  const list = element('ol', { class: 'ca-found-list', id: 'ca-found-list' });
  const node = element('section', { class: 'ca-pane ca-found', 'aria-labelledby': 'ca-found-h' },
    element('div', { class: 'ca-head' }, element('h2', { id: 'ca-found-h', text: translate('novelty.found_title') }),
      element('span', { class: 'ca-grow' }), count),
    empty, list);

  const keep = () => {
    try {
      storage?.setItem(FOUND_KEY, JSON.stringify(store));
    } catch {
      // A full or missing storage keeps the finds for this page only.
    }
  };

  const itemNode = (item) => {
    const save = element('button', {
      type: 'button', class: 'ca-btn ca-small ca-found-save', 'aria-pressed': item.saved ? 'true' : 'false',
      text: translate(item.saved ? 'novelty.saved' : 'novelty.save'),
      onclick: () => {
        item.saved = !item.saved;
        store.saved = Math.max(0, store.saved + (item.saved ? 1 : -1));
        keep();
        redraw();
      },
    });
    const dismiss = element('button', {
      type: 'button', class: 'ca-btn ca-small ca-found-dismiss', text: translate('novelty.dismiss'),
      onclick: () => {
        store.items = store.items.filter((i) => i !== item);
        if (item.saved) store.saved = Math.max(0, store.saved - 1);
        keep();
        redraw();
      },
    });
    const note = element('input', {
      class: 'ca-input ca-small', placeholder: translate('novelty.note_placeholder'),
      'aria-label': translate('novelty.note_label', { title: item.title ?? '' }), autocomplete: 'off',
    });
    note.value = item.note ?? '';
    note.addEventListener('change', () => {
      item.note = String(note.value ?? '');
      keep();
    });
    const opener = item.source ? element('button', {
      type: 'button', class: 'ca-btn ca-small ca-found-open', text: translate('novelty.open'), onclick: () => open(item),
    }) : null;
    return element('li', { class: item.saved ? 'ca-found-item saved' : 'ca-found-item', 'data-kind': item.kind },
      element('div', { class: 'ca-cand-head' },
        element('span', { class: 'ca-badge find', text: KINDS[item.kind] ? translate(KINDS[item.kind]) : String(item.kind ?? '') }),
        element('span', { class: 'ca-cand-title', text: item.title ?? '' }),
        element('span', { class: 'ca-note', text: item.where ?? '' })),
      element('p', { class: 'ca-note', text: item.why ?? '' }),
      element('div', { class: 'ca-actions' }, opener, save, dismiss, note));
  };

  const redraw = () => {
    count.textContent = translate('novelty.found_count', { flagged: store.flagged, saved: store.saved });
    empty.hidden = store.items.length > 0;
    return drawChunked(list, store.items, itemNode);
  };

  const flag = (fields) => {
    const item = { ...fields, note: fields?.note ?? '' };
    item.key = foundKey(item);
    item.saved = false;
    if (store.items.some((i) => i.key === item.key)) return false;
    store.items = keepFound([item, ...store.items]);
    store.flagged += 1;
    keep();
    redraw();
    return true;
  };

  redraw();
  return { node, flag, items: () => store.items, redraw };
}
