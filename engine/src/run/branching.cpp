// The run of a program that measures in the middle, resets or acts on measured bits: counts by
// the shot-splitting walk, expectation values by the exact mixture, both over the program's
// step list on the state vector or the stabilizer tableau.
#include <functional>
#include <memory>

#include "run/dynamic.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "run/statevector.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

namespace {

// Goes into the result as the note beside the accuracy class, whichever of the two state forms
// ran. Its last clause matters to a reader of the result: expectation values belong to the state
// before the final measurements, while counts include them.
constexpr const char* branching_note =
    "counts: the shots split at each mid-circuit measurement and reset as independent shots would, so they have the "
    "law of independent runs; expectation values: the exact mixture over every branch of non-zero probability, of "
    "the state before the final measurements";

// The walk and the mixture of one method over its own state form.
struct BranchingArms {
    // Uses up the register it is given, splits the shots over the branches and adds what it finds
    // to the counts passed in.
    std::function<Status(dynamic::WalkContext&, dynamic::BitRegister, std::uint64_t, dynamic::BranchCounts&)> walk;
    // Answers one value per Pauli string, in the order the strings were given; run_branching pairs
    // them with the observables by index.
    std::function<Result<dynamic::MixtureResult>(std::span<const std::vector<PauliTerm>>)> mix;
    // Handed to the walk through its WalkContext. Both makers below overwrite this default.
    std::uint64_t limit = 1;
};

// Prepares the gates and the start state once, then closes over them, so a walk and a mixture in
// one job share the same preparation. The job must outlive the returned arms, because mix keeps
// references into its program.
Result<BranchingArms> statevector_arms(const CircuitJob& job, const Plan& plan) {
    const qasm::Program& program = job.program;
    const std::uint32_t n = program.num_qubits;
    const std::uint64_t limit = dynamic::sv_branch_limit(plan.memory_bytes, job.shots, n);
    // Gates under many controls stay one controlled gate; every other gate its dense matrix.
    const bool whole = holds_gate_whole(program);
    // Both lists exist whichever form is used, since the closures name both; only the one `whole`
    // selects is filled and the other stays empty. They are shared pointers so that copying a
    // closure, as std::function may, copies a pointer and not the gates.
    auto dense = std::make_shared<std::vector<SvOp>>();
    auto mixed = std::make_shared<std::vector<dynamic::SvGate>>();
    if (whole) {
        auto prepared = sv_steps_of(program.ops);
        if (!prepared) return std::move(prepared).take_error();
        *mixed = std::move(*prepared);
    } else {
        auto prepared = program.sv_ops();
        if (!prepared) return std::move(prepared).take_error();
        *dense = std::move(*prepared);
    }
    auto made = state_vector_new(n);
    if (!made) return std::move(made).take_error();
    auto start = std::make_shared<StateVector>(std::move(*made));
    const auto& steps = *program.steps;
    BranchingArms arms;
    arms.limit = limit;
    // Everything captured here is a value or a shared pointer, so this closure needs nothing from
    // the job; the step list reaches it through the context.
    arms.walk = [=](dynamic::WalkContext& context, dynamic::BitRegister bits, std::uint64_t shots,
                    dynamic::BranchCounts& counts) {
        return whole ? dynamic::dynamic_walk_sv_alt(context, 0, *start, std::move(bits), shots, counts, *mixed)
                     : dynamic::dynamic_walk_sv(context, 0, *start, std::move(bits), shots, counts, *dense);
    };
    // The explicit references keep the default copy capture from duplicating the whole program and
    // its step list. They refer to the job's own objects, not to this function's locals, so they
    // stay valid after it returns.
    arms.mix = [=, &program, &steps](std::span<const std::vector<PauliTerm>> strings) {
        return whole ? dynamic::dynamic_run_sv_alt(steps, program.ops, program.num_bits, *start, strings, limit, *mixed)
                     : dynamic::dynamic_run_sv(steps, program.ops, program.num_bits, *start, strings, limit, *dense);
    };
    return arms;
}

// The same pair of closures over a stabilizer tableau, with the gates turned into Clifford
// operations one group per gate. A program that cannot be turned so fails here, before any shot is
// walked.
Result<BranchingArms> tableau_arms(const CircuitJob& job) {
    const qasm::Program& program = job.program;
    auto per_gate = qasm::clifford_ops_per_gate(program.ops);
    if (!per_gate) return std::move(per_gate).take_error();
    auto made = new_tableau(program.num_qubits);
    if (!made) return fail(fmt_tableau_error(made.error()));
    auto gates = std::make_shared<std::vector<qasm::CliffordGateOps>>(std::move(*per_gate));
    auto start = std::make_shared<Tableau>(std::move(*made));
    const auto& steps = *program.steps;
    BranchingArms arms;
    // A fixed limit, where the state vector's depends on memory, shots and qubits. It binds the
    // walk only: the tableau mixture below is given no limit.
    arms.limit = dynamic::tableau_branch_limit;
    arms.walk = [=](dynamic::WalkContext& context, dynamic::BitRegister bits, std::uint64_t shots,
                    dynamic::BranchCounts& counts) {
        return dynamic::dynamic_walk_tableau(context, 0, *start, std::move(bits), shots, counts, *gates);
    };
    arms.mix = [=, &program, &steps](std::span<const std::vector<PauliTerm>> strings) {
        return dynamic::dynamic_run_tableau(steps, program.ops, program.num_bits, *start, strings, *gates);
    };
    return arms;
}

}  // namespace

