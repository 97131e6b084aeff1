// Compile bounds against the truth: programs whose angles nearly cancel, or sit just off the π/4
// grid, compiled by the built-in passes; the certificate's bound must be at least the operator-
// norm distance up to a global phase between program and output, computed here on a state
// vector of this file's own, and no legal program may be refused by the whole check, nor by the
// budget for changes the passes chose to make.
//
// The truth: W = U_out†·U_src is unitary, so its Hermitian part K = (W − W†)/2i has the
// eigenvalues sin φ_k of W's eigenphases. Once a global phase centres them near 0, the distance
// min over α of ‖W − e^{iα}‖ is 2·sin(spread/4), the spread being asin λmax(K) − asin λmin(K).
// The two extremes come from power iterations on K² and on (K − λ)², each step applying both
// circuits to a vector, so no 2^n × 2^n matrix is ever held; being Rayleigh quotients, the ends
// are approached from inside, so the truth found is never above the true one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "pipeline/job.hpp"
#include "compile_support.hpp"

namespace {

using BoundTruthC = std::complex<double>;
using State = std::vector<BoundTruthC>;
using vop::CompileBasis;
using vop::CompileOptions;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::testing::number_text;
using Json = nlohmann::ordered_json;

constexpr double bound_truth_pi = std::numbers::pi;
const BoundTruthC I{0.0, 1.0};

// One gate's matrix, written plainly: row-major, the first listed qubit most significant.
std::vector<BoundTruthC> gate_matrix(const Op& op) {
    const auto p = [&](std::size_t i) { return op.params.at(i); };
    const double h = 1 / std::sqrt(2.0);
    auto e = [](double x) { return std::polar(1.0, x); };
    auto rz = [&](double t) { return std::vector<BoundTruthC>{e(-t / 2), 0, 0, e(t / 2)}; };
    auto controlled = [](const std::vector<BoundTruthC>& u) {
        std::vector<BoundTruthC> m(16, 0.0);
        m[0] = m[5] = 1.0;
        m[10] = u[0], m[11] = u[1], m[14] = u[2], m[15] = u[3];
        return m;
    };
    switch (op.kind) {
        case GateKind::Id: return {1, 0, 0, 1};
        case GateKind::X: return {0, 1, 1, 0};
        case GateKind::Y: return {0, -I, I, 0};
        case GateKind::Z: return {1, 0, 0, -1};
        case GateKind::H: return {h, h, h, -h};
        case GateKind::S: return {1, 0, 0, I};
        case GateKind::Sdg: return {1, 0, 0, -I};
        case GateKind::T: return {1, 0, 0, e(bound_truth_pi / 4)};
        case GateKind::Tdg: return {1, 0, 0, e(-bound_truth_pi / 4)};
        case GateKind::Sx: return {BoundTruthC(0.5, 0.5), BoundTruthC(0.5, -0.5), BoundTruthC(0.5, -0.5), BoundTruthC(0.5, 0.5)};
        case GateKind::Sxdg: return {BoundTruthC(0.5, -0.5), BoundTruthC(0.5, 0.5), BoundTruthC(0.5, 0.5), BoundTruthC(0.5, -0.5)};
        case GateKind::Rx: return {std::cos(p(0) / 2), -I * std::sin(p(0) / 2), -I * std::sin(p(0) / 2), std::cos(p(0) / 2)};
        case GateKind::Ry: return {std::cos(p(0) / 2), -std::sin(p(0) / 2), std::sin(p(0) / 2), std::cos(p(0) / 2)};
        case GateKind::Rz: return rz(p(0));
        case GateKind::P: return {1, 0, 0, e(p(0))};
        case GateKind::U: {
            const double c = std::cos(p(0) / 2), s = std::sin(p(0) / 2);
            return {c, -e(p(2)) * s, e(p(1)) * s, e(p(1) + p(2)) * c};
        }
        case GateKind::Cx: return controlled({0, 1, 1, 0});
        case GateKind::Cz: return controlled({1, 0, 0, -1});
        case GateKind::Cp: return controlled({1, 0, 0, e(p(0))});
        case GateKind::Crz: return controlled(rz(p(0)));
        case GateKind::Swap: return {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        case GateKind::Rzz: return {e(-p(0) / 2), 0, 0, 0, 0, e(p(0) / 2), 0, 0, 0, 0, e(p(0) / 2), 0, 0, 0, 0, e(-p(0) / 2)};
        default: throw std::logic_error("no matrix here for " + std::string(vop::qasm::gate_kind_name(op.kind)));
    }
}

// A gate list with each gate's matrix and its adjoint, made once.
struct Circuit {
    std::vector<Op> ops;
    std::vector<std::vector<BoundTruthC>> forward, backward;
    explicit Circuit(std::vector<Op> list) : ops(std::move(list)) {
        for (const Op& op : ops) {
            std::vector<BoundTruthC> m = gate_matrix(op);
            const std::size_t d = op.qubits.size() == 1 ? 2 : 4;
            std::vector<BoundTruthC> a(d * d);
            for (std::size_t r = 0; r < d; ++r) {
                for (std::size_t c = 0; c < d; ++c) a[r * d + c] = std::conj(m[c * d + r]);
            }
            forward.push_back(std::move(m));
            backward.push_back(std::move(a));
        }
    }
};

// ψ := G·ψ for a gate on one or two qubits, qubit q at bit q of the index.
void apply(State& psi, const Op& op, const std::vector<BoundTruthC>& m) {
    if (op.qubits.size() == 1) {
        const std::size_t bit = std::size_t{1} << op.qubits[0];
        for (std::size_t i = 0; i < psi.size(); ++i) {
            if (i & bit) continue;
            const BoundTruthC a = psi[i], b = psi[i | bit];
            psi[i] = m[0] * a + m[1] * b;
            psi[i | bit] = m[2] * a + m[3] * b;
        }
        return;
    }
    if (op.qubits.size() != 2) throw std::logic_error("gates on one or two qubits only here");
    const std::size_t hi = std::size_t{1} << op.qubits[0], lo = std::size_t{1} << op.qubits[1];
    for (std::size_t i = 0; i < psi.size(); ++i) {
        if (i & (hi | lo)) continue;
        const std::size_t at[4] = {i, i | lo, i | hi, i | hi | lo};
        const BoundTruthC in[4] = {psi[at[0]], psi[at[1]], psi[at[2]], psi[at[3]]};
        for (std::size_t r = 0; r < 4; ++r) {
            psi[at[r]] = m[r * 4] * in[0] + m[r * 4 + 1] * in[1] + m[r * 4 + 2] * in[2] + m[r * 4 + 3] * in[3];
        }
    }
}

State bound_truth_run(State psi, const Circuit& c) {
    for (std::size_t i = 0; i < c.ops.size(); ++i) apply(psi, c.ops[i], c.forward[i]);
    return psi;
}

State run_inverse(State psi, const Circuit& c) {
    for (std::size_t i = c.ops.size(); i-- > 0;) apply(psi, c.ops[i], c.backward[i]);
    return psi;
}

BoundTruthC inner(const State& a, const State& b) {
    BoundTruthC sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::conj(a[i]) * b[i];
    return sum;
}

void normalise(State& v) {
    const double norm = std::sqrt(inner(v, v).real());
    if (norm > 0) {
        for (BoundTruthC& x : v) x /= norm;
    }
}

// min over α of ‖U_out − e^{iα}·U_src‖, the measure the certificate's bound claims.
double true_distance(std::uint32_t n, const std::vector<Op>& source_ops, const std::vector<Op>& output_ops) {
    const std::size_t dim = std::size_t{1} << n;
    const Circuit source(source_ops), output(output_ops);
    std::uint64_t seed = 0x5eed;
    auto random_state = [&] {
        State v(dim);
        for (BoundTruthC& x : v) {
            const double re = static_cast<double>(vop::splitmix64_next(seed) >> 11) * 0x1p-53 - 0.5;
            const double im = static_cast<double>(vop::splitmix64_next(seed) >> 11) * 0x1p-53 - 0.5;
            x = BoundTruthC(re, im);
        }
        normalise(v);
        return v;
    };
    State probe = random_state();
    const BoundTruthC centre = inner(probe, run_inverse(bound_truth_run(probe, source), output));
    const BoundTruthC t = std::abs(centre) > 0 ? std::conj(centre) / std::abs(centre) : BoundTruthC(1.0);
    // K·v with W = t·U_out†·U_src.
    auto k_times = [&](const State& v, double shift) {
        const State w = run_inverse(bound_truth_run(v, source), output);
        const State w_dag = run_inverse(bound_truth_run(v, output), source);
        State out(dim);
        for (std::size_t i = 0; i < dim; ++i) out[i] = (t * w[i] - std::conj(t) * w_dag[i]) / (2.0 * I) - shift * v[i];
        return out;
    };
    // The Rayleigh quotient of K on a vector brought near the top of (K − shift)².
    auto extreme = [&](double shift) {
        State v = random_state();
        for (int step = 0; step < 30; ++step) {
            v = k_times(k_times(v, shift), shift);
            normalise(v);
        }
        return inner(v, k_times(v, 0.0)).real();
    };
    // Largest |λ| first, from K² alone (its sign may be shared by ±λ); then, shifted past it,
    // each end on its own.
    State v = random_state();
    for (int step = 0; step < 30; ++step) {
        v = k_times(k_times(v, 0.0), 0.0);
        normalise(v);
    }
    const State kv = k_times(v, 0.0);
    const double reach = 1.01 * std::sqrt(inner(kv, kv).real()) + 1e-300;
    const double top = std::min(1.0, extreme(-reach)), bottom = std::max(-1.0, extreme(reach));
    return 2 * std::sin((std::asin(top) - std::asin(bottom)) / 4);
}

vop::qasm::Program bound_truth_read(const std::string& text) {
    auto program = vop::program_from_qasm(text);
    if (!program) throw std::logic_error(program.error());
    return std::move(program).value();
}

CompileOptions options(CompileBasis basis, unsigned level, double epsilon) {
    CompileOptions o;
    o.basis = basis;
    o.level = static_cast<std::uint8_t>(level);
    o.epsilon = epsilon;
    return o;
}

const auto& builtin() { return vop::registry::builtin_registry().passes; }

// Rounding noise of the dense products in this file, far below every change the programs make.
constexpr double kSlack = 1e-12;

struct Compiled {
    double bound = 0.0;
    double truth = 0.0;
    Json certificate;
};

Compiled compile_and_measure(const std::string& text, CompileBasis basis, unsigned level, double epsilon) {
    const auto source = bound_truth_read(text);
    auto out = vop::compile_program(builtin(), source, options(basis, level, epsilon), {});
    if (!out) throw std::logic_error("refused: " + out.error());
    Compiled c;
    c.certificate = out->document;
    c.bound = out->document["epsilon"]["bound"].get<double>();
    c.truth = true_distance(source.num_qubits, source.ops, out->program.ops);
    return c;
}

std::string bound_truth_header(unsigned n) { return "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n"; }

TEST(CompileBoundTruth, TheTruthMeasuresWhatItShould) {
    // Dropping rz(1e-7) costs 2·sin(1e-7/4); cp(2e-7) costs 2·sin(2e-7/4), its phases spread by 2e-7.
    const std::vector<Op> none;
    EXPECT_NEAR(true_distance(3, {Op{GateKind::Rz, {1}, {1e-7}}}, none), 5e-8, 1e-15);
    EXPECT_NEAR(true_distance(4, {Op{GateKind::Cp, {0, 3}, {2e-7}}}, none), 1e-7, 1e-15);
    EXPECT_NEAR(true_distance(2, {Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {0, 1}, {}}},
                              {Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {0, 1}, {}}}),
                0.0, 1e-15);
}

