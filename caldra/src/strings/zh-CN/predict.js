// The predict area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "predict",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "predict.keyed": "计数以经典比特为键，最高位在前。",
  "predict.keyed_width": "计数以经典比特为键，最高位在前：共 {width} 位。",
  "predict.not_bits": "结果是由 0 和 1 组成的字符串，最高位在前。",
  "predict.wrong_width_one": "此程序有 {width} 个经典比特；该结果有 {length} 位。",
  "predict.wrong_width_other": "此程序有 {width} 个经典比特；该结果有 {length} 位。",
  "predict.bad_share": "占比是采样次数的百分比，范围为 0 到 100。",
  "predict.before": "运行之前",
  "predict.question": "你预计哪个结果出现得最多，占采样次数的多少？",
  "predict.outcome_label": "最可能的结果",
  "predict.share_label": "其占比，%",
  "predict.run": "运行",
  "predict.skip": "不预测，直接运行",
  "predict.yours": "你的预测",
  "predict.no_counts": "此次运行没有可供对照的计数：请为作业设置采样次数。",
  "predict.right": "你说的结果排在首位；你的占比相差 {points} 个百分点。",
  "predict.wrong": "排在首位的是另一个结果：{top}，占采样次数的 {share}。",
  "predict.you_said": "你的预测",
  "predict.bits_in": "{bits}，占 {share}",
  "predict.the_run": "运行结果",
  "predict.first": "这是本设备上保存的你的第一个预测；之后的每一个都会计入这里的统计。",
  "predict.tally": "本设备上保存的 {n} 个预测中：你有 {right} 次说中了首位结果，你的占比平均相差 {points} 个百分点。"
};
