/*
 * Checks the import of documents that list qubits, resonators and, for each gate implementation,
 * the places where it runs. The names become positions in one list, and the loci are turned into
 * gates and coupling over those positions. One document exercises the accepted path, and a table
 * of small broken ones pins the refusal texts.
 */
#include <gtest/gtest.h>

#include "import_support.hpp"

namespace vop::targets {
namespace {

using testing::coupling_text;
using testing::error_of;
using testing::gate_lines;
using testing::import_text;
using testing::parse_json;

// Holds deliberate overlaps: prx runs on QB1 in two implementations, and cz and move share the
// locus of QB1 and CR1.
const char* const two_and_one =
    R"({"qubits": ["QB1", "QB2"], "computational_resonators": ["CR1"],
        "gates": {"prx": {"implementations": {"drag": {"loci": [["QB1"], ["QB2"]]}, "other": {"loci": [["QB1"]]}}},
                  "cz": {"implementations": {"tgss": {"loci": [["QB1", "CR1"], ["QB2", "CR1"]]}}},
                  "Measure": {"implementations": {"m": {"loci": [["QB1", "QB2", "CR1"]]}}},
                  "move": {"implementations": {"tgss": {"loci": [["QB1", "CR1"]]}}}},
        "calibration_set_id": "cal-7"})";

TEST(DynamicArchitecture, QubitsResonatorsAndLoci) {
    auto t = import_text(two_and_one);
    ASSERT_TRUE(t) << t.error();
    // Resonators follow the qubits in the same list, so CR1 has index 2 and its label survives.
    ASSERT_EQ(t->qubits.size(), 3u);
    EXPECT_EQ(t->qubits[0].label, "QB1");
    EXPECT_EQ(t->qubits[2].label, "CR1");
    EXPECT_TRUE(t->qubits[2].resonator);
    EXPECT_FALSE(t->qubits[1].resonator);
    // Loci from different implementations of a gate are merged, so prx [0] appears once. Measure
    // yields no gate, and its three-place locus adds no coupling.
    EXPECT_EQ(gate_lines(*t), (std::vector<std::string>{"cz [0, 2]", "cz [1, 2]", "move [0, 2]", "prx [0]", "prx [1]"}));
    // The pair [0,2] comes from both cz and move but is listed once.
    EXPECT_EQ(coupling_text(*t), "[[0,2],[1,2]]");
    EXPECT_EQ(t->name, "imported");
    EXPECT_EQ(t->calibration.id, "cal-7");
    EXPECT_EQ(t->source.format, "dynamic-architecture");
    // Without a calibration_set_id, the identity falls back to the content hash of the whole
    // document, computed here after the name is added.
    Json unnamed = parse_json(two_and_one);
    unnamed.erase("calibration_set_id");
    unnamed["name"] = "garnet";
    auto u = import_target(unnamed, std::nullopt, std::nullopt);
    ASSERT_TRUE(u) << u.error();
    EXPECT_EQ(u->calibration.id, document_content_id(unnamed));
    EXPECT_EQ(u->name, "garnet");
}

TEST(DynamicArchitecture, Refusals) {
    struct Case {
        const char* doc;
        const char* message;
    };
    // A resonator alone does not make a target, and a name must be unique across both lists, not
    // just within one. A locus must be a list of distinct, listed names. The last case has a
    // well-formed locus and is refused because prx would act on a resonator.
    const Case cases[] = {
        {R"({"qubits": [], "computational_resonators": ["CR1"], "gates": {}})",
         "0 qubits and 1 resonators; a target has 1 to 2048 places, a qubit among them"},
        {R"({"qubits": ["QB1", "QB1"], "gates": {}})", "a name is listed twice among the qubits and resonators"},
        {R"({"qubits": ["QB1"], "computational_resonators": ["QB1"], "gates": {}})",
         "a name is listed twice among the qubits and resonators"},
        {R"({"qubits": ["QB1", 2], "gates": {}})", "qubits lists names"},
        {R"({"qubits": ["QB1"], "computational_resonators": "CR1", "gates": {}})", "computational_resonators lists names"},
        {R"({"qubits": ["QB1"]})", "gates maps each gate to its implementations"},
        {R"({"qubits": ["QB1"], "gates": {"X": 1}})", "gates.X.implementations maps each implementation to its loci"},
        {R"({"qubits": ["QB1"], "gates": {"x": {"implementations": {"a": {}}}}})", "gates.x.implementations.a.loci lists where it runs"},
        {R"({"qubits": ["QB1", "QB2"], "gates": {"cz": {"implementations": {"a": {"loci": [["QB1", "QB9"]]}}}}})",
         "gates.cz: the locus [\"QB1\",\"QB9\"] names a place not listed"},
        {R"({"qubits": ["QB1"], "gates": {"prx": {"implementations": {"a": {"loci": ["QB1"]}}}}})",
         "gates.prx: the locus \"QB1\" is a list of names"},
        {R"({"qubits": ["QB1"], "gates": {"cz": {"implementations": {"a": {"loci": [["QB1", "QB1"]]}}}}})",
         "gates.cz: the locus [\"QB1\",\"QB1\"] names one place twice"},
        {R"({"qubits": ["QB1"], "computational_resonators": ["CR1"], "gates": {"prx": {"implementations": {"a": {"loci": [["CR1"]]}}}}})",
         "gate prx on [1]: a resonator takes no one-qubit gate"},
    };
    for (const Case& c : cases) {
        // Naming the format lets documents without a gates member reach this reader.
        EXPECT_EQ(error_of(import_text(c.doc, std::string_view("dynamic-architecture"))), c.message) << c.doc;
    }
    std::string wide = R"({"qubits": [)";
    // Writes the names q0 to q2048, which is 2049 places, one more than allowed. This document is
    // long, so it is built here and not in the table.
    for (int i = 0; i < 2049; ++i) wide += (i ? ",\"q" : "\"q") + std::to_string(i) + "\"";
    wide += R"(], "gates": {}})";
    EXPECT_EQ(error_of(import_text(wide)), "2049 qubits and 0 resonators; a target has 1 to 2048 places, a qubit among them");
}

}  // namespace
}  // namespace vop::targets
