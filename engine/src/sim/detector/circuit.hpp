// Detector circuits: the unrolled, flat form a Pauli-frame sampler runs and a detector error
// model is derived from, and the error of reading, building and modelling one. Text becomes a
// circuit in two steps: read_detector_circuit (circuit_text.hpp) gives the tree of instructions,
// build_detector_circuit (below) compiles and unrolls it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/huge_page_allocator.hpp"
#include "core/result.hpp"

namespace vop::detector {

// The carrier of correlated errors before the builder gives it its index.
inline constexpr std::uint32_t carrier_marker = 4294967295u;
// Qubit indices a text may name are below this; a circuit holds at most this many.
inline constexpr std::uint32_t max_circuit_qubits = 16777216u;

enum class FramePauli : std::uint8_t { X, Y, Z, Depolarize };

enum class FrameOpKind : std::uint8_t {
    reset,
    measure,
    h,
    s,
    sqrt_x,
    cx,
    cz,
    swap,
    pauli_error,
    depolarize2,
    observable_include,
};

// One operation in the Pauli-frame picture, in 24 bytes (a large circuit is mostly these). `a`
// is the qubit of a one-qubit op, the control of `cx`, the first qubit of `cz`, `swap` and
// `depolarize2`; `b` the second qubit.
struct FrameOp {
    FrameOpKind kind = FrameOpKind::h;
    FramePauli pauli = FramePauli::X;
    bool z_basis : 1 = true;
    bool reset_after : 1 = false;
    std::uint8_t observable = 0;  // observable_include (0 .. 63)
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t record = 0;  // measure
    double probability = 0.0;  // the flip of measure, the error of pauli_error and depolarize2

    friend bool operator==(const FrameOp&, const FrameOp&) = default;
};

// The operations of a large circuit are most of its bytes: the builder, which sizes their list
// before it writes it, has a list of a megabyte or more mapped on huge pages (one fault for what
// would be hundreds); any other list of them is on the general heap.
using FrameOps = std::vector<FrameOp, SwitchedHugePageAllocator<FrameOp>>;

struct DetectorCircuit {
    FrameOps ops;
    std::vector<std::vector<std::uint32_t>> detectors;
    std::vector<std::vector<std::uint32_t>> observables;
    std::vector<std::vector<double>> detector_coords;
    std::vector<std::string> tags;
    std::vector<std::uint32_t> op_tags;
    std::uint32_t qubits = 0;
    std::uint32_t measurements = 0;

    friend bool operator==(const DetectorCircuit&, const DetectorCircuit&) = default;
};

// The forms of a failure. A message carries its line (0 when no line applies).
struct CircuitMessage {
    std::string text;
    std::uint64_t line = 0;
};
struct RecordOutOfRange {
    std::uint64_t line = 0;
};
struct NotDeterministic {
    std::uint64_t op = 0;
};
// A detector or observable that depends on a qubit's start, where every qubit is 0: the walk
// back reached the start with a Z effect left on that qubit.
struct NotDeterministicAtStart {
    std::uint32_t qubit = 0;
};
struct ProbabilityOutOfRange {
    double value = 0.0;
};
using CircuitError =
    std::variant<CircuitMessage, RecordOutOfRange, NotDeterministic, NotDeterministicAtStart, ProbabilityOutOfRange>;

// The text of an error, as a user reads it ("line 3: two-qubit gate on one qubit").
std::string fmt_circuit_error(const CircuitError& error);

template <class T>
using CircuitResult = ValueOr<T, CircuitError>;

inline CircuitError circuit_message(std::string text, std::uint64_t line) {
    return CircuitMessage{std::move(text), line};
}

}  // namespace vop::detector
