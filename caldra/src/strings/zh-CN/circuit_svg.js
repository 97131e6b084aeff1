// The circuit_svg area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "circuit_svg",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "circuit_svg.label": "电路：{qubits} 个量子比特，{gates} 个操作，共 {columns} 列",
  "circuit_svg.cell": "q{q} 上的 {gate}",
  "circuit_svg.cell_sep": "，"
};
