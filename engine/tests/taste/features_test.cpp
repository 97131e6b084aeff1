#include "taste/features.hpp"

#include <cmath>

#include "equiv/critique/figures.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;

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
    EXPECT_TRUE(std::signbit(f.at("error")));
}

TEST(TasteFeatures, Repetition) {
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

TEST(TasteFeatures, CountsAndLogarithms) {
    const FeatureMap f = features_of(qasm_text(2, "h q[0];\nh q[1];\nx q[0];\n"));
    EXPECT_EQ(f.at("kinds"), 2.0);
    EXPECT_DOUBLE_EQ(f.at("gates"), std::log(4.0));
    EXPECT_DOUBLE_EQ(f.at("depth"), std::log(3.0));
    EXPECT_EQ(f.at("two_qubit"), 0.0);
    const FeatureMap t = features_of(qasm_text(2, "t q[0];\ntdg q[1];\ncx q[0], q[1];\n"));
    EXPECT_DOUBLE_EQ(t.at("t_count"), std::log(3.0));
    EXPECT_DOUBLE_EQ(t.at("two_qubit"), std::log(2.0));
    EXPECT_DOUBLE_EQ(t.at("two_qubit_depth"), std::log(2.0));
    const auto critique = equiv::critique_analyse(support::read_program(qasm_text(2, "t q[0];\ntdg q[1];\ncx q[0], q[1];\n")));
    EXPECT_DOUBLE_EQ(t.at("error"), -std::log(critique["fidelity_model"]["estimate"].get<double>()));
    EXPECT_GT(t.at("error"), 0.0);
}

TEST(TasteFeatures, LinesOfTheText) {
    // The version line and the gate line are statements; the lone braces and blank lines are not.
    const std::string text = "OPENQASM 3.0;\r\n// a note\r\n{\r\n   x q[0];\r\n}\r\n\r\n";
    qasm::Program none;
    const FeatureMap f = program_features(text, none);
    EXPECT_DOUBLE_EQ(f.at("comments"), std::log(2.0));
    EXPECT_DOUBLE_EQ(f.at("statements"), std::log(3.0));
    const FeatureMap g = program_features("   // indented\n/\n/* block */\n", none);
    EXPECT_DOUBLE_EQ(g.at("comments"), std::log(2.0));
    EXPECT_DOUBLE_EQ(g.at("statements"), std::log(3.0));
}

}  // namespace
}  // namespace vop::taste
