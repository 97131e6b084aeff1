// The elaborated program: what every run method, compiler pass, drawing and check reads.
// Gates are held once, in run order, in `ops`; the full step list (`steps`) is kept only when
// the run depends on measurements made during it. Everything here is plain data, copied
// whole; the elaborator (qasm/elab.hpp) is the only writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/library.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "core/result.hpp"
#include "core/amplitudes.hpp"

namespace vop {
struct SvOp;
}

namespace vop::qasm {

// The target of a jump whose landing step is not known yet; patching replaces it.
inline constexpr std::uint64_t jump_target_open = ~std::uint64_t{0};

// Bits declared inside a block or a subroutine are numbered from here while reading and
// renumbered after the program's bits at the end.
inline constexpr std::uint32_t local_bit_base = std::uint32_t{1} << 31;

// One step of the run, in this tag order: Gate, Measure, Reset, JumpIf, Goto.
struct Step {
    // Apply `ops[op]`.
    struct Gate {
        std::uint64_t op = 0;
        friend bool operator==(const Gate&, const Gate&) = default;
    };
    // Measure `qubit` into `bit`.
    struct Measure {
        std::uint32_t qubit = 0;
        std::uint32_t bit = 0;
        friend bool operator==(const Measure&, const Measure&) = default;
    };
    // Reset `qubit` to |0>.
    struct Reset {
        std::uint32_t qubit = 0;
        friend bool operator==(const Reset&, const Reset&) = default;
    };
    // Read `bits` as an unsigned number (the first listed bit least significant); jump to
    // `target` when (number == value) differs from `negate`.
    struct JumpIf {
        std::vector<std::uint32_t> bits;  // at most 64
        std::uint64_t value = 0;
        bool negate = false;
        std::uint64_t target = jump_target_open;
        friend bool operator==(const JumpIf&, const JumpIf&) = default;
    };
    // Continue at `target`.
    struct Goto {
        std::uint64_t target = jump_target_open;
        friend bool operator==(const Goto&, const Goto&) = default;
    };

    enum class Kind : std::uint8_t { Gate = 0, Measure = 1, Reset = 2, JumpIf = 3, Goto = 4 };

    std::variant<Gate, Measure, Reset, JumpIf, Goto> payload;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    friend bool operator==(const Step&, const Step&) = default;
};

// A duration carried in the timing: a time in nanoseconds, a count of `dt`, or the text of
// an expression holding a stretch (for a scheduler to solve).
struct TimingDuration {
    enum class Unit : std::uint8_t { Nanoseconds = 0, Dt = 1, Symbolic = 2 };

    Unit unit = Unit::Nanoseconds;
    double amount = 0.0;  // Nanoseconds, Dt
    std::string text;     // Symbolic

    friend bool operator==(const TimingDuration&, const TimingDuration&) = default;
};

enum class TimingKind : std::uint8_t {
    Delay = 0,         // `delay` on its qubits, with its duration
    Barrier = 1,       // `barrier` on its qubits
    BoxStart = 2,      // start of a `box`, its duration or none
    BoxEnd = 3,        // end of a `box`
    GateDuration = 4,  // a duration written after a gate's name, on every qubit of the call
};

// Timing is carried, never applied. `place` is the number of ops when the entry was made:
// the entry stands before the gate of that index.
struct TimingEntry {
    TimingKind kind = TimingKind::Delay;
    std::vector<std::uint32_t> qubits;
    std::optional<TimingDuration> duration;
    std::uint64_t place = 0;

    friend bool operator==(const TimingEntry&, const TimingEntry&) = default;
};

// One `output` declaration: the bits that hold it, in register order, or its value at the
// end of reading as JSON.
struct OutputEntry {
    std::string name;
    std::string type_text;  // as OpenQASM: "bit[3]", "float[32]"
    std::variant<std::vector<std::uint32_t>, nlohmann::ordered_json> value;

    friend bool operator==(const OutputEntry&, const OutputEntry&) = default;
};

// The one-qubit gate of a controlled gate written in standard gates.
enum class ControlledGateKind : std::uint8_t { X = 0, Y = 1, Z = 2, H = 3, S = 4, Sdg = 5, T = 6, Tdg = 7, P = 8 };

// A controlled one-qubit gate kept beside the ops [start, end) written for it.
struct ControlledGateEntry {
    std::vector<std::uint32_t> controls;
    double angle = 0.0;  // S, Sdg, T, Tdg and P; 0 otherwise
    std::uint32_t target = 0;
    ControlledGateKind kind = ControlledGateKind::X;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    friend bool operator==(const ControlledGateEntry&, const ControlledGateEntry&) = default;
};

// A measurement of the final map: qubit into program bit.
struct MeasurementPair {
    std::uint32_t qubit = 0;
    std::uint32_t bit = 0;

    friend bool operator==(const MeasurementPair&, const MeasurementPair&) = default;
};

// Invariants of a finished program: `op_lines` has one line per op; `steps`, when present,
// names every op once in order with the other steps between them; every jump points forward
// to at most the step count (the step count ends the run) and none is left open; every qubit
// is below `num_qubits`; no two warnings are equal.
struct Program {
    std::vector<Op> ops;
    // Measurements into program bits, one pair each, in reading order (a qubit measured into
    // two bits has two pairs); a bit written by more than one pair holds its last, as an
    // assignment does. Once the run depends on measurements, `steps` holds them and a qubit
    // measured again is not listed again. When the program measures nothing: the implicit
    // final measurement (i, i) of every qubit.
    std::vector<MeasurementPair> measurements;
    std::vector<OutputEntry> outputs;
    std::vector<TimingEntry> timing;
    std::vector<std::string> calibrations;  // `defcal`, `cal` and `defcalgrammar`, verbatim
    std::vector<ControlledGateEntry> controlled_gates;
    std::optional<std::vector<Step>> steps;  // only when the run depends on measurements
    std::uint32_t num_qubits = 0;
    std::uint32_t num_bits = 0;
    std::vector<std::uint64_t> op_lines;  // the source line of each op's statement
    std::vector<Diagnostic> warnings;     // each once, in the order given

    // The same program in standard gates: every gate held whole under controls written out and
    // every gate and step position renumbered to match, or the Q208/Q210 refusal of a lowering
    // too large (qasm/sv_ops.hpp).
    QasmResult<Program> lowered() const;
    // One dense operation per gate of the lowered program, in gate order; a refused lowering
    // fails with its diagnostic's text (qasm/sv_ops.hpp).
    Result<std::vector<SvOp>> sv_ops() const;

    friend bool operator==(const Program&, const Program&) = default;
};

// Sets the target of every listed jump. A listed step that is not a jump is a fault of the
// elaborator itself and throws std::logic_error.
void qasm_patch_jumps(std::vector<Step>& steps, const std::vector<std::uint64_t>& indices,
                      std::uint64_t target);

}  // namespace vop::qasm
