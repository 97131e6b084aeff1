// The critique_view area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "critique_view",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "critique_view.qubits": "个量子比特",
  "critique_view.gates": "个门",
  "critique_view.qubits_one": "个量子比特",
  "critique_view.gates_one": "个门",
  "critique_view.two_qubit": "个双比特门",
  "critique_view.depth": "深度",
  "critique_view.two_qubit_depth": "双比特门深度",
  "critique_view.non_clifford": "个非 Clifford 门",
  "critique_view.since_last_run": "与上次运行相比",
  "critique_view.fidelity_title": "{note}。错误率：每个单比特门 {one_qubit}，每个双比特门 {two_qubit}，每个被测量的量子比特 {readout}。",
  "critique_view.fidelity_modelled": "保真度（模型）",
  "critique_view.line": "第 {line} 行",
  "critique_view.lines": "第 {lines} 行",
  "critique_view.label": "引擎的评审",
  "critique_view.waiting": "评审在等待一个引擎能读懂的程序。",
  "critique_view.clifford_title": "每个门都是 Clifford 门：稳定子表可以在任意宽度上精确运行它。",
  "critique_view.show": "显示",
  "critique_view.fix": "修复",
  "critique_view.fix_title": "引擎改写这些行，并检查结果是同一个电路"
};
