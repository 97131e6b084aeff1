// Editing by drawing: the palette of gates above the diagram, and inserts, moves and deletes made
// on the drawing. The page never writes OpenQASM for these: each edit goes to the engine's
// `visual_edit` with the program's text, and its one replacement of a text range comes back
// through `apply` as an ordinary change of the editor.
//
// paletteGates: the ten entries { name, label, params?, arity? } (arity 1 when absent).
// wireAt(geometry, y), columnAt(geometry, x), opsInColumns(geometry, a, b, leaveOut),
// lastOperation(geometry), insertEdit(geometry, entry, point), insertEditAt(geometry, entry, wire,
//   column), drawingPoint(svg, x, y): the position rules, in drawing coordinates.
// An armed chip is also placed by keys: the arrow keys move a marked place (a wire, and the gap
// before a drawn column or after the last) and Enter puts the gate there; Escape disarms.
// historyStep(event) -> "undo", "redo" or null: Ctrl (or ⌘) with Z, Shift and Z, or Y.
// visualEditor({ engine, text, apply, status, undo, redo }) -> { node, attach(drawing, geometry),
//   bind(diagram) }
//   apply(answer) -> false when the edit was not applied; status(message, kind "" | "ok" | "bad");
//   undo() and redo() step the editor's own history, so a drawn edit is taken back from the
//   diagram as it is from the editor.
import { element } from '../element.js';
import { translate } from '../translate.js';
import { svgElement } from './svg.js';

export const GATE_TYPE = 'application/x-vop-quantum-gate';
// A press moves less than this (in drawing units) before it counts as a drag.
export const DRAG_UNITS = 5;

export const paletteGates = [
  { name: 'h', label: 'H' },
  { name: 'x', label: 'X' },
  { name: 'y', label: 'Y' },
  { name: 'z', label: 'Z' },
  { name: 's', label: 'S' },
  { name: 't', label: 'T' },
  { name: 'rz', label: 'Rz(π/4)', params: ['pi/4'] },
  { name: 'cx', label: 'CX', arity: 2 },
  { name: 'cz', label: 'CZ', arity: 2 },
  { name: 'swap', label: 'SWAP', arity: 2 },
];

export function wireAt(geometry, y) {
  const wire = Math.round((y - geometry.top) / geometry.row);
  return Math.min(Math.max(wire, 0), Math.max(geometry.n - 1, 0));
}

// The first drawn column whose right edge lies beyond x, else one past the last.
export function columnAt(geometry, x) {
  const index = geometry.cols.findIndex((col) => col.x1 > x);
  return index < 0 ? geometry.cols.length : index;
}

export function opsInColumns(geometry, a, b, leaveOut = null) {
  const ops = [];
  for (const col of geometry.cols.slice(Math.max(a, 0), b)) {
    for (const op of col.ops) if (op !== leaveOut) ops.push(op);
  }
  return ops;
}

export function lastOperation(geometry) {
  let last = -1;
  for (const col of geometry.cols) for (const op of col.ops) last = Math.max(last, op);
  return last;
}

// An entry from a drag may come from outside the page: its wire count is read as a whole number
// of at least one; its name and angles go to the engine, which refuses what is not a gate.
const arityOf = (entry) => Math.max(1, Math.floor(Number(entry?.arity) || 1));
const labelOf = (entry) => String(entry?.label ?? entry?.name ?? '');

// The insert of `entry` at a drawing point, or { refused } when the drawing has too few wires.
export function insertEdit(geometry, entry, point) {
  return insertEditAt(geometry, entry, wireAt(geometry, point.y), columnAt(geometry, point.x));
}

// The first of the wires a gate of `arity` wires takes from wire w: down from it, and up from
// the last wire.
const firstWire = (geometry, w, arity) => Math.max(0, Math.min(w, geometry.n - arity));

// The insert of `entry` on wire `wire` before drawn column `column` (past the last: after every
// operation), as a place chosen by keys; { refused } when the drawing has too few wires.
export function insertEditAt(geometry, entry, wire, column) {
  const arity = arityOf(entry);
  if (geometry.n < arity) {
    return { refused: translate('visual_edit.too_few_wires', { gate: labelOf(entry), arity, wires: geometry.n }) };
  }
  const first = firstWire(geometry, wire, arity);
  const edit = { op: 'insert', name: entry.name, qubits: Array.from({ length: arity }, (_, i) => first + i) };
  if (Array.isArray(entry.params) && entry.params.length) edit.params = entry.params;
  const later = opsInColumns(geometry, column, geometry.cols.length);
  if (later.length) edit.before = Math.min(...later);
  else if (lastOperation(geometry) >= 0) edit.after = lastOperation(geometry);
  return { edit };
}

