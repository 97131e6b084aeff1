// Every program of the front end's corpus through every form that takes it: the forms agree
// with the state-vector operations wherever they overlap (dense unitaries, up to the global
// phase each form states, for programs of up to 6 qubits).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "forms/clifford_ops.hpp"
#include "forms/clifford_t_ops.hpp"
#include "forms/cutrank_split.hpp"
#include "forms/dyadic.hpp"
#include "qasm/elab.hpp"
#include "forms/forms_test_support.hpp"
#include "forms/outcome_text.hpp"
#include "forms/primitive_ops.hpp"
#include "forms/sv_ops.hpp"
#include "sim/exact/bitexact.hpp"
#include "test_support.hpp"
#include "sim/statevector/state.hpp"

namespace vop::qasm {
namespace {

namespace fs = std::filesystem;
using forms_test::Dense;

constexpr double pi = 3.141592653589793;
// Dense unitaries are compared for programs of up to 6 qubits and, so that the suite stays
// fast as the corpus grows, up to 4000 gates in standard form.
constexpr std::uint32_t dense_limit = 6;
constexpr std::size_t dense_gate_limit = 4000;

// Collects the .qasm files directly inside each folder, without descending. The examples are
// optional and a missing folder is passed over, so the caller has to check that something was
// found. Sorting fixes the order, which directory_iterator leaves unspecified.
std::vector<fs::path> corpus() {
    std::vector<fs::path> files;
    const auto add = [&files](const fs::path& folder) {
        if (!fs::is_directory(folder)) return;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".qasm") files.push_back(entry.path());
        }
    };
    add(VOP_TEST_PROGRAMS_DIR);
    if (auto examples = vop_test::vectors_path("openqasm-examples")) add(*examples);
    std::sort(files.begin(), files.end());
    return files;
}

// Programs beside the corpus that reach the forms' other paths: Clifford only, Clifford+T, gates
// under modifiers (held whole or written out), generic rotations.
const struct {
    const char* name;
    const char* text;
} extra_programs[] = {
    {"clifford", R"(OPENQASM 3;
include "stdgates.inc";
qubit[3] q;
bit[3] c;
h q[0]; cx q[0], q[1]; s q[2]; cz q[1], q[2]; swap q[0], q[2]; sdg q[1]; sx q[0];
rz(pi/2) q[1]; cp(pi) q[0], q[1]; crz(pi) q[1], q[2]; ry(-pi/2) q[2]; cy q[2], q[0]; u(pi/2, 0, pi) q[1];
c = measure q;
)"},
    {"clifford_t", R"(OPENQASM 3;
include "stdgates.inc";
qubit[3] q;
h q[0]; t q[0]; ccx q[0], q[1], q[2]; ccz q[2], q[0], q[1]; rz(pi/4) q[1]; cp(pi/2) q[1], q[2]; tdg q[2]; p(3*pi/4) q[0];
rx(-pi/4) q[1];
)"},
    {"modifiers", R"(OPENQASM 3;
include "stdgates.inc";
qubit[5] q;
h q[0]; h q[1]; h q[2];
ctrl @ x q[0], q[1];
ctrl(2) @ h q[0], q[1], q[2];
ctrl(3) @ rz(pi/8) q[0], q[1], q[2], q[3];
negctrl @ s q[3], q[4];
ctrl(2) @ u(0.3, 0.2, 0.1) q[4], q[0], q[1];
inv @ t q[2];
ctrl(4) @ x q[0], q[1], q[2], q[3], q[4];
)"},
    {"rotations", R"(OPENQASM 3;
include "stdgates.inc";
qubit[4] q;
rx(0.3) q[0]; u(0.1, 0.2, 0.3) q[1]; rxx(0.7) q[0], q[1]; ryy(-1.1) q[2], q[3]; rzz(2.5) q[1], q[3];
cu(0.4, 0.5, 0.6, 0.7) q[3], q[0]; crx(1.2) q[1], q[2]; cry(-0.8) q[2], q[0]; ch q[0], q[3]; cswap q[0], q[1], q[2];
iswap q[2], q[3]; sxdg q[1]; ry(pi/8) q[2]; rz(3*pi/16) q[3];
)"},
};

