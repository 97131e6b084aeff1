#include "discover/evaluate.hpp"

#include <gtest/gtest.h>

#include "discover_support.hpp"

namespace vop::discover::evaluate_test {
namespace {

using support::ghz_generator;
using support::prepared_from;

const char* const ghz_with_t =
    "input uint n;\nqubit[n] q;\nh q[0];\nt q[0];\ntdg q[0];\nfor uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n";

Json ghz_spec(Json extra = Json::object()) {
    Json d = support::ghz_spec_json();
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return d;
}

TEST(DiscoverEvaluate, FailureTexts) {
    const PreparedSpec ghz = prepared_from(ghz_spec());
    struct Case {
        const char* what;
        std::string source;
        std::string starts;
        std::size_t sizes;
    };
    const std::vector<Case> cases = {
        {"other inputs", "input int m;\nqubit[m] q;\nh q[0];\n",
         "it takes inputs {\"m\"}, and the specification gives values for {\"n\"}", 0},
        {"does not lex", "input uint n; \"open", "it does not read: ", 0},
        {"different at n = 4", "input uint n;\nqubit[n] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\n",
         "at n = 4: different (", 2},
        {"does not read at n = 4", "input uint n;\nqubit[3] q;\nh q[0];\nfor uint i in [0:n - 2] { cx q[i], q[i + 1]; }\n",
         "at n = 4: it does not read: ", 1},
    };
    for (const Case& c : cases) {
        const Evaluation e = evaluate_candidate(ghz, c.source);
        EXPECT_FALSE(e.verified) << c.what;
        ASSERT_TRUE(e.failure) << c.what;
        EXPECT_TRUE(e.failure->starts_with(c.starts)) << c.what << ": " << *e.failure;
        EXPECT_EQ(e.sizes.size(), c.sizes) << c.what;
        EXPECT_FALSE(e.cost || e.axes || e.strength) << c.what;
    }
    // A repeated declaration counts once.
    const Evaluation twice = evaluate_candidate(ghz, std::string("input uint n;\n") + ghz_generator);
    EXPECT_FALSE(twice.failure && twice.failure->starts_with("it takes inputs")) << *twice.failure;
    const Evaluation different = evaluate_candidate(ghz, cases[2].source);
    EXPECT_EQ(different.sizes[1]["verdict"], "different");
}

TEST(DiscoverEvaluate, GateAndLineRules) {
    const PreparedSpec gated = prepared_from(ghz_spec(Json{{"gates", Json::array({"h", "CX"})}}));
    const Evaluation t = evaluate_candidate(gated, ghz_with_t);
    ASSERT_TRUE(t.failure);
    EXPECT_EQ(*t.failure, "at n = 3: it uses `t`, which the specification does not allow (allowed: cx, h)");
    EXPECT_TRUE(t.sizes.empty());
    // Equivalent without the rule: the aberration tells what the rule costs.
    ASSERT_TRUE(t.aberration);
    EXPECT_EQ((*t.aberration)["rule"], *t.failure);
    EXPECT_EQ((*t.aberration)["broke"], (Json{{"kind", "gates"}, {"gate", "t"}}));
    EXPECT_EQ((*t.aberration)["strength"], "state");
    EXPECT_EQ((*t.aberration)["axes"], Json::array({3, 6}));
    EXPECT_TRUE((*t.aberration)["cost"].is_number());

    const PreparedSpec none_allowed = prepared_from(ghz_spec(Json{{"gates", Json::array()}}));
    const Evaluation any = evaluate_candidate(none_allowed, ghz_generator);
    EXPECT_EQ(*any.failure, "at n = 3: it uses `h`, which the specification does not allow (allowed: )");

    // A gate is allowed by any name that writes it: a source of `u3` and `cnot` only passes
    // where the allowed gates name `u3` and `cnot`, and `p` passes where `u1` is allowed.
    const char* const written_as_aliases =
        "input uint n;\nqubit[n] q;\nu3(pi / 2, 0, pi) q[0];\nfor uint i in [0:n - 2] {\n  cnot q[i], q[i + 1];\n}\n";
    const struct {
        Json gates;
        const char* source;
    } allowed[] = {
        {Json::array({"u3", "cnot"}), written_as_aliases},
        {Json::array({"U", "CX"}), written_as_aliases},
        {Json::array({"u3", "cx", "u1"}), "input uint n;\nqubit[n] q;\nu3(pi / 2, 0, pi) q[0];\np(0) q[0];\n"
                                          "for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n"},
    };
    for (const auto& c : allowed) {
        const Evaluation e = evaluate_candidate(prepared_from(ghz_spec(Json{{"gates", c.gates}})), c.source);
        EXPECT_TRUE(e.verified) << c.gates.dump() << ": " << e.failure.value_or("");
    }
    const Evaluation u_refused = evaluate_candidate(gated, written_as_aliases);
    // Refused, the gate is named as the source writes it.
    EXPECT_EQ(u_refused.failure.value_or(""), "at n = 3: it uses `u3`, which the specification does not allow (allowed: cx, h)");
    ASSERT_TRUE(u_refused.aberration);
    EXPECT_EQ((*u_refused.aberration)["broke"], (Json{{"kind", "gates"}, {"gate", "u3"}}));

    // A broken rule on a candidate that is wrong anyway gives no aberration.
    const Evaluation wrong = evaluate_candidate(gated, "input uint n;\nqubit[n] q;\nt q[0];\n");
    EXPECT_FALSE(wrong.aberration);

    const PreparedSpec line = prepared_from(ghz_spec(Json{{"connectivity", "line"}}));
    const std::string far = "input uint n;\nqubit[n] q;\nh q[0];\ncx q[0], q[2];\ncx q[0], q[1];\n"
                            "for uint i in [2:n - 2] { cx q[i], q[i + 1]; }\n";
    const Evaluation f = evaluate_candidate(line, far);
    ASSERT_TRUE(f.failure);
    EXPECT_EQ(*f.failure, "at n = 3: `cx` acts on qubits [0, 2], which are not neighbours on the line");
    ASSERT_TRUE(f.aberration);
    EXPECT_EQ((*f.aberration)["broke"], (Json{{"kind", "connectivity"}}));

    // Neighbours in either order, and three in a run, pass the line; 0, 1, 3 does not.
    const Json single = Json{{"name", "c"}, {"task", "equivalent"}, {"inputs", Json::object()},
                             {"connectivity", "line"}, {"cost", Json{{"gates", 1}}}};
    struct LineCase {
        const char* body;
        bool passes;
    };
    for (const LineCase& c : {LineCase{"cx q[2], q[1];", true}, LineCase{"ccx q[0], q[1], q[2];", true},
                              LineCase{"ccx q[0], q[1], q[3];", false}}) {
        Json d = single;
        const std::string program = std::string("qubit[4] q;\n") + c.body + "\n";
        d["reference"] = "qubit[4] q;\nid q[0];\n";
        const PreparedSpec p = prepared_from(d);
        const Evaluation e = evaluate_pass(p, program, true).evaluation;
        const bool broke_line = e.failure && e.failure->find("not neighbours") != std::string::npos;
        EXPECT_EQ(!broke_line, c.passes) << c.body;
    }
}

TEST(DiscoverEvaluate, CostAxesAndStrength) {
    const PreparedSpec ghz = prepared_from(ghz_spec());
    const Evaluation e = evaluate_candidate(ghz, ghz_generator);
    ASSERT_TRUE(e.verified) << e.failure.value_or("");
    ASSERT_EQ(e.sizes.size(), 2u);
    // The oracle: the weighted measures as the size records report them, depth before two_qubit.
    double expected = 0;
    for (const Json& s : e.sizes) {
        expected += 1.0 * s["measures"]["depth"].get<double>() + 0.5 * s["measures"]["two_qubit"].get<double>();
    }
    EXPECT_EQ(*e.cost, expected);
    // GHZ at n = 3 and 4: depths 3 and 4, two-qubit counts 2 and 3.
    EXPECT_EQ(*e.cost, (3 + 1.0) + (4 + 1.5));
    EXPECT_EQ(*e.axes, (std::pair<std::uint64_t, std::uint64_t>{3, 4}));
    EXPECT_EQ(*e.strength, "state");
    EXPECT_EQ(e.sizes[0]["inputs"], (Json{{"n", 3}}));
    EXPECT_EQ(e.sizes[0]["verdict"], "equivalent");
    EXPECT_EQ(e.sizes[0]["how"], "state");

    // Depths 3 and 5 with two-qubit counts 2 and 4 under {"two_qubit": 0.5, "depth": 1} cost 11.
    Json d = Json{{"name", "w"}, {"task", "prepares"}, {"reference", "input uint n;\nqubit[3] q;\nx q[1];\n"},
                  {"inputs", Json{{"n", Json::array({1, 2})}}}, {"cost", Json{{"two_qubit", 0.5}, {"depth", 1}}}};
    const PreparedSpec w = prepared_from(d);
    const std::string pairs = "input uint n;\nqubit[3] q;\nx q[1];\n"
                              "for uint i in [1:2 * n] { cx q[1], q[2]; }\n";
    const Evaluation c = evaluate_candidate(w, pairs);
    ASSERT_TRUE(c.verified) << c.failure.value_or("");
    EXPECT_EQ(c.sizes[0]["measures"]["depth"], 3);
    EXPECT_EQ(c.sizes[1]["measures"]["depth"], 5);
    EXPECT_EQ(*c.cost, 11.0);
    // The axes come from the last size.
    EXPECT_EQ(*c.axes, (std::pair<std::uint64_t, std::uint64_t>{4, 5}));
}

TEST(DiscoverEvaluate, StrengthRanksAndJsonForms) {
    struct Rank {
        const char* how;
        int rank;
    };
    for (const Rank& r : {Rank{"exact", 2}, Rank{"state", 2}, Rank{"tableau", 2}, Rank{"rewrites", 2},
                          Rank{"random", 1}, Rank{"none", 0}, Rank{"shape", 0}, Rank{"", 0}}) {
        EXPECT_EQ(strength_rank(r.how), r.rank) << r.how;
    }
    const PreparedSpec ghz = prepared_from(ghz_spec());
    const Json passing = evaluation_json(evaluate_candidate(ghz, ghz_generator));
    std::vector<std::string> keys;
    for (auto it = passing.begin(); it != passing.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"verified", "strength", "sizes", "cost", "axes"}));
    const Json failing = evaluation_json(evaluate_candidate(ghz, "input uint n;\nqubit[n] q;\n"));
    keys.clear();
    for (auto it = failing.begin(); it != failing.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"verified", "failure", "sizes"}));
    EXPECT_TRUE(cost_json(1e308 * 10).is_null());
}

