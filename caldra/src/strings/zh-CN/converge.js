// The converge area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "converge",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "converge.converging": "正在趋同：{why}。",
  "converge.latest": "你最新的版本在构造上与模型的提议相距 {distance}。",
  "converge.own_one": "独自完成：{n} 个版本，与它们相距 {distance}{rest}。",
  "converge.own_many": "独自完成：{n} 个版本，与它们相距 {distance}{rest}。",
  "converge.own_rest": "；其余的相距 {distance}",
  "converge.try_own": "试着独自探索一会儿：那时助手只会提问。",
  "converge.chip": "独自探索",
  "converge.title": "你自己的方式",
  "converge.end": "结束：让助手重新提议",
  "converge.start": "独自探索一会儿",
  "converge.end_title": "助手、备选方案和工作台可以再次询问模型",
  "converge.start_title": "助手只提问；备选方案和工作台不询问模型；你的版本被记为独自完成",
  "converge.why_share": "程序中 {share}% 的门出自模型",
  "converge.why_closer": "最近 {n} 个版本每个都向模型的提议靠近了 {step}",
  "converge.why_none": "你还没有哪个版本是在模型的提议之后做的",
  "converge.why_holding": "保持自己的路线：没有向模型的提议靠拢",
  "converge.reason": "{why}。"
};