// Counts how often each form was really compared. A form that refuses a program is skipped without
// failure, so these counts are what reveals a form that refuses everything.
struct Tally {
    int programs = 0, dense = 0, clifford = 0, clifford_t = 0, dyadic = 0, cutrank = 0;
};

// Runs one program through each form. The structural checks apply at any size; the unitary checks
// follow only below the dense limits, with the state-vector operations as reference. A failed
// ASSERT leaves just this function, so the caller goes on with the next program.
void check_forms(const std::string& name, const Program& program, Tally& tally) {
    SCOPED_TRACE(name);
    ++tally.programs;
    auto lowered = program.lowered();
    auto sv = program.sv_ops();
    // A program that cannot be lowered must fail in sv_ops with the same text, and there is then
    // nothing left to compare.
    if (!lowered) {
        ASSERT_FALSE(sv.ok());
        EXPECT_EQ(sv.error(), diagnostic_text(lowered.diagnostic()));
        return;
    }
    ASSERT_TRUE(sv.ok()) << sv.error();
    ASSERT_FALSE(holds_whole_gates(lowered->ops));
    ASSERT_EQ(sv->size(), lowered->ops.size());
    const std::uint32_t n = program.num_qubits;

    auto clifford = clifford_ops(program.ops);
    auto clifford_lowered = clifford_ops(lowered->ops);
    // Holding a gate whole or writing it out must not change whether the program counts as
    // Clifford, nor the resulting gate list.
    ASSERT_EQ(clifford.ok(), clifford_lowered.ok());
    if (clifford) {
        EXPECT_EQ(clifford->gates, clifford_lowered->gates);
    }
    auto clifford_t = clifford_t_ops(program);
    std::vector<PropagationOp> propagation;
    for (const Op& op : lowered->ops) push_gate_ops(propagation, op);
    auto dyadic = dyadic_circuit(program, false);
    auto split = cutrank_split(program);
    std::vector<SvOp> two_qubit;
    // The lowered operations are used because a gate held whole keeps all its qubits and would
    // break the bound of two checked next.
    ASSERT_TRUE(two_qubit_dense_ops(lowered->ops, two_qubit).ok());
    for (const SvOp& op : two_qubit) EXPECT_LE(op.qubits.size(), 2u);
    (void)mps_work_estimate(program, 1024, 64);
    // The text has one digit per classical bit, not per qubit, so a program without bits gives an
    // empty string.
    EXPECT_EQ(outcome_text_little_endian(program, 0), std::string(program.num_bits, '0'));

    if (n > dense_limit || lowered->ops.size() > dense_gate_limit) return;
    ++tally.dense;
    const Dense u = forms_test::unitary_of_sv_ops(*sv, n);
    EXPECT_TRUE(forms_test::equal_exactly_within(forms_test::unitary_of_sv_ops(*lowered->sv_ops(), n), u));
    EXPECT_TRUE(forms_test::equal_exactly_within(forms_test::unitary_of_sv_ops(two_qubit, n), u));
    // The propagation operations carry no phase of their own, so only equality up to a global
    // phase can be asked for; the same holds for the Clifford list below.
    EXPECT_TRUE(forms_test::equal_up_to_phase(forms_test::unitary_of_propagation(propagation, n), u));

    if (clifford) {
        ++tally.clifford;
        std::vector<Op> ops;
        for (const CliffordGate& g : clifford->gates) ops.push_back(clifford_gate_op(g));
        EXPECT_TRUE(forms_test::equal_up_to_phase(forms_test::unitary_of_ops(ops, n), u));
    }
    if (clifford_t) {
        ++tally.clifford_t;
        std::vector<Op> ops;
        for (const CliffordGate& g : clifford_t->ops) ops.push_back(clifford_gate_op(g));
        EXPECT_TRUE(forms_test::equal_exactly_within(
            forms_test::times_phase(forms_test::unitary_of_ops(ops, n), clifford_t->phase * pi / 8), u));
    }
    if (dyadic) {
        ++tally.dyadic;
        const double phase = static_cast<double>(dyadic->global_phase) * (2 * pi / 8589934592.0);
        // Angles that were moved onto a dyadic value change the unitary slightly, so the bound is
        // loosened once a rounding was recorded.
        const double tolerance = dyadic->snaps + dyadic->zero_snaps == 0 ? 1e-9 : 1e-6;
        EXPECT_TRUE(forms_test::equal_exactly_within(
            forms_test::times_phase(forms_test::unitary_of_compact(dyadic->circuit), phase), u, tolerance));
        // The bit-exact state of the circuit is the program's state from |0...0>, its qubit 0
        // the least significant bit, within the fixed point's rounding.
        auto exact = exact_statevector(dyadic->circuit);
        ASSERT_TRUE(std::holds_alternative<ExactState>(exact)) << std::get<CompactCircuitError>(exact).display();
        const auto& amplitudes = std::get<ExactState>(exact).amplitudes;
        // The program's unitary is e^{i phase} times the circuit's, and the exact simulation sees
        // only the circuit, so the phase is taken off the reference here.
        const Dense rotated = forms_test::times_phase(u, -phase);
        const std::uint64_t dim = std::uint64_t{1} << n;
        for (std::uint64_t i = 0; i < dim; ++i) {
            std::uint64_t r = 0;
            // Reverses the n index bits, since the dense matrices take qubit 0 as the most
            // significant bit. With n = 3, i = 1 (qubit 0 set) becomes r = 4.
            for (std::uint32_t q = 0; q < n; ++q) r |= ((i >> q) & 1) << (n - 1 - q);
            // Entry r * dim is row r of column 0, the amplitude reached from |0...0>.
            const SvComplex want = rotated[r * dim];
            // Amplitudes are fixed-point integers in which 2^30 stands for 1.
            EXPECT_NEAR(static_cast<double>(amplitudes[i].re) / 1073741824.0, want.re, 1e-6) << i;
            EXPECT_NEAR(static_cast<double>(amplitudes[i].im) / 1073741824.0, want.im, 1e-6) << i;
        }
    }
    if (split) {
        ++tally.cutrank;
        std::vector<SvOp> ops;
        for (const CliffordGate& g : split->clifford) ops.push_back(*gate_dense_matrix(clifford_gate_op(g)));
        // The layer goes after all Clifford gates, one matrix for each qubit including identities,
        // as the split promises.
        for (std::uint32_t q = 0; q < n; ++q) {
            const Matrix2& m = split->layer[q];
            ops.push_back(one_qubit_op(q, m[0], m[1], m[2], m[3]));
        }
        const Dense shaped = forms_test::unitary_of_sv_ops(ops, n);
        EXPECT_TRUE(forms_test::equal_exactly_within(
            forms_test::times_phase(shaped, std::atan2(split->phase.im, split->phase.re)), u));
    }
}

