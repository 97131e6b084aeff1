// The twelve circuit method records and the operations that answer straight from them.
#include <array>

#include "catalog/catalog.hpp"
#include "catalog/run_method.hpp"
#include "catalog/plan.hpp"

namespace vop::run {

namespace {

using Rank = std::optional<std::uint32_t>;
// Marks a job kind for which auto_rank has no rank to give.
constexpr Rank none = std::nullopt;

constexpr std::string_view bit_exact[] = {"bit-exact"};
constexpr std::string_view exact_only[] = {"exact"};
constexpr std::string_view single_only[] = {"single"};
constexpr std::string_view exact_estimate[] = {"exact", "estimate"};
constexpr std::string_view bounded_only[] = {"bounded"};
constexpr std::string_view exact_heuristic[] = {"exact", "heuristic"};
constexpr std::string_view exact_single[] = {"exact", "single"};
constexpr std::string_view estimate_only[] = {"estimate"};

// Ranks by job kind: noisy, counts, expectations, amplitudes.
const std::array<MethodRecord, 12> records = {{
    {{none, 20u, 20u, 10u}, "exact", bit_exact, false},
    {{none, 30u, 30u, 20u}, "statevector", exact_only, false},
    {{none, 40u, 40u, 30u}, "statevector_single", single_only, false},
    {{20u, 10u, 10u, none}, "stabilizer", exact_estimate, true},
    {{none, none, 60u, none}, "pauli", bounded_only, false},
    {{none, 60u, 70u, 70u}, "mps", exact_heuristic, false},
    {{none, none, 50u, 50u}, "stabilizer_rank", exact_estimate, false},
    {{none, none, none, 60u}, "tensor_network", exact_only, false},
    {{none, 50u, none, 40u}, "cutrank", exact_single, false},
    {{none, none, none, none}, "cutrank_single", single_only, false},
    {{10u, none, none, none}, "density_matrix", exact_only, true},
    {{30u, none, none, none}, "trajectories", estimate_only, true},
}};

// Built by position from records, which is defined first because objects in one source file are
// initialised in order of definition. A new record needs a matching entry here and both array
// sizes raised, or find_circuit_method will not see it.
const std::array<CircuitMethod, 12> methods = {
    CircuitMethod(records[0]), CircuitMethod(records[1]), CircuitMethod(records[2]),
    CircuitMethod(records[3]), CircuitMethod(records[4]), CircuitMethod(records[5]),
    CircuitMethod(records[6]), CircuitMethod(records[7]), CircuitMethod(records[8]),
    CircuitMethod(records[9]), CircuitMethod(records[10]), CircuitMethod(records[11]),
};

}  // namespace

std::span<const MethodRecord> circuit_method_records() { return records; }

std::span<const CircuitMethod> circuit_methods() { return methods; }

// Compares names exactly, so "MPS" does not find "mps". An unknown name gives null, and a found
// pointer refers to the static table, so callers must not delete it.
const CircuitMethod* find_circuit_method(std::string_view name) {
    for (const CircuitMethod& method : methods) {
        if (method.record().name == name) return &method;
    }
    return nullptr;
}

// The optional target and the metered mark keep the defaults of Plan, so a planner that needs them
// sets them on the returned value.
Plan new_plan(std::string method, std::string why, std::uint64_t memory_bytes, std::uint64_t work,
              std::uint32_t qubits) {
    Plan plan;
    plan.method = std::move(method);
    plan.why = std::move(why);
    plan.memory_bytes = memory_bytes;
    plan.work = work;
    plan.qubits = qubits;
    return plan;
}

Json plan_json(const Plan& plan) {
    Json out = Json::object();
    out["method"] = plan.method;
    out["why"] = plan.why;
    out["memory_bytes"] = plan.memory_bytes;
    out["work"] = plan.work;
    out["qubits"] = plan.qubits;
    // Both members are left out when unset, so a reader must take a missing "metered" as false.
    if (plan.target) out["target"] = *plan.target;
    if (plan.metered) out["metered"] = true;
    return out;
}

std::string CircuitMethod::name() const { return std::string(record_->name); }

std::string CircuitMethod::version() const { return std::string(plugin_version); }

std::vector<std::string> CircuitMethod::accuracy_classes() const {
    // The braces pick the range constructor, since an iterator does not convert to std::string,
    // and each name is copied into a string of its own.
    return {record_->accuracy_classes.begin(), record_->accuracy_classes.end()};
}

Json CircuitMethod::descriptor() const { return method_catalog_entry(record_->name); }

Json CircuitMethod::describe(std::uint64_t memory_budget) const {
    return method_description(record_->name, memory_budget);
}

bool CircuitMethod::models_noise() const { return record_->models_noise; }

bool CircuitMethod::reads_own_program() const { return false; }

// The numeric value of the job kind is the column in the rank table, so the enumerators must keep
// the order noisy, counts, expectations, amplitudes. For "stabilizer" column 0 gives 20 and column
// 3 gives nothing. A kind outside the table also gives nothing.
std::optional<std::uint32_t> CircuitMethod::auto_rank(JobKind kind) const {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= record_->auto_ranks.size()) return std::nullopt;
    return record_->auto_ranks[index];
}

