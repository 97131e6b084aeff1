// The certification corpus: every program compiled at each level in both bases, its output read
// back and compared with the program on dense unitaries built here, column by column on the
// state vector, with an operator norm of their own (one-sided Jacobi singular values). The
// output must lie within the certificate's bound, the bound within ε, and where the compile
// checked densely its distance must agree with this one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "pipeline/request.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/state.hpp"
#include "compile_support.hpp"
#include "test_support.hpp"

namespace {

using Json = nlohmann::ordered_json;
using C = std::complex<double>;
using Column = std::vector<C>;
using vop::testing::number_text;

// The name becomes part of the test's name once its punctuation is replaced, so names must stay
// distinct after that.
struct Program {
    std::string name;
    std::string text;
};



// A three-bit ripple-carry adder (majority and unmajority blocks): carry in, a, b, carry out.
std::string ripple_adder() {
    // Each maj leaves the carry in its third operand, which the next takes as its first; after the
    // last, a[2] holds the carry out and is copied to cout. The uma blocks run in reverse order,
    // restoring a and leaving the sum in b. With these inputs b is 2 and a is 1 or 5 in
    // superposition, so the sum is 3 or 7.
    return "OPENQASM 3.0;\n"
           "gate maj a, b, c { cx c, b; cx c, a; ccx a, b, c; }\n"
           "gate uma a, b, c { ccx a, b, c; cx c, a; cx a, b; }\n"
           "qubit cin; qubit[3] a; qubit[3] b; qubit cout;\n"
           "x a[0]; x b[1]; h a[2];\n"
           "maj cin, b[0], a[0]; maj a[0], b[1], a[1]; maj a[1], b[2], a[2];\n"
           "cx a[2], cout;\n"
           "uma a[1], b[2], a[2]; uma a[0], b[1], a[1]; uma cin, b[0], a[0];\n";
}

// One state drives the width, gates, qubits and angles, so adding or moving a draw changes what
// every later part of a seed's circuit is.
std::string random_circuit(std::uint64_t seed) {
    std::uint64_t state = seed;
    auto below = [&](std::uint64_t n) { return vop::splitmix64_next(state) % n; };
    // The top 53 bits times 2^-53 give a double in [0, 1); less 0.5 and times 4π, that is [−2π,
    // 2π), so negative angles and angles beyond π both occur.
    auto angle = [&]() { return (static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1p-53 - 0.5) * 4 * std::numbers::pi; };
    // Three to five qubits. The ccx case needs three distinct ones, and with fewer distinct(3)
    // would loop for ever.
    const unsigned n = 3 + static_cast<unsigned>(below(3));
    std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n";
    auto q = [&](unsigned i) { return "q[" + std::to_string(i) + "]"; };
    // Draws again on a repeat, so no gate names one qubit twice. It ends only if k is at most n.
    auto distinct = [&](unsigned k) {
        std::vector<unsigned> picked;
        while (picked.size() < k) {
            const auto c = static_cast<unsigned>(below(n));
            if (std::find(picked.begin(), picked.end(), c) == picked.end()) picked.push_back(c);
        }
        return picked;
    };
    for (int g = 0; g < 14; ++g) {
        // below(9) gives 0 to 8, so the default case stands for 8 alone.
        switch (below(9)) {
            case 0: text += "h " + q(distinct(1)[0]) + ";\n"; break;
            case 1: text += "s " + q(distinct(1)[0]) + ";\n"; break;
            case 2: text += "t " + q(distinct(1)[0]) + ";\n"; break;
            case 3: { const auto p = distinct(2); text += "cx " + q(p[0]) + ", " + q(p[1]) + ";\n"; break; }
            case 4: { const auto p = distinct(3); text += "ccx " + q(p[0]) + ", " + q(p[1]) + ", " + q(p[2]) + ";\n"; break; }
            case 5: text += "rz(" + number_text(angle()) + ") " + q(distinct(1)[0]) + ";\n"; break;
            case 6: {
                const double a = angle(), b = angle(), c = angle();
                text += "u(" + number_text(a) + ", " + number_text(b) + ", " + number_text(c) + ") " + q(distinct(1)[0]) + ";\n";
                break;
            }
            case 7: { const auto p = distinct(2); text += "cp(" + number_text(angle()) + ") " + q(p[0]) + ", " + q(p[1]) + ";\n"; break; }
            default: { const auto p = distinct(2); text += "rzz(" + number_text(angle()) + ") " + q(p[0]) + ", " + q(p[1]) + ";\n"; break; }
        }
    }
    return text;
}

// Called once for the parameter list and again by the list test at the end, so it must give the
// same programs each time.
std::vector<Program> corpus() {
    std::vector<Program> out;
    auto add_folder = [&](const std::filesystem::path& folder, const std::string& prefix) {
        // A missing folder adds nothing, and the programs built in code still run.
        if (!std::filesystem::exists(folder)) return;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".qasm") files.push_back(entry.path());
        }
        // directory_iterator promises no order; sorting keeps the order of the tests steady
        // between machines.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const std::string text = vop_test::read_file(file);
            auto read = vop::program_from_qasm(text);
            // Only what reads without dynamic steps, on at most 10 qubits.
            if (!read || read->steps || read->num_qubits > 10 || read->num_qubits == 0) continue;
            // Keeps the text, not the parsed program, because the compile request takes source
            // text.
            out.push_back({prefix + file.filename().string(), text});
        }
    };
    add_folder(VOP_TEST_PROGRAMS_DIR, "programs/");
    if (auto examples = vop_test::vectors_path("openqasm-examples")) add_folder(*examples, "examples/");
    // Widths 3 to 8 can reach the dense comparison; 9 and 10 go to the random states instead.
    for (unsigned n = 3; n <= 10; ++n) out.push_back({"qft-" + std::to_string(n), vop::testing::qft_program(n)});
    out.push_back({"ripple-adder", ripple_adder()});
    for (std::uint64_t seed = 1; seed <= 50; ++seed) out.push_back({"random-" + std::to_string(seed), random_circuit(seed)});
    return out;
}

