/*
 * Checks that a target document survives being read and written back, that a malformed one is
 * refused with an exact message, and that the digest follows the content. Most tests start from
 * the literal base_text: they parse a fresh copy, edit the Json tree and hand it to read_target,
 * which gives either a Target or an error text. Accepted targets go on to target_to_json and
 * target_digest, so written text, re-read value and digest can be compared. The random round trip
 * draws its targets from random_target.hpp instead. Since each test builds its own document, they
 * can run in any order.
 */
#include "targets/document.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "json/json_text.hpp"
#include "random_target.hpp"

namespace vop::targets {
namespace {

// A syntax error is recorded with ADD_FAILURE, because the ASSERT macros return void and cannot be
// used in a function that returns a value. The test then goes on with a null Json.
Json parse(std::string_view text) {
    auto value = read_json_text(text);
    if (!value) ADD_FAILURE() << value.error();
    return value ? *value : Json();
}

// Three qubits on a line, every optional field used once.
const char* const base_text = R"({
  "format": "vop.rodavar.target/1",
  "name": "line-3",
  "source": {"format": "test", "note": "written by hand"},
  "calibration": {"id": "c1", "timestamp": "today"},
  "qubits": [
    {"qubit": 0, "label": "A", "t1_us": 100, "t2_us": 50.5, "frequency_ghz": 5, "readout": {"p01": 0.01, "p10": 0.03}, "measure_ns": 1000},
    {"qubit": 1},
    {"qubit": 2, "resonator": true}
  ],
  "gates": [
    {"gate": "x", "qubits": [1], "error": 0.001, "duration_ns": 35},
    {"gate": "move", "qubits": [1, 2]},
    {"gate": "x", "qubits": [0]},
    {"gate": "cz", "qubits": [1, 0], "error": 0.01}
  ],
  "coupling": [[1, 2], [0, 1], [2, 1]]
})";

// The document lists gates and pairs out of order, and the result must come back sorted. Gates go
// by name and then by qubits: x[1], move[1,2], x[0], cz[1,0] become cz, move, x[0], x[1]. The
// qubits inside a gate keep their order, so cz stays on [1,0].
TEST(ReadTarget, ReadsAndWritesBackInOrder) {
    auto t = read_target(parse(base_text));
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->name, "line-3");
    // From [1,2], [0,1], [2,1]: each pair is turned lower index first, the pairs are sorted, and
    // [2,1] falls together with [1,2], leaving two.
    EXPECT_EQ(t->coupling, (std::vector<TargetPair>{{0, 1}, {1, 2}}));
    EXPECT_TRUE(t->qubits[2].resonator);
    EXPECT_EQ(t->qubits[0].readout, (TargetReadout{0.01, 0.03}));
    const std::string written = target_to_json(*t).dump();
    // The exact text fixes the member order as well as the values. Whole numbers in measured
    // fields come out as floating point (100 becomes 100.0, 35 becomes 35.0), while qubit indices
    // stay integers. An optional field with no value is left out, not written as null, which is
    // why qubit 1 is just its index.
    EXPECT_EQ(written,
              R"({"format":"vop.rodavar.target/1","name":"line-3","source":{"format":"test","note":"written by hand"},)"
              R"("calibration":{"id":"c1","timestamp":"today"},"qubits":[{"qubit":0,"label":"A","t1_us":100.0,)"
              R"("t2_us":50.5,"frequency_ghz":5.0,"readout":{"p01":0.01,"p10":0.03},"measure_ns":1000.0},{"qubit":1},)"
              R"({"qubit":2,"resonator":true}],"gates":[{"gate":"cz","qubits":[1,0],"error":0.01},)"
              R"({"gate":"move","qubits":[1,2]},{"gate":"x","qubits":[0]},{"gate":"x","qubits":[1],"error":0.001,)"
              R"("duration_ns":35.0}],"coupling":[[0,1],[1,2]]})");
    // Reading the written form again must give an equal Target, so sorting and respelling the
    // numbers lose nothing that the comparison sees.
    auto again = read_target(target_to_json(*t));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *t);
}

