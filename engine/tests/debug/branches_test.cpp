#include "debug/branches.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "json/json_write.hpp"

namespace vop::debug {
namespace {

Json tree_of(const std::string& qasm, const char* method = "auto", const char* noise = nullptr) {
    Json args = Json::object();
    args["qasm"] = qasm;
    args["method"] = method;
    if (noise != nullptr) args["noise"] = Json::parse(noise);
    auto answer = branches(args);
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    // Moved, not copied: nlohmann's copy recurses once a level, as its dump does.
    return answer.ok() ? std::move(*answer) : Json();
}

TEST(DebugBranches, ProgramWithoutBranchesIsOneLeaf) {
    const Json tree = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n");
    EXPECT_TRUE(tree["tree"].is_null());
    ASSERT_EQ(tree["leaves"].size(), 1u);
    const Json& leaf = tree["leaves"][0];
    EXPECT_EQ(leaf["path"], Json::array());
    EXPECT_EQ(leaf["outcomes"], Json::array());
    EXPECT_EQ(leaf["weight"], 1.0);
    EXPECT_EQ(leaf["final_outcomes"], 2);
    EXPECT_EQ(leaf["final"][0]["bits"], "00");
    EXPECT_EQ(leaf["final"][1]["bits"], "11");
    EXPECT_NEAR(leaf["final"][0]["p"].get<double>(), 0.5, 1e-15);
    EXPECT_EQ(leaf["weight_exact"], "1");
    EXPECT_EQ(tree["total_weight"], 1.0);
    EXPECT_EQ(tree["weights"],
              "exact: a noiseless Clifford program, each outcome's probability 1/2 or 1 by the stabilizer tableau");
}

TEST(DebugBranches, CertainOutcomesGiveOneEntry) {
    const std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\nx q;\n";
    const Json clifford = tree_of(text);
    const Json& entries = clifford["tree"]["branches"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["outcome"], 0);
    EXPECT_EQ(entries[0]["p"], 1.0);
    EXPECT_EQ(entries[0]["p_exact"], "1");

    const Json state = tree_of("OPENQASM 3.0;\nqubit q;\nbit c;\nrx(0.3) q;\nrx(-0.3) q;\nc = measure q;\nx q;\n");
    EXPECT_EQ(state["method"], "statevector");
    ASSERT_EQ(state["tree"]["branches"].size(), 1u);
    EXPECT_FALSE(state["tree"]["branches"][0].contains("p_exact"));
}

TEST(DebugBranches, ResetsBranchOnlyOnThePureForms) {
    const std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\nrx(0.7) q;\nreset q;\nc = measure q;\n";
    const Json pure = tree_of(text, "statevector");
    ASSERT_EQ(pure["tree"]["branches"].size(), 2u);
    EXPECT_EQ(pure["tree"]["kind"], "reset");
    for (const Json& leaf : pure["leaves"]) {
        ASSERT_EQ(leaf["final"].size(), 1u);
        EXPECT_EQ(leaf["final"][0]["bits"], "0");
    }
    const Json mixed = tree_of(text, "density_matrix");
    EXPECT_TRUE(mixed["tree"].is_null());
    EXPECT_EQ(mixed["leaves"].size(), 1u);
}

TEST(DebugBranches, ConditionsFollowEachBranch) {
    const Json tree = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\n"
                              "if (c[0] == 1) x q[1];\nc[1] = measure q[1];\n");
    ASSERT_EQ(tree["leaves"].size(), 2u);
    EXPECT_EQ(tree["leaves"][0]["final"][0]["bits"], "00");
    EXPECT_EQ(tree["leaves"][1]["final"][0]["bits"], "11");
    EXPECT_EQ(tree["leaves"][1]["path"][0]["outcome"], 1);
    EXPECT_EQ(tree["leaves"][1]["path"][0]["label"], "measure q0 into bit 0");
}

TEST(DebugBranches, ReadoutSpreadsTheFinalReadings) {
    const Json tree = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nx q[0];\nc[0] = measure q[0];\nx q[0];\n"
                              "c[1] = measure q[1];\n",
                              "auto", R"({"readout": 0.1})");
    EXPECT_EQ(tree["method"], "density_matrix");
    const Json& entries = tree["tree"]["branches"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NEAR(entries[0]["p"].get<double>(), 0.1, 1e-15);
    EXPECT_NEAR(entries[1]["p"].get<double>(), 0.9, 1e-15);
    const Json& leaf = tree["leaves"][1];
    EXPECT_EQ(leaf["final_outcomes"], 2);
    EXPECT_EQ(leaf["final"][0]["bits"], "01");
    EXPECT_NEAR(leaf["final"][0]["p"].get<double>(), 0.9, 1e-15);
    EXPECT_NEAR(tree["total_weight"].get<double>(), 1.0, 1e-15);
}

TEST(DebugBranches, ImplicitMeasurementAndLongFinalLists) {
    const Json none = tree_of("OPENQASM 3.0;\nqubit q;\nh q;\nreset q;\nx q;\n", "statevector");
    for (const Json& leaf : none["leaves"]) EXPECT_EQ(leaf["final"], Json::parse(R"([{"bits":"1","p":1.0}])"));

    const Json wide = tree_of("OPENQASM 3.0;\nqubit[5] q;\nbit[5] c;\nh q;\nc = measure q;\n");
    const Json& leaf = wide["leaves"][0];
    EXPECT_EQ(leaf["final_outcomes"], 32);
    ASSERT_EQ(leaf["final"].size(), 16u);
    EXPECT_EQ(leaf["final"][0]["bits"], "00000");
    EXPECT_EQ(leaf["final"][15]["bits"], "01111");
}

TEST(DebugBranches, ExactWeightText) {
    EXPECT_EQ(exact_weight_text(0), "1");
    EXPECT_EQ(exact_weight_text(10), "1/1024");
    EXPECT_EQ(exact_weight_text(62), "1/4611686018427387904");
    EXPECT_EQ(exact_weight_text(63), "2^-63");
}

TEST(DebugBranches, LongChainsOfCertainBranchesNeedNoRecursion) {
    std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\n";
    for (int i = 0; i < 4096; ++i) text += "c = measure q;\nid q;\n";
    const Json tree = tree_of(text);
    ASSERT_EQ(tree["leaves"].size(), 1u);
    EXPECT_EQ(tree["leaves"][0]["outcomes"].size(), 4096u);
    // At the cap the tree nests three levels a measurement: written on the writer's own stack.
    const std::string written = compact_json_text(tree);
    std::size_t chain = 0;
    const std::string step = R"("branches":[{"outcome":0,)";
    for (std::size_t at = written.find(step); at != std::string::npos; at = written.find(step, at + 1)) ++chain;
    EXPECT_EQ(chain, 4096u);
    std::size_t depth = 0, deepest = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    EXPECT_EQ(depth, 0u);
    EXPECT_GT(deepest, 3u * 4096u);

    // A random first outcome, then the same long chain under each: the chain under outcome 0 is
    // finished, and kept, while the walk goes down the chain under outcome 1.
    std::string forked = "OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\n";
    for (int i = 0; i < 4096; ++i) forked += "c = measure q;\nid q;\n";
    const Json both = tree_of(forked);
    ASSERT_EQ(both["leaves"].size(), 2u);
    EXPECT_EQ(both["leaves"][1]["outcomes"].size(), 4096u);
    EXPECT_GT(compact_json_text(both).size(), 2 * compact_json_text(tree).size() - 2000);

    std::string deeper = "OPENQASM 3.0;\nqubit q;\nbit c;\n";
    for (int i = 0; i < 4097; ++i) deeper += "c = measure q;\nid q;\n";
    Json args = Json::object();
    args["qasm"] = deeper;
    EXPECT_EQ(branches(args).error(),
              "a path of this program meets more than 4096 measurements in the middle; step one path with outcomes "
              "instead");
}

}  // namespace
}  // namespace vop::debug
