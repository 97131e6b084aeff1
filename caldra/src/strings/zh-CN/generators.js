// The generators area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "generators",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "generators.inputs": "生成器的输入",
  "generators.read_at": "一个生成器，取值为",
  "generators.one_circuit": "它所生成的电路族中的一个；工作台会在每个规模上检查它。",
  "generators.value_of": "{name} 的值"
};
