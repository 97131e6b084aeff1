// The built-in target synthetic-all-5 (five qubits, all pairs coupled), written in the shape of
// the provider-describe format. Its numbers are made up and belong to no device. The text is data:
// the target's identity comes from it, so a changed or dropped member, even one the import does
// not read, changes it.
#include "targets/builtin/documents.hpp"

namespace vop::targets {

const std::string_view builtin_all_5_document = R"json({
  "ok": true,
  "protocol": "vop.rodavar.provider/1",
  "provider": "synthetic",
  "device": "all-5",
  "provenance": "simulator",
  "simulator": "a synthetic all-to-all device for the engine's tests",
  "qubits": 5,
  "native_gates": ["gpi", "gpi2", "zz"],
  "connectivity": "all",
  "durations": {
    "unit": "us",
    "gates": {"gpi": 10, "gpi2": 10, "zz": 210},
    "measure": 150
  },
  "calibration": {
    "id": "synthetic-all-5-cal-1",
    "qubits": [
      {
        "qubit": 0,
        "readout_error": 0.002319,
        "error_1q": 0.0002577,
        "t1_us": 19580000.0,
        "t2_us": 513400.0
      },
      {
        "qubit": 1,
        "readout_error": 0.002203,
        "error_1q": 0.0001725,
        "t1_us": 7917000.0,
        "t2_us": 500100.0
      },
      {
        "qubit": 2,
        "readout_error": 0.002685,
        "error_1q": 0.0003397,
        "t1_us": 17280000.0,
        "t2_us": 797000.0
      },
      {
        "qubit": 3,
        "readout_error": 0.004856,
        "error_1q": 0.000155,
        "t1_us": 6394000.0,
        "t2_us": 655800.0
      },
      {
        "qubit": 4,
        "readout_error": 0.005812,
        "error_1q": 0.0003502,
        "t1_us": 16220000.0,
        "t2_us": 211000.0
      }
    ],
    "edges": [
      {"qubits": [0, 1], "error": 0.007283},
      {"qubits": [0, 2], "error": 0.005555},
      {"qubits": [0, 3], "error": 0.004481},
      {"qubits": [0, 4], "error": 0.008785},
      {"qubits": [1, 2], "error": 0.003728},
      {"qubits": [1, 3], "error": 0.008282},
      {"qubits": [1, 4], "error": 0.008434},
      {"qubits": [2, 3], "error": 0.006286},
      {"qubits": [2, 4], "error": 0.008838},
      {"qubits": [3, 4], "error": 0.005022}
    ]
  },
  "billing": {"free": true},
  "max_shots": 100000,
  "seeded": true
})json";

}  // namespace vop::targets
