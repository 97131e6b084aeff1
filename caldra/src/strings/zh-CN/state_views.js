// The state_views area's texts in zh-CN.
export default {
  "_meta": {
    "locale": "zh-CN",
    "area": "state_views",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "state_views.amp_label": "概率 {p}，相位 {phase}π",
  "state_views.prob_label": "概率 {p}",
  "state_views.amps_label": "这一步的振幅",
  "state_views.col_state": "态",
  "state_views.col_amplitude": "振幅",
  "state_views.col_probability": "概率",
  "state_views.col_phase": "相位",
  "state_views.amps_note": "列出 {nonzero} 个非零基态中的 {listed} 个，共 {of} 个；纯度 {purity}{mixed}；摘要 {digest}…",
  "state_views.mixed": "（混合态：只有概率，没有振幅）",
  "state_views.bloch_label": "量子比特 {qubit}：布洛赫矢量 ({x}, {y}, {z})，长度 {length}",
  "state_views.qubit_label": "量子比特 {qubit}：为 1 的概率 {prob}，纯度 {purity}",
  "state_views.caption": " p(1) {prob} · 纯度 {purity}{twin}",
  "state_views.without_noise_z": " · 无噪声时 z {z}",
  "state_views.choose_qubits": "最多选择六个量子比特，查看它们的约化态。",
  "state_views.rho_label": "量子比特 {qubits} 的约化密度矩阵",
  "state_views.rho_note": "量子比特 {qubits}（第一个为最高位）：纯度 {purity}，熵 {entropy} 比特。每个元素显示其大小；悬停可查看其值。",
  "state_views.without_noise": "无噪声 {p}",
  "state_views.overlay_note": "条形为含噪声态的概率；每个标记为同一路径上无噪声态的概率。与其保真度 {fidelity}。"
};
