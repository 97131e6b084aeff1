// The interface every compile pass answers, built-in or registered: its name, version,
// descriptor, the gate sets it takes and gives, the distance its fidelity check accepts, and its
// run over a gate list. A pass never changes the list it is given; it answers a new list with
// its own account of why the two are the same program, or a message that ends the compile.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "job/compile_options.hpp"
#include "core/result.hpp"
#include "qasm/library.hpp"

namespace vop {

// "any": every kind; "basis": h x y z s sdg t tdg rz cx cz swap; "clifford_t": Clifford+T only.
enum class PassBasis : std::uint8_t { Any = 0, Basis = 1, CliffordT = 2 };
const char* pass_basis_name(PassBasis basis);

struct PassArgs {
    std::span<const qasm::Op> ops;
    CompileOptions options;
    // The distances of the passes already run whose checks were neither skipped nor rejected.
    double spent = 0.0;
    std::uint32_t qubits = 0;
};

// What a pass answers when it does not fail. Only the approximate pass fills the rotation
// figures and records.
struct PassResult {
    std::vector<qasm::Op> ops;
    nlohmann::ordered_json check = nlohmann::ordered_json::object();
    double distance = 0.0;
    // Whether the pass reports approximation figures (rotations and each share).
    bool figures = false;
    std::uint64_t rotations = 0;
    double each = 0.0;
    std::vector<nlohmann::ordered_json> rotation_records;
};
using PassOutput = Result<PassResult>;

class CompilePass {
public:
    virtual ~CompilePass() = default;
    virtual std::string name() const = 0;
    virtual std::string version() const = 0;
    virtual nlohmann::ordered_json descriptor() const = 0;
    virtual PassBasis takes() const = 0;
    virtual PassBasis gives() const = 0;
    virtual std::optional<double> fidelity_bound() const = 0;
    virtual PassOutput run(const PassArgs& args) const = 0;
};

// One of the engine's own passes: a constant record whose run goes to `run_builtin_pass`.
class BuiltinPass final : public CompilePass {
public:
    constexpr BuiltinPass(std::string_view name, PassBasis takes, PassBasis gives, std::optional<double> bound)
        : name_(name), takes_(takes), gives_(gives), bound_(bound) {}
    std::string name() const override { return std::string(name_); }
    std::string version() const override;
    nlohmann::ordered_json descriptor() const override;
    PassBasis takes() const override { return takes_; }
    PassBasis gives() const override { return gives_; }
    std::optional<double> fidelity_bound() const override { return bound_; }
    PassOutput run(const PassArgs& args) const override;

private:
    std::string_view name_;
    PassBasis takes_;
    PassBasis gives_;
    std::optional<double> bound_;
};

// The eight built-in passes in their fixed order: lower, simplify, phase_fold, resynth_1q,
// resynth_2q, approximate, twirl, dd.
std::span<const BuiltinPass> builtin_passes();

// {"does": text} for a built-in pass name; an empty object for any other name.
nlohmann::ordered_json pass_descriptor(std::string_view name);

// Runs the built-in pass of exactly this name; any other name fails with "no pass {name}".
PassOutput run_builtin_pass(std::string_view name, const PassArgs& args);

// What a built-in pass that rounds, drops or merges angles may still spend: ε less the distances
// already spent, and in the basis "clifford_t" less the half of ε kept for the approximate pass's
// rotations; a hair under that. Such a pass skips a change that would take it past this (a
// change of distance 0 is always made), so the passes' own choices never take a compile past ε;
// only the lowering's rounding onto the words that "clifford_t" needs may take all that is left
// of ε, a rotation it cannot round being left to the approximate pass.
double pass_allowance(const PassArgs& args);

// The pass declined: the gates unchanged, check {"how": "none", "verdict": "skipped", "why"}.
PassOutput skip_pass(std::span<const qasm::Op> ops, std::string why);

// The pass's own check failed: the gates unchanged, check {"how", "verdict": "rejected", "why"}.
PassResult reject_pass(std::span<const qasm::Op> ops, std::string how, std::string why);

}  // namespace vop