TEST(ReadTarget, ACouplingWrittenBackSortedWithTheSameDigest) {
    Json a = parse(base_text);
    // The old gates include a move on [1,2], a pair the new coupling does not have, so the list is
    // emptied to leave the coupling as the only subject.
    a["gates"] = Json::array();
    a["qubits"][2].erase("resonator");
    // The pairs below name index 3, so a fourth qubit is added. Its index has to equal its
    // position in the list.
    a["qubits"].push_back({{"qubit", 3}});
    a["coupling"] = parse("[[3, 1], [1, 3], [0, 1]]");
    auto t = read_target(a);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(target_to_json(*t)["coupling"].dump(), "[[0,1],[1,3]]");
    a["coupling"] = parse("[[0, 1], [1, 3]]");
    auto sorted = read_target(a);
    ASSERT_TRUE(sorted);
    // The digest belongs to the target as read, not to the text: [[3,1],[1,3],[0,1]] and
    // [[0,1],[1,3]] both become the same two sorted pairs and must hash alike.
    EXPECT_EQ(target_digest(*t), target_digest(*sorted));
}

// Calibration may be missing, whereas a missing source is refused. Absence reads as a default
// TargetCalibration, and the writer still puts the member in, so a document without it and one
// with an empty object end up in the same form.
TEST(ReadTarget, NoCalibrationIsWrittenAsAnEmptyObject) {
    Json doc = parse(base_text);
    doc.erase("calibration");
    auto t = read_target(doc);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->calibration, TargetCalibration{});
    EXPECT_EQ(target_to_json(*t)["calibration"].dump(), "{}");
}

// Values right at the edge that still pass. Refusals holds several of their neighbours on the
// other side, such as a label of 401 bytes or an empty qubit list.
TEST(ReadTarget, Limits) {
    Json doc = parse(base_text);
    doc["qubits"][0]["label"] = std::string(400, 'l');
    EXPECT_TRUE(read_target(doc));
    // Negative zero compares equal to zero, so a field that takes 0 or more accepts it. The edit
    // stays in the document for the next step, and since this reading succeeds, the error after it
    // can come only from t1_us.
    doc["qubits"][0]["measure_ns"] = -0.0;
    EXPECT_TRUE(read_target(doc));
    // A time is above 0: -0 counts as 0 or more, not as a time.
    doc["qubits"][0]["t1_us"] = -0.0;
    EXPECT_EQ(read_target(doc).error(), "qubits[0].t1_us is -0; it is a positive time");
    Json wide = parse(base_text);
    wide["gates"] = Json::array();
    wide["coupling"] = Json::array();
    wide["qubits"] = Json::array();
    // 2048 is the largest count allowed, so the highest index is 2047. Gates and coupling were
    // emptied above so that the count alone is on trial.
    for (int i = 0; i < 2048; ++i) wide["qubits"].push_back({{"qubit", i}});
    auto t = read_target(wide);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->qubits.size(), 2048u);
}

using Edit = std::function<void(Json&)>;