TEST(FormsCorpus, EveryFormAgreesWithTheStateVectorOperations) {
    const std::vector<fs::path> files = corpus();
    ASSERT_FALSE(files.empty());
    Tally tally;
    for (const fs::path& file : files) {
        const std::string text = vop_test::read_file(file);
        // Each text is elaborated twice, with modified gates written out and held whole, so one
        // file can add two to the program count.
        for (const bool whole : {false, true}) {
            auto program = qasm_front_end(text, {}, whole);
            if (!program) continue;  // not every example elaborates yet
            check_forms(file.filename().string() + (whole ? " (gates whole)" : ""), *program, tally);
        }
    }
    for (const auto& extra : extra_programs) {
        for (const bool whole : {false, true}) {
            auto program = qasm_front_end(extra.text, {}, whole);
            // Unlike the corpus files, these programs have to elaborate, because the form counts
            // below rely on them.
            ASSERT_TRUE(program.ok()) << extra.name << ": " << diagnostic_text(program.diagnostic());
            check_forms(std::string(extra.name) + (whole ? " (gates whole)" : ""), *program, tally);
        }
    }
    // The programs reach every form at least once.
    EXPECT_GT(tally.programs, 4);
    EXPECT_GT(tally.dense, 2);
    EXPECT_GT(tally.clifford, 0);
    EXPECT_GT(tally.clifford_t, 0);
    EXPECT_GT(tally.dyadic, 0);
    EXPECT_GT(tally.cutrank, 0);
    std::printf("programs %d, dense %d, clifford %d, clifford+t %d, dyadic %d, cutrank %d\n", tally.programs,
                tally.dense, tally.clifford, tally.clifford_t, tally.dyadic, tally.cutrank);
}

}  // namespace
}  // namespace vop::qasm
