/*
 * Opens and starts debugging sessions. open_debug_session turns the JSON request into a session:
 * it reads the program, inputs and noise, picks a method by qubit count, noise and whether every
 * gate has an exact form, and then builds tables indexed by step or by operation.
 * start_debug_session must follow, since it fills in the state and the path's fields; calling it
 * again puts the same session back at position 0 with other outcomes. Errors travel as messages
 * meant for the user, and the first one ends the call.
 */
#include "debug/session.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "catalog/job_registry_check.hpp"
#include "debug/lines.hpp"
#include "debug/stepping.hpp"
#include "qasm/elab.hpp"
#include "forms/clifford_ops.hpp"
#include "forms/dyadic.hpp"
#include "run/dynamic.hpp"

namespace vop::debug {

namespace {

using qasm::Step;

// Both limit messages take their numbers from the constants, so changing a limit changes the text
// with it.
std::string pure_limit_message(std::uint32_t n) {
    return std::to_string(n) + " qubits: the debugger steps at most " + std::to_string(pure_max_qubits) + " (2^" +
           std::to_string(pure_max_qubits) + " amplitudes at every step); run it, or debug a smaller instance";
}

std::string density_limit_message(std::uint32_t n) {
    return std::to_string(n) + " qubits: the debugger's density matrix holds at most " +
           std::to_string(density_max_qubits) + " (4^" + std::to_string(density_max_qubits) +
           " entries at every step); debug it without noise, on the state vector";
}

// Begins with a space because choose_method appends it to the method's word.
constexpr const char* noise_message =
    " runs no noise: under noise the debugger steps the density matrix (method density_matrix, or auto)";

// Missing or null inputs mean none. Each value must be written as an integer: 5 is taken, while
// 5.0 or "5" fails with the input's name in the message.
Result<qasm::ProgramInputs> read_inputs(const Json& args) {
    qasm::ProgramInputs inputs;
    const auto found = args.find("inputs");
    if (found == args.end() || found->is_null()) return inputs;
    if (!found->is_object()) return fail("give \"inputs\" as an object of whole numbers, as {\"n\": 5}");
    for (const auto& [name, value] : found->items()) {
        const auto whole = whole_signed(value);
        if (!whole) return fail("inputs: " + name + " takes a whole number");
        inputs[name] = *whole;
    }
    return inputs;
}

// Passes the noise through run_request inside a minimal one-qubit job, so that the debugger
// accepts and refuses the same noise as a run does. Only the noise model is read from the
// resulting job. Missing or null noise, or a job that ends up without a model, gives an empty
// optional, which means a noiseless session.
Result<std::optional<NoiseRates>> read_noise(const Json& args) {
    const auto found = args.find("noise");
    if (found == args.end() || found->is_null()) return std::optional<NoiseRates>();
    Json request = Json::object();
    request["qasm"] = "OPENQASM 3.0; qubit q;";
    request["shots"] = 1;
    request["noise"] = *found;
    auto job = run_request(request);
    if (!job) return fail(job.error());
    if (!job->noise) return std::optional<NoiseRates>();
    const auto& model = *job->noise;
    return std::optional<NoiseRates>(NoiseRates{model.depolarizing_1q, model.depolarizing_2q, model.amplitude_damping,
                                                model.dephasing, model.readout});
}

// Each op's dyadic gates on the program's registers, or the first refusal's text.
Result<std::vector<std::vector<CompactOp>>> exact_forms(const qasm::Program& program) {
    // Holds the real program's register sizes with one operation at a time. Lowering operations
    // singly keeps out[i] matched to ops[i], which gate steps rely on as they name operations by
    // index; lowering the whole program at once would lose those borders.
    qasm::Program one;
    one.num_qubits = program.num_qubits;
    one.num_bits = program.num_bits;
    std::vector<std::vector<CompactOp>> out;
    out.reserve(program.ops.size());
    for (const qasm::Op& op : program.ops) {
        one.ops.assign(1, op);
        auto circuit = qasm::dyadic_circuit(one, false);
        if (!circuit) return fail(qasm::diagnostic_text(circuit.diagnostic()));
        out.push_back(std::move(circuit->circuit.ops));
    }
    return out;
}

// The order of the tests matters. Noise with "auto" goes to the density matrix first, so the later
// noise test can only meet an explicit "exact" or "statevector". The size limit depends on the
// method: 10 qubits under "auto" are refused with noise, as 10 > 8, and accepted without it, as 10
// <= 16. A failed exact form is an error only when "exact" was asked for by name; "auto" falls
// back to the state vector.
Result<DebugMethod> choose_method(const std::string& word, std::uint32_t n, bool noisy,
                                  const Result<std::vector<std::vector<CompactOp>>>& exact) {
    // Reads exact.error(), so it may be called only when exact holds an error.
    const auto exact_refusal = [&] {
        return fail("the exact method takes this program's angles only as dyadic multiples of 2π: " + exact.error() +
                    "; debug it on the statevector method");
    };
    if (word == "density_matrix" || (word == "auto" && noisy)) {
        if (n > density_max_qubits) return fail(density_limit_message(n));
        return DebugMethod::DensityMatrix;
    }
    if (word != "auto" && word != "exact" && word != "statevector") {
        return fail(word + ": the debugger steps exact, statevector or density_matrix (or auto)");
    }
    if (noisy) return fail(word + noise_message);
    if (n > pure_max_qubits) return fail(pure_limit_message(n));
    if (word == "statevector") return DebugMethod::Statevector;
    if (word == "exact") {
        if (!exact) return exact_refusal();
        return DebugMethod::Exact;
    }
    return exact ? DebugMethod::Exact : DebugMethod::Statevector;
}

// A program that carries its own step list, which may contain jumps, is followed as given.
// Otherwise the steps are the gates in order and then the measurements: two gates and one
// measurement give Gate 0, Gate 1, Measure.
std::vector<Step> session_steps(const qasm::Program& program) {
    if (program.steps) return *program.steps;
    std::vector<Step> steps;
    steps.reserve(program.ops.size() + program.measurements.size());
    for (std::uint64_t o = 0; o < program.ops.size(); ++o) steps.push_back(Step{Step::Gate{o}});
    for (const qasm::MeasurementPair& pair : program.measurements) steps.push_back(Step{Step::Measure{pair.qubit, pair.bit}});
    return steps;
}

}  // namespace

std::string_view debug_method_word(DebugMethod method) {
    switch (method) {
        case DebugMethod::Exact: return "exact";
        case DebugMethod::Statevector: return "statevector";
        case DebugMethod::DensityMatrix: return "density_matrix";
    }
    // Reached only by a value outside the enum; the switch covers each named method.
    return "statevector";
}

// The library keeps unsigned and signed integers as separate kinds, so both are tried. A negative
// number or a float such as 5.0 gives nothing.
std::optional<std::uint64_t> whole_unsigned(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const std::int64_t v = value.get<std::int64_t>();
        if (v >= 0) return static_cast<std::uint64_t>(v);
    }
    return std::nullopt;
}

