/*
 * Checks the ten figures that describe a program to the taste model, some taken from its gates and
 * some from the lines of its text. program_features takes both, so a test can pass an empty text
 * or an empty program to isolate one side. Repetition is compared with a count over written-out
 * shapes, and the direct vector with the one made from the map. Several counts enter as log(1 +
 * n), which keeps a count of zero at 0.
 */
#include "taste/features.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <set>
#include <utility>

#include "equiv/critique/figures.hpp"
#include "qasm/elab.hpp"
#include "taste/model.hpp"
#include "taste_support.hpp"
#include "test_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;

// The same text goes in twice: once raw, for the line counts, and once read, for the gate counts.
FeatureMap features_of(const std::string& text) { return program_features(text, support::read_program(text)); }

TEST(TasteFeatures, TenMembersInByteOrder) {
    const FeatureMap f = features_of(qasm_text(1, "h q[0];\n"));
    std::vector<std::string> names;
    for (const auto& [name, value] : f) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"comments", "depth", "error", "gates", "kinds", "repetition", "statements",
                                               "t_count", "two_qubit", "two_qubit_depth"}));
    EXPECT_EQ(f.at("repetition"), 0.0);  // one gate
}

TEST(TasteFeatures, AnEmptyProgramIsAllZeroWithNegativeZeroError) {
    qasm::Program none;
    const FeatureMap f = program_features("", none);
    for (const auto& [name, value] : f) EXPECT_EQ(value, 0.0) << name;
    // The error is the negative logarithm of the fidelity estimate, and an estimate of 1 gives
    // -0.0. The loop above cannot see the sign because -0.0 == 0.0, so it is tested by itself.
    EXPECT_TRUE(std::signbit(f.at("error")));
}

TEST(TasteFeatures, Repetition) {
    // Repetition is 1 minus distinct adjacent pairs over all adjacent pairs. Three h gates make
    // two pairs of one sort, 1 - 1/2. The alternating cx gates make three pairs of two sorts,
    // since cx:0,1 followed by cx:0,-1 differs from the reverse.
    struct Case {
        const char* body;
        double repetition;
    } cases[] = {
        {"h q[0];\nh q[0];\nh q[0];\n", 0.5},
        {"cx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];\ncx q[1], q[0];\n", 1.0 - 2.0 / 3.0},
        {"h q[0];\nx q[1];\n", 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(features_of(qasm_text(2, c.body)).at("repetition"), c.repetition) << c.body;
}

// The repetition counted here from the shapes' texts, written plainly: name, colon, offsets.
double repetition_by_texts(const std::vector<qasm::Op>& ops) {
    // One op has no pair, which would mean dividing by 0, and with no ops the unsigned size minus
    // 1 would wrap.
    if (ops.size() < 2) return 0.0;
    std::vector<std::string> shapes;
    for (const qasm::Op& op : ops) {
        std::string text = std::string(qasm::gate_kind_qasm_name(op.kind)) + ":";
        for (std::size_t i = 0; i < op.qubits.size(); ++i) {
            if (i) text += ",";
            text += std::to_string(static_cast<long long>(op.qubits[i]) - static_cast<long long>(op.qubits[0]));
        }
        shapes.push_back(text);
    }
    // The pairs are ordered, so h then x and x then h count as two.
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < shapes.size(); ++i) pairs.emplace(shapes[i], shapes[i + 1]);
    return 1.0 - static_cast<double>(pairs.size()) / static_cast<double>(shapes.size() - 1);
}

// Shapes compared as numbers must part and join exactly as their texts do: offsets either side
// of the packed range's edges, negative ones, three-qubit ops, an op of four qubits (the texts
// then), and random programs over many kinds.
TEST(TasteFeatures, RepetitionAsTheShapesTextsGiveIt) {
    using support::op;
    using K = qasm::GateKind;
    // Qubit numbers differ within a row where the shapes do not: cx on 5000, 1 and on 4999, 0 both
    // have offset -4999. That row therefore has four pairs but only two distinct ones, a
    // repetition of 0.5.
    const std::vector<std::vector<qasm::Op>> cases{
        {op(K::Cx, {0, 2047}), op(K::Cx, {0, 2047}), op(K::Cx, {0, 2047}), op(K::Cx, {2047, 0})},
        {op(K::Cx, {0, 2048}), op(K::Cx, {1, 2049}), op(K::Cx, {0, 2048}), op(K::Cx, {2048, 0})},
        {op(K::Cx, {5000, 1}), op(K::Cz, {5000, 1}), op(K::Cx, {4999, 0}), op(K::Cz, {4999, 0}), op(K::Cx, {5000, 1})},
        {op(K::Ccx, {3, 1, 2}), op(K::Ccx, {4, 2, 3}), op(K::Ccx, {3, 2, 1}), op(K::Ccx, {4, 3, 2}), op(K::Cswap, {0, 1, 2})},
        {op(K::Ccx, {0, 2047, 1}), op(K::Ccx, {0, 1, 2047}), op(K::Ccx, {0, 2047, 1}), op(K::Ccx, {0, 1, 2047})},
        {op(K::H, {0}), qasm::Op{K::Ccx, {0, 1, 2, 3}, {}}, op(K::H, {0}), qasm::Op{K::Ccx, {0, 1, 2, 3}, {}}},
        {op(K::H, {7}), op(K::H, {0}), op(K::X, {7}), op(K::H, {3})},
    };
    for (const auto& ops : cases) {
        qasm::Program program;
        // The programs are built by hand, so the qubit count has to cover the highest index used,
        // 5000.
        program.num_qubits = 5001;
        program.ops = ops;
        EXPECT_EQ(program_features("", program).at("repetition"), repetition_by_texts(ops)) << ops.size();
    }
    support::Rng rng{31};
    static const K kinds[] = {K::H, K::X, K::T, K::Rz, K::Cx, K::Cz, K::Swap, K::Ccx};
    for (int round = 0; round < 40; ++round) {
        qasm::Program program;
        program.num_qubits = 5;
        for (std::size_t g = 0; g < 30; ++g) {
            const K kind = kinds[rng.below(std::size(kinds))];
            const std::size_t size = qasm::gate_arity(kind);
            std::vector<std::uint32_t> qubits{0, 1, 2, 3, 4};
            // A partial shuffle: each step swaps one of the remaining qubits into place, so the
            // first entries are distinct and no gate names a qubit twice.
            for (std::size_t i = 0; i < size; ++i) std::swap(qubits[i], qubits[i + rng.below(5 - i)]);
            qubits.resize(size);
            // rz needs its angle; the other kinds drawn here take no parameter.
            program.ops.push_back(qasm::Op{kind, qubits, kind == K::Rz ? std::vector<double>{0.5} : std::vector<double>{}});
        }
        EXPECT_EQ(program_features("", program).at("repetition"), repetition_by_texts(program.ops)) << round;
    }
}

// The values without the map are the map's, bit for bit, for every example program that reads.
TEST(TasteFeatures, VectorWithoutTheMapForTheExamplePrograms) {
    // This program is there even when the folder of examples is not found, so the loop below has
    // something to compare.
    std::vector<std::pair<std::string, std::string>> texts{{"own", qasm_text(3, "// note\nh q[0];\ncx q[0], q[2];\nt q[1];\n")}};
    if (const auto folder = vop_test::vectors_path("openqasm-examples")) {
        for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
            if (entry.path().extension() == ".qasm") texts.emplace_back(entry.path().filename().string(), vop_test::read_file(entry.path()));
        }
    }
    for (const auto& [name, text] : texts) {
        const auto program = qasm::qasm_read_with_inputs(text, {});
        // Examples the reader refuses are passed over, as they have no program to measure.
        if (!program) continue;
        const FeatureVector from_map = feature_vector(program_features(text, *program));
        const FeatureVector direct = program_feature_vector(text, *program);
        for (std::size_t f = 0; f < feature_count; ++f) {
            // Comparing the bits tells 0.0 from -0.0, which equality of doubles does not, and the
            // error can be -0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(direct[f]), std::bit_cast<std::uint64_t>(from_map[f])) << name << " " << feature_table[f].name;
        }
    }
}

