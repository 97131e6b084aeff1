// The native program document "vop.native/1": a program compiled for a device as one JSON
// object of exact turns, and the item readers a read-back document's lists are read with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "lib/native_names.hpp"
#include "lib/provider_error.hpp"
#include "targets/native/types.hpp"

namespace vop::qpu {

inline constexpr const char* kNativeFormat = "vop.native/1";

// "format", "basis", "bits", "gates", "measure", "qasm3", in that order.
Json write_native_program(const NativeProgram& program);
// "gate", "qubits", then "turns" for gates with angles only.
Json native_gate_json(const targets::NativeGate& gate);

// Each fails with its message text.
Result<std::uint16_t> native_qubit_index(const Json& value);
Result<std::vector<std::uint16_t>> collect_native_qubits(std::span<const Json> values);
Result<std::vector<targets::Dyadic>> collect_native_turns(std::span<const Json> values);
Result<std::vector<std::uint16_t>> collect_native_measurements(std::span<const std::optional<std::uint16_t>> places);

// A "vop.native/1" document read back into a program: basis, gates and measurements (layout,
// swaps and residual when present); each failure names what is wrong.
Result<NativeProgram> read_native_document(const Json& document);

}  // namespace vop::qpu
