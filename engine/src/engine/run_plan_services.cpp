// The analyses planning asks of subsystems whose own forms are not in this build yet: the
// Clifford check reads the gate kinds that have a Clifford form without parameters, and the
// Clifford+T form and the cut-order search answer that they are missing, never a wrong figure.
#include "double_text.hpp"
#include "engine/run_plan.hpp"

namespace vop::run {

namespace {

using qasm::GateKind;

// Clifford records of a kind without parameters; nothing for a kind that needs its angles.
std::optional<std::uint64_t> clifford_records(const qasm::Op& op) {
    if (op.qubits.size() != qasm::gate_arity(op.kind)) return std::nullopt;
    switch (op.kind) {
        case GateKind::Id: return 0;
        case GateKind::X: case GateKind::Y: case GateKind::Z: case GateKind::H: case GateKind::S:
        case GateKind::Sdg: case GateKind::Sx: case GateKind::Sxdg: case GateKind::Cx: case GateKind::Cy:
        case GateKind::Cz: case GateKind::Swap:
            return 1;
        default: return std::nullopt;
    }
}

std::string gate_text(const qasm::Op& op) {
    std::string text(qasm::gate_kind_name(op.kind));
    if (!op.params.empty()) {
        text += "(";
        for (std::size_t i = 0; i < op.params.size(); ++i) {
            if (i > 0) text += ", ";
            text += double_plain_text(op.params[i]);
        }
        text += ")";
    }
    return text;
}

Result<CliffordCheck> check_program(const qasm::Program& program) {
    CliffordCheck check;
    for (const qasm::Op& op : program.ops) {
        const auto records = clifford_records(op);
        if (!records) return fail(gate_text(op) + " is not a Clifford gate");
        check.records += *records;
    }
    return check;
}

}  // namespace

const Result<CliffordCheck>& clifford_check_of(const RunInput& input) {
    const std::any& held = input.clifford_check.get([&]() -> std::any {
        auto job = circuit_job_of(input);
        if (!job) return Result<CliffordCheck>(std::move(job).take_error());
        return check_program((*job)->program);
    });
    return std::any_cast<const Result<CliffordCheck>&>(held);
}

Result<CliffordTForm> clifford_t_form(const qasm::Program&) {
    return fail("this build does not write programs in Clifford+T form yet");
}

Result<CutSummary> cut_order_summary(const CircuitJob&) {
    return fail("cutrank needs the cut-order search, which this build does not have yet");
}

}  // namespace vop::run