// Each case breaks base_text in one place, or replaces it outright, and compares the whole error
// text. A change of wording in the reader therefore has to be made here too.
TEST(ReadTarget, Refusals) {
    // The tag is looked at before the field names: the device description has a foreign
    // "backend_name", yet it gets this message and not the one about an unknown field.
    const std::string tag_message =
        "a target document says \"format\": \"vop.rodavar.target/1\" (vop-quantum targets import reads the formats "
        "devices publish)";
    // The tail shared by the two cases with an unknown top-level field. It names the accepted
    // fields in order, so a new field in the format changes this string.
    const std::string fields =
        "; the fields are format, name, source, calibration, qubits, gates, coupling";
    // The label in what is only printed when a case fails; edit changes the parsed document in
    // place.
    struct Case {
        const char* what;
        Edit edit;
        std::string message;
    };
    // Some cases turn on how a value is written or on a bound. An index given as 2.0 or 1.0 is
    // refused although it equals an integer. With t1_us 40 the limit for t2_us is 80, so 81 fails.
    // In "gate twice" a copy of x on [1] goes to the end of the list; base_text shows that
    // unsorted gates are accepted, so it is the repetition that is refused.
    const std::vector<Case> cases = {
        {"not an object", [](Json& d) { d = Json::array(); }, "a target is a JSON object"},
        {"no format", [](Json& d) { d.erase("format"); }, tag_message},
        {"another version", [](Json& d) { d["format"] = "vop.rodavar.target/2"; }, tag_message},
        {"format a number", [](Json& d) { d["format"] = 1; }, tag_message},
        {"a device description", [](Json& d) { d = Json{{"backend_name", "x"}, {"n_qubits", 2}}; }, tag_message},
        {"budget", [](Json& d) { d["budget"] = 1; }, "the target: no field \"budget\" in vop.rodavar.target/1" + fields},
        {"resonators", [](Json& d) { d["resonators"] = Json::array(); },
         "the target: no field \"resonators\" in vop.rodavar.target/1" + fields},
        {"no name", [](Json& d) { d.erase("name"); }, "a target has a \"name\""},
        {"name a number", [](Json& d) { d["name"] = 3; }, "a target has a \"name\""},
        {"source missing", [](Json& d) { d.erase("source"); }, "a target has a \"source\": {\"format\"}"},
        {"source a string", [](Json& d) { d["source"] = "x"; }, "a target has a \"source\": {\"format\"}"},
        {"source field", [](Json& d) { d["source"]["by"] = 1; },
         "source: no field \"by\" in vop.rodavar.target/1; the fields are format, note"},
        {"source format", [](Json& d) { d["source"].erase("format"); }, "source.format is a string"},
        {"source note", [](Json& d) { d["source"]["note"] = std::string(401, 'x'); },
         "source.note is a string of at most 400 bytes"},
        {"calibration a list", [](Json& d) { d["calibration"] = Json::array(); }, "calibration is an object"},
        {"calibration field", [](Json& d) { d["calibration"]["when"] = 1; },
         "calibration: no field \"when\" in vop.rodavar.target/1; the fields are id, timestamp"},
        {"calibration id", [](Json& d) { d["calibration"]["id"] = nullptr; },
         "calibration.id is a string of at most 400 bytes"},
        {"calibration timestamp", [](Json& d) { d["calibration"]["timestamp"] = 5; },
         "calibration.timestamp is a string of at most 400 bytes"},
        {"no qubits", [](Json& d) { d.erase("qubits"); }, "a target lists its \"qubits\""},
        {"empty qubits", [](Json& d) { d["qubits"] = Json::array(); }, "a target has 1 to 2048 qubits"},
        {"qubit not an object", [](Json& d) { d["qubits"][1] = 1; }, "qubits[1] is an object"},
        {"qubit field", [](Json& d) { d["qubits"][1]["t3"] = 1; },
         "qubits[1]: no field \"t3\" in vop.rodavar.target/1; the fields are qubit, label, resonator, t1_us, t2_us, "
         "frequency_ghz, readout, measure_ns"},
        {"qubit out of order", [](Json& d) { d["qubits"][2]["qubit"] = 3; },
         "qubits[2].qubit is 2: the qubits are listed in order"},
        {"qubit written 2.0", [](Json& d) { d["qubits"][2]["qubit"] = 2.0; },
         "qubits[2].qubit is 2: the qubits are listed in order"},
        {"qubit missing", [](Json& d) { d["qubits"][1].erase("qubit"); },
         "qubits[1].qubit is 1: the qubits are listed in order"},
        {"readout a list", [](Json& d) { d["qubits"][0]["readout"] = Json::array(); },
         "qubits[0].readout is {\"p01\", \"p10\"}"},
        {"readout field", [](Json& d) { d["qubits"][0]["readout"]["p11"] = 0; },
         "qubits[0].readout: no field \"p11\" in vop.rodavar.target/1; the fields are p01, p10"},
        {"readout half", [](Json& d) { d["qubits"][0]["readout"].erase("p10"); }, "qubits[0].readout has p10"},
        {"readout p01 range", [](Json& d) { d["qubits"][0]["readout"]["p01"] = 2; },
         "qubits[0].readout.p01 is 2; it is a number from 0 to 1"},
        {"resonator false", [](Json& d) { d["qubits"][0]["resonator"] = false; },
         "qubits[0].resonator is written only as true, for a computational resonator"},
        {"resonator 1", [](Json& d) { d["qubits"][0]["resonator"] = 1; },
         "qubits[0].resonator is written only as true, for a computational resonator"},
        {"label 401", [](Json& d) { d["qubits"][0]["label"] = std::string(401, 'l'); },
         "qubits[0].label is a string of at most 400 bytes"},
        {"t1 null", [](Json& d) { d["qubits"][0]["t1_us"] = nullptr; }, "qubits[0].t1_us is a number"},
        {"t1 negative", [](Json& d) { d["qubits"][0]["t1_us"] = -1; }, "qubits[0].t1_us is -1; it is a positive time"},
        {"t1 0", [](Json& d) { d["qubits"][0]["t1_us"] = 0; }, "qubits[0].t1_us is 0; it is a positive time"},
        {"t1 0.0", [](Json& d) { d["qubits"][1]["t1_us"] = 0.0; }, "qubits[1].t1_us is 0; it is a positive time"},
        {"t2 0", [](Json& d) { d["qubits"][2]["t2_us"] = 0; }, "qubits[2].t2_us is 0; it is a positive time"},
        {"t2 past 2·t1", [](Json& d) { d["qubits"][2]["t1_us"] = 40, d["qubits"][2]["t2_us"] = 81; },
         "qubits[2]: t2_us (81) is at most 2·t1_us (80)"},
        {"measure text", [](Json& d) { d["qubits"][0]["measure_ns"] = "1"; }, "qubits[0].measure_ns is a number"},
        {"no gates", [](Json& d) { d.erase("gates"); }, "a target lists its \"gates\""},
        {"gate not an object", [](Json& d) { d["gates"][0] = Json::array(); }, "gates[0] is an object"},
        {"gate field", [](Json& d) { d["gates"][0]["kind"] = 1; },
         "gates[0]: no field \"kind\" in vop.rodavar.target/1; the fields are gate, qubits, error, duration_ns"},
        {"gate qubits missing", [](Json& d) { d["gates"][0].erase("qubits"); }, "gates[0].qubits is a list"},
        {"gate qubit 2048", [](Json& d) { d["gates"][0]["qubits"] = Json::array({2048}); },
         "gates[0].qubits holds qubit indices"},
        {"gate qubit -1", [](Json& d) { d["gates"][0]["qubits"] = Json::array({-1}); },
         "gates[0].qubits holds qubit indices"},
        {"gate qubit 1.0", [](Json& d) { d["gates"][0]["qubits"] = Json::array({1.0}); },
         "gates[0].qubits holds qubit indices"},
        {"gate name", [](Json& d) { d["gates"][0]["gate"] = 1; }, "gates[0].gate is a string"},
        {"gate error", [](Json& d) { d["gates"][0]["error"] = 1.5; }, "gates[0].error is 1.5; it is a number from 0 to 1"},
        {"gate duration", [](Json& d) { d["gates"][0]["duration_ns"] = -3; },
         "gates[0].duration_ns is -3; it is a number 0 or more"},
        {"no coupling", [](Json& d) { d.erase("coupling"); },
         "a target lists its \"coupling\" (empty when no pair is coupled)"},
        {"pair of three", [](Json& d) { d["coupling"][0] = Json::array({0, 1, 2}); },
         "the coupled pair [0,1,2] is two qubit indices"},
        {"pair 2048", [](Json& d) { d["coupling"][0] = Json::array({0, 2048}); },
         "the coupled pair [0,2048] is two different qubit indices"},
        {"pair same", [](Json& d) { d["coupling"][0] = Json::array({2, 2}); },
         "the coupled pair [2,2] is two different qubit indices"},
        {"gate twice", [](Json& d) { d["gates"].push_back(d["gates"][0]); },
         "the gate x on [1] is listed twice, or out of order"},
        {"long name", [](Json& d) { d["name"] = std::string(201, 'n'); }, "a target's name is 1 to 200 bytes"},
    };
    for (const Case& c : cases) {
        // Parsed anew for every case, because the edit alters the document and would otherwise
        // carry over into the next one.
        Json doc = parse(base_text);
        c.edit(doc);
        auto t = read_target(doc);
        // An accepted document ends the test here, since there would be no error to read on the
        // next line. A wrong message only marks a failure, and the remaining cases still run.
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error(), c.message) << c.what;
    }
}

