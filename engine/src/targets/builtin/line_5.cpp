// The built-in target synthetic-line-5 (five qubits on a line), written in the shape of the
// device-properties format. Its numbers are made up and belong to no device. The text is data: the
// target's identity comes from it, so a changed or dropped member, even one the import does not
// read, changes it.
#include "targets/builtin/documents.hpp"

namespace vop::targets {

// The header included above declares this name extern; without it, a namespace-scope const would
// be local to this file and the table could not link to it. Several parts of the text have to
// agree: five entries under qubits, in qubit order, for n_qubits 5, and each coupled pair listed
// in both directions, in both coupling maps and as two cx entries with equal error and length.
// Each readout_error is the rounded mean of the two prob_meas values: for qubit 0, (0.03462 +
// 0.007404)/2 = 0.021012, written 0.02101.
const std::string_view builtin_line_5_document = R"json({
  "configuration": {
    "backend_name": "synthetic-line-5",
    "backend_version": "1.0.0",
    "n_qubits": 5,
    "basis_gates": ["id", "rz", "sx", "x", "cx"],
    "coupling_map": [
      [0, 1],
      [1, 0],
      [1, 2],
      [2, 1],
      [2, 3],
      [3, 2],
      [3, 4],
      [4, 3]
    ],
    "simulator": false,
    "local": false,
    "conditional": false,
    "open_pulse": false,
    "memory": true,
    "max_shots": 100000,
    "gates": [
      {
        "name": "cx",
        "parameters": [],
        "qasm_def": "gate cx q0, q1 { CX q0, q1; }",
        "coupling_map": [
          [0, 1],
          [1, 0],
          [1, 2],
          [2, 1],
          [2, 3],
          [3, 2],
          [3, 4],
          [4, 3]
        ]
      }
    ],
    "dt": 2.2222222222222221e-10
  },
  "properties": {
    "backend_name": "synthetic-line-5",
    "backend_version": "1.0.0",
    "last_update_date": "2026-10-01T09:00:00+00:00",
    "qubits": [
      [
        {"date": "2026-10-01T09:00:00+00:00", "name": "T1", "unit": "us", "value": 144.3},
        {"date": "2026-10-01T09:00:00+00:00", "name": "T2", "unit": "us", "value": 62.62},
        {"date": "2026-10-01T09:00:00+00:00", "name": "frequency", "unit": "GHz", "value": 4.977},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_error", "unit": "", "value": 0.02101},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas0_prep1", "unit": "", "value": 0.03462},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas1_prep0", "unit": "", "value": 0.007404},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_length", "unit": "ns", "value": 1400.0}
      ],
      [
        {"date": "2026-10-01T09:00:00+00:00", "name": "T1", "unit": "us", "value": 100.7},
        {"date": "2026-10-01T09:00:00+00:00", "name": "T2", "unit": "us", "value": 90.79},
        {"date": "2026-10-01T09:00:00+00:00", "name": "frequency", "unit": "GHz", "value": 4.882},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_error", "unit": "", "value": 0.02202},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas0_prep1", "unit": "", "value": 0.0371},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas1_prep0", "unit": "", "value": 0.006942},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_length", "unit": "ns", "value": 1400.0}
      ],
      [
        {"date": "2026-10-01T09:00:00+00:00", "name": "T1", "unit": "us", "value": 95.65},
        {"date": "2026-10-01T09:00:00+00:00", "name": "T2", "unit": "us", "value": 69.62},
        {"date": "2026-10-01T09:00:00+00:00", "name": "frequency", "unit": "GHz", "value": 5.026},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_error", "unit": "", "value": 0.08},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas0_prep1", "unit": "", "value": 0.11},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas1_prep0", "unit": "", "value": 0.05},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_length", "unit": "ns", "value": 1400.0}
      ],
      [
        {"date": "2026-10-01T09:00:00+00:00", "name": "T1", "unit": "us", "value": 156.7},
        {"date": "2026-10-01T09:00:00+00:00", "name": "T2", "unit": "us", "value": 56.28},
        {"date": "2026-10-01T09:00:00+00:00", "name": "frequency", "unit": "GHz", "value": 4.95},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_error", "unit": "", "value": 0.02287},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas0_prep1", "unit": "", "value": 0.03886},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas1_prep0", "unit": "", "value": 0.006877},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_length", "unit": "ns", "value": 1400.0}
      ],
      [
        {"date": "2026-10-01T09:00:00+00:00", "name": "T1", "unit": "us", "value": 127.6},
        {"date": "2026-10-01T09:00:00+00:00", "name": "T2", "unit": "us", "value": 131.1},
        {"date": "2026-10-01T09:00:00+00:00", "name": "frequency", "unit": "GHz", "value": 5.199},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_error", "unit": "", "value": 0.01295},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas0_prep1", "unit": "", "value": 0.01804},
        {"date": "2026-10-01T09:00:00+00:00", "name": "prob_meas1_prep0", "unit": "", "value": 0.007857},
        {"date": "2026-10-01T09:00:00+00:00", "name": "readout_length", "unit": "ns", "value": 1400.0}
      ]
    ],
    "gates": [
      {
        "qubits": [0],
        "gate": "id",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "id0"
      },
      {
        "qubits": [0],
        "gate": "rz",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 0.0}
        ],
        "name": "rz0"
      },
      {
        "qubits": [0],
        "gate": "sx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.000195},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "sx0"
      },
      {
        "qubits": [0],
        "gate": "x",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.000195},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "x0"
      },
      {
        "qubits": [1],
        "gate": "id",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "id1"
      },
      {
        "qubits": [1],
        "gate": "rz",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 0.0}
        ],
        "name": "rz1"
      },
      {
        "qubits": [1],
        "gate": "sx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.000235},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "sx1"
      },
      {
        "qubits": [1],
        "gate": "x",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.000235},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "x1"
      },
      {
        "qubits": [2],
        "gate": "id",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "id2"
      },
      {
        "qubits": [2],
        "gate": "rz",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 0.0}
        ],
        "name": "rz2"
      },
      {
        "qubits": [2],
        "gate": "sx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0003376},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "sx2"
      },
      {
        "qubits": [2],
        "gate": "x",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0003376},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "x2"
      },
      {
        "qubits": [3],
        "gate": "id",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "id3"
      },
      {
        "qubits": [3],
        "gate": "rz",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 0.0}
        ],
        "name": "rz3"
      },
      {
        "qubits": [3],
        "gate": "sx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0003323},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "sx3"
      },
      {
        "qubits": [3],
        "gate": "x",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0003323},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "x3"
      },
      {
        "qubits": [4],
        "gate": "id",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "id4"
      },
      {
        "qubits": [4],
        "gate": "rz",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 0.0}
        ],
        "name": "rz4"
      },
      {
        "qubits": [4],
        "gate": "sx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0001613},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "sx4"
      },
      {
        "qubits": [4],
        "gate": "x",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.0001613},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 35.5}
        ],
        "name": "x4"
      },
      {
        "qubits": [0, 1],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.007993},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 477.0}
        ],
        "name": "cx0_1"
      },
      {
        "qubits": [1, 0],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.007993},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 477.0}
        ],
        "name": "cx1_0"
      },
      {
        "qubits": [1, 2],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.045},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 255.0}
        ],
        "name": "cx1_2"
      },
      {
        "qubits": [2, 1],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.045},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 255.0}
        ],
        "name": "cx2_1"
      },
      {
        "qubits": [2, 3],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.006013},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 327.0}
        ],
        "name": "cx2_3"
      },
      {
        "qubits": [3, 2],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.006013},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 327.0}
        ],
        "name": "cx3_2"
      },
      {
        "qubits": [3, 4],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.00782},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 420.0}
        ],
        "name": "cx3_4"
      },
      {
        "qubits": [4, 3],
        "gate": "cx",
        "parameters": [
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_error", "unit": "", "value": 0.00782},
          {"date": "2026-10-01T09:00:00+00:00", "name": "gate_length", "unit": "ns", "value": 420.0}
        ],
        "name": "cx4_3"
      }
    ],
    "general": []
  }
})json";

}  // namespace vop::targets
