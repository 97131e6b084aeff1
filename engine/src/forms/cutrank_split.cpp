/*
 * Reshapes programs for simulators with special input forms, and prices them for one.
 * cutrank_split moves Clifford gates to the front and folds the rest into one 2x2 matrix per
 * qubit, using clifford_phase to recover the phase that the Clifford rewriting loses.
 * two_qubit_dense_ops writes dense matrices, with the three-qubit kinds broken up through a shared
 * Toffoli table. mps_work_estimate walks the ops with that same table, so its cost follows the
 * same decomposition.
 */
#include "forms/cutrank_split.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/saturating.hpp"
#include "forms/clifford_ops.hpp"
#include "forms/gate_matrices.hpp"
#include "forms/sv_ops.hpp"
#include "core/amplitudes.hpp"

namespace vop::qasm {

namespace {

constexpr const char* cutrank_shape = "cutrank takes a Clifford circuit, then one layer of one-qubit gates";

Complex times(Complex a, Complex b) { return Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Applies one gate to a state of the op's own k qubits (at most three) by its dense matrix,
// summed over the gate's columns in order. The states here are Clifford images of basis states,
// whose entries each need at most two non-zero terms, so the sum is exact in any order.
void apply_local(std::vector<Complex>& state, std::vector<Complex>& next, std::uint32_t k, const SvOp& g) {
    // Qubit 0 is the highest bit of a state index, and the gate's first listed qubit is the
    // highest bit of its row. With k = 2 and gate qubits {1, 0}, index 01 has qubit 1 set, so the
    // row is 10, that is 2.
    const auto m = static_cast<std::uint32_t>(g.qubits.size());
    const std::uint64_t gdim = std::uint64_t{1} << m;
    const std::uint64_t dim = state.size();
    for (std::uint64_t i = 0; i < dim; ++i) {
        std::uint64_t row = 0;
        for (std::uint32_t t = 0; t < m; ++t) row = (row << 1) | ((i >> (k - 1 - g.qubits[t])) & 1);
        Complex sum{};
        for (std::uint64_t col = 0; col < gdim; ++col) {
            std::uint64_t j = i;
            for (std::uint32_t t = 0; t < m; ++t) {
                const std::uint64_t bit = std::uint64_t{1} << (k - 1 - g.qubits[t]);
                // j is i with the gate's own bits replaced by those of col, so the other qubits
                // keep their values.
                j = ((col >> (m - 1 - t)) & 1) ? (j | bit) : (j & ~bit);
            }
            const Complex e = g.matrix[row * gdim + col];
            if (e.re == 0.0 && e.im == 0.0) continue;
            const Complex p = times(e, state[j]);
            sum = Complex{sum.re + p.re, sum.im + p.im};
        }
        // Results go to a second buffer because later rows still read the old entries of state.
        next[i] = sum;
    }
    state.swap(next);
}

constexpr Matrix2 identity2{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{1, 0}};

Matrix2 gate_matrix2(const Op& op) {
    auto dense = gate_dense_matrix(op);
    // Four entries mean a 2x2 matrix. Callers pass one-qubit ops only, so another size is a broken
    // invariant and throws instead of returning an error.
    if (!dense || dense->matrix.size() != 4) throw std::logic_error("internal error: not a one-qubit gate matrix");
    return Matrix2{dense->matrix[0], dense->matrix[1], dense->matrix[2], dense->matrix[3]};
}

std::string qubit_list_text(const std::vector<std::uint32_t>& qubits) {
    std::string text = "[";
    for (std::size_t i = 0; i < qubits.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(qubits[i]);
    }
    return text + "]";
}

// The second position of a one-qubit entry is filler, so readers must check gate_arity before
// using it. The closing H on position 2 can stand eleventh because the four entries after it touch
// only positions 0 and 1.
constexpr ToffoliPart toffoli_table[] = {
    {GateKind::H, {2, 0}},  {GateKind::Cx, {1, 2}}, {GateKind::Tdg, {2, 0}}, {GateKind::Cx, {0, 2}},
    {GateKind::T, {2, 0}},  {GateKind::Cx, {1, 2}}, {GateKind::Tdg, {2, 0}}, {GateKind::Cx, {0, 2}},
    {GateKind::T, {1, 0}},  {GateKind::T, {2, 0}},  {GateKind::H, {2, 0}},   {GateKind::Cx, {0, 1}},
    {GateKind::T, {0, 0}},  {GateKind::Tdg, {1, 0}}, {GateKind::Cx, {0, 1}},
};

// The qubits of a part of Ccx on `qubits` (control, control, target).
std::vector<std::uint32_t> part_qubits(const ToffoliPart& part, std::span<const std::uint32_t> qubits) {
    std::vector<std::uint32_t> out{qubits[part.positions[0]]};
    if (gate_arity(part.kind) == 2) out.push_back(qubits[part.positions[1]]);
    return out;
}

}  // namespace

Matrix2 matmul_2x2(const Matrix2& g, const Matrix2& m) {
    Matrix2 out{};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // Matrices are stored row by row, so entry (i, j) sits at i * 2 + j.
            const Complex a = times(g[i * 2 + 0], m[0 * 2 + j]);
            const Complex b = times(g[i * 2 + 1], m[1 * 2 + j]);
            out[i * 2 + j] = Complex{a.re + b.re, a.im + b.im};
        }
    }
    return out;
}