// The near-cancelling pair on 2 to 9 qubits: the bound covers the 5e-8 the passes let go, and on
// up to 8 qubits the whole check, which sees that gap, no longer refuses the program.
TEST(CompileBoundTruth, NearCancellingPairOnEveryWidth) {
    for (unsigned n = 2; n <= 9; ++n) {
        for (unsigned level = 1; level <= 2; ++level) {
            SCOPED_TRACE(std::to_string(n) + " qubits, level " + std::to_string(level));
            const auto c = compile_and_measure(bound_truth_header(n) + "rz(0.3) q[0]; rz(-0.2999999) q[0]; h q[0];",
                                               CompileBasis::Standard, level, 1e-6);
            EXPECT_NEAR(c.truth, 5e-8, 1e-11);
            EXPECT_GE(c.bound + kSlack, c.truth);
            EXPECT_LE(c.bound, 1e-6);
            if (n <= 8) { EXPECT_EQ(c.certificate["whole"]["verdict"], "approximate"); }
        }
    }
}

TEST(CompileBoundTruth, SmallControlledPhaseOnNineQubits) {
    for (unsigned level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        const auto c = compile_and_measure(bound_truth_header(9) + "cp(2e-7) q[0], q[1];", CompileBasis::Standard, level, 1e-6);
        EXPECT_GE(c.bound + kSlack, c.truth);
    }
    const auto dropped = compile_and_measure(bound_truth_header(9) + "cp(2e-7) q[0], q[1];", CompileBasis::Standard, 2, 1e-6);
    EXPECT_NEAR(dropped.truth, 1e-7, 1e-11);
    EXPECT_GE(dropped.bound, 0.99e-7);
}