noise::ChannelModel CircuitMethod::channel_model(const noise::NoiseChannel& channel) const {
    return channel.modelled_by(record_->name);
}

Result<Plan> CircuitMethod::plan(const RunInput& input) const { return plan_circuit_method(*record_, input); }

// Goes through plan and passes on either its error or its plan in the wider answer type.
PlanSourceAnswer CircuitMethod::plan_source(const RunInput& input) const {
    auto planned = plan(input);
    if (!planned) return std::move(planned).take_error();
    return std::move(planned).value();
}

// ---- shared pieces of plans and runs ----

const std::any& OnceValue::get(const std::function<std::any()>& make) const {
    // Concurrent first callers wait until one of them has run make. If make throws, the flag stays
    // unset and a later call tries again. make must not ask the same OnceValue for its value,
    // since re-entering call_once on one flag can deadlock.
    std::call_once(held_->flag, [&] { held_->value = make(); });
    return held_->value;
}

const Result<CircuitJob>& PreparedJob::get() const {
    // A failed Result is stored like a good one, so a refusal is not retried. The dereference
    // below is valid because call_once returns normally only after the value has been emplaced.
    std::call_once(flag_, [&] { value_.emplace(make_()); });
    return *value_;
}

// Without a preparation step the job is handed back as it was read; otherwise the prepared one is
// used, built on first demand. The pointer is borrowed from the input. The error is copied out
// because other callers share the stored Result.
Result<const CircuitJob*> circuit_job_of(const RunInput& input) {
    if (input.job == nullptr) return fail("internal: this method reads its own program, and the job was not read");
    if (!input.prepared) return input.job;
    const Result<CircuitJob>& prepared = input.prepared->get();
    if (!prepared) return fail(prepared.error());
    return &prepared.value();
}

// JSON has no infinity or NaN, so those become an explicit null.
Json json_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// A result that is not yet an object is replaced by an empty one, losing what it held. An existing
// member of the same key is overwritten.
void set_member(Json& result, std::string_view key, Json value) {
    if (!result.is_object()) result = Json::object();
    result[std::string(key)] = std::move(value);
}

std::optional<std::uint64_t> whole_number(const Json& value) {
    // Unsigned values are read first because those above the signed 64-bit maximum would not
    // survive the signed read below. Negative integers and floating values such as 3.0 yield
    // nothing.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

// A value of the wrong kind looks the same as a missing one, so callers fall back to their
// default: {"max_terms": -1} behaves as if the option were absent.
std::optional<std::uint64_t> integer_option(const Json& options, std::string_view name) {
    if (!options.is_object()) return std::nullopt;
    const auto it = options.find(std::string(name));
    if (it == options.end()) return std::nullopt;
    return whole_number(*it);
}

std::optional<double> number_option(const Json& options, std::string_view name) {
    if (!options.is_object()) return std::nullopt;
    const auto it = options.find(std::string(name));
    // Integers are accepted here too, so 1 reads as 1.0.
    if (it == options.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

bool holds_gate_whole(const qasm::Program& program) {
    for (const qasm::Op& op : program.ops) {
        // Qubits beyond the arity of the gate are its controls: a one-qubit kind listed with three
        // qubits has two of them. Callers such as mps_program_ops use this to decide whether the
        // program must be lowered first.
        if (op.qubits.size() > qasm::gate_arity(op.kind)) return true;
    }
    return false;
}

}  // namespace vop::run
