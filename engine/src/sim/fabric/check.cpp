/*
 * Settles a job's fabric option before anything runs: the outcome is an error, or success with
 * perhaps a note appended to the plan's reason. The request is first read into an option. A
 * statevector program that passes the placeability test goes to placement from measurements, and a
 * pauli job goes to pauli placement unless its option keeps it on the processor. Whatever is left
 * is accepted or refused by the option's kind alone.
 */
#include "sim/fabric/check.hpp"

#include <algorithm>

#include "sim/fabric/option_reading.hpp"
#include "sim/fabric/pauli.hpp"
#include "sim/fabric/placement.hpp"
#include "sim/fabric/run.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop {

namespace {

Error check_error(std::string message) { return fail(qasm::with_code("J013", std::move(message))); }

void add_note(std::string& why, const std::string& note) { why += "; " + note; }

// Walks the steps in program order with two flags that are never cleared. Gate, Gate, Measure,
// Measure passes; Measure, Gate fails at the gate, even when the two touch different qubits,
// because the flags cover the whole program.
bool steps_placeable(const std::vector<qasm::Step>& steps) {
    bool gate_seen = false;
    bool measured = false;
    for (const qasm::Step& step : steps) {
        switch (step.kind()) {
            case qasm::Step::Kind::Gate:
                if (measured) return false;
                gate_seen = true;
                break;
            case qasm::Step::Kind::Measure: measured = true; break;
            case qasm::Step::Kind::Reset:
                // A reset is accepted only while no gate or measurement has come before it, so it
                // can only stand at the head of the program.
                if (gate_seen || measured) return false;
                break;
            case qasm::Step::Kind::JumpIf:
            case qasm::Step::Kind::Goto: return false;
        }
    }
    return true;
}

}  // namespace

// A program without a step list is judged by its operations alone, and an empty operation list
// passes. An operation carrying more qubits than its kind's arity fails the whole program.
bool fabric_placeable(const qasm::Program& program) {
    if (program.steps && !steps_placeable(*program.steps)) return false;
    return std::all_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) {
        return op.qubits.size() <= qasm::gate_arity(op.kind);
    });
}

std::uint32_t widest_gate(const qasm::Program& program) {
    std::uint32_t widest = 1;
    for (const qasm::Op& op : program.ops) widest = std::max<std::uint32_t>(widest, static_cast<std::uint32_t>(op.qubits.size()));
    return widest;
}

SvOpsProducer job_sv_ops(const qasm::Program& program) {
    return [&program] { return program.sv_ops(); };
}

Status check_fabric_option(const nlohmann::ordered_json& request, const qasm::Program& program,
                           std::string_view method, std::string& why, MemberSource& source) {
    Result<FabricOption> read = read_fabric_option(request);
    if (!read) return std::move(read).take_error();
    const FabricOption& option = *read;
    using Kind = FabricOption::Kind;

    // A statevector program that is not placeable does not fail here. It falls through to the
    // tests by kind below, where auto and cpu still pass.
    if (method == "statevector" && fabric_placeable(program)) {
        const std::uint32_t fusion = fabric_fusion(request);
        // The width takes in the widest gate as well as the fusion, since a single gate may act on
        // more qubits than the fusion asks for.
        const std::uint32_t width = fabric_width(fusion, widest_gate(program));
        Result<FabricPlacement> placement =
            place_from_measurements(option, program.num_qubits, width, fusion, job_sv_ops(program), source);
        if (!placement) return std::move(placement).take_error();
        if (auto note = placement_why(option, *placement)) add_note(why, *note);
        return {};
    }
    if (method == "pauli") {
        switch (option.kind) {
            // Both kinds return before the member source is touched, so neither can set off
            // discovery.
            case Kind::Auto:
            case Kind::Cpu: return {};
            case Kind::List:
                return check_error(
                    "fabric: a list of members splits the statevector method's state; the pauli method's sum of terms "
                    "runs on one member: give accelerator, or a member's id or key");
            case Kind::Member:
                // Naming the processor by its id gives the same placement as the cpu option, but
                // leaves a note in the reason.
                if (option.member == cpu_member_id()) {
                    add_note(why, "its sum of terms on the CPU, as the job asked");
                    return {};
                }
                break;
            case Kind::Accelerator: break;
        }
        Result<std::vector<const PauliMember*>> members = place_pauli(option, source);
        if (!members) return std::move(members).take_error();
        // Reading the front relies on a successful placement holding at least one member; the
        // first one is named in the note.
        const PauliMember& first = *members->front();
        add_note(why, "its sum of terms on " + first.key + " (" + first.id + "), certified bit-exact against the CPU");
        return {};
    }
    if (option.kind == Kind::Auto) return {};
    if (option.kind == Kind::Cpu) {
        if (method == "statevector_single" || method == "cutrank_single") {
            return check_error("fabric cpu: " + std::string(method) +
                               " runs on the GPU in single precision; give another method, or leave fabric out");
        }
        return {};
    }
    // Auto and cpu have returned by now, so only an option asking for members gets here, with a
    // program that failed the placeability test.
    if (method == "statevector") {
        return check_error(
            "fabric: a program that measures in the middle, resets or acts on measured bits runs on the CPU; give "
            "fabric cpu, or leave it out");
    }
    return check_error("fabric: only the statevector and pauli methods are placed on the fabric's members; this job runs " +
                       std::string(method) + ". Give method statevector or pauli, or leave fabric out");
}

}  // namespace vop