// The program's unitary, one column per basis state, each the state after every operation.
std::vector<Column> columns(const vop::qasm::Program& program) {
    // The result is indexed by column, then row: entry i of element j is the amplitude of basis
    // state i after starting in j. Failures throw, since GoogleTest's ASSERT macros cannot be used
    // in a function that returns a value.
    auto ops = program.sv_ops();
    if (!ops) throw std::logic_error(ops.error());
    const std::uint32_t n = program.num_qubits;
    const std::size_t dim = std::size_t{1} << n;
    std::vector<Column> out;
    for (std::size_t j = 0; j < dim; ++j) {
        auto state = vop::state_vector_new(n);
        if (!state) throw std::logic_error(state.error());
        // The clearing has to come first: for j = 0 the other order would erase the 1.
        state->re[0] = 0.0;
        state->re[j] = 1.0;
        for (const vop::SvOp& op : *ops) {
            if (!vop::sv_apply_op(*state, op)) throw std::logic_error("an operation does not apply");
        }
        Column column(dim);
        for (std::size_t i = 0; i < dim; ++i) column[i] = C(state->re[i], state->im[i]);
        out.push_back(std::move(column));
    }
    return out;
}

// Conjugates the first argument, so inner(b[i], a[j]) is row i, column j of B†A.
C inner(const Column& a, const Column& b) {
    C sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::conj(a[i]) * b[i];
    return sum;
}

