// The run of a program that measures in the middle, resets or acts on measured bits: counts by
// the shot-splitting walk, expectation values by the exact mixture, both over the program's
// step list on the state vector.
#include "engine/dynamic.hpp"
#include "engine/run_arms.hpp"
#include "engine/run_counts.hpp"
#include "engine/run_statevector.hpp"

namespace vop::run {

namespace {

// Written into the result as the note of the accuracy entry, so this text is output and not only
// documentation.
constexpr const char* branching_note =
    "counts: the shots split at each mid-circuit measurement and reset as independent shots would, so they have the "
    "law of independent runs; expectation values: the exact mixture over every branch of non-zero probability, of "
    "the state before the final measurements";

}  // namespace

// The counts and the expectation values are two separate passes from the same start state, and
// each is skipped when the job does not ask for it. An unsupported method fails before result is
// touched. A failure in the walk or the mixture comes after accuracy has been set, so the caller
// has to go by the returned Status and not by what result holds.
Status run_branching(const RunInput&, const CircuitJob& job, const Plan& plan, Json& result) {
    if (plan.method == "stabilizer") {
        return fail("stabilizer needs the branching walk on the tableau, which this build does not have yet");
    }
    if (plan.method != "statevector") return fail(plan.method + " does not run programs that measure in the middle");
    const qasm::Program& program = job.program;
    // The program must carry its step list by the time it gets here, as the list is read
    // unconditionally.
    const auto& steps = *program.steps;
    const std::uint32_t n = program.num_qubits;
    // Both passes below work under this one limit, which follows from the plan's memory, the shots
    // and the qubit count.
    const std::uint64_t limit = dynamic::sv_branch_limit(plan.memory_bytes, job.shots, n);

    // Gates under many controls stay one controlled gate; every other gate its dense matrix.
    const bool whole = holds_gate_whole(program);
    // Only the list that matches whole is filled. The walk and the mixture pick their variant by
    // the same flag, so the three choices have to stay in step.
    std::vector<SvOp> dense;
    std::vector<dynamic::SvGate> mixed;
    if (whole) {
        auto prepared = sv_steps_of(program.ops);
        if (!prepared) return std::move(prepared).take_error();
        mixed = std::move(*prepared);
    } else {
        auto prepared = program.sv_ops();
        if (!prepared) return std::move(prepared).take_error();
        dense = std::move(*prepared);
    }
    auto start = state_vector_new(n);
    if (!start) return std::move(start).take_error();

    std::uint64_t measurements = 0;
    for (const qasm::Step& step : steps) {
        const auto kind = step.kind();
        if (kind == qasm::Step::Kind::Measure || kind == qasm::Step::Kind::Reset) ++measurements;
    }
    Json record = Json::object();
    record["measurements_and_resets"] = measurements;
    set_member(result, "accuracy", Json{{"class", "exact"}, {"note", branching_note}});

    if (job.shots > 0) {
        dynamic::WalkContext context{steps, program.num_bits, job.seed, limit};
        dynamic::BranchCounts counts;
        dynamic::BitRegister bits(dynamic::bit_register_length(steps, program.num_bits), 0);
        // The state is passed without a move because the mixture below may still need it. The walk
        // begins at step 0 with the bit register all zero and the full number of shots.
        Status walked = whole ? dynamic::dynamic_walk_sv_alt(context, 0, *start, std::move(bits), job.shots, counts, mixed)
                              : dynamic::dynamic_walk_sv(context, 0, *start, std::move(bits), job.shots, counts, dense);
        if (!walked) return walked;
        record["branches_run"] = counts.leaves;
        record["states_at_once"] = context.peak;
        write_counts(result, counts_json(CountsMap(counts.counts.begin(), counts.counts.end())));
    }
    if (!job.observables.empty()) {
        std::vector<std::vector<PauliTerm>> strings;
        for (const Observable& observable : job.observables) {
            std::vector<PauliTerm> terms;
            for (const PauliFactor& factor : observable.factors) {
                terms.push_back({factor.qubit, static_cast<char32_t>(factor.letter)});
            }
            strings.push_back(std::move(terms));
        }
        // This is the last use of the start state, so it can be moved; a pass added after this
        // point would need a state of its own.
        auto mixture = whole ? dynamic::dynamic_run_sv_alt(steps, program.ops, program.num_bits, std::move(*start),
                                                           strings, limit, mixed)
                             : dynamic::dynamic_run_sv(steps, program.ops, program.num_bits, std::move(*start),
                                                       strings, limit, dense);
        if (!mixture) return std::move(mixture).take_error();
        record["branches_weighed"] = mixture->leaves;
        Json expectations = Json::array();
        for (std::size_t k = 0; k < job.observables.size(); ++k) {
            const Observable& observable = job.observables[k];
            // The strings carry only qubits and letters, so the coefficient is applied here:
            // coefficient 0.5 with a mixture value of -1 is written as -0.5. Index k fits both
            // lists because strings was built in the order of job.observables.
            expectations.push_back(Json{{"observable", observable.text},
                                        {"coeff", json_number(observable.coefficient)},
                                        {"value", json_number(observable.coefficient * mixture->values[k])}});
        }
        set_member(result, "expectations", std::move(expectations));
    }
    set_member(result, "dynamic", std::move(record));
    return {};
}

}  // namespace vop::run
