// The examples area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "examples",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "examples.bell_title": "贝尔对",
  "examples.bell_shows": "两个纠缠的量子比特：只出现 00 和 11，且 ⟨Z0 Z1⟩ 恰为 1。",
  "examples.ghz_title": "GHZ 态，40 个量子比特",
  "examples.ghz_shows": "一个超出任何态矢量规模的 Clifford 电路，在稳定子表上精确运行：全零或全一。",
  "examples.rotation_title": "一次旋转",
  "examples.rotation_shows": "任意角度都在双精度态矢量上运行：⟨Z0⟩ = cos 0.3，⟨Y0⟩ = −sin 0.3。",
  "examples.qft_title": "量子傅里叶变换，3 个量子比特",
  "examples.qft_shows": "三个量子比特上一个基态的傅里叶变换：每个结果等概率出现，信息在振幅的相位中。",
  "examples.teleport_title": "量子隐形传态",
  "examples.teleport_shows": "通过测量和校正把一个态从量子比特 0 移到量子比特 2：⟨Z2⟩ = cos 0.7，⟨X2⟩ = sin 0.7。",
  "examples.grover_title": "Grover 搜索，3 个量子比特",
  "examples.grover_shows": "两轮振幅放大以 0.945 的概率找到标记项 101。",
  "examples.noisy_bell_title": "有噪声的贝尔对",
  "examples.noisy_bell_shows": "同一对量子比特放在门会随机出错的设备上：出现 01 和 10，⟨Z0 Z1⟩ 低于 1。"
};
