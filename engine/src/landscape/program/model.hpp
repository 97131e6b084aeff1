// A lumML program as read: the model of ternary cells with its couplings, fields and cost,
// the run line, directives, lints and declared weights; and the exact energy of a state.
// Energies are 64-bit integers throughout: the model's limits keep every sum far from overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vop::landscape {

// One cell per variable, each -1, 0 or +1.
using State = std::vector<std::int8_t>;

constexpr std::int64_t kMaxMagnitude = std::int64_t{1} << 40;
constexpr std::uint64_t kMaxVariables = 4096;

struct LandscapeModel {
    std::uint64_t variables = 0;
    std::vector<std::int8_t> couplings;  // n×n, row-major, symmetric, zero diagonal
    std::vector<std::int64_t> fields;
    std::int64_t cost = 0;

    static LandscapeModel make(std::uint64_t n);
    // The caller guarantees i != j, both below n and v in {-1, 0, +1}.
    void set_coupling(std::uint64_t i, std::uint64_t j, std::int8_t v);
    std::int8_t coupling(std::uint64_t i, std::uint64_t j) const { return couplings[i * variables + j]; }
    // The most nonzero couplings in one row; 1 when no row has any.
    std::uint64_t max_degree() const;
};

// The caller passes exactly `variables` cells.
std::int64_t energy_of_state(const LandscapeModel& model, const State& state);

struct SolveLine {
    std::optional<double> t0;
    std::uint32_t restarts = 8;
    std::uint32_t steps = 40;
};
struct MinimizeLine {
    std::uint32_t steps = 60;
};
using RunLine = std::variant<SolveLine, MinimizeLine>;

struct DifferentCheck {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
};
struct PermutationCheck {
    std::uint64_t side = 0;
};
struct BalanceCheck {
    std::vector<std::int64_t> numbers;
};
struct MatchesCheck {
    State planted;
};
using CheckLine = std::variant<DifferentCheck, PermutationCheck, BalanceCheck, MatchesCheck>;

enum class Expectation { works, fails };

struct ProgramDirectives {
    std::optional<std::string> title, about, item, plus, minus, zero;
    std::optional<Expectation> expect;
    std::vector<CheckLine> checks;
};

struct Lint {
    std::optional<std::uint64_t> line;
    std::string message;
    std::string code;
};

struct Quantisation {
    double unit = 1.0;
    std::uint64_t weights = 0;
    std::uint64_t kept = 0;
    std::uint64_t dropped = 0;
    double relative_error = 0.0;
};

struct DeclaredWeights {
    std::vector<double> weights;  // n×n, row-major, symmetric, zero diagonal
    std::vector<std::int64_t> fields;
    std::uint64_t variables = 0;
    std::int64_t cost = 0;

    // The caller guarantees i != j, both below n and w finite.
    void set(std::uint64_t i, std::uint64_t j, double w);
};

struct LandscapeProgram {
    LandscapeModel model;
    RunLine run;
    std::uint64_t run_line = 0;
    ProgramDirectives directives;
    std::vector<Lint> lints;
    std::optional<Quantisation> quantisation;
    std::optional<DeclaredWeights> declared;
    std::string source;
};

// Why a text was refused: one message, with the line it concerns when there is one.
struct ProgramError {
    std::optional<std::uint64_t> line;
    std::string message;
};

// "Line {line}: {message}", or the message alone.
std::string program_error_text(const ProgramError& error);

}  // namespace vop::landscape
