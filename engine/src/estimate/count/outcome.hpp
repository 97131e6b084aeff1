// Logical counts as the estimate takes them, whatever their source (a program counted here, a
// logical-counts or routine document declared): the six counts the physical model reads, the
// tiles, steps and T states derived from them, and the JSON members the estimate document shows.
// Every source passes `check_counts` before the model runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "receipt/digest.hpp"

namespace vop::estimate {

using Json = nlohmann::ordered_json;

struct LogicalTally {
    std::uint64_t logical_qubits = 0;
    std::uint64_t measurements = 0;
    std::uint64_t rotations = 0;
    std::uint64_t rotation_layers = 0;
    std::uint64_t t_gates = 0;
    std::uint64_t toffolis = 0;
};

struct LogicalLayout {
    std::uint64_t tiles = 0;
    std::uint64_t min_steps = 0;
    std::uint64_t t_states = 0;
    std::uint64_t t_per_rotation = 0;
    bool synthesizes = false;
};

struct CountOutcome {
    std::optional<std::uint64_t> t_depth;  // counted programs only
    std::optional<std::uint64_t> depth;    // counted programs only
    std::vector<std::string> notes;
    Json counts = Json::object();
    Json rotations;  // the per-angle list of a counted program, else null
    Json epsilon = Json::object();
    LogicalLayout layout;
    std::string origin;  // "circuit", "counts" or "routine"
    Digest32 digest{};
    std::uint64_t qubits = 0;  // the program's own qubits
    LogicalTally tally;
    std::uint64_t ancillas = 0;
    std::uint64_t rotation_t = 0;
    double synthesis = 0;  // the synthesis share of the budget
    double each = 0;       // the precision of one rotation
    bool upper = false;    // the program branches on measured bits
};

// The smallest e with e * e >= x, exactly.
std::uint64_t ceil_sqrt(unsigned __int128 x);
// 2L + ceil(sqrt(8L)) + 1, held at 2^64 - 1.
std::uint64_t layout_tiles(std::uint64_t logical_qubits);

// The layout of the counts, or the overflow (QE07) and nothing-to-estimate (QE05) messages.
Result<LogicalLayout> check_counts(std::uint64_t logical_qubits, std::uint64_t measurements, std::uint64_t rotations,
                                   std::uint64_t rotation_steps, std::uint64_t t_gates, std::uint64_t toffolis,
                                   std::uint64_t rotation_t, std::uint64_t t_per_rotation);

// The budget's synthesis share and the precision of one rotation: one part of the budget for
// synthesis when there is a rotation, two more when there is any non-Clifford work, else one.
struct BudgetSplit {
    double synthesis = 0;
    double each = 0;
};
// The QE04 message when the precision of one rotation falls below what synthesis reaches.
Result<BudgetSplit> split_budget(double budget, std::uint64_t rotations, bool non_clifford);

// A double as a JSON number, or null when it is not finite.
Json finite_or_null(double value);

}  // namespace vop::estimate
