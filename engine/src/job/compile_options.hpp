// A compile's options read from JSON: the budget ε, the level that picks the default passes,
// the basis written, whether each pass's circuit is kept, and the optional twirl and decoupling
// that close the pipeline. The reader answers the first refusal in reading order and no
// partial record; the job check and the compile request word the refusal their own way.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop {

enum class CompileBasis : std::uint8_t { CliffordT = 0, Standard = 1 };
enum class DecouplingSequence : std::uint8_t { Xx = 0, Xy4 = 1, None = 2 };

struct CompileOptions {
    // Present when the twirl pass runs; the seed of the Paulis it draws, below 2^53.
    std::optional<std::uint64_t> twirl;
    // The most the output may differ from the program, up to a global phase.
    double epsilon = 1e-6;
    CompileBasis basis = CompileBasis::CliffordT;
    bool stages = false;
    DecouplingSequence dd = DecouplingSequence::None;
    std::uint8_t level = 1;

    friend bool operator==(const CompileOptions&, const CompileOptions&) = default;
};

// Null gives the defaults; anything else must be an object. No code is appended.
Result<CompileOptions> read_compile_options(const nlohmann::ordered_json& value);

// "epsilon" (null when not finite), "level", "basis", then "twirl" and "dd" when set; never
// "stages".
nlohmann::ordered_json compile_options_json(const CompileOptions& options);

const char* compile_basis_name(CompileBasis basis);
const char* decoupling_sequence_name(DecouplingSequence sequence);

}  // namespace vop