// With two faults in one document the reported one is fixed by the order of checks: unknown fields
// before missing ones, and within a qubit the resonator before t1_us. Reordering the reader's
// checks would change what users see.
TEST(ReadTarget, TheFirstFaultWins) {
    Json doc = parse(base_text);
    doc["budget"] = 1;
    doc.erase("name");
    // rfind with position 0 can match only at the start, so this is a prefix test; the list of
    // fields after it is left to Refusals.
    EXPECT_EQ(read_target(doc).error().rfind("the target: no field \"budget\"", 0), 0u);
    Json late = parse(base_text);
    late["qubits"][0]["t1_us"] = -1;
    late["qubits"][0]["resonator"] = false;
    EXPECT_EQ(read_target(late).error(), "qubits[0].resonator is written only as true, for a computational resonator");
}

TEST(TargetDigest, EveryValueCounts) {
    auto base = read_target(parse(base_text));
    ASSERT_TRUE(base);
    const std::string digest = target_digest(*base);
    // 64 lowercase hexadecimal digits, which is 256 bits.
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Every edit has to leave a valid document, as a digest needs a target that was read. The last
    // one turns cz from [1,0] to [0,1]: direction counts in a gate, though it does not in a
    // coupling pair.
    const std::vector<Edit> edits = {
        [](Json& d) { d["name"] = "line-3b"; },
        [](Json& d) { d["source"]["format"] = "other"; },
        [](Json& d) { d["source"].erase("note"); },
        [](Json& d) { d["calibration"]["id"] = "c2"; },
        [](Json& d) { d["calibration"].erase("timestamp"); },
        [](Json& d) { d["qubits"][0]["t1_us"] = 100.5; },
        [](Json& d) { d["qubits"][0]["readout"]["p10"] = 0.02; },
        [](Json& d) { d["qubits"][0]["label"] = "B"; },
        [](Json& d) { d["gates"][0]["duration_ns"] = 36; },
        [](Json& d) { d["gates"][3]["qubits"] = Json::array({0, 1}); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        Json doc = parse(base_text);
        edits[i](doc);
        auto t = read_target(doc);
        ASSERT_TRUE(t) << i << ": " << t.error();
        // Each digest is compared with that of the unedited document, not with those of the other
        // edits.
        EXPECT_NE(target_digest(*t), digest) << i;
    }
}

// Written, then read back in another spelling: members shuffled, pairs reversed and repeated,
// gates and pairs out of order, numbers as 50, 50.0 or 5e1.
TEST(ReadTarget, RandomTargetsRoundTrip) {
    // The seed settles both the target and its respelling, so the number printed on failure is
    // enough to repeat a case.
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const Target original = testing::random_target(seed);
        const std::string text = testing::respelled_document(target_to_json(original), seed);
        auto back = read_target(parse(text));
        ASSERT_TRUE(back) << seed << ": " << back.error() << "\n" << text;
        EXPECT_EQ(*back, original) << seed << "\n" << text;
        // Equal targets must also hash alike; this would catch a digest that depends on something
        // equality does not look at.
        EXPECT_EQ(target_digest(*back), target_digest(original)) << seed;
    }
}

TEST(ReadTarget, NumbersInEverySpellingReadAlike) {
    std::vector<std::string> digests;
    for (const char* spelling : {"50", "50.0", "5e1", "5.0E+1", "500e-1"}) {
        Json doc = parse(base_text);
        // The spelling goes through the JSON reader as text. Written as C++ numbers, the five
        // forms would be the same value before the test began.
        doc["qubits"][0]["t1_us"] = parse(spelling);
        auto t = read_target(doc);
        ASSERT_TRUE(t) << spelling;
        EXPECT_EQ(t->qubits[0].t1_us, 50.0);
        digests.push_back(target_digest(*t));
    }
    // Matching the first digest is enough: if all equal it, they equal each other.
    for (const std::string& d : digests) EXPECT_EQ(d, digests[0]);
}

}  // namespace
}  // namespace vop::targets
