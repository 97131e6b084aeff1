// The built-in target synthetic-ring-8 (eight qubits on a ring), written in the shape of the
// device-capabilities format. Its numbers are made up and belong to no device. The text is data:
// the target's identity comes from it, so a changed or dropped member, even one the import does
// not read, changes it.
#include "targets/builtin/documents.hpp"

namespace vop::targets {

const std::string_view builtin_ring_8_document = R"json({
  "deviceName": "synthetic-ring-8",
  "service": {"shotsRange": [10, 100000], "updatedAt": "2026-10-02T12:00:00Z"},
  "action": {
    "openqasm": {"version": ["1"], "actionType": "openqasm"}
  },
  "paradigm": {
    "qubitCount": 8,
    "nativeGateSet": ["rx", "rz", "cz"],
    "connectivity": {
      "fullyConnected": false,
      "connectivityGraph": {
        "0": ["7", "1"],
        "1": ["0", "2"],
        "2": ["1", "3"],
        "3": ["2", "4"],
        "4": ["3", "5"],
        "5": ["4", "6"],
        "6": ["5", "7"],
        "7": ["6", "0"]
      }
    }
  },
  "standardized": {
    "oneQubitProperties": {
      "0": {
        "T1": {"value": 3.596e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 1.727e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.9994,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99602,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9737,
            "standardError": null
          }
        ]
      },
      "1": {
        "T1": {"value": 1.695e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 2.755e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99756,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99635,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9662,
            "standardError": null
          }
        ]
      },
      "2": {
        "T1": {"value": 2.833e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 2.459e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99936,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99842,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9695,
            "standardError": null
          }
        ]
      },
      "3": {
        "T1": {"value": 3.039e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 2.607e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99901,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99696,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9763,
            "standardError": null
          }
        ]
      },
      "4": {
        "T1": {"value": 1.856e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 2.186e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99811,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99759,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9747,
            "standardError": null
          }
        ]
      },
      "5": {
        "T1": {"value": 1.834e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 1.965e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99829,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99575,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.81,
            "standardError": null
          }
        ]
      },
      "6": {
        "T1": {"value": 3.726e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 1.447e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.999,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99879,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9544,
            "standardError": null
          }
        ]
      },
      "7": {
        "T1": {"value": 2.995e-05, "standardError": null, "unit": "S"},
        "T2": {"value": 2.798e-05, "standardError": null, "unit": "S"},
        "oneQubitFidelity": [
          {
            "fidelityType": {"name": "RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.9986,
            "standardError": null
          },
          {
            "fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "description": null},
            "fidelity": 0.99761,
            "standardError": null
          },
          {
            "fidelityType": {"name": "READOUT", "description": null},
            "fidelity": 0.9706,
            "standardError": null
          }
        ]
      }
    },
    "twoQubitProperties": {
      "0-1": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9851,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "1-2": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9793,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "2-3": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9892,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "3-4": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "4-5": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9929,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "5-6": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9761,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "6-7": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.988,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      },
      "0-7": {
        "twoQubitGateFidelity": [
          {
            "direction": null,
            "gateName": "CZ",
            "fidelity": 0.9922,
            "standardError": null,
            "fidelityType": {"name": "INTERLEAVED_RANDOMIZED_BENCHMARKING", "description": null}
          }
        ]
      }
    }
  }
})json";

}  // namespace vop::targets
