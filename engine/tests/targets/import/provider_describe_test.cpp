/*
 * Checks how a device's describe answer becomes a target: native gate names are spread over places
 * and coupled pairs, then given durations and calibration errors. gate_lines shows the gates
 * ordered by name and then by place, which is what the fixed line indexes below rely on, so a new
 * gate name shifts the lines after it. all_five is shared but never modified; the calibration test
 * edits a parsed copy. Refusals are compared as whole messages.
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

// gpi2 has no duration, and provider, provenance and calibration are absent, so the first test
// sees what the importer does without them.
const char* const all_five =
    R"({"qubits": 5, "native_gates": ["gpi", "gpi2", "zz"], "connectivity": "all",
        "durations": {"unit": "us", "gates": {"gpi": 10, "zz": 210}, "measure": 150}})";

// The 20 gates are 5 gpi, 5 gpi2 and one zz for each of the 5 * 4 / 2 = 10 pairs.
TEST(ProviderDescribe, AllToAll) {
    auto t = import_text(all_five);
    ASSERT_TRUE(t) << t.error();
    ASSERT_EQ(t->qubits.size(), 5u);
    // The one measure time, 150 us, is given to every qubit as 150000 ns.
    for (const auto& q : t->qubits) EXPECT_EQ(q.measure_ns, 150000.0);
    const auto lines = gate_lines(*t);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "gpi [0] d=10000.0");
    EXPECT_EQ(lines[5], "gpi2 [0]");
    EXPECT_EQ(lines[10], "zz [0, 1] d=210000.0");
    // A pair is listed once, with the lower place first.
    EXPECT_EQ(coupling_text(*t), "[[0,1],[0,2],[0,3],[0,4],[1,2],[1,3],[1,4],[2,3],[2,4],[3,4]]");
    // With no provider member, the word "provider" stands in for its name here and in the note.
    EXPECT_EQ(t->name, "provider:device");
    // Without a calibration id, the id is computed from the parsed document, so the same answer
    // gets the same id again.
    EXPECT_EQ(t->calibration.id, document_content_id(parse_json(all_five)));
    EXPECT_EQ(t->source.format, "provider-describe");
    EXPECT_EQ(t->source.note, "the open provider protocol's describe answer from provider");
}

// Adds a calibration, a provider and a provenance to a copy of all_five; the durations stay and
// the errors are joined to them.
TEST(ProviderDescribe, Calibration) {
    Json doc = parse_json(all_five);
    // rz is appended last, but its lines come before zz because gates are ordered by name.
    doc["native_gates"].push_back("rz");
    doc["calibration"] = parse_json(R"({"id": "c1", "qubits": [{"qubit": 0, "error_1q": 0.001, "readout_error": 0.02, "t1_us": 100}],
        "edges": [{"qubits": [1, 0], "error": 0.01}]})");
    doc["provider"] = "lab";
    doc["provenance"] = "simulator";
    // The document was edited as JSON, so it goes to import_target directly instead of through
    // import_text.
    auto t = import_target(doc, std::nullopt, std::nullopt);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->qubits[0].readout, (TargetReadout{0.02, 0.02}));
    EXPECT_EQ(t->qubits[0].t1_us, 100.0);
    EXPECT_FALSE(t->qubits[0].t2_us);
    const auto lines = gate_lines(*t);
    // error_1q of qubit 0 reaches its gpi and gpi2. Qubit 1 has no calibration entry, so its line
    // has a duration and no error.
    EXPECT_EQ(lines[0], "gpi [0] e=0.001 d=10000.0");
    EXPECT_EQ(lines[1], "gpi [1] d=10000.0");
    EXPECT_EQ(lines[5], "gpi2 [0] e=0.001");
    // rz on qubit 0 stays without an error even though that qubit has an error_1q.
    EXPECT_EQ(lines[10], "rz [0]");
    EXPECT_EQ(lines[15], "zz [0, 1] e=0.01 d=210000.0");
    EXPECT_EQ(lines[16], "zz [0, 2] d=210000.0");
    // An id in the calibration is used as it is, in place of the one computed from the content.
    EXPECT_EQ(t->calibration.id, "c1");
    EXPECT_EQ(t->name, "lab:device");
    EXPECT_EQ(t->source.note, "the open provider protocol's describe answer from lab, provenance simulator");
}

TEST(ProviderDescribe, ALaterCalibrationEntryOverridesFieldByField) {
    auto t = import_text(R"({"qubits": 1, "native_gates": ["x"], "connectivity": [],
        "calibration": {"qubits": [{"qubit": 0, "t1_us": 5, "t2_us": 6, "error_1q": 0.1}, {"qubit": 0, "t2_us": 7, "readout_error": 0.2}]}})");
    ASSERT_TRUE(t) << t.error();
    // The second entry has no t1_us, and the 5 from the first does not survive it. t2_us goes from
    // 6 to 7, while error_1q, which the second entry also leaves out, keeps its 0.1 on the gate.
    EXPECT_FALSE(t->qubits[0].t1_us);
    EXPECT_EQ(t->qubits[0].t2_us, 7.0);
    EXPECT_EQ(gate_lines(*t), std::vector<std::string>{"x [0] e=0.1"});
}

// prx is put on places 0 and 1 only, since place 2 is a resonator. A move's pair joins the
// coupling even though connectivity does not list it.
TEST(ProviderDescribe, Resonators) {
    auto t = import_text(R"({"qubits": 3, "resonators": [2], "moves": [[0, 2]], "native_gates": ["prx", "cz", "move"],
        "connectivity": [[0, 1]]})");
    ASSERT_TRUE(t) << t.error();
    // The order of native_gates decides which pairs a gate gets, though not the order of the
    // output: cz comes before move here, so it is not put on [0, 2].
    EXPECT_EQ(gate_lines(*t), (std::vector<std::string>{"cz [0, 1]", "move [0, 2]", "prx [0]", "prx [1]"}));
    EXPECT_EQ(coupling_text(*t), "[[0,1],[0,2]]");
    EXPECT_TRUE(t->qubits[2].resonator);
    EXPECT_FALSE(t->qubits[0].resonator);
    // With move first the cz goes on the move's pair too.
    auto moved_first = import_text(R"({"qubits": 3, "resonators": [2], "moves": [[0, 2]], "native_gates": ["move", "cz"],
        "connectivity": [[0, 1]]})");
    ASSERT_TRUE(moved_first) << moved_first.error();
    EXPECT_EQ(gate_lines(*moved_first), (std::vector<std::string>{"cz [0, 1]", "cz [0, 2]", "move [0, 2]"}));
    // "all" leaves out the pairs of two resonators.
    auto all = import_text(R"({"qubits": 3, "resonators": [1, 2], "native_gates": [], "connectivity": "all"})");
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(coupling_text(*all), "[[0,1],[0,2]]");
}

TEST(ProviderDescribe, Refusals) {
    struct Case {
        const char* doc;
        const char* message;
    };
    // The checks run in the order qubits, native_gates, resonators, moves, connectivity, and the
    // first failure is reported, so a document here is valid up to the member under test. A move
    // is checked for its shape, then for places in range, then for being a qubit and a resonator
    // in that order. 2.0 is refused as a count because it is not a JSON integer. In the last case
    // [1, 0] is the same pair as [0, 1], so zz lands on it twice.
    const Case cases[] = {
        {"[]", "describe: qubits is the device's qubit count, 1 to 2048"},
        {R"({"qubits": 0})", "describe: qubits is the device's qubit count, 1 to 2048"},
        {R"({"qubits": 2049})", "describe: qubits is the device's qubit count, 1 to 2048"},
        {R"({"qubits": 2.0})", "describe: qubits is the device's qubit count, 1 to 2048"},
        {R"({"qubits": 2})", "describe: native_gates lists the device's gates"},
        {R"({"qubits": 2, "native_gates": [], "resonators": 1})",
         "describe: resonators lists the places that are computational resonators"},
        {R"({"qubits": 2, "native_gates": [], "resonators": [2]})", "describe: resonator 2 is not one of the device's 2 places"},
        {R"({"qubits": 2, "native_gates": [], "resonators": ["1"]})",
         "describe: resonator \"1\" is not one of the device's 2 places"},
        {R"({"qubits": 3, "native_gates": [], "resonators": [2], "moves": [[0]]})",
         "describe: the move [0] is not [qubit, resonator]"},
        {R"({"qubits": 3, "native_gates": [], "resonators": [2], "moves": [[3, 2]]})",
         "describe: qubit 3 is not one of the device's 3 places"},
        {R"({"qubits": 3, "native_gates": [], "resonators": [2], "moves": [[0, -2]]})",
         "describe: resonator -2 is not one of the device's 3 places"},
        {R"({"qubits": 3, "native_gates": [], "resonators": [2], "moves": [[2, 0]]})",
         "describe: the move [2,0] is not a qubit and a resonator"},
        {R"({"qubits": 3, "native_gates": [], "resonators": [2], "moves": [[0, 1]]})",
         "describe: the move [0,1] is not a qubit and a resonator"},
        {R"({"qubits": 3, "native_gates": [], "connectivity": "ring"})", "describe: connectivity is \"all\" or a list of pairs"},
        {R"({"qubits": 3, "native_gates": []})", "describe: connectivity is \"all\" or a list of pairs"},
        {R"({"qubits": 3, "native_gates": [], "connectivity": [[0, 1, 2]]})", "describe: the pair [0,1,2] is not two qubits"},
        {R"({"qubits": 3, "native_gates": [], "connectivity": [[0, 0]]})", "describe: the pair [0,0] is not two of the device's qubits"},
        {R"({"qubits": 70, "native_gates": [], "connectivity": "all"})", "describe: 70 qubits all connected; at most 64 are taken"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "durations": {"unit": "min", "measure": 1}})",
         "a time in unit min; the units read are s, ms, us and ns"},
        {R"({"qubits": 2, "native_gates": ["x"], "connectivity": [], "durations": {"unit": "dt", "gates": {"x": 1}}})",
         "a duration in units of dt needs the device's dt; give it in seconds"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"qubits": [{"qubit": 2}]}})",
         "describe: calibration.qubits[0].qubit is one of the device's qubits"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"qubits": [{"qubit": 0, "readout_error": 3}]}})",
         "readout_error is 3; it is a probability from 0 to 1"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"qubits": [{"qubit": 0, "error_1q": -1}]}})",
         "error_1q is -1; it is a probability from 0 to 1"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"edges": [{"qubits": [0, 1]}]}})",
         "describe: calibration.edges[0] is {\"qubits\": [a, b], \"error\"}"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"edges": [{"qubits": [0, "x"], "error": 0.1}]}})",
         "describe: calibration.edges[0] is {\"qubits\": [a, b], \"error\"}"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"edges": [{"qubits": [1, 1], "error": 0.1}]}})",
         "describe: calibration.edges[0] is not two of the device's qubits"},
        {R"({"qubits": 2, "native_gates": [], "connectivity": [], "calibration": {"edges": [{"qubits": [0, 1], "error": 2}]}})",
         "an edge's error is 2; it is a probability from 0 to 1"},
        {R"({"qubits": 2, "native_gates": ["zz"], "connectivity": [[0, 1], [1, 0]]})",
         "the gate zz on [0, 1] is listed twice, or out of order"},
    };
    // Naming the format sends even "[]", which has none of the expected members, to this importer.
    for (const Case& c : cases) EXPECT_EQ(error_of(import_text(c.doc, std::string_view("provider-describe"))), c.message) << c.doc;
    // A durations unit never used is never examined.
    EXPECT_TRUE(import_text(R"({"qubits": 1, "native_gates": ["x"], "connectivity": [], "durations": {"unit": "dt"}})"));
}

}  // namespace
}  // namespace vop::targets