std::string chain_of_small_phases() {
    std::string text = bound_truth_header(12);
    for (int i = 0; i < 300; ++i) {
        text += "cp(1.9e-7) q[" + std::to_string(i % 11) + "], q[" + std::to_string(i % 11 + 1) + "];\n";
    }
    return text + "h q;\n";
}

// 300 cp(1.9e-7) along a 12-qubit chain, then h on every qubit: dropping the phases would cost
// 2.9e-5 in all. Within ε 1e-6 the passes drop only what the budget holds and keep (merge) the
// rest, so the program compiles, its bound covering the truth.
TEST(CompileBoundTruth, ManySmallPhasesAlongAChain) {
    const std::string text = chain_of_small_phases();
    // Level 1 compiles within ε too; the truth, slow on 12 qubits, is measured at level 2.
    auto level_one = vop::compile_program(builtin(), bound_truth_read(text), options(CompileBasis::Standard, 1, 1e-6), {});
    ASSERT_TRUE(level_one.ok()) << level_one.error();
    EXPECT_LE(level_one->document["epsilon"]["bound"].get<double>(), 1e-6);
    const auto within = compile_and_measure(text, CompileBasis::Standard, 2, 1e-6);
    EXPECT_LE(within.bound, 1e-6);
    EXPECT_GE(within.bound + kSlack, within.truth);
    EXPECT_GT(within.truth, 1e-7);  // some of the phases were let go, within what ε holds
    EXPECT_EQ(within.certificate["whole"]["verdict"], "composition");
    // After the h gates cancel, U_out†·U_src is the diagonal of the phases: none on |0…0⟩, all 300
    // on |1…1⟩, so the truth is 2·sin(300·1.9e-7/4); the estimate here approaches it from below.
    const double truth = 2 * std::sin(300 * 1.9e-7 / 4);
    const auto c = compile_and_measure(text, CompileBasis::Standard, 2, 1e-3);
    EXPECT_NEAR(c.truth, truth, 0.02 * truth);
    EXPECT_LE(c.truth, truth * (1 + 1e-9));
    EXPECT_GE(c.bound, truth);
}

