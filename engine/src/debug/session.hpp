// The step debugger's session: one debug request's program, its steps with their source lines,
// the form its state is held in and the path taken so far. A session lives for one call and is
// never shared; `open_debug_session` reads the request (the first fault ends it with its
// message) and `start_debug_session` puts it at position 0 with its first checkpoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"
#include "sim/exact/bitexact.hpp"
#include "core/compact_circuit.hpp"
#include "sim/statevector/state.hpp"
#include "forms/clifford_gate.hpp"

namespace vop::debug {

using Json = nlohmann::ordered_json;

// The most qubits of the pure forms and of the density matrix.
inline constexpr std::uint32_t pure_max_qubits = 16;
inline constexpr std::uint32_t density_max_qubits = 8;
// The longest path, and the first distance between checkpoints.
inline constexpr std::uint64_t path_step_limit = 200000;
inline constexpr std::uint64_t first_checkpoint_stride = 16;
inline constexpr std::size_t checkpoint_limit = 64;

enum class DebugMethod : std::uint8_t { Exact = 0, Statevector = 1, DensityMatrix = 2 };

// "exact", "statevector", "density_matrix".
std::string_view debug_method_word(DebugMethod method);

// The built-in channels' probabilities, zero for a channel the noise does not name.
struct NoiseRates {
    double depolarizing_1q = 0.0;
    double depolarizing_2q = 0.0;
    double amplitude_damping = 0.0;
    double dephasing = 0.0;
    double readout = 0.0;
};

// The density matrix of n qubits held as a state vector of 2n: entry (r, c) at r * 2^n + c.
struct DensityState {
    StateVector vec;
    std::uint32_t n = 0;
};

// Exact: fixed point, qubit q at bit q of the index. Vector and Density: qubit q at bit n-1-q.
using DebugState = std::variant<ExactState, StateVector, DensityState>;

struct Decision {
    std::uint64_t position = 0;
    std::uint64_t step = 0;
    bool reset = false;
    std::optional<std::uint64_t> line;
    std::uint32_t qubit = 0;
    std::optional<std::uint32_t> bit;  // measurements only
    std::uint8_t outcome = 0;
    double p = 0.0;
    std::string_view by;  // "recorded", "certain" or "likelier"
    // Whether the decision spent (or could spend) an entry of the path: a measurement that is
    // not final, or a reset of a pure state. A final measurement decides on its own.
    bool branching = false;
};

struct Checkpoint {
    std::vector<std::uint8_t> bits;
    std::optional<StateVector> ideal;
    std::optional<std::string> ideal_note;
    DebugState state;
    std::uint64_t position = 0;
    std::uint64_t next_step = 0;
    std::uint64_t decisions = 0;
    std::uint64_t branched = 0;
    double weight = 1.0;
};

struct DebugSession {
    // Made by open_debug_session.
    std::optional<NoiseRates> noise;
    qasm::Program program;
    std::vector<qasm::Step> steps;
    std::vector<std::optional<std::uint64_t>> step_lines;
    std::vector<SvOp> sv_ops;
    std::vector<std::vector<CompactOp>> exact_ops;  // per op; empty unless the method is exact
    std::optional<std::vector<std::vector<qasm::CliffordGate>>> clifford_ops;
    std::vector<bool> final_flags;
    DebugMethod method = DebugMethod::Statevector;

    // Made by start_debug_session.
    std::vector<std::uint8_t> bits;
    std::vector<Decision> decisions;
    std::uint64_t branched = 0;  // decisions that spent an entry of the path
    std::vector<std::uint8_t> outcomes;
    std::vector<std::uint64_t> trail;
    std::vector<Checkpoint> checkpoints;
    std::optional<StateVector> ideal;
    std::optional<std::string> ideal_note;
    DebugState state;
    std::uint64_t next_step = 0;
    std::uint64_t position = 0;
    double weight = 1.0;
    std::uint64_t checkpoint_every = first_checkpoint_stride;
};

// What the state report is asked for.
struct ReportOptions {
    std::optional<std::vector<std::uint32_t>> probe_qubits;
    std::optional<std::vector<std::uint32_t>> cut;
    std::uint64_t top = 64;
    bool length = false;
    bool outline = false;
};

// Reads "qasm", "inputs", "noise" and "method" and prepares the steps, their lines and the
// gate forms the chosen method needs.
Result<DebugSession> open_debug_session(const Json& args);

// |0...0> in the method's form.
Result<DebugState> initial_debug_state(DebugMethod method, std::uint32_t n);

// The path state at position 0 with the given outcomes: the starting state, the noiseless state
// under noise, the leading jumps resolved and the checkpoint of position 0 stored.
Status start_debug_session(DebugSession& session, std::vector<std::uint8_t> outcomes);

// A JSON number written as an integer (5, not 5.0), as unsigned or signed 64 bits.
std::optional<std::uint64_t> whole_unsigned(const Json& value);
std::optional<std::int64_t> whole_signed(const Json& value);

}  // namespace vop::debug
