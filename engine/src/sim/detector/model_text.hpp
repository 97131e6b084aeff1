// The detector-error-model text ("error(0.001) D0 D1 ^ D2 L0", "detector(1, 2, 0) D7",
// "logical_observable L0", "shift_detectors(0, 0, 1) 4", "repeat 10 { ... }") read into a
// builder: the error mechanisms, the detector and observable counts and the coordinates. Lines
// and instruction heads are read as the circuit text reads them; only the names and targets
// differ. The program reads this format and writes none. Errors carry the line concerned.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/detector/circuit_text.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::detector {

// A model text names detectors below this.
inline constexpr std::uint32_t max_model_detectors = 16777216u;
inline constexpr std::uint64_t max_model_instructions = 50000000;

struct ModelTarget {
    enum class Kind : std::uint8_t { Detector, Observable, Separator, Count } kind = Kind::Separator;
    std::uint64_t value = 0;  // the index of D<k> or L<k>, or the count

    friend bool operator==(const ModelTarget&, const ModelTarget&) = default;
};

// An instruction, or a repeat block (is_block) with its body and count. `ordinal` numbers the
// instructions in reading order, for the applier's memo.
struct ModelInstruction {
    bool is_block = false;
    std::string name;
    std::vector<CircuitArg> args;
    std::vector<ModelTarget> targets;
    std::optional<std::string> tag;
    std::uint64_t line = 0;
    std::vector<ModelInstruction> body;
    std::uint64_t count = 0;
    std::uint64_t ordinal = 0;
};

template <class T>
using ModelResult = ValueOr<T, CircuitMessage>;

// What a text says. Error lines equal in detectors, observables and tag are folded into the
// first of them as they are applied (p becomes q + p - 2pq, in text order), which is the merge
// the decoders' model asks for, done early so that a repeat block of one line costs one record.
struct ModelBuilder {
    std::vector<double> coord_offsets;
    std::vector<ErrorMechanism> mechanisms;
    std::uint64_t detector_shift = 0;
    std::uint64_t detector_count = 0;
    std::map<std::uint64_t, std::vector<double>> detector_coords;
    std::uint64_t instruction_count = 0;
    std::uint32_t observable_count = 0;
};

ModelResult<std::vector<ModelTarget>> read_model_targets(std::uint64_t line_number, std::string_view text);

// `ordinal` is the next instruction number, advanced as instructions are read.
ModelResult<std::vector<ModelInstruction>> read_model_block(const std::vector<CircuitLine>& lines,
                                                            std::size_t& position, bool in_block,
                                                            std::uint64_t block_line, std::uint32_t depth,
                                                            std::uint64_t& ordinal);

// Applies a tree read by read_model_block to the builder, in order; nothing, or the first error.
// The blocks' unrolled size is counted by arithmetic before anything is applied, and the
// distinct mechanisms are held to `job_bytes` as they are made.
std::optional<CircuitMessage> apply_model_instructions(ModelBuilder& builder,
                                                       const std::vector<ModelInstruction>& instructions,
                                                       std::uint64_t job_bytes = ~std::uint64_t{0});

ModelResult<ModelBuilder> read_error_model(std::string_view text, std::uint64_t job_bytes = ~std::uint64_t{0});

}  // namespace vop::detector