// The largest singular value of X, by one-sided Jacobi rotations of its columns until every
// pair is orthogonal; the singular values are then the column norms.
double largest_singular_value(std::vector<Column> x) {
    // Works on its own copy, since the rotations overwrite the columns. If 60 sweeps do not settle
    // every pair, the norms are returned as they then stand.
    const std::size_t n = x.size();
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (std::size_t p = 0; p + 1 < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                const double alpha = std::real(inner(x[p], x[p]));
                const double beta = std::real(inner(x[q], x[q]));
                const C gamma = inner(x[p], x[q]);
                const double g = std::abs(gamma);
                // Passes over pairs already orthogonal to rounding, relative to their lengths,
                // which also keeps g = 0 out of the divisions below. A sweep that passes over
                // every pair ends the loop.
                if (g == 0.0 || g <= 1e-15 * std::sqrt(alpha * beta)) continue;
                rotated = true;
                // Turning x[q] by this phase makes the pair's inner product the real number g,
                // which a real rotation can then clear.
                const C unphase = std::conj(gamma) / g;
                const double zeta = (alpha - beta) / (2 * g);
                // The smaller root of t² − 2ζt − 1 = 0, which keeps the rotation within 45
                // degrees; written this way it avoids subtracting nearly equal numbers when ζ is
                // large. Columns of equal length give ζ = 0, t = −1, c = 1/√2 and s = −1/√2, and
                // become their sum and difference over √2.
                const double t = -(zeta >= 0 ? 1.0 : -1.0) / (std::abs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t);
                const double s = c * t;
                for (std::size_t i = 0; i < x[p].size(); ++i) {
                    const C xp = x[p][i];
                    const C xq = x[q][i] * unphase;
                    x[p][i] = c * xp - s * xq;
                    x[q][i] = s * xp + c * xq;
                }
            }
        }
        if (!rotated) break;
    }
    double most = 0.0;
    for (const Column& column : x) most = std::max(most, std::sqrt(std::real(inner(column, column))));
    return most;
}

// ‖t·B†A − I‖ with t the phase that makes the trace of t·B†A real and non-negative.
double distance_up_to_phase(const std::vector<Column>& a, const std::vector<Column>& b) {
    // Since B is unitary, ‖t·B†A − I‖ equals ‖t·A − B‖, the operator distance between the two
    // circuits.
    const std::size_t dim = a.size();
    std::vector<Column> m(dim, Column(dim));
    C trace = 0.0;
    for (std::size_t j = 0; j < dim; ++j) {
        for (std::size_t i = 0; i < dim; ++i) m[j][i] = inner(b[i], a[j]);
        trace += m[j][j];
    }
    // If A = iB, the trace is i·dim, t is −i and the distance is 0. A zero trace has no phase to
    // take, so t is 1 and nothing is divided by zero.
    const C t = std::abs(trace) > 0 ? std::conj(trace) / std::abs(trace) : C(1.0);
    for (std::size_t j = 0; j < dim; ++j) {
        for (std::size_t i = 0; i < dim; ++i) m[j][i] = t * m[j][i] - (i == j ? 1.0 : 0.0);
    }
    return largest_singular_value(std::move(m));
}

// On wide, long circuits the whole unitary is too dear: a few seeded random states must then
// each come out within the bound, under the best phase for each.
double random_state_distance(const vop::qasm::Program& out, const vop::qasm::Program& source, std::uint64_t seed) {
    // Two circuits cannot drive one unit state further apart than their operator distance, so a
    // value over the bound refutes it, while one within it is evidence only.
    auto out_ops = out.sv_ops();
    auto source_ops = source.sv_ops();
    double most = 0.0;
    std::uint64_t stream = seed;
    for (int k = 0; k < 3; ++k) {
        auto first = vop::state_vector_new(source.num_qubits);
        double norm = 0.0;
        for (std::size_t i = 0; i < first->re.size(); ++i) {
            // The parts are uniform in [−0.5, 0.5); the loop after this scales the state to unit
            // length, which the distance formula needs.
            first->re[i] = static_cast<double>(vop::splitmix64_next(stream) >> 11) * 0x1p-53 - 0.5;
            first->im[i] = static_cast<double>(vop::splitmix64_next(stream) >> 11) * 0x1p-53 - 0.5;
            norm += first->re[i] * first->re[i] + first->im[i] * first->im[i];
        }
        for (std::size_t i = 0; i < first->re.size(); ++i) {
            first->re[i] /= std::sqrt(norm);
            first->im[i] /= std::sqrt(norm);
        }
        // Copied before any operation, so both circuits start from the same state.
        auto second = vop::state_vector_copy(*first);
        for (const vop::SvOp& op : *out_ops) (void)vop::sv_apply_op(*first, op);
        for (const vop::SvOp& op : *source_ops) (void)vop::sv_apply_op(*second, op);
        // For unit vectors the squared distance is smallest at 2 − 2·|overlap|. Rounding can push
        // |overlap| slightly over 1, and the max with 0 then keeps the root from giving NaN.
        C overlap = 0.0;
        for (std::size_t i = 0; i < first->re.size(); ++i) {
            overlap += std::conj(C(second->re[i], second->im[i])) * C(first->re[i], first->im[i]);
        }
        // min over φ of ‖a − e^{iφ} b‖ for unit a and b.
        most = std::max(most, std::sqrt(std::max(0.0, 2 - 2 * std::abs(overlap))));
    }
    return most;
}

