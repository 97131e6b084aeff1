// Run methods: the interface through which every local way of running a job is reached, the
// twelve circuit methods behind it, the checked job they run and what a plan and a run
// receive. A circuit method object is nothing but its static record: it keeps no state, so any
// number of jobs may use one at once.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "registry/noise_channel.hpp"
#include "registry/noise_model.hpp"
#include "qasm/elab/program.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "core/result.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop {
using Json = nlohmann::ordered_json;
}

namespace vop::registry {
struct Registry;
}

namespace vop::run {

using NoiseModel = noise::NoiseModel;
using NoiseChannelUse = noise::ChannelUse;

// The kind of a job for the automatic method choice.
enum class JobKind : std::uint8_t { Noisy = 0, Counts = 1, Expectations = 2, Amplitudes = 3 };

// The static record of one circuit method.
struct MethodRecord {
    std::array<std::optional<std::uint32_t>, 4> auto_ranks;  // by JobKind; lower is preferred
    std::string_view name;
    std::span<const std::string_view> accuracy_classes;
    bool models_noise = false;
};

// The twelve records in registry order (the order of the methods listing and the tie-break of
// the automatic choice).
std::span<const MethodRecord> circuit_method_records();

// The one version answer of every plug-in interface of the engine.
inline constexpr std::string_view plugin_version = "0.9.0";

// What planning answers for a job.
struct Plan {
    std::string method;
    std::string why;
    std::optional<Json> target;  // the result's target member, only for runs on a device target
    std::uint64_t memory_bytes = 0;
    std::uint64_t work = 0;
    std::uint32_t qubits = 0;
    bool metered = false;
};

Plan new_plan(std::string method, std::string why, std::uint64_t memory_bytes, std::uint64_t work,
              std::uint32_t qubits);
// {"method", "why", "memory_bytes", "work", "qubits"}, then "target" when set and "metered"
// when true.
Json plan_json(const Plan& plan);

// One observable of a job: coefficient times the product of its factors.
struct PauliFactor {
    std::uint32_t qubit = 0;
    std::uint32_t letter = 0;  // 'X', 'Y' or 'Z'

    friend bool operator==(const PauliFactor&, const PauliFactor&) = default;
};

struct Observable {
    std::string text;  // as the request wrote it
    double coefficient = 1.0;
    std::vector<PauliFactor> factors;  // in the order written, never a qubit twice
};

// A job as the job request check accepted it.
struct CircuitJob {
    std::optional<NoiseModel> noise;
    qasm::Program program;
    std::vector<qasm::Diagnostic> warnings;
    std::string named_method = "auto";
    std::vector<Observable> observables;
    std::vector<std::string> amplitudes;
    Json options = Json::object();
    std::optional<Json> compiled;
    std::optional<std::vector<Json>> pass_verdicts;
    std::optional<Json> repair;
    std::optional<Json> mitigate;
    std::uint64_t shots = 0;
    std::uint64_t seed = 1;
    std::uint64_t verdict_memory = 0;
    std::vector<NoiseChannelUse> noise_channel_uses;
};

// A value computed once, on first use, then shared; concurrent first users wait for it. A
// copy shares the one value: what either computes, both hold.
class OnceValue {
public:
    const std::any& get(const std::function<std::any()>& make) const;

private:
    struct Held {
        std::once_flag flag;
        std::any value;
    };
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

// A job whose preparation is deferred to its first use.
class PreparedJob {
public:
    explicit PreparedJob(std::function<Result<CircuitJob>()> make) : make_(std::move(make)) {}
    const Result<CircuitJob>& get() const;

private:
    std::function<Result<CircuitJob>()> make_;
    mutable std::once_flag flag_;
    mutable std::optional<Result<CircuitJob>> value_;
};

// What plan and run receive. The caller owns it; the two once-computed analyses fill in on
// first use so that plan and run see the same verdict.
struct RunInput {
    RunInput() = default;
    // Not copied: a copy would share the analyses below, which belong to one job.
    RunInput(const RunInput&) = delete;
    RunInput& operator=(const RunInput&) = delete;

