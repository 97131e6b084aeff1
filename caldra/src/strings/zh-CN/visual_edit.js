// The visual_edit area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "visual_edit",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "visual_edit.chip_title": "把 {gate} 拖到一条线上，或先选中它，再点图上的位置",
  "visual_edit.armed": "现在为 {gate} 选一条线上的位置：点击电路图。",
  "visual_edit.armed_keys": "请为 {gate} 在线上选一个位置：点击图，或用方向键移动后按 Enter。",
  "visual_edit.place_before": "{gate} 在 {wires}，第 {column} 列之前：按 Enter 放下，按 Esc 取消。",
  "visual_edit.place_end": "{gate} 在 {wires}，最后一列之后：按 Enter 放下，按 Esc 取消。",
  "visual_edit.delete": "删除门",
  "visual_edit.delete_title": "删除选中的门（Delete）",
  "visual_edit.palette_label": "可放到电路上的门",
  "visual_edit.edit_by_drawing": "在图上编辑",
  "visual_edit.edited": "{summary}：这是对程序文本的一处修改，记为你的修改。",
  "visual_edit.too_few_wires": "{gate} 需要 {arity} 条线；程序只有 {wires} 条。",
  "visual_edit.no_wire": "那里没有线。",
  "visual_edit.gate_label": "{gate}：方向键移动它，Delete 删除它",
  "visual_edit.a_gate": "一个门",
  "visual_edit.changed": "修改送出期间程序已变，所以没有做这处修改：请再做一次。"
};
