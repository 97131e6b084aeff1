// The flags area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "flags",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "flags.critique": "实时电路图上的引擎评审",
  "flags.assistant_asks": "助手先提问再提议，只在被问到时发言",
  "flags.alternatives": "备选方案：沿引擎的各个维度改进和探索",
  "flags.predict_first": "运行前先预测",
  "flags.workbench": "工作台",
  "flags.rules": "提议规则",
  "flags.shortcuts": "经典捷径透镜",
  "flags.novelty": "新内容：标签与“发现”",
  "flags.taste": "你的品味",
  "flags.rewrites": "改写透镜",
  "flags.convergence": "你自己的方式",
  "flags.title": "功能",
  "flags.note": "任何功能都可以关闭；Caldra 会在此浏览器中记住你的选择。",
  "flags.note_locked": "你参加的研究设定了它所列出的功能，以便每一项都能与对照组比较；离开研究后才能更改这些功能。"
};
