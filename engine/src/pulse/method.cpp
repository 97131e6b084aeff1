/*
 * Adapts the pulse planner and runner to the engine's run-method interface. Each call takes the
 * raw request from the run input and hands it to plan_pulse_run, plan_pulse_job or run_pulse, so
 * the object holds no state between planning and running; the caller passes the plan back to run.
 */
#include "pulse/method.hpp"

#include "core/saturating.hpp"
#include "pulse/plan.hpp"
#include "pulse/readout.hpp"

namespace vop::pulse {

namespace {

// A missing request becomes a JSON null, so callers always get a reference; being static, it
// outlives the call.
const Json& request_of(const run::RunInput& input) {
    static const Json none = nullptr;
    return input.request != nullptr ? *input.request : none;
}

}  // namespace

Json describe_pulse_method() {
    Json out = Json::object();
    out["method"] = "pulse";
    out["accuracy"] = "bounded";
    out["circuits"] = "pulse programs: OpenPulse calibrations (cal, defcal) on physical qubits, every gate called with "
                      "its calibration";
    // Matches the model's limit on dimension: 2^4 = 16 fits at two levels, while at three levels
    // only two qubits do (3^2 = 9, 3^3 = 27).
    out["max_qubits"] = 4;
    out["answers"] = Json::array({"counts", "populations", "captures"});
    Json options = Json::object();
    options["pulse"] = "dt_ns, levels, tolerance, substeps, qubits, couplings, ports (the request's \"pulse\")";
    out["options"] = std::move(options);
    return out;
}

std::string PulseMethod::name() const { return "pulse"; }
std::string PulseMethod::version() const { return std::string(run::plugin_version); }
std::vector<std::string> PulseMethod::accuracy_classes() const { return {"bounded"}; }

Json PulseMethod::descriptor() const {
    // Each removed member's place is taken by the object's last member.
    Json d = describe_pulse_method();
    Json out = Json::object();
    std::vector<std::pair<std::string, Json>> members;
    for (auto& [key, value] : d.items()) members.push_back({key, value});
    // Order matters, as the output keeps insertion order. Dropping "method" moves options to the
    // front; dropping "max_qubits" then puts answers in its place, giving options, accuracy,
    // circuits, answers.
    for (const char* removed : {"method", "max_qubits"}) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].first != removed) continue;
            // Skipped for the last member, which would otherwise be moved onto itself.
            if (i + 1 != members.size()) members[i] = std::move(members.back());
            members.pop_back();
            break;
        }
    }
    for (auto& [key, value] : members) out[key] = std::move(value);
    return out;
}

Json PulseMethod::describe(std::uint64_t) const { return describe_pulse_method(); }
bool PulseMethod::models_noise() const { return false; }
bool PulseMethod::reads_own_program() const { return true; }
std::optional<std::uint32_t> PulseMethod::auto_rank(run::JobKind) const { return std::nullopt; }

noise::ChannelModel PulseMethod::channel_model(const noise::NoiseChannel& channel) const {
    return channel.modelled_by("pulse");
}

Result<run::Plan> PulseMethod::plan(const run::RunInput& input) const {
    return plan_pulse_run(request_of(input), input.memory);
}

run::PlanSourceAnswer PulseMethod::plan_source(const run::RunInput& input) const {
    auto planned = plan_pulse_job(request_of(input), input.memory);
    if (!planned) return Error{planned.error()};
    run::SourcePlan out;
    out.plan = std::move(planned->plan);
    std::uint64_t sum = 0;
    // Saturates, so a huge estimate stays huge instead of wrapping.
    for (std::uint64_t figure : planned->estimate) sum = sat_add(sum, figure);
    out.answer_bytes = sum;
    return out;
}

Status PulseMethod::run(const run::RunInput& input, const run::Plan& plan, Json& result) const {
    auto doc = run_pulse(request_of(input), plan);
    if (!doc) return std::move(doc).take_error();
    // Assigned only on success; a failed run leaves the caller's result as it was.
    result = std::move(*doc);
    return {};
}

const PulseMethod& pulse_method() {
    static const PulseMethod method;
    return method;
}

}  // namespace vop::pulse
