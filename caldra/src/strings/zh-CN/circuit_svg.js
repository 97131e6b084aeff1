// The circuit_svg area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "circuit_svg",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "circuit_svg.label": "电路：{qubits}，{gates}，共 {columns}",
  "circuit_svg.cell": "q{q} 上的 {gate}",
  "circuit_svg.cell_sep": "，"
};
