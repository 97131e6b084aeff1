// The verdict_view area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "verdict_view",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "verdict_view.refused": "已拒绝",
  "verdict_view.parsed": "已解析，未运行",
  "verdict_view.executed": "已执行，未检查",
  "verdict_view.evidence": "已作为证据检查",
  "verdict_view.proof": "已作为证明检查",
  "verdict_view.fails": "：不成立",
  "verdict_view.no_verdict": "无结论",
  "verdict_view.why": " {statement}（{where}）",
  "verdict_view.sealed": "由回执封存",
  "verdict_view.not_sealed": "在此处推算，未由回执封存",
  "verdict_view.where_said": "{where}。"
};
