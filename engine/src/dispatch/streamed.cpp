// The streamed road of a Clifford job: its program read a stretch at a time straight into the
// stabilizer tableau, so a program of millions of lines never stands whole as a tree or a
// gate list. Anything this road does not take, or that does not read, goes the usual way.
#include <algorithm>
#include <optional>
#include <string_view>

#include "dispatch/dispatch.hpp"
#include "forms/clifford_ops.hpp"
#include "qasm/elab.hpp"
#include "qasm/fed_text.hpp"
#include "catalog/plan.hpp"
#include "run/sections.hpp"
#include "run/stabilizer.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop::registry {

namespace {

// Members the road takes; a request with any other (noise, compile, intent, a target, …) goes
// the usual way. A member holding null is absent, as the job check reads it.
bool road_takes(const Json& request) {
    if (!request.is_object()) return false;
    for (const auto& [name, value] : request.items()) {
        if (value.is_null()) continue;
        if (name == "qasm" || name == "shots" || name == "seed" || name == "observables") continue;
        if (name == "method" && value.is_string() && value.get_ref<const std::string&>() == "stabilizer") continue;
        return false;
    }
    const auto method = request.find("method");
    return method != request.end() && method->is_string();
}

using StreamedGateTake = std::function<bool(std::span<const qasm::Op>, std::uint32_t)>;
using StreamedPlainTake = std::function<bool(std::span<const qasm::PlainGate>, std::uint32_t)>;
using StreamedProgramRead = std::function<std::optional<qasm::StreamedProgram>(
    const std::string& text, const StreamedGateTake& take, const StreamedPlainTake& take_plain)>;

std::optional<StreamedRun> run_streamed_with(const Json& request, std::uint64_t job_bytes, const StreamedProgramRead& stream) {
    if (!road_takes(request)) return std::nullopt;
    const Registry& registry = builtin_registry();
    const Component* entry = find_component(registry, ComponentKind::Method, "stabilizer");
    if (entry == nullptr || entry->method == nullptr || entry->origin != ComponentOrigin::BuiltIn) return std::nullopt;

    // The tableau is made at the first gate on the qubits declared by then; a program that
    // declares more after its first gate goes the usual way.
    std::optional<Tableau> tableau;
    std::uint32_t qubits = 0;
    const auto ready = [&](std::uint32_t declared) {
        if (!tableau) {
            auto made = new_tableau(declared);
            if (!made) return false;
            tableau.emplace(std::move(made).value());
            qubits = declared;
            return true;
        }
        return declared == qubits;
    };
    const auto apply_ops = [&](std::span<const qasm::Op> ops) {
        // Ops of plain gates only (`x q;` writes one a qubit) go as they stand, with no list.
        CliffordGate gate;
        const bool plain = std::all_of(ops.begin(), ops.end(), [&](const qasm::Op& op) {
            return qasm::clifford_op_of_plain_gate(op, gate);
        });
        if (plain) {
            for (const qasm::Op& op : ops) {
                qasm::clifford_op_of_plain_gate(op, gate);
                if (tableau_apply(*tableau, gate)) return false;
            }
            return true;
        }
        auto gates = qasm::clifford_ops(ops);
        if (!gates) return false;
        for (const CliffordGate& g : gates->gates) {
            if (tableau_apply(*tableau, g)) return false;
        }
        return true;
    };
    const auto take = [&](std::span<const qasm::Op> ops, std::uint32_t declared) {
        if (ops.empty()) return true;
        return ready(declared) && apply_ops(ops);
    };
    // Nearly every gate of a long program: straight to the tableau, with no list between.
    const auto take_plain = [&](std::span<const qasm::PlainGate> plain, std::uint32_t declared) {
        if (plain.empty()) return true;
        if (!ready(declared)) return false;
        CliffordGate gate;
        for (const qasm::PlainGate& one : plain) {
            if (qasm::clifford_op_of_plain_gate(one, gate)) {
                if (tableau_apply(*tableau, gate)) return false;
                continue;
            }
            // id, t, iswap, ccx, …: as an op of its own.
            qasm::Op op;
            op.kind = one.kind;
            op.qubits.assign(one.qubits.begin(), one.qubits.begin() + qasm::gate_arity(one.kind));
            if (!apply_ops(std::span<const qasm::Op>(&op, 1))) return false;
        }
        return true;
    };
    std::uint64_t gates = 0;
    const run::ProgramReader read = [&](const std::string& text) -> Result<qasm::Program> {
        auto streamed = stream(text, take, take_plain);
        if (!streamed) return fail("the program does not stream");
        gates = streamed->gates;
        return std::move(streamed->program);
    };
    auto job = run::check_job_request_read(request, run::builtin_job_services(), read);
    if (!job) return std::nullopt;
    const std::uint32_t n = job->program.num_qubits;
    if (!tableau) {
        auto made = new_tableau(n);
        if (!made) return std::nullopt;
        tableau.emplace(std::move(made).value());
    } else if (qubits != n) {
        return std::nullopt;
    }
    auto plan = run::plan_streamed_stabilizer(*job, gates);
    if (!plan || plan->memory_bytes > job_bytes) return std::nullopt;

    // As run_job_request writes the result of the same job and plan.
    const auto start = std::chrono::steady_clock::now();
    Json result = Json::object();
    result["method"] = plan->method;
    result["qubits"] = n;
    result["gates"] = gates;
    if (!run::answer_from_tableau(*tableau, *job, result)) return std::nullopt;
    run::write_program_sections(job->program, plan->method, result);
    result["elapsed_ms"] = elapsed_ms_since(start);
    auto closed = close_job_result(request, std::move(result), false, plan->memory_bytes);
    if (!closed) return std::nullopt;
    return StreamedRun{std::move(plan).value(), std::move(closed).value()};
}

}  // namespace

std::optional<StreamedRun> run_streamed_clifford_job(const Json& request, std::uint64_t job_bytes) {
    return run_streamed_with(request, job_bytes,
                             [](const std::string& text, const StreamedGateTake& take, const StreamedPlainTake& plain) {
                                 return qasm::qasm_stream_program(text, {}, take, plain);
                             });
}

std::optional<StreamedRun> run_streamed_clifford_job(const Json& request, std::uint64_t job_bytes, qasm::FedText& fed) {
    const auto qasm = request.is_object() ? request.find("qasm") : request.end();
    if (qasm == request.end() || !qasm->is_string() || !qasm->get_ref<const std::string&>().empty()) return std::nullopt;
    // The job's check takes a text naming "input" for one that binds parameters, which it reads
    // whole: such a text is not streamed.
    fed.fail_on("input");
    return run_streamed_with(request, job_bytes,
                             [&](const std::string&, const StreamedGateTake& take, const StreamedPlainTake& plain) {
                                 return qasm::qasm_stream_program(fed, {}, take, plain);
                             });
}

}  // namespace vop::registry
