// The rules area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "rules",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "rules.title": "提议规则",
  "rules.hold": "锁定所选行",
  "rules.hold_title": "用 {lock} 和 {unlock} 标记它们：任何提议都不能修改它们",
  "rules.region": "把下一个提议限制在所选行内",
  "rules.gates": "提议可以添加的门",
  "rules.gates_any": "任意",
  "rules.avoid_gates": "要避免的门",
  "rules.none": "无",
  "rules.avoid_text": "要避免的文本",
  "rules.avoid_text_placeholder": "无，或文本，用逗号分隔",
  "rules.qubits": "锁定量子比特声明",
  "rules.note": "引擎逐处检查每个提议是否符合这些规则：助手的、备选方案的、修复的、代理的。违反任何一条的修改都不能采纳。{lock} 和 {unlock} 之间的行被锁定。你自己输入的内容由你自己修改。",
  "rules.only_lines": "下一个提议只限第 {first} 到 {last} 行 ",
  "rules.clear_region": "不限定行"
};
