// The detector-circuit text (a subset of the circuit language of stabiliser samplers): lines,
// instruction heads, targets and REPEAT blocks read into a tree. Only the syntax is checked
// here; which names exist is decided when the tree is built (unroll.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/detector/circuit.hpp"

namespace vop::detector {

// One line that holds text after its comment is cut and it is trimmed: a view into the text
// read, which outlives it.
struct CircuitLine {
    std::uint64_t line = 0;
    std::string_view text;
};

struct CircuitArg {
    std::string text;
    double value = 0.0;
};

enum class TargetKind : std::uint8_t { Qubit, Pauli, Record, Sweep, Combiner };

struct CircuitTarget {
    TargetKind kind = TargetKind::Qubit;
    char pauli = 0;            // 'X', 'Y' or 'Z' for a Pauli target
    std::uint32_t value = 0;   // the qubit, the record's k, the sweep bit
    bool inverted = false;

    friend bool operator==(const CircuitTarget&, const CircuitTarget&) = default;
};

// An instruction, or a REPEAT block (is_block) with its body and count.
struct CircuitInstruction {
    bool is_block = false;
    std::string name;
    std::vector<CircuitArg> args;
    std::vector<CircuitTarget> targets;
    std::optional<std::string> tag;
    std::uint64_t line = 0;
    std::vector<CircuitInstruction> body;
    std::uint64_t count = 0;
};

struct InstructionHead {
    std::string name;
    std::optional<std::string> tag;
    std::vector<CircuitArg> args;
    std::string_view targets;
};

// Views into `text`, which must outlive them.
std::vector<CircuitLine> read_circuit_lines(std::string_view text);

// The head's targets view `text`, which must outlive them.
CircuitResult<InstructionHead> read_instruction_head(std::uint64_t line_number, std::string_view text);

// An unsigned 32-bit decimal with an optional '+', or "'{text}' is not {what}".
CircuitResult<std::uint32_t> read_target_number(std::uint64_t line_number, std::string_view text,
                                                std::string_view what);

CircuitResult<std::vector<CircuitInstruction>> read_circuit_block(const std::vector<CircuitLine>& lines,
                                                                  std::size_t& position, bool in_block,
                                                                  std::uint64_t block_line, std::uint32_t depth);

CircuitResult<std::vector<CircuitInstruction>> read_detector_circuit(std::string_view text);

// A finite decimal number (optional sign, digits with an optional point, optional exponent),
// read without the platform's locale; nothing for any other text. `finite` tells a number too
// large or a written infinity or NaN apart from text that is no number at all.
std::optional<double> read_decimal(std::string_view text, bool& finite);

}  // namespace vop::detector