// Ten near-cancelling pairs, each 1e-7 to let go: the budget holds only some of the cancels, the
// other pairs merge into one small rotation each. Nothing is refused, the bound stays within ε and
// covers the truth, and the cancels that fit were made.
TEST(CompileBoundTruth, SomeDropsFitAndOthersDoNot) {
    std::string text = bound_truth_header(4);
    for (int k = 0; k < 10; ++k) {
        const double angle = 0.3 + 0.1 * k;
        const std::string q = "q[" + std::to_string(k % 4) + "]";
        text += "rz(" + number_text(angle) + ") " + q + ";\nrz(" + number_text(-angle + 2e-7) + ") " + q + ";\nh " + q +
                ";\n";
    }
    struct Row {
        CompileBasis basis;
        unsigned level;
        double epsilon;
        unsigned fit;  // the cancels the passes' share of ε holds
    };
    const Row rows[] = {
        {CompileBasis::Standard, 1, 4.5e-7, 4},
        {CompileBasis::Standard, 2, 4.5e-7, 4},
        {CompileBasis::Standard, 2, 1e-7 / 2, 0},
        {CompileBasis::CliffordT, 1, 4.5e-7, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(vop::compile_basis_name(r.basis)) + " level " + std::to_string(r.level) + " ε " +
                     number_text(r.epsilon));
        const auto c = compile_and_measure(text, r.basis, r.level, r.epsilon);
        EXPECT_LE(c.bound, r.epsilon);
        EXPECT_GE(c.bound + kSlack, c.truth);
        EXPECT_EQ(c.certificate["whole"]["verdict"], "approximate");
        // Each cancel made lets 1e-7 go, and is seen in the truth.
        EXPECT_GE(c.bound, r.fit * 1e-7 * (1 - 1e-6));
        if (r.basis == CompileBasis::Standard) { EXPECT_NEAR(c.truth, r.fit * 1e-7, 1e-9); }
    }
}

// rz(π/4 + 1e-13) is written as t by the lowering: 5e-14 it now counts, so ε 1e-14 refuses the
// compile and ε 1e-12 certifies a bound that covers it.
TEST(CompileBoundTruth, RoundingOntoTheGridCounts) {
    const std::string text = bound_truth_header(1) + "rz(" + number_text(bound_truth_pi / 4 + 1e-13) + ") q[0];";
    // The word t is 5e-14 away, more than ε 1e-14: the rotation is written from its residual,
    // as the synthesis of rz alone writes it, and stays within ε.
    for (unsigned level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        const auto tight = compile_and_measure(text, CompileBasis::CliffordT, level, 1e-14);
        EXPECT_LE(tight.bound, 1e-14);
        EXPECT_GE(tight.bound + 1e-16, tight.truth);
        EXPECT_LE(tight.truth, 1e-14);
        EXPECT_EQ(tight.certificate["epsilon"]["rotations"], 1);
    }
    for (const CompileBasis basis : {CompileBasis::CliffordT, CompileBasis::Standard}) {
        for (unsigned level = 0; level <= 2; ++level) {
            const auto c = compile_and_measure(text, basis, level, 1e-12);
            EXPECT_GE(c.bound + 1e-16, c.truth);
            EXPECT_GE(c.bound, 5e-14);
        }
    }
}

