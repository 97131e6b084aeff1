// The MPS work estimate: what planning charges a matrix-product-state run at a bond dimension.
#include <algorithm>
#include <cstdlib>

#include "engine/run_plan.hpp"

namespace vop::run {

namespace {

using qasm::GateKind;

// Here a and b are positions in the gate's qubit list, not qubit numbers.
struct Part {
    GateKind kind;
    std::uint8_t a;
    std::uint8_t b;  // equal to a for a one-qubit part
};

// Ccx on (control, control, target) in one- and two-qubit gates, in application order.
constexpr Part toffoli_parts[15] = {
    {GateKind::H, 2, 2},   {GateKind::Cx, 1, 2}, {GateKind::Tdg, 2, 2}, {GateKind::Cx, 0, 2},
    {GateKind::T, 2, 2},   {GateKind::Cx, 1, 2}, {GateKind::Tdg, 2, 2}, {GateKind::Cx, 0, 2},
    {GateKind::T, 1, 1},   {GateKind::T, 2, 2},  {GateKind::H, 2, 2},   {GateKind::Cx, 0, 1},
    {GateKind::T, 0, 0},   {GateKind::Tdg, 1, 1}, {GateKind::Cx, 0, 1},
};

// Adds up the cost of gates fed to it in application order. The cursor carries over from one
// two-qubit gate to the next, so the charge for a gate depends on those before it.
struct Estimate {
    std::uint64_t chi = 1;
    std::uint64_t cursor = 0;
    std::uint64_t total = 0;

    void one() { total = sat_add(total, sat_mul(4, sat_mul(chi, chi))); }

    // With chi 2, cursor 0 and qubits 0 and 3, d is 3, the cube 8 and move 2: the gate adds 5 * 64
    // = 320 and (4 + 2) * 32 = 192, and the cursor ends at 3.
    void two(std::uint64_t a, std::uint64_t b) {
        if (a == b) return;
        const std::uint64_t lo = std::min(a, b);
        const std::uint64_t hi = std::max(a, b);
        const std::uint64_t d = hi - lo;
        const std::uint64_t cube = sat_mul(chi, sat_mul(chi, chi));
        // The smaller value is taken from the larger because both are unsigned. Equal qubits have
        // already returned, so hi is at least 1 and hi - 1 cannot wrap.
        const std::uint64_t move = hi - 1 > cursor ? hi - 1 - cursor : cursor - (hi - 1);
        total = sat_add(total, sat_mul(2 * d - 1, sat_mul(8, cube)));
        total = sat_add(total, sat_mul(sat_add(2 * d - 2, move), sat_mul(4, cube)));
        cursor = hi;
    }

    void toffoli(const std::vector<std::uint32_t>& q) {
        for (const Part& part : toffoli_parts) {
            if (part.a == part.b) {
                one();
            } else {
                two(q[part.a], q[part.b]);
            }
        }
    }
};

}  // namespace

std::uint64_t mps_work_estimate(const CircuitJob& job, std::uint64_t chi) {
    Estimate e;
    e.chi = chi;
    for (const qasm::Op& op : job.program.ops) {
        const auto& q = op.qubits;
        if (q.size() == 1) {
            e.one();
        } else if (q.size() == 2) {
            e.two(q[0], q[1]);
        } else if (q.size() == 3 && op.kind == GateKind::Ccx) {
            e.toffoli(q);
        } else if (q.size() == 3 && op.kind == GateKind::Ccz) {
            // Ccz equals a Ccx between two H gates on the target, hence one one-qubit charge on
            // each side.
            e.one();
            e.toffoli(q);
            e.one();
        } else if (q.size() == 3 && op.kind == GateKind::Cswap) {
            // Cswap equals a Ccx between two Cx gates on the swapped pair. The order of the calls
            // matters, as each moves the cursor.
            e.two(q[1], q[2]);
            e.toffoli(q);
            e.two(q[1], q[2]);
        }
    }
    // With chi 4, 10 qubits and 1000 shots this is 2 * 16 * 10000 = 320000; without shots it is
    // zero.
    const std::uint64_t sampling =
        sat_mul(sat_mul(2, sat_mul(chi, chi)), sat_mul(job.program.num_qubits, job.shots));
    return sat_add(e.total, sampling);
}

}  // namespace vop::run
