#include "equiv/ladder/gate_lists.hpp"

#include "equiv/ladder/rungs.hpp"
#include "forms/clifford_ops.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop::equiv {

qasm::Program program_of_ops(std::vector<qasm::Op> ops, std::uint32_t n) {
    qasm::Program program;
    program.num_qubits = n;
    program.op_lines.assign(ops.size(), 0);
    program.ops = std::move(ops);
    return program;
}

bool check_ops_equivalence(const qasm::Program& first, const qasm::Program& second) {
    const std::uint32_t n = first.num_qubits;
    if (n > gate_list_max_qubits || second.num_qubits != n) return false;
    auto a = qasm::clifford_ops(first.ops);
    auto b = a ? qasm::clifford_ops(second.ops) : Result<qasm::CliffordList>(fail(""));
    if (a && b) {
        auto ta = tableau_of_gates(n, a->gates);
        auto tb = tableau_of_gates(n, b->gates);
        if (ta && tb) return *ta == *tb;
    }
    auto ops_a = first.sv_ops();
    auto ops_b = second.sv_ops();
    if (!ops_a || !ops_b) return false;
    // Within the overlap floor: a rewrite that lets a small angle go is measured apart by its
    // callers (rewrite_distance), spent by a compile and refused by the rewrite proof.
    const std::string verdict = outcome_verdict(check_on_basis_states(n, *ops_a, *ops_b));
    return verdict == "equivalent" || verdict == "approximately equivalent";
}

}  // namespace vop::equiv