// Runs the listed operations on each basis state, which yields the columns of their product, and
// divides one entry of the op's own matrix by the matching product entry. The list must already
// equal the op up to a phase, since no second entry is compared.
Complex clifford_phase(const Op& op, std::span<const CliffordGate> gates) {
    const auto k = static_cast<std::uint32_t>(op.qubits.size());
    // Maps a program qubit to its place within the op, so the simulated state needs only 2^k
    // entries however large the program is.
    const auto position = [&](std::uint32_t qubit) {
        for (std::uint32_t i = 0; i < k; ++i) {
            if (op.qubits[i] == qubit) return i;
        }
        throw std::logic_error("internal error: a Clifford operation outside its gate's qubits");
    };
    std::vector<SvOp> local;
    local.reserve(gates.size());
    for (const CliffordGate& gate : gates) {
        Op moved = clifford_gate_op(gate);
        for (std::uint32_t& q : moved.qubits) q = position(q);
        auto dense = gate_dense_matrix(moved);
        if (!dense) throw std::logic_error(dense.error());
        local.push_back(std::move(*dense));
    }
    auto dense = gate_dense_matrix(op);
    if (!dense) throw std::logic_error(dense.error());
    const std::vector<SvComplex>& u = dense->matrix;
    const std::uint64_t dim = std::uint64_t{1} << k;

    std::vector<Complex> state(dim);
    std::vector<Complex> next(dim);
    double best = 0.0;
    Complex phi{1.0, 0.0};
    for (std::uint64_t w = 0; w < dim; ++w) {
        std::fill(state.begin(), state.end(), Complex{});
        state[w] = Complex{1.0, 0.0};
        for (const SvOp& g : local) apply_local(state, next, k, g);
        for (std::uint64_t r = 0; r < dim; ++r) {
            const Complex a = state[r];
            const double l = a.re * a.re + a.im * a.im;
            // l is a squared magnitude. The margin keeps rounding noise from replacing the first
            // of several equally large entries, so the choice is stable. For Rz(pi/2) against S,
            // entry (0, 0) has a = 1 and x = e^{-i pi/4}; entry (1, 1) is no larger, so phi stays
            // e^{-i pi/4}.
            if (l > best + 1e-12) {
                const Complex x = u[r * dim + w];
                // x * conj(a) / |a|^2
                phi = Complex{(x.re * a.re + x.im * a.im) / l, (x.im * a.re - x.re * a.im) / l};
                best = l;
            }
        }
    }
    return phi;
}