std::optional<std::int64_t> whole_signed(const Json& value) {
    // Has to come before the signed test, because is_number_integer is also true for unsigned
    // values, and one above 2^63 - 1 would then be converted to a wrong signed number instead of
    // being refused.
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

Result<DebugSession> open_debug_session(const Json& args) {
    if (!args.is_object() || !args.contains("qasm") || !args["qasm"].is_string()) {
        return fail("give \"qasm\": the program");
    }
    const std::string& text = args["qasm"].get_ref<const std::string&>();
    auto inputs = read_inputs(args);
    if (!inputs) return fail(inputs.error());
    auto program = qasm::qasm_read_with_inputs(text, *inputs);
    if (!program) return fail(program.error());
    auto noise = read_noise(args);
    if (!noise) return fail(noise.error());

    // A method that is missing or not a string counts as "auto".
    const auto method_member = args.find("method");
    const std::string word =
        method_member != args.end() && method_member->is_string() ? method_member->get<std::string>() : "auto";
    // A failure here is not returned at once: choose_method decides whether it matters for the
    // method asked for.
    auto exact = exact_forms(*program);
    auto method = choose_method(word, program->num_qubits, noise->has_value(), exact);
    if (!method) return fail(method.error());

    DebugSession session;
    session.noise = *noise;
    session.method = *method;
    session.steps = session_steps(*program);
    std::uint64_t decided = 0;
    for (const Step& step : session.steps) {
        decided += step.kind() == Step::Kind::Measure || step.kind() == Step::Kind::Reset ? 1 : 0;
    }
    std::uint64_t ids = 0;
    for (const qasm::Op& op : program->ops) ids += op.kind == qasm::GateKind::Id ? 1 : 0;
    session.step_lines =
        step_line_table(session.steps, *program, measurement_lines(text, *inputs, decided, ids));
    // Clifford forms are kept only without noise. The optional stays empty when the program has
    // none, so its users must test it first.
    if (!session.noise) {
        if (auto clifford = qasm::clifford_ops_per_gate(program->ops)) {
            std::vector<std::vector<qasm::CliffordGate>> gates;
            gates.reserve(clifford->size());
            for (qasm::CliffordGateOps& entry : *clifford) gates.push_back(std::move(entry.gates));
            session.clifford_ops = std::move(gates);
        }
    }
    // One flag list over all steps, made from the program's operations while *program still holds
    // them.
    session.final_flags = dynamic::later_use_flags(session.steps, program->ops);
    auto sv_ops = program->sv_ops();
    if (!sv_ops) return fail(sv_ops.error());
    session.sv_ops = std::move(*sv_ops);
    // Dereferencing is sound because choose_method returns Exact only when exact holds a value.
    if (session.method == DebugMethod::Exact) session.exact_ops = std::move(*exact);
    // Moved last: everything above still reads *program, and the moved-from object must not be
    // used afterwards.
    session.program = std::move(*program);
    return session;
}

Result<DebugState> initial_debug_state(DebugMethod method, std::uint32_t n) {
    switch (method) {
        case DebugMethod::Exact: {
            // Checked before the narrowing to eight bits and before the shift that sizes the
            // array.
            if (n > pure_max_qubits) return fail(pure_limit_message(n));
            ExactState state;
            state.n = static_cast<std::uint8_t>(n);
            state.amplitudes.assign(std::size_t{1} << n, ExactAmplitude{});
            // Index 0 is the all-zero state in either bit order, so no reversal is needed. For two
            // qubits the amplitudes are 1, 0, 0, 0 in fixed point.
            state.amplitudes[0].re = exact_one;
            return DebugState(std::move(state));
        }
        case DebugMethod::Statevector: {
            auto state = state_vector_new(n);
            if (!state) return fail(state.error());
            return DebugState(std::move(*state));
        }
        case DebugMethod::DensityMatrix: {
            if (n > density_max_qubits) return fail(density_limit_message(n));
            // A vector of 2n qubits has 4^n entries, 65536 at the limit of 8. Its starting 1 at
            // index 0 is the matrix entry (0, 0), which makes it |0...0><0...0|.
            auto vec = state_vector_new(2 * n);
            if (!vec) return fail(vec.error());
            return DebugState(DensityState{std::move(*vec), n});
        }
    }
    return fail("no such state form");
}

// Clears whatever an earlier path left behind. The starting state is made before any field is
// touched, so a failure there leaves the session as it was.
Status start_debug_session(DebugSession& session, std::vector<std::uint8_t> outcomes) {
    const std::uint32_t n = session.program.num_qubits;
    auto state = initial_debug_state(session.method, n);
    if (!state) return fail(state.error());
    session.state = std::move(*state);
    // The noiseless companion is a plain state vector on n qubits, stepped beside the density
    // matrix for the report's comparison.
    if (session.noise) {
        auto ideal = state_vector_new(n);
        if (!ideal) return fail(ideal.error());
        session.ideal = std::move(*ideal);
    }
    // The length comes from the steps as well as the declared bits, so it need not equal num_bits;
    // readers check the size.
    session.bits.assign(dynamic::bit_register_length(session.steps, session.program.num_bits), 0);
    session.decisions.clear();
    session.branched = 0;
    session.outcomes = std::move(outcomes);
    session.trail.clear();
    session.checkpoints.clear();
    session.ideal_note.reset();
    session.position = 0;
    session.weight = 1.0;
    session.checkpoint_every = first_checkpoint_stride;
    // Needs the zeroed bits and cleared path above, since it works on the session itself. It skips
    // jumps at the very start, so next_step points at real work or past the end.
    session.next_step = resolve_jumps(session, 0);
    // Must stay last, so that the checkpoint records the complete state of position 0, including
    // the resolved next_step.
    save_checkpoint(session);
    return {};
}

}  // namespace vop::debug
