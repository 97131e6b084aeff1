// The rules for proposals: the reader's own limits on any change proposed to the program, kept
// in this browser, and the held regions the program marks between "// @lock" and "// @unlock".
//
// new ProposalRules({ selection() -> [first, last], hold(first, last), changed(), storage }) ->
//   { node (#ca-rules), locks(), setRegion(range), show(heldCount), region() }
// heldRegions(lines) -> [[first, last], ...] (1-based, marker lines included)
// selectedLines(from, to, lineAt) -> [first, last]; holdChanges(doc, first, last) -> changes
// rulesInForce(flags, rules) -> the rules object handed to the engine
import { element } from '../element.js';
import { translate } from '../translate.js';

export const LOCK_MARKER = '// @lock';
export const UNLOCK_MARKER = '// @unlock';
export const RULES_KEY = 'vop.caldra.rules';

export const splitGates = (text) => String(text ?? '').split(/[\s,]+/).map((s) => s.trim().toLowerCase()).filter(Boolean);
export const splitTexts = (text) => String(text ?? '').split(',').map((s) => s.trim()).filter(Boolean);

// A lock opens a region only when none is open; a lock left open holds to the last line.
export function heldRegions(lines) {
  const regions = [];
  let open = 0;
  let n = 0;
  for (const line of typeof lines === 'string' ? lines.split('\n') : lines) {
    n += 1;
    const trimmed = line.trim();
    if (!open) {
      if (trimmed.startsWith(LOCK_MARKER)) open = n;
    } else if (trimmed.startsWith(UNLOCK_MARKER)) {
      regions.push([open, n]);
      open = 0;
    }
  }
  if (open) regions.push([open, n]);
  return regions;
}

// The lines a selection covers; one that ends at the very start of a later line stops on the
// line before.
export function selectedLines(from, to, lineAt) {
  const first = lineAt(Math.min(from, to));
  const end = lineAt(Math.max(from, to));
  let last = end.number;
  if (Math.max(from, to) === end.from && last > first.number) last -= 1;
  return [first.number, last];
}

// The markers around lines first..last of a document, as one change.
export function holdChanges(doc, first, last) {
  return [{ from: doc.line(first).from, insert: `${LOCK_MARKER}\n` }, { from: doc.line(last).to, insert: `\n${UNLOCK_MARKER}` }];
}

export const rulesInForce = (flags, rules) => (flags.on('rules') ? rules.locks() : {});

const DEFAULTS = { gates: '', qubits: false, avoid_gates: '', avoid_text: '', region: null };

const isRegion = (r) => Array.isArray(r) && r.length === 2 && r.every((n) => Number.isInteger(n) && n >= 1) && r[0] <= r[1];

export function readRules(storage) {
  const values = { ...DEFAULTS };
  try {
    const stored = JSON.parse(storage?.getItem(RULES_KEY) ?? 'null');
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      for (const key of ['gates', 'avoid_gates', 'avoid_text']) if (typeof stored[key] === 'string') values[key] = stored[key];
      if (typeof stored.qubits === 'boolean') values.qubits = stored.qubits;
      if (isRegion(stored.region)) values.region = [...stored.region];
    }
  } catch {
    // Stored text that does not parse leaves the defaults.
  }
  return values;
}

export class ProposalRules {
  constructor({ selection = () => [1, 1], hold = () => {}, changed = () => {}, storage = null } = {}) {
    this.values = readRules(storage);
    this.storage = storage;
    this.changed = changed;
    this.heldCount = 0;
    const markers = { lock: LOCK_MARKER, unlock: UNLOCK_MARKER };

    this.badge = element('span', { class: 'ca-badge', id: 'ca-rules-count' });
    this.chip = element('span', { class: 'ca-chip', id: 'ca-rule-region-chip', hidden: true });
    const holdButton = element('button', {
      type: 'button', class: 'ca-btn ca-small', id: 'ca-rule-hold', text: translate('rules.hold'),
      title: translate('rules.hold_title', markers), onclick: () => hold(...selection()),
    });
    const regionButton = element('button', {
      type: 'button', class: 'ca-btn ca-small', id: 'ca-rule-region', text: translate('rules.region'),
      onclick: () => this.setRegion(selection()),
    });
    const field = (id, key, labelKey, placeholderKey) => {
      const input = element('input', {
        type: 'text', class: 'ca-input', id, placeholder: translate(placeholderKey), spellcheck: 'false', autocomplete: 'off',
      });
      input.value = this.values[key];
      input.addEventListener('change', () => this.edit(key, String(input.value ?? '')));
      return element('label', { class: 'ca-field' }, element('span', { text: translate(labelKey) }), input);
    };
    const qubits = element('input', { type: 'checkbox', id: 'ca-rule-qubits', checked: this.values.qubits });
    qubits.checked = this.values.qubits;
    qubits.addEventListener('change', () => this.edit('qubits', Boolean(qubits.checked)));

    this.node = element('details', { class: 'ca-rules', id: 'ca-rules' },
      element('summary', {}, element('span', { text: translate('rules.title') }), ' ', this.badge),
      element('div', { class: 'ca-rules-body' },
        element('div', { class: 'ca-actions' }, holdButton, regionButton, this.chip),
        field('ca-rule-gates', 'gates', 'rules.gates', 'rules.gates_any'),
        field('ca-rule-avoid', 'avoid_gates', 'rules.avoid_gates', 'rules.none'),
        field('ca-rule-text', 'avoid_text', 'rules.avoid_text', 'rules.avoid_text_placeholder'),
        element('label', { class: 'ca-check' }, qubits, element('span', { text: translate('rules.qubits') })),
        element('p', { class: 'ca-note', text: translate('rules.note', markers) })));
    this.show(0);
  }

  edit(key, value) {
    this.values[key] = value;
    this.store();
    this.show(this.heldCount);
    this.changed();
  }

  store() {
    try {
      this.storage?.setItem(RULES_KEY, JSON.stringify(this.values));
    } catch {
      // A full or missing storage keeps the rules for this page only.
    }
  }

  locks() {
    const rules = {};
    const gates = splitGates(this.values.gates);
    if (gates.length) rules.gates = gates;
    if (this.values.qubits === true) rules.qubits = true;
    const avoid = splitGates(this.values.avoid_gates);
    if (avoid.length) rules.avoid_gates = avoid;
    const texts = splitTexts(this.values.avoid_text);
    if (texts.length) rules.avoid_text = texts;
    if (this.values.region) rules.region = [...this.values.region];
    return rules;
  }

  region() { return this.values.region ? [...this.values.region] : null; }

  setRegion(range) { this.edit('region', isRegion(range) ? [...range] : null); }

  show(heldCount = 0) {
    this.heldCount = heldCount;
    const n = Object.keys(this.locks()).length + (heldCount ? 1 : 0);
    this.badge.textContent = n ? String(n) : '';
    this.badge.className = n ? 'ca-badge ok' : 'ca-badge';
    const region = this.values.region;
    this.chip.hidden = !region;
    this.chip.replaceChildren(...(region ? [
      translate('rules.only_lines', { first: region[0], last: region[1] }),
      element('button', {
        type: 'button', class: 'ca-chip-x', text: '✕', 'aria-label': translate('rules.clear_region'),
        onclick: () => this.setRegion(null),
      }),
    ] : []));
  }
}
