// The assistant area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "assistant",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "assistant.model_answered": "模型返回了 {status}",
  "assistant.server_answered": "模型服务器返回了 {status}",
  "assistant.no_answer": "模型没有给出回答",
  "assistant.unreadable": "模型服务器的回答无法读取：它不是 JSON 文档",
  "assistant.kept_calling": "模型一直在调用工具，没有作答",
  "assistant.stance_questions": "先问我问题",
  "assistant.stance_suggest": "建议修改",
  "assistant.stance_write": "编写程序"
};
