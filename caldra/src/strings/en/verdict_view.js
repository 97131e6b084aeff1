// The verdict_view area's texts in en.
export default {
  "_meta": {
    "locale": "en",
    "area": "verdict_view",
    "translation": "source"
  },
  "verdict_view.refused": "refused",
  "verdict_view.parsed": "parsed, not run",
  "verdict_view.executed": "executed, not checked",
  "verdict_view.evidence": "checked as evidence",
  "verdict_view.proof": "checked as proof",
  "verdict_view.fails": ": fails",
  "verdict_view.no_verdict": "no verdict",
  "verdict_view.why": " {statement} ({where})",
  "verdict_view.sealed": "sealed by the receipt",
  "verdict_view.not_sealed": "worked out here, not sealed by a receipt",
  "verdict_view.where_said": "{where}."
};