// A screen point in the drawing's coordinates, through the inverse of its screen transformation.
export function drawingPoint(svg, clientX, clientY) {
  const ctm = svg?.getScreenCTM?.();
  if (!ctm) return null;
  const m = ctm.inverse();
  return { x: m.a * clientX + m.c * clientY + m.e, y: m.b * clientX + m.d * clientY + m.f };
}

const hasGate = (transfer) => Array.from(transfer?.types ?? []).includes(GATE_TYPE);
const opOf = (item) => Number(item.getAttribute('data-op'));
const wiresOf = (item) => String(item.getAttribute('data-qubits') ?? '').split(' ').filter(Boolean).map(Number);
const upperFirst = (text) => (text ? text.charAt(0).toUpperCase() + text.slice(1) : text);
const ARROWS = { ArrowUp: -1, ArrowDown: 1 };
const KEYS = new Set(['Delete', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', ' ']);

export function historyStep(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = String(event.key ?? '').toLowerCase();
  if (key === 'z') return event.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !event.shiftKey) return 'redo';
  return null;
}

export function visualEditor({ engine, text, apply, status = () => {}, undo = () => {}, redo = () => {} }) {
  let drawing = null;
  let geometry = null;
  let container = null;
  let armed = null;
  let selected = null;
  let selectNext = null;
  let press = null;
  // After an undo or redo from the diagram, the redrawn diagram keeps the focus, so the next
  // Ctrl-Z goes on where the last one went.
  let keepFocus = false;
  // The place that keys choose for the armed entry ({ wire, column }), marked on the drawing
  // once an arrow key moved it; null while no entry is armed.
  let place = null;
  let placeShown = false;

  const chips = paletteGates.map((entry) => {
    const chip = element('button', {
      type: 'button', class: 'ca-chip ca-gate-chip', draggable: 'true', 'data-gate': entry.name, text: entry.label,
      title: translate('visual_edit.chip_title', { gate: entry.label }), 'aria-pressed': 'false',
    });
    chip.addEventListener('dragstart', (event) => {
      event.dataTransfer?.setData(GATE_TYPE, JSON.stringify(entry));
      if (event.dataTransfer) event.dataTransfer.effectAllowed = 'copy';
    });
    // A click from the keyboard (Enter or Space) has no pointer detail.
    chip.addEventListener('click', (event) => arm(armed === entry ? null : entry, event.detail === 0));
    return chip;
  });
  const deleteButton = element('button', {
    type: 'button', id: 'ca-gate-delete', class: 'ca-btn ca-small', text: translate('visual_edit.delete'),
    title: translate('visual_edit.delete_title'), disabled: true,
    onclick: () => { if (selected) send({ op: 'delete', gate: opOf(selected) }); },
  });
  const node = element('div', {
    id: 'ca-palette', class: 'ca-palette', role: 'toolbar', 'aria-label': translate('visual_edit.palette_label'),
  }, element('span', { class: 'ca-k', text: translate('visual_edit.edit_by_drawing') }), chips, deleteButton);
  node.addEventListener('keydown', (event) => { if (!onHistoryKey(event)) onPlaceKey(event); });

  // `byKeys`: the chip was chosen from the keyboard, so the keys that place it are said.
  function arm(entry, byKeys = false) {
    armed = entry;
    chips.forEach((chip, i) => chip.setAttribute('aria-pressed', paletteGates[i] === entry ? 'true' : 'false'));
    place = entry ? { wire: 0, column: geometry?.cols.length ?? 0 } : null;
    // Chosen from the keyboard, the place is shown at once: the keys move it from there.
    placeShown = Boolean(entry) && byKeys;
    markPlace();
    if (entry) status(translate(byKeys ? 'visual_edit.armed_keys' : 'visual_edit.armed', { gate: entry.label }), '');
  }

  // The marked place on the drawing: a bar across the wires the gate would take, in the gap it
  // would go into.
  function markPlace() {
    drawing?.svg.querySelector('.qc-place')?.remove();
    if (!place || !placeShown || !attached() || !geometry) return;
    const { cols, left, top, row } = geometry;
    const arity = arityOf(armed);
    const first = firstWire(geometry, place.wire, arity);
    const x = place.column < cols.length ? cols[place.column].x0 : (cols.length ? cols[cols.length - 1].x1 : left) + 6;
    drawing.svg.append(svgElement('rect', {
      class: 'qc-place', x: x - 3, y: top + row * (first - 0.4), width: 6, height: row * (Math.min(arity, geometry.n) - 0.2),
      rx: 2, 'aria-hidden': 'true',
    }));
  }

  function sayPlace() {
    const arity = arityOf(armed);
    const first = firstWire(geometry, place.wire, arity);
    const wires = Array.from({ length: Math.min(arity, geometry.n) }, (_, i) => `q${first + i}`).join(', ');
    const last = place.column >= geometry.cols.length;
    status(translate(last ? 'visual_edit.place_end' : 'visual_edit.place_before', {
      gate: labelOf(armed), wires, column: place.column + 1,
    }), '');
  }

  const PLACE_KEYS = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

  // Keys on the armed chip, or anywhere on the diagram while a chip is armed: arrows move the
  // place, Enter puts the gate there, Escape disarms. A drawn gate that has the focus then
  // stays where it is.
  function onPlaceKey(event) {
    if (!armed || !attached() || !geometry) return false;
    const chip = chips[paletteGates.indexOf(armed)];
    const onDiagram = Boolean(container) && container.contains?.(event.target);
    if (event.target !== chip && !onDiagram) return false;
    if (event.key === 'Escape') {
      event.preventDefault?.();
      arm(null);
      return true;
    }
    // On the diagram Enter places only where a place is shown; else it selects the gate.
    if (event.key === 'Enter' && (event.target === chip || placeShown)) {
      event.preventDefault?.();
      const entry = armed;
      const { wire, column } = place;
      arm(null);
      const made = insertEditAt(geometry, entry, wire, column);
      if (made.refused) status(made.refused, 'bad');
      else send(made.edit);
      return true;
    }
    const step = PLACE_KEYS[event.key];
    if (!step) return false;
    event.preventDefault?.();
    place = {
      wire: Math.min(Math.max(place.wire + step[0], 0), Math.max(geometry.n - 1, 0)),
      column: Math.min(Math.max(place.column + step[1], 0), geometry.cols.length),
    };
    placeShown = true;
    markPlace();
    sayPlace();
    return true;
  }

  // A drawing is attached while its picture is the one the diagram shows.
  const attached = () => Boolean(drawing) && (!container || drawing.svg.parentNode === container);
  const pointOf = (event) => drawingPoint(drawing.svg, event.clientX, event.clientY);
  // The drawn item an event reached, and the same only when it draws an operation.
  const itemOf = (target) => {
    for (let at = target; at && at !== container; at = at.parentNode) if (at.classList?.contains('qc-item')) return at;
    return null;
  };
  const gateOf = (target) => {
    const item = itemOf(target);
    return item?.hasAttribute('data-op') ? item : null;
  };

  async function send(edit) {
    const asked = text();
    try {
      const answer = await engine.visualEdit(asked, edit);
      // A range found in one text would land wrongly in another.
      if (text() !== asked) {
        status(translate('visual_edit.changed'), 'bad');
        return;
      }
      if (!apply(answer)) return;
      selectNext = Number.isInteger(answer?.gate) ? answer.gate : null;
      status(translate('visual_edit.edited', { summary: upperFirst(String(answer?.summary ?? '')) }), 'ok');
    } catch (error) {
      status(error?.message ?? String(error), 'bad');
    }
  }

  function insertAt(entry, point) {
    if (!point) return;
    const made = insertEdit(geometry, entry, point);
    if (made.refused) status(made.refused, 'bad');
    else send(made.edit);
  }

  // The item's wires moved by d, or null (said in the status line) when one leaves the drawing.
  function shifted(item, d) {
    const wires = wiresOf(item).map((w) => w + d);
    if (wires.some((w) => w < 0 || w >= geometry.n)) {
      status(translate('visual_edit.no_wire'), 'bad');
      return null;
    }
    return wires;
  }

  function select(item, focus = true) {
    if (selected && selected !== item) selected.classList.remove('qc-selected');
    selected = item;
    item.classList.add('qc-selected');
    deleteButton.disabled = false;
    if (focus) item.focus?.();
  }

  // Ctrl-Z and Ctrl-Y (Ctrl-Shift-Z) in the palette or the diagram step the editor's history.
  function onHistoryKey(event) {
    const step = historyStep(event);
    if (!step) return false;
    event.preventDefault?.();
    keepFocus = Boolean(container);
    if (step === 'undo') undo();
    else redo();
    return true;
  }

  function onKey(event) {
    if (onHistoryKey(event) || onPlaceKey(event)) return;
    const item = gateOf(event.target);
    if (!item || !attached() || !KEYS.has(event.key)) return;
    event.preventDefault?.();
    const op = opOf(item);
    if (event.key === 'Delete' || event.key === 'Backspace') send({ op: 'delete', gate: op });
    else if (event.key in ARROWS) {
      const qubits = shifted(item, ARROWS[event.key]);
      if (qubits) send({ op: 'move', gate: op, qubits });
    } else if (event.key === 'ArrowLeft') {
      if (op > 0) send({ op: 'move', gate: op, before: op - 1 });
    } else if (event.key === 'ArrowRight') {
      if (op < lastOperation(geometry)) send({ op: 'move', gate: op, after: op + 1 });
    } else select(item);
  }

  function onPointerDown(event) {
    const item = gateOf(event.target);
    if (!item || !attached() || event.button !== 0) return;
    const start = pointOf(event);
    if (!start) return;
    press = { item, start, wire: wireAt(geometry, start.y), col: Number(item.getAttribute('data-col')), dragged: false };
    try {
      item.setPointerCapture?.(event.pointerId);
    } catch {
      // A pointer that cannot be captured still drags while it stays over the diagram.
    }
  }

  function onPointerMove(event) {
    if (!press) return;
    const at = pointOf(event);
    if (!at) return;
    const dx = at.x - press.start.x, dy = at.y - press.start.y;
    if (!press.dragged && Math.hypot(dx, dy) >= DRAG_UNITS) {
      press.dragged = true;
      press.item.classList.add('qc-dragging');
    }
    if (press.dragged) press.item.setAttribute('transform', `translate(${dx.toFixed(1)} ${dy.toFixed(1)})`);
  }

  function onPointerUp(event) {
    if (!press) return;
    const { item, start, wire, col, dragged } = press;
    press = null;
    item.classList.remove('qc-dragging');
    item.removeAttribute('transform');
    if (event.type === 'pointercancel') return;
    if (!dragged) {
      select(item);
      return;
    }
    const end = pointOf(event) ?? start;
    const op = opOf(item);
    const move = { op: 'move', gate: op };
    const d = wireAt(geometry, end.y) - wire;
    if (d !== 0) {
      const qubits = shifted(item, d);
      if (!qubits) return;
      move.qubits = qubits;
    }
    const endCol = columnAt(geometry, end.x);
    if (endCol < col) {
      const later = opsInColumns(geometry, endCol, geometry.cols.length, op);
      if (later.length) move.before = Math.min(...later);
    } else if (endCol > col) {
      const earlier = opsInColumns(geometry, 0, endCol + 1, op);
      if (earlier.length) move.after = Math.max(...earlier);
    }
    if ('qubits' in move || 'before' in move || 'after' in move) send(move);
  }

  function attach(next, nextGeometry) {
    drawing = next;
    geometry = nextGeometry;
    selected = null;
    press = null;
    deleteButton.disabled = true;
    const items = next.svg.querySelectorAll('.qc-item[data-op]');
    if (items.length) next.svg.setAttribute('role', 'group');
    // The label's wording is looked up once a drawing, not once a gate.
    const [before, after] = translate('visual_edit.gate_label', { gate: '\u0001' }).split('\u0001');
    const unnamed = translate('visual_edit.a_gate');
    const wanted = selectNext === null ? null : String(selectNext);
    let chosen = null;
    for (const item of items) {
      const title = item.firstChild?.tagName === 'title' ? item.firstChild : item.querySelector('title');
      item.setAttribute('tabindex', '0');
      item.setAttribute('role', 'button');
      item.setAttribute('aria-label', `${before}${title?.textContent || unnamed}${after ?? ''}`);
      if (wanted !== null && item.getAttribute('data-op') === wanted) chosen = item;
    }
    selectNext = null;
    if (place) {
      place = { wire: Math.min(place.wire, Math.max(nextGeometry.n - 1, 0)), column: Math.min(place.column, nextGeometry.cols.length) };
      markPlace();
    }
    // While a chip is armed the focus stays where the keys place it from.
    if (chosen) select(chosen, !armed);
    else if (keepFocus && container && !container.contains(container.ownerDocument?.activeElement)) container.focus?.({ preventScroll: true });
    keepFocus = false;
  }

  function bind(diagram) {
    container = diagram;
    diagram.addEventListener('dragover', (event) => {
      if (!attached() || !hasGate(event.dataTransfer)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    });
    diagram.addEventListener('drop', (event) => {
      if (!attached() || !hasGate(event.dataTransfer)) return;
      event.preventDefault();
      let entry;
      try {
        entry = JSON.parse(event.dataTransfer.getData(GATE_TYPE));
      } catch {
        return;
      }
      if (entry && typeof entry === 'object') insertAt(entry, pointOf(event));
    });
    diagram.addEventListener('click', (event) => {
      if (!armed || !attached() || itemOf(event.target)) return;
      const entry = armed;
      arm(null);
      insertAt(entry, pointOf(event));
    });
    // The drawn items' keys and presses, heard once for every drawing the diagram shows.
    diagram.addEventListener('keydown', onKey);
    diagram.addEventListener('pointerdown', onPointerDown);
    diagram.addEventListener('pointermove', onPointerMove);
    diagram.addEventListener('pointerup', onPointerUp);
    diagram.addEventListener('pointercancel', onPointerUp);
  }

  return { node, attach, bind };
}