// The program must carry its step list. The arms are built before the result is touched, so a
// wrong method or a failed preparation leaves it unchanged; a failure in the walk or the mixture
// comes after the accuracy, and perhaps the counts, have been written.
Status run_branching(const RunInput&, const CircuitJob& job, const Plan& plan, Json& result) {
    if (plan.method != "statevector" && plan.method != "stabilizer") {
        return fail(plan.method + " does not run programs that measure in the middle");
    }
    const qasm::Program& program = job.program;
    const auto& steps = *program.steps;
    auto arms = plan.method == "stabilizer" ? tableau_arms(job) : statevector_arms(job, plan);
    if (!arms) return std::move(arms).take_error();

    // Counts steps of the program, not how often they run: two measurements and one reset give 3,
    // whatever the shots or branches.
    std::uint64_t measurements = 0;
    for (const qasm::Step& step : steps) {
        const auto kind = step.kind();
        if (kind == qasm::Step::Kind::Measure || kind == qasm::Step::Kind::Reset) ++measurements;
    }
    Json record = Json::object();
    record["measurements_and_resets"] = measurements;
    set_member(result, "accuracy", Json{{"class", "exact"}, {"note", branching_note}});

    if (job.shots > 0) {
        dynamic::WalkContext context{steps, program.num_bits, job.seed, arms->limit};
        dynamic::BranchCounts counts;
        // The length comes from the steps as well as the program's bits, so it need not equal
        // num_bits. All bits start at 0.
        dynamic::BitRegister bits(dynamic::bit_register_length(steps, program.num_bits), 0);
        Status walked = arms->walk(context, std::move(bits), job.shots, counts);
        if (!walked) return walked;
        // The leaves and the context's peak are filled in by the walk, so they are read only once
        // it has succeeded.
        record["branches_run"] = counts.leaves;
        record["states_at_once"] = context.peak;
        // Going through a map orders the outcomes by text, which counts_json relies on to break
        // ties between equal counts.
        write_counts(result, counts_json(CountsMap(counts.counts.begin(), counts.counts.end())));
    }
    // One string per observable, in the same order and without its coefficient, so that values[k]
    // below belongs to observables[k]. An observable without factors gives an empty string of
    // terms.
    if (!job.observables.empty()) {
        std::vector<std::vector<PauliTerm>> strings;
        for (const Observable& observable : job.observables) {
            std::vector<PauliTerm> terms;
            for (const PauliFactor& factor : observable.factors) {
                terms.push_back({factor.qubit, static_cast<char32_t>(factor.letter)});
            }
            strings.push_back(std::move(terms));
        }
        // All strings go into one call, so the branches are weighed together for every observable.
        auto mixture = arms->mix(strings);
        if (!mixture) return std::move(mixture).take_error();
        record["branches_weighed"] = mixture->leaves;
        Json expectations = Json::array();
        for (std::size_t k = 0; k < job.observables.size(); ++k) {
            const Observable& observable = job.observables[k];
            // The coefficient is applied here and also reported on its own: a coefficient of -0.5
            // and a mixture value of 0.8 give a value of -0.4.
            expectations.push_back(Json{{"observable", observable.text},
                                        {"coeff", json_number(observable.coefficient)},
                                        {"value", json_number(observable.coefficient * mixture->values[k])}});
        }
        set_member(result, "expectations", std::move(expectations));
    }
    // Written last because both parts above add to it. A job with neither shots nor observables
    // still gets the number of measurements and resets.
    set_member(result, "dynamic", std::move(record));
    return {};
}

}  // namespace vop::run
