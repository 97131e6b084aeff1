// The visual_edit area's texts in en.
export default {
  "_meta": {
    "locale": "en",
    "area": "visual_edit",
    "translation": "source"
  },
  "visual_edit.chip_title": "Drag {gate} onto a wire, or choose it and then a place on the diagram",
  "visual_edit.armed": "Now choose a place on a wire for {gate}: click the diagram.",
  "visual_edit.armed_keys": "Now choose a place on a wire for {gate}: click the diagram, or move with the arrow keys and press Enter.",
  "visual_edit.place_before": "{gate} on {wires}, before column {column}: Enter puts it there, Escape lets it go.",
  "visual_edit.place_end": "{gate} on {wires}, after the last column: Enter puts it there, Escape lets it go.",
  "visual_edit.delete": "Delete gate",
  "visual_edit.delete_title": "Delete the selected gate (Delete)",
  "visual_edit.palette_label": "Gates to put on the circuit",
  "visual_edit.edit_by_drawing": "Edit by drawing",
  "visual_edit.edited": "{summary}: an edit to the program's text, recorded as yours.",
  "visual_edit.too_few_wires": "{gate} takes {arity} wires; the program has {wires}.",
  "visual_edit.no_wire": "No wire there.",
  "visual_edit.gate_label": "{gate}: arrows move it, Delete removes it",
  "visual_edit.a_gate": "a gate",
  "visual_edit.changed": "The program changed while the edit was on its way, so it was not made: make it again."
};
