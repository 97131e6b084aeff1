// The route finder: each route's reason and price, the cheapest per kind, the summary and the
// command's document.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/job_registry_check.hpp"
#include "shortcuts/answer.hpp"
#include "shortcuts/command.hpp"
#include "shortcuts/routes.hpp"

namespace vop::shortcuts {
namespace {

// Scans the routes for the first one with this name. The result points into doc, so doc must
// outlive it; a name that is not found gives one shared static null, which keeps the returned
// reference valid.
const Json& route_of(const Json& doc, const std::string& name) {
    for (const Json& r : doc["routes"])
        if (r["route"] == name) return r;
    static const Json none;
    return none;
}

// The thorough flag is sent explicitly even when it is false, so these calls do not exercise the
// finder's own default.
Json shortcuts(const std::string& qasm, bool thorough = false) {
    return shortcuts_work(Json{{"qasm", qasm}, {"thorough", thorough}});
}

// With 5 qubits the expected tableau size of 100 bits is 10 times 10, twice the qubit count
// squared.
TEST(Shortcuts, CliffordProgramIsEasyAtAnyWidth) {
    const Json doc = shortcuts(
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[5] q; h q[0]; cx q[0], q[1]; s q[2]; cz q[3], q[4]; cx q[1], q[4];");
    EXPECT_EQ(doc["summary"], "Classically easy at any width: every gate is Clifford, so the stabilizer tableau samples "
                              "all 5 qubits in polynomial time.");
    EXPECT_EQ(doc["qubits"], 5);
    EXPECT_EQ(doc["gates"], 5);
    EXPECT_EQ(doc["thorough"], false);
    EXPECT_EQ(doc["reference_rate"], 1e10);
    EXPECT_EQ(route_of(doc, "stabilizer")["size"]["tableau_bits"], 100.0);
    // Comparing vectors checks the order as well as the names, so an added, missing or moved
    // member fails here. It also relies on the document keeping the order in which its members
    // were inserted.
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "qubits", "gates", "thorough", "routes", "cheapest", "summary",
                                              "reference_rate", "note"}));
}

// The single cx runs from qubit 0 to qubit 3 and so crosses all three inner cuts. Each is bounded
// by 2^1, and the tie is reported at the first of them, cut 1.
TEST(Shortcuts, QuickAnswerLeavesTheNetworkUnsearched) {
    const Json doc = shortcuts("OPENQASM 3.0; qubit[4] q; cx q[0], q[3];");
    const Json& mps = route_of(doc, "mps");
    EXPECT_EQ(mps["why"], "along the qubits' own order, the bond is at most 2^1 (between qubits 0 and 1), by the gates "
                          "crossing each cut");
    EXPECT_EQ(mps["size"], Json::parse(R"({"log2_bond": 1.0, "at_cut": 1})"));
    const Json& tn = route_of(doc, "tensor_network");
    EXPECT_EQ(tn["applies"], true);
    EXPECT_EQ(tn["why"], "not searched: a contraction search takes seconds to minutes; ask for a thorough check");
    // A route that was not searched still applies but carries no price at all: the members are
    // absent, not null or zero. That is why it must not win any kind in the loop below.
    for (const char* member : {"memory_bytes", "log2_work", "seconds_at_reference", "size"}) EXPECT_FALSE(tn.contains(member));
    for (const auto& [kind, entry] : doc["cheapest"].items()) {
        // An entry of cheapest need not be an object, so only those that name a route are looked
        // at.
        if (entry.is_object()) {
            EXPECT_NE(entry["route"], "tensor_network") << kind;
        }
    }
    EXPECT_NE(doc["cheapest"]["expectations"]["route"], "light_cone");
}

// The whole route entries are compared, numbers included, so the contraction search has to be
// repeatable for a given program. The t gate keeps the circuit outside the Clifford set, which
// makes the stabilizer route give its reason for not applying.
TEST(Shortcuts, ThoroughPricesTheNetworkTheSameEveryTime) {
    const std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[4] q; h q[0]; t q[0]; cx q[0], q[3]; cx q[1], q[2];";
    const Json a = shortcuts(qasm, true), b = shortcuts(qasm, true);
    EXPECT_EQ(route_of(a, "tensor_network"), route_of(b, "tensor_network"));
    EXPECT_TRUE(route_of(a, "tensor_network").contains("log2_work"));
    EXPECT_TRUE(route_of(a, "tensor_network")["why"].get<std::string>().starts_with(
        "one amplitude by the contraction tree the search finds: its largest intermediate 2^"));
    EXPECT_TRUE(route_of(a, "stabilizer")["why"].get<std::string>().starts_with("not a Clifford circuit: "));
}