Result<CutrankSplit> cutrank_split(const Program& program) {
    if (holds_whole_gates(program.ops)) {
        auto lowered = program.lowered();
        if (!lowered) return fail(diagnostic_text(lowered.diagnostic()));
        return cutrank_split(*lowered);
    }
    CutrankSplit split;
    // filled[q] is set once qubit q has a non-Clifford gate in its layer. From then on no gate on
    // q may join the Clifford part, because that part runs before the layer.
    std::vector<bool> filled(program.num_qubits, false);
    split.layer.assign(program.num_qubits, identity2);
    Complex l{1.0, 0.0};
    // Each rewritten gate drops its own phase, so the product of them all is collected in l.
    const auto append_clifford = [&](const Op& op, std::vector<CliffordGate>&& gates) {
        l = times(l, clifford_phase(op, gates));
        split.clifford.insert(split.clifford.end(), gates.begin(), gates.end());
    };
    for (const Op& op : program.ops) {
        const std::span<const Op> alone(&op, 1);
        if (op.qubits.size() > 1) {
            for (const std::uint32_t q : op.qubits) {
                // Only the op's own qubits matter: a gate on other qubits commutes with the layer
                // entry and can move ahead of it. After T on qubit 0, Cx on 1 and 2 is accepted,
                // while Cx on 0 and 1 is refused.
                if (q < filled.size() && filled[q]) {
                    return fail(std::string(gate_kind_name(op.kind)) + " on qubits " + qubit_list_text(op.qubits) +
                                " comes after a gate on qubit " + std::to_string(q) + " that is not Clifford; " +
                                cutrank_shape);
                }
            }
            auto list = clifford_ops(alone);
            if (!list) return fail(list.error() + "; " + cutrank_shape);
            append_clifford(op, std::move(list->gates));
            continue;
        }
        const std::uint32_t q = op.qubits.at(0);
        if (q >= filled.size()) throw std::logic_error("internal error: a gate past the program's qubits");
        if (filled[q]) {
            // Even a Clifford gate goes into the layer here, multiplied on the left because it
            // acts later: T then H gives H * T. The dense matrix carries the gate's phase, so l
            // must not change.
            split.layer[q] = matmul_2x2(gate_matrix2(op), split.layer[q]);
            continue;
        }
        auto list = clifford_ops(alone);
        if (list) {
            append_clifford(op, std::move(list->gates));
        } else {
            // The first non-Clifford gate on q starts its layer entry, and the flag sends later
            // one-qubit gates there too.
            split.layer[q] = matmul_2x2(gate_matrix2(op), identity2);
            filled[q] = true;
        }
    }
    // Dividing by the modulus removes the rounding drift of the many products, so the phase has
    // modulus 1.
    const double modulus = std::hypot(l.re, l.im);
    split.phase = Complex{l.re / modulus, l.im / modulus};
    return split;
}

std::span<const ToffoliPart> toffoli_parts() { return toffoli_table; }

Status push_dense_op(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params,
                     std::vector<SvOp>& out) {
    // The matrix is built before out is touched, so a failure appends nothing.
    auto dense = gate_dense_matrix(Op{kind, {qubits.begin(), qubits.end()}, {params.begin(), params.end()}});
    if (!dense) return std::move(dense).take_error();
    out.push_back(std::move(*dense));
    return {};
}

// Works in order and stops at the first failure, leaving the operations already appended in out.
Status two_qubit_dense_ops(std::span<const Op> ops, std::vector<SvOp>& out) {
    const auto toffoli = [&out](std::span<const std::uint32_t> qubits) -> Status {
        for (const ToffoliPart& part : toffoli_parts()) {
            if (Status pushed = push_dense_op(part.kind, part_qubits(part, qubits), {}, out); !pushed) return pushed;
        }
        return {};
    };
    for (const Op& op : ops) {
        const std::span<const std::uint32_t> q = op.qubits;
        // An op with a different qubit count from its kind's arity is not split; it falls to the
        // last branch as one matrix.
        const bool standard = op.qubits.size() == gate_arity(op.kind);
        if (standard && op.kind == GateKind::Ccx) {
            if (Status done = toffoli(q); !done) return done;
        } else if (standard && op.kind == GateKind::Ccz) {
            // H on the target before and after turns the Ccx into a Ccz.
            const std::uint32_t target[] = {q[2]};
            if (Status done = push_dense_op(GateKind::H, target, {}, out); !done) return done;
            if (Status done = toffoli(q); !done) return done;
            if (Status done = push_dense_op(GateKind::H, target, {}, out); !done) return done;
        } else if (standard && op.kind == GateKind::Cswap) {
            // Cx from q[2] to q[1] on both sides turns a Ccx into a controlled swap. With the
            // control set and (q[1], q[2]) = (1, 0), the first Cx changes nothing, Ccx gives (1,
            // 1) and the last Cx gives (0, 1). With the control clear, the two Cx cancel.
            const std::uint32_t pair[] = {q[2], q[1]};
            if (Status done = push_dense_op(GateKind::Cx, pair, {}, out); !done) return done;
            if (Status done = toffoli(q); !done) return done;
            if (Status done = push_dense_op(GateKind::Cx, pair, {}, out); !done) return done;
        } else if (Status done = push_dense_op(op.kind, q, op.params, out); !done) {
            return done;
        }
    }
    return {};
}

