// The dom area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "dom",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "dom.not_checked": "未检查",
  "dom.how_tableau": "稳定子表相同",
  "dom.how_exact": "在每个基态上",
  "dom.how_rewrites": "经已检查的改写",
  "dom.how_random": "在随机输入上",
  "dom.same_circuit": "同一电路 · {how}",
  "dom.different_circuit": "不同的电路",
  "dom.close_circuit": "接近，但不是同一电路"
};
