// The update area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "update",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "update.label": "更新",
  "update.available": "Caldra {version} 已可用（当前为 {current}）。只有当它的签名能用本应用携带的密钥验证通过时才会安装。",
  "update.install": "安装并重启",
  "update.later": "以后再说",
  "update.installing": "正在下载更新并检查其签名…",
  "update.none_waiting": "没有等待安装的更新。"
};