namespace {

// The running cost of gates on a matrix product state with its cursor.
struct MpsCost {
    // The cursor carries over between gates, so the cost depends on their order. Sums and products
    // that grow with chi saturate instead of wrapping.
    std::uint64_t chi = 1;
    std::uint64_t cursor = 0;
    std::uint64_t work = 0;

    void one_qubit() { work = sat_add(work, sat_mul(4, sat_mul(chi, chi))); }

    void two_qubit(std::uint64_t a, std::uint64_t b) {
        if (a == b) return;
        const std::uint64_t lo = std::min(a, b), hi = std::max(a, b), d = hi - lo;
        const std::uint64_t two_chi = sat_mul(2, chi);
        const std::uint64_t cube = sat_mul(two_chi, sat_mul(two_chi, two_chi));
        const std::uint64_t chi_cube = sat_mul(chi, sat_mul(chi, chi));
        // hi is at least 1 because a and b differ, so hi - 1 cannot wrap. The larger value comes
        // first in each branch, giving an unsigned distance.
        const std::uint64_t walk = hi - 1 > cursor ? hi - 1 - cursor : cursor - (hi - 1);
        // With chi = 2, cursor 0 and qubits 0 and 3, d is 3 and walk is 2. This line adds 5 * 64 =
        // 320, the next 6 * 32 = 192, and the cursor ends at 3.
        work = sat_add(work, sat_mul(2 * d - 1, cube));
        work = sat_add(work, sat_mul(sat_add(2 * d - 2, walk), sat_mul(4, chi_cube)));
        cursor = hi;
    }

    void toffoli(std::span<const std::uint32_t> qubits) {
        for (const ToffoliPart& part : toffoli_parts()) {
            if (gate_arity(part.kind) == 1) {
                one_qubit();
            } else {
                two_qubit(qubits[part.positions[0]], qubits[part.positions[1]]);
            }
        }
    }
};

}  // namespace

std::uint64_t mps_work_estimate(const Program& program, std::uint64_t shots, std::uint64_t chi) {
    MpsCost cost{chi, 0, 0};
    for (const Op& op : program.ops) {
        const std::span<const std::uint32_t> q = op.qubits;
        const bool standard = op.qubits.size() == gate_arity(op.kind);
        if (q.size() == 1) {
            cost.one_qubit();
        } else if (q.size() == 2) {
            cost.two_qubit(q[0], q[1]);
        } else if (standard && op.kind == GateKind::Ccx) {
            cost.toffoli(q);
        } else if (standard && op.kind == GateKind::Ccz) {
            cost.one_qubit();
            cost.toffoli(q);
            cost.one_qubit();
        } else if (standard && op.kind == GateKind::Cswap) {
            // The order of the two qubits is irrelevant here, since two_qubit uses only their
            // minimum and maximum.
            cost.two_qubit(q[1], q[2]);
            cost.toffoli(q);
            cost.two_qubit(q[1], q[2]);
        }
    }
    // Sampling costs 2 chi^2 per qubit and shot: chi = 2, 3 qubits and 100 shots give 8 * 300 =
    // 2400.
    const std::uint64_t sampling = sat_mul(sat_mul(2, sat_mul(chi, chi)), sat_mul(program.num_qubits, shots));
    return sat_add(cost.work, sampling);
}

}  // namespace vop::qasm