TEST(DiscoverEvaluate, EquivalentTaskUsesTheLadder) {
    Json d = Json{{"name", "bell"}, {"task", "equivalent"}, {"reference", "qubit[2] q;\nh q[0];\ncx q[0], q[1];\n"},
                  {"inputs", Json::object()}, {"cost", Json{{"gates", 1}}}};
    const PreparedSpec p = prepared_from(d);
    const Evaluation same = evaluate_candidate(p, "qubit[2] q;\nh q[0];\ncx q[0], q[1];\nz q[0];\nz q[0];\n");
    ASSERT_TRUE(same.verified) << same.failure.value_or("");
    EXPECT_EQ(strength_rank(*same.strength), 2) << *same.strength;
    // Same state from |00>, but another circuit.
    const Evaluation other = evaluate_candidate(p, "qubit[2] q;\nh q[0];\ncx q[0], q[1];\ncz q[0], q[1];\nz q[1];\nz q[0];\n");
    EXPECT_TRUE(other.failure && other.failure->starts_with("at : ")) << other.failure.value_or("(verified)");
}

// A cancel read inside one size's check: the evaluation ends within a few looks at the flag, where
// the whole check makes hundreds (each basis state, every sixteen gates).
TEST(DiscoverEvaluate, ACancelEndsTheCheckOfASize) {
    std::string wide = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[8] q;\n";
    for (int layer = 0; layer < 6; ++layer) wide += "h q;\nt q;\nfor uint i in [0:6] {\n  cx q[i], q[i + 1];\n}\n";
    const struct {
        const char* task;
    } tasks[] = {{"equivalent"}, {"prepares"}};
    for (const auto& t : tasks) {
        const PreparedSpec spec = prepared_from(Json{{"name", "wide"}, {"task", t.task}, {"reference", wide},
                                                     {"inputs", Json::object()}, {"cost", Json{{"depth", 1}}}});
        std::uint64_t looks = 0;
        const Evaluation whole = evaluate_candidate(spec, wide, [&looks] { return ++looks, false; });
        EXPECT_TRUE(whole.verified) << t.task << ": " << whole.failure.value_or("");
        const std::uint64_t all_looks = looks;
        EXPECT_GT(all_looks, 10u) << t.task;  // the check itself reads the flag as it goes

        // The flag set from the second look on: before it the size had begun, and nothing more runs.
        std::uint64_t asked = 0;
        const Evaluation stopped = evaluate_candidate(spec, wide, [&asked] { return ++asked >= 2; });
        EXPECT_FALSE(stopped.verified) << t.task;
        EXPECT_EQ(stopped.failure.value_or(""), "cancelled") << t.task;
        EXPECT_LE(asked, 6u) << t.task;
        // Halfway through, likewise.
        asked = 0;
        const std::uint64_t half = all_looks / 2;
        const Evaluation midway = evaluate_candidate(spec, wide, [&asked, half] { return ++asked >= half; });
        EXPECT_EQ(midway.failure.value_or(""), "cancelled") << t.task;
        EXPECT_LE(asked, half + 4) << t.task;
    }
}

// Sixteen qubits and two `ctrl(15) @ z`: no rung before the rewrites decides, and the whole check
// looks at the flag some 98,000 times (about two minutes). A cancel at the fiftieth look ends
// the evaluation at once: the looks stop there.
TEST(DiscoverEvaluate, ACancelReachesTheRewritesOfAWideCheck) {
    std::string ref = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[16] q;\nh q;\n";
    std::string controls;
    for (int i = 0; i < 16; ++i) controls += (i ? ", q[" : "q[") + std::to_string(i) + "]";
    ref += "ctrl(15) @ z " + controls + ";\nctrl(15) @ z " + controls + ";\n";
    const PreparedSpec spec = prepared_from(Json{{"name", "wide"}, {"task", "equivalent"}, {"reference", ref},
                                                 {"inputs", Json::object()}, {"cost", Json{{"depth", 1}}}});
    std::uint64_t looks = 0;
    const Evaluation e = evaluate_candidate(spec, ref, [&looks] { return ++looks >= 50; });
    EXPECT_EQ(e.failure.value_or(""), "cancelled");
    EXPECT_LE(looks, 53u);
}

}  // namespace
}  // namespace vop::discover::evaluate_test