TEST(TasteFeatures, CountsAndLogarithms) {
    const FeatureMap f = features_of(qasm_text(2, "h q[0];\nh q[1];\nx q[0];\n"));
    EXPECT_EQ(f.at("kinds"), 2.0);
    // Three gates give log(1 + 3). The h and x on the first qubit follow one another, so the depth
    // is 2 and gives log(3). The number of kinds is used as it is.
    EXPECT_DOUBLE_EQ(f.at("gates"), std::log(4.0));
    EXPECT_DOUBLE_EQ(f.at("depth"), std::log(3.0));
    EXPECT_EQ(f.at("two_qubit"), 0.0);
    const FeatureMap t = features_of(qasm_text(2, "t q[0];\ntdg q[1];\ncx q[0], q[1];\n"));
    // Both t and tdg count, so two of them give log(3), and the single cx gives log(2).
    EXPECT_DOUBLE_EQ(t.at("t_count"), std::log(3.0));
    EXPECT_DOUBLE_EQ(t.at("two_qubit"), std::log(2.0));
    EXPECT_DOUBLE_EQ(t.at("two_qubit_depth"), std::log(2.0));
    const auto critique = equiv::critique_analyse(support::read_program(qasm_text(2, "t q[0];\ntdg q[1];\ncx q[0], q[1];\n")));
    // Takes the expected error from the critique's own estimate, so the two stay in step if the
    // noise figures change.
    EXPECT_DOUBLE_EQ(t.at("error"), -std::log(critique["fidelity_model"]["estimate"].get<double>()));
    EXPECT_GT(t.at("error"), 0.0);
}

TEST(TasteFeatures, LinesOfTheText) {
    // The version line and the gate line are statements; the lone braces and blank lines are not.
    const std::string text = "OPENQASM 3.0;\r\n// a note\r\n{\r\n   x q[0];\r\n}\r\n\r\n";
    qasm::Program none;
    const FeatureMap f = program_features(text, none);
    // One comment line gives log(2), and two statements give log(3). The lines end in a carriage
    // return and a newline, so a brace or blank line must be recognised with the return still
    // attached.
    EXPECT_DOUBLE_EQ(f.at("comments"), std::log(2.0));
    EXPECT_DOUBLE_EQ(f.at("statements"), std::log(3.0));
    const FeatureMap g = program_features("   // indented\n/\n/* block */\n", none);
    // An indented // still makes a comment line. The lone slash and the block comment do not, and
    // both count as statements.
    EXPECT_DOUBLE_EQ(g.at("comments"), std::log(2.0));
    EXPECT_DOUBLE_EQ(g.at("statements"), std::log(3.0));
}

}  // namespace
}  // namespace vop::taste