    std::vector<NoiseChannelUse> noise_channel_uses;
    const registry::Registry* registry = nullptr;
    const Json* request = nullptr;
    std::uint64_t memory = 0;
    const CircuitJob* job = nullptr;
    std::shared_ptr<const PreparedJob> prepared;
    OnceValue dyadic_form;     // the exact method's dyadic circuit
    OnceValue clifford_check;  // the stabilizer method's Clifford check
};

// The job a run uses: the prepared job when there is one, else the job.
Result<const CircuitJob*> circuit_job_of(const RunInput& input);

// The plan of a method that reads its own program, with its own record.
struct SourcePlan {
    Plan plan;
    Json record;
    std::uint64_t answer_bytes = 0;  // the estimated size of the run's answer (saturating)
};

// plan_source: a circuit plan, a source-reading method's plan, or a message.
using PlanSourceAnswer = std::variant<Plan, SourcePlan, Error>;

// Every way of running a job locally.
class RunMethod {
public:
    virtual ~RunMethod() = default;
    virtual std::string name() const = 0;
    virtual std::string version() const = 0;
    virtual std::vector<std::string> accuracy_classes() const = 0;
    virtual Json descriptor() const = 0;
    virtual Json describe(std::uint64_t memory_budget) const = 0;
    virtual bool models_noise() const = 0;
    virtual bool reads_own_program() const = 0;
    virtual std::optional<std::uint32_t> auto_rank(JobKind kind) const = 0;
    virtual noise::ChannelModel channel_model(const noise::NoiseChannel& channel) const = 0;
    virtual Result<Plan> plan(const RunInput& input) const = 0;
    virtual PlanSourceAnswer plan_source(const RunInput& input) const = 0;
    // Writes the run's members into `result`; a failed run may have written some.
    virtual Status run(const RunInput& input, const Plan& plan, Json& result) const = 0;
};

// The circuit implementation, parameterised by its record.
class CircuitMethod final : public RunMethod {
public:
    explicit CircuitMethod(const MethodRecord& record) : record_(&record) {}

    const MethodRecord& record() const { return *record_; }

    std::string name() const override;
    std::string version() const override;
    std::vector<std::string> accuracy_classes() const override;
    Json descriptor() const override;
    Json describe(std::uint64_t memory_budget) const override;
    bool models_noise() const override;
    bool reads_own_program() const override;
    std::optional<std::uint32_t> auto_rank(JobKind kind) const override;
    noise::ChannelModel channel_model(const noise::NoiseChannel& channel) const override;
    Result<Plan> plan(const RunInput& input) const override;
    PlanSourceAnswer plan_source(const RunInput& input) const override;
    Status run(const RunInput& input, const Plan& plan, Json& result) const override;

private:
    const MethodRecord* record_;
};

// The twelve circuit method objects, created once, in registry order.
std::span<const CircuitMethod> circuit_methods();

// The circuit method of that exact name, or null.
const CircuitMethod* find_circuit_method(std::string_view name);

// ---- result members ----

// A double as JSON; null when it is not finite.
Json json_number(double value);

// Sets result[key]: an existing member keeps its place and takes the value, a new one goes last.
void set_member(Json& result, std::string_view key, Json value);

// An option of the job's options object: a non-negative whole number written without fraction
// or exponent, else nothing.
std::optional<std::uint64_t> integer_option(const Json& options, std::string_view name);
// A number option as a double, else nothing.
std::optional<double> number_option(const Json& options, std::string_view name);
// A request member that is a non-negative whole number written without fraction or exponent.
std::optional<std::uint64_t> whole_number(const Json& value);

// The program holds a gate whole under controls: an op with more qubits than its kind acts on.
bool holds_gate_whole(const qasm::Program& program);

}  // namespace vop::run
