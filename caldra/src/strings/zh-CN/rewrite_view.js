// The rewrite_view area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "rewrite_view",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "rewrite_view.rule_cancel": "抵消",
  "rewrite_view.rule_merge": "合并",
  "rewrite_view.rule_through": "穿过",
  "rewrite_view.rule_conjugate": "共轭",
  "rewrite_view.rule_drop": "删去",
  "rewrite_view.rule_move": "移动",
  "rewrite_view.rewrites": "改写",
  "rewrite_view.rewrites_title": "保持程序含义的每一种改写，每种都经引擎检查",
  "rewrite_view.heading": "改写",
  "rewrite_view.take": "采纳",
  "rewrite_view.offer_note": "一项经引擎检查的改写：{why}。",
  "rewrite_view.lines_one": "第 {lines} 行",
  "rewrite_view.lines_other": "第 {lines} 行",
  "rewrite_view.checking": "引擎正在检查每一种改写……",
  "rewrite_view.unread": "引擎无法读懂程序：{error}",
  "rewrite_view.none": "没有可用的改写：没有可以抵消、合并或共轭的门，也没有两个可交换的门相邻。",
  "rewrite_view.note": "每一种都保持电路的含义：引擎在它们作用的量子比特上，把改写去掉的门与放入的门相互核对。一次采纳一项；审阅会显示改动。"
};
