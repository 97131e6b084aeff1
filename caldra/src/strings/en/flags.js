// The flags area's texts in en.
export default {
  "_meta": {
    "locale": "en",
    "area": "flags",
    "translation": "source"
  },
  "flags.critique": "the engine’s critique on the live diagram",
  "flags.assistant_asks": "the assistant asks before it proposes, and speaks only when asked",
  "flags.alternatives": "Alternatives: improve and explore, on the engine’s axes",
  "flags.predict_first": "predict before a run",
  "flags.workbench": "the Workbench",
  "flags.rules": "rules for proposals",
  "flags.shortcuts": "the classical-shortcut lens",
  "flags.novelty": "what is new: labels and Found",
  "flags.taste": "your taste",
  "flags.rewrites": "the rewrite lens",
  "flags.convergence": "your own way",
  "flags.title": "Features",
  "flags.note": "Turn any feature off; the Caldra keeps your choice in this browser.",
  "flags.note_locked": "The study you take part in sets the ones it names, so that each can be compared against a control; leave the study to change those."
};