// A failed answer holds ok and error and nothing else. The error must be the very text that
// run_request gives for the same program, so the two entry points cannot drift apart.
TEST(Shortcuts, ProgramThatDoesNotReadAnswersOnlyTheError) {
    const Json doc = shortcuts("OPENQASM 3.0; qubit[2] q; nonsense q[0];");
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["ok"], false);
    auto checked = run_request(Json{{"qasm", "OPENQASM 3.0; qubit[2] q; nonsense q[0];"}});
    ASSERT_FALSE(checked);
    EXPECT_EQ(doc["error"], checked.error());
    EXPECT_EQ(shortcuts_work(Json::object())["ok"], false);
    // A string is not taken for a boolean: "yes" is refused with an error, not read as true.
    EXPECT_EQ(shortcuts_work(Json{{"qasm", "OPENQASM 3.0; qubit q;"}, {"thorough", "yes"}})["error"],
              "the argument thorough is true or false");
    // The reply text has to stay on a single line, with no newline even at its end.
    EXPECT_EQ(shortcuts_reply(Json{{"qasm", "OPENQASM 3.0; qubit q;"}}).find('\n'), std::string::npos);
}

// The x on qubit 1 depends on a measurement made earlier in the program, so there is no fixed gate
// list to analyse. The four structural routes share one reason, while the state vector still
// applies.
TEST(Shortcuts, DynamicProgramSkipsTheStructuralRoutes) {
    const Json doc = shortcuts(
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit b; h q[0]; b = measure q[0]; if (b) x q[1];");
    for (const char* name : {"cutrank", "mps", "light_cone", "tensor_network"}) {
        EXPECT_EQ(route_of(doc, name)["why"],
                  "the program measures in the middle, resets after a gate or acts on what it measured")
            << name;
        EXPECT_EQ(route_of(doc, name)["applies"], false);
    }
    EXPECT_EQ(route_of(doc, "statevector")["applies"], true);
}

// The h and t gates each act on one qubit, so every cut keeps bond 2^0 and the position falls back
// to cut 0.
TEST(Shortcuts, ProductStateAndWideStateVector) {
    const Json doc = shortcuts("OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; h q[0]; t q[1];");
    EXPECT_EQ(route_of(doc, "mps")["why"], "no gate entangles across any cut: a product state");
    EXPECT_EQ(route_of(doc, "mps")["size"], Json::parse(R"({"log2_bond": 0.0, "at_cut": 0})"));
    // 2^2000 amplitudes are beyond a double, whose largest value is just under 2^1024. The bytes
    // and seconds are therefore null, while the base-2 logarithm of the work still fits and stays
    // a number.
    const Json wide = shortcuts("OPENQASM 3.0; include \"stdgates.inc\"; qubit[2000] q; t q[0];");
    EXPECT_TRUE(route_of(wide, "statevector")["memory_bytes"].is_null());
    EXPECT_TRUE(route_of(wide, "statevector")["seconds_at_reference"].is_null());
    EXPECT_TRUE(route_of(wide, "statevector")["log2_work"].is_number());
}

TEST(ShortcutsRoutes, SchmidtRanksAndBonds) {
    const SvOp swap{{0, 1}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0},
                             {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}};
    EXPECT_EQ(operator_schmidt_rank(swap, {true, false}), 4u);
    // The swap has Schmidt rank 4, which alone would allow a bond of 2^2, but a cut with one qubit
    // on a side cannot hold more than 2^1. The list has one entry more than there are qubits, and
    // both ends are 0.
    EXPECT_EQ(mps_bond_bound(2, std::vector<SvOp>{swap}), (std::vector<double>{0, 1, 0}));
    const SvOp cx{{0, 3}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0},
                           {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}};
    EXPECT_EQ(mps_bond_bound(4, std::vector<SvOp>{cx}), (std::vector<double>{0, 1, 1, 1, 0}));
    // With no qubits the width is 0. With qubits but no gates, each cone is just its own qubit, so
    // the width is 1 and the tie goes to qubit 0.
    EXPECT_EQ(widest_light_cone(0, {}).width, 0u);
    const LightCone empty = widest_light_cone(3, {});
    EXPECT_EQ(empty.width, 1u);
    EXPECT_EQ(empty.qubit, 0u);
    EXPECT_EQ(probe_bits(16), probe_bits(16));
    EXPECT_EQ(round2(2.345), 2.35);
}

// Byte counts step by 1024, so 1000 stays in bytes, and a decimal is shown below ten units: 1536
// gives 1.5 KiB, 10240 gives 10 KiB. The durations are 2^w operations at 1e10 per second: 2^40 is
// about 1.1e12, hence 110 s, and 2^50 takes about 112,590 s, hence 31 hours.
TEST(ShortcutsAnswer, NumberTexts) {
    const std::pair<double, std::string> bytes[] = {{1536, "1.5 KiB"}, {10240, "10 KiB"}, {8589934592.0, "8.0 GiB"},
                                                    {128, "128 bytes"}, {0, "0 bytes"},   {1000, "1000 bytes"}};
    for (const auto& [x, text] : bytes) EXPECT_EQ(describe_bytes(x), text);
    const std::pair<double, std::string> times[] = {{20, "under a millisecond"}, {30, "107 ms"},       {40, "110 s"},
                                                    {50, "31 hours"},            {60, "3.7e0 years"}, {80, "3.8e6 years"}};
    for (const auto& [w, text] : times) EXPECT_EQ(describe_duration(std::exp2(w) / 1e10), text) << w;
    EXPECT_EQ(describe_duration(NAN), "NaN years");
}

}  // namespace
}  // namespace vop::shortcuts