// Seeded programs: Clifford+T layers with near-cancelling rotation pairs (some across a gate on
// another qubit), small controlled phases and angles just off the π/4 grid.
std::string near_cancelling_program(unsigned n, std::uint64_t seed, unsigned events) {
    std::uint64_t state = seed;
    auto below = [&](std::uint64_t m) { return vop::splitmix64_next(state) % m; };
    auto unit = [&] { return static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1p-53; };
    auto q = [](std::uint64_t i) { return "q[" + std::to_string(i) + "]"; };
    auto tiny = [&] { return (below(2) ? 1 : -1) * std::exp(std::log(1e-10) + unit() * (std::log(3e-8) - std::log(1e-10))); };
    std::string text = bound_truth_header(n);
    for (unsigned e = 0; e < events; ++e) {
        const std::uint64_t a = below(n);
        std::uint64_t b = below(n - 1);
        if (b >= a) ++b;
        const double angle = (unit() - 0.5) * 4 * bound_truth_pi;
        switch (below(9)) {
            case 0: text += "h " + q(a) + ";\n"; break;
            case 1: text += "cx " + q(a) + ", " + q(b) + ";\n"; break;
            case 2: text += (below(2) ? "s " : "t ") + q(a) + ";\n"; break;
            case 3:
                text += "rz(" + number_text(angle) + ") " + q(a) + ";\n";
                if (below(2)) text += "cx " + q(a) + ", " + q(b) + ";\n";
                text += "rz(" + number_text(-angle + tiny()) + ") " + q(a) + ";\n";
                break;
            case 4:
                text += "rx(" + number_text(angle) + ") " + q(a) + ";\n";
                text += "rx(" + number_text(-angle + tiny()) + ") " + q(a) + ";\n";
                break;
            case 5: text += "cp(" + number_text(tiny()) + ") " + q(a) + ", " + q(b) + ";\n"; break;
            case 6:
                text += "cp(" + number_text(angle) + ") " + q(a) + ", " + q(b) + ";\n";
                text += "cp(" + number_text(-angle + tiny()) + ") " + q(a) + ", " + q(b) + ";\n";
                break;
            case 7: {
                // Just off the grid: within the 1e-12 (in quarter turns) the passes round away.
                const double off = (below(2) ? 1 : -1) * (1e-13 + unit() * 6e-13);
                text += (below(2) ? "rz(" : "p(") + number_text(static_cast<double>(below(8)) * bound_truth_pi / 4 + off) + ") " +
                        q(a) + ";\n";
                break;
            }
            default: text += "rz(" + number_text(angle) + ") " + q(a) + ";\n"; break;
        }
    }
    return text;
}

struct Width {
    unsigned qubits, programs, events;
};

TEST(CompileBoundTruth, SeededNearCancellingPrograms) {
    std::uint64_t seed = 53;
    unsigned changed = 0;
    for (const Width w : {Width{4, 180, 24}, Width{9, 16, 24}, Width{12, 4, 16}}) {
        for (unsigned i = 0; i < w.programs; ++i, ++seed) {
            const std::string text = near_cancelling_program(w.qubits, seed, w.events);
            // Every level in the basis "standard"; the basis "clifford_t" on every fourth program of
            // 4 qubits (its words are long, and the truth applies them hundreds of times).
            const bool clifford_t = w.qubits == 4 && seed % 4 == 0;
            const CompileBasis basis = clifford_t ? CompileBasis::CliffordT : CompileBasis::Standard;
            const unsigned level = static_cast<unsigned>(seed % 3);
            SCOPED_TRACE(std::to_string(w.qubits) + " qubits, seed " + std::to_string(seed) + ", level " +
                         std::to_string(level) + (clifford_t ? " clifford_t" : " standard") + "\n" + text);
            Compiled c;
            ASSERT_NO_THROW(c = compile_and_measure(text, basis, level, clifford_t ? 1e-3 : 1e-6));
            EXPECT_GE(c.bound + kSlack, c.truth);
            if (!clifford_t && c.truth > 1e-10) ++changed;
        }
    }
    // The passes did let angles go in most of them: the comparison is not an empty one.
    EXPECT_GE(changed, 100u);
}

}  // namespace