class CertificationCorpus : public ::testing::TestWithParam<Program> {};

TEST_P(CertificationCorpus, EveryOutputWithinItsBound) {
    const Program& p = GetParam();
    const auto source = vop::program_from_qasm(p.text);
    ASSERT_TRUE(source.ok()) << p.name;
    for (const char* basis : {"standard", "clifford_t"}) {
        // Two bases at three levels make six compiles for each program.
        for (unsigned level = 0; level <= 2; ++level) {
            const std::string where = p.name + " " + basis + " " + std::to_string(level);
            auto result = vop::compile_request(Json{{"qasm", p.text}, {"basis", basis}, {"level", level}});
            ASSERT_TRUE(result.ok()) << where << ": " << result.error();
            const Json& certificate = (*result)["certificate"];
            // The request names no epsilon, and the bound must still come out within 1e-6.
            const double bound = certificate["epsilon"]["bound"];
            EXPECT_LE(bound, 1e-6) << where;
            const auto output = vop::program_from_qasm((*result)["qasm"].get<std::string>());
            ASSERT_TRUE(output.ok()) << where << ": " << output.error();
            ASSERT_EQ(output->num_qubits, source->num_qubits) << where;
            EXPECT_EQ(output->measurements, source->measurements) << where;
            const Json& whole = certificate["whole"];
            const std::uint64_t dim = std::uint64_t{1} << source->num_qubits;
            // Each gate touches dim amplitudes in each of dim columns, so the cost is dim² times
            // the gates of both programs. At 8 qubits dim² is 65536, and 1e8 leaves room for 1525
            // gates.
            const double work = static_cast<double>(dim) * static_cast<double>(dim) *
                                static_cast<double>(output->ops.size() + source->ops.size());
            if (source->num_qubits > 8 || work > 1e8) {
                // Above 8 qubits the certificate must not hold a dense distance; at 8 or fewer
                // with too much work, either outcome is accepted. The seed is level + 1, so the
                // levels are tried on different states.
                EXPECT_FALSE(whole.contains("distance") && source->num_qubits > 8) << where;
                EXPECT_LE(random_state_distance(*output, *source, level + 1), bound + 1e-9) << where;
                continue;
            }
            const double d = distance_up_to_phase(columns(*output), columns(*source));
            EXPECT_LE(d, bound + 1e-9) << where;
            if (whole.contains("distance")) { EXPECT_NEAR(whole["distance"].get<double>(), d, 1e-12) << where; }
            // Small programs are always checked densely by the compile itself.
            if (source->num_qubits <= 4 && output->ops.size() < 3000) { EXPECT_TRUE(whole.contains("distance")) << where; }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CertificationCorpus, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // qft-3 becomes qft_3. The cast is needed because isalnum is
                             // undefined for a negative char.
                             std::string name;
                             for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(CertificationCorpusList, HoldsEveryKind) {
    // 8 + 1 + 50 = 59 come from code alone, so the count holds even where the folders are missing.
    const std::vector<Program> programs = corpus();
    // QFT on 3 to 10 qubits, the adder and 50 random circuits, besides the files.
    EXPECT_GE(programs.size(), 59u);
}

}  // namespace
