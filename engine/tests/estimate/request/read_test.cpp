/*
 * Checks how an estimate request is read from JSON into options and logical counts. The helpers
 * wrap extra members around a small Bell program, parse the text and return either the refusal
 * message or the word "read". The tests cover the defaults, the exact wording of refusals and
 * which one wins when several apply, qubits given field by field, and programs given as a counts
 * document.
 */
#include <gtest/gtest.h>

#include <string>

#include "estimate/request/read.hpp"
#include "json/json_text.hpp"

namespace {

using vop::estimate::Calibration;
using vop::estimate::ExportKind;
using vop::estimate::InstructionSet;
using vop::estimate::read_estimate_request;
using Json = nlohmann::ordered_json;

// The escapes are doubled because this text is pasted into JSON: C++ leaves a backslash and an n,
// and the JSON reader turns them into a newline.
const std::string read_bell = "OPENQASM 3.0;\\ninclude \\\"stdgates.inc\\\";\\nqubit[2] q;\\nh q[0];\\ncx q[0], q[1];\\nmeasure q;\\n";

Json read_parse(const std::string& text) {
    auto value = vop::read_json_text(text);
    EXPECT_TRUE(value.ok()) << text;
    // A text that does not parse is recorded as a failure and becomes null, so the caller can go
    // on.
    return value.ok() ? *value : Json();
}

std::string read_refusal(const std::string& text) {
    auto read = read_estimate_request(read_parse(text));
    // Success becomes a plain word, so a table can compare accepted and refused requests in the
    // same way.
    return read.ok() ? std::string("read") : read.error();
}

// A request with a Bell program and the given members.
std::string with_bell(const std::string& members) {
    // The comma is added only when there are members, since a trailing one would not be valid
    // JSON.
    return "{\"qasm\": \"" + read_bell + "\"" + (members.empty() ? "" : ", " + members) + "}";
}

TEST(EstimateRequest, Defaults) {
    // A null "counts" beside the program counts as absent; otherwise this would be refused for
    // giving two sources.
    const auto read = read_estimate_request(read_parse(with_bell("\"counts\": null")));
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& o = read->options;
    EXPECT_EQ(o.budget, 0.001);
    // Left out, the slowdown limit is 256, well under the 4096 a request may ask for.
    EXPECT_EQ(o.max_slowdown, 256u);
    EXPECT_EQ(o.calibration, Calibration::exact_matching);
    EXPECT_EQ(o.export_kind, ExportKind::none);
    EXPECT_FALSE(o.clock.reaction_limited);
    EXPECT_EQ(o.qubit.name, "ns-e4");
    EXPECT_EQ(o.qubit.label, "(ns, 1e-4)");
    EXPECT_EQ(o.qubit.gate_ns, 50);
    EXPECT_EQ(o.qubit.meas_ns, 100);
    EXPECT_EQ(o.qubit.clifford_error, 0.0001);
    EXPECT_EQ(o.qubit.t_error, 0.0001);
    EXPECT_EQ(read->counts.origin, "circuit");
    // Naming the default qubit must give the same one as leaving it out.
    const auto named = read_estimate_request(read_parse(with_bell("\"qubit\": \"ns-e4\"")));
    EXPECT_EQ(named->options.qubit.label, o.qubit.label);
    // Every option here differs from its default, so a member that was ignored would show. The
    // slowdown is at its upper limit, which is allowed.
    const auto meas = read_estimate_request(read_parse(with_bell("\"qubit\": \"meas-e6\", \"max_slowdown\": 4096, \"budget\": 0.5, "
                                                            "\"calibration\": \"assumed\", \"export\": \"routine\", \"name\": \"x\"")));
    ASSERT_TRUE(meas.ok());
    EXPECT_EQ(meas->options.qubit.instruction_set, InstructionSet::measurement);
    EXPECT_EQ(meas->options.qubit.label, "(ns, 1e-6)*");
    EXPECT_EQ(meas->options.max_slowdown, 4096u);
    EXPECT_EQ(meas->options.budget, 0.5);
    EXPECT_EQ(meas->options.calibration, Calibration::assumed);
    EXPECT_EQ(meas->options.export_kind, ExportKind::routine);
    EXPECT_EQ(meas->options.name, "x");
}

TEST(EstimateRequest, RefusalsInTheirOrder) {
    struct Case {
        std::string request;
        std::string message;
    };
    // The messages are compared in full, so a change to their wording has to be made here too.
    const std::string budget = "\"budget\" is the probability the run may fail, between 0 and 1 (exclusive) [QE08]";
    const std::string slowdown = "\"max_slowdown\" is a whole number from 1 to 4096 [QE08]";
    // Order matters where a request has more than one fault. {"budget": 2} also lacks a program,
    // yet the budget is reported; the qubit with the instruction set "Gate" also lacks its
    // numbers, yet the instruction set is reported. The reaction time of 0.05 µs is a valid clock
    // by itself and fails only against the default qubit, whose measurement takes 100 ns, or 0.1
    // µs. A slowdown of 2.0 fails because it is not held as an integer.
    const Case cases[] = {
        {"[]",
         "an estimate's request is an object: {\"qasm\" | \"counts\" | \"routine\", \"budget\", \"qubit\", \"calibration\", "
         "\"max_slowdown\", \"clock\", \"export\"} [QE08]"},
        {"{\"budget\": 2}", budget},  // the budget before the missing program
        {with_bell("\"budget\": 1"), budget},
        {with_bell("\"budget\": 0"), budget},
        {with_bell("\"budget\": \"0.1\""), budget},
        {with_bell("\"qubit\": \"NS-E4\""),
         "\"qubit\": no reference qubit NS-E4; they are us-e3, us-e4, ns-e3, ns-e4, meas-e4, meas-e6 (or give one as an "
         "object) [QE08]"},
        {with_bell("\"qubit\": 3"), "\"qubit\" is a reference qubit's name or an object [QE08]"},
        {with_bell("\"qubit\": {\"gate_ns\": 1, \"meas_ns\": 1, \"clifford_error\": 0.001}"),
         "the qubit's \"t_error\" is a number between 0 and 1 (exclusive) [QE08]"},
        {with_bell("\"qubit\": {\"gate_ns\": 1e12, \"meas_ns\": 1, \"clifford_error\": 0.001, \"t_error\": 0.1}"),
         "the qubit's \"gate_ns\" is a number between 0 and 1000000000000 (exclusive) [QE08]"},
        {with_bell("\"qubit\": {\"instruction_set\": \"Gate\"}"), "\"instruction_set\" is gate or measurement, not Gate [QE08]"},
        {with_bell("\"calibration\": \"matching\""), "\"calibration\" is exact_matching (the default), union_find or assumed [QE08]"},
        {with_bell("\"max_slowdown\": 4097"), slowdown},
        {with_bell("\"max_slowdown\": 0"), slowdown},
        {with_bell("\"max_slowdown\": 2.0"), slowdown},
        {with_bell("\"max_slowdown\": -1"), slowdown},
        {with_bell("\"max_slowdown\": \"2\""), slowdown},
        {with_bell("\"export\": \"json\""), "\"export\" is counts (the logical-counts document) or routine (the routine document) [QE08]"},
        {with_bell("\"clock\": 5"),
         "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a tick of "
         "the reaction time, t \u00b5s, above 0 and below 1e9 [QE08]"},
        {with_bell("\"clock\": {\"reaction_us\": 0.05}"),
         "a reaction time of 0.05 \u00b5s is shorter than a measurement on this qubit, 0.1 \u00b5s, and a reaction "
         "includes the measurement it reacts to [QE08]"},
        {"{}", "give \"qasm\" (the program), \"counts\" (a logical-counts document) or \"routine\" (a routine document) [QE08]"},
        {with_bell("\"routine\": {}"), "give one of \"qasm\", \"counts\" and \"routine\", not qasm and routine [QE08]"},
        {with_bell("\"routine\": {}, \"counts\": {}"),
         "give one of \"qasm\", \"counts\" and \"routine\", not qasm and counts and routine [QE08]"},
        {"{\"qasm\": 5}", "\"qasm\" is the program's text [QE08]"},
        {"{\"routine\": {\"version\": \"v1\", \"program\": 5}}", ": a routine is an object [QE07]"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_refusal(c.request), c.message) << c.request;
    // The upper limit itself is accepted, one below the refused 4097.
    EXPECT_EQ(read_refusal(with_bell("\"max_slowdown\": 4096")), "read");
    // A reaction exactly as long as the 0.1 µs measurement is allowed; only a shorter one is
    // refused.
    EXPECT_EQ(read_refusal(with_bell("\"clock\": {\"reaction_us\": 0.1}")), "read");
    // An instruction set that is not text does not cause a refusal, unlike the misspelt name
    // "Gate" above.
    EXPECT_EQ(read_refusal(with_bell("\"budget\": 0.5, \"qubit\": {\"instruction_set\": 3, \"gate_ns\": 1, \"meas_ns\": 1, "
                                "\"clifford_error\": 0.001, \"t_error\": 0.1}")),
              "read");
}

TEST(EstimateRequest, AQubitGivenFieldByField) {
    // The unknown member "other" is ignored here, while a counts document refuses keys it does not
    // know.
    const auto read = read_estimate_request(read_parse(with_bell(
        "\"qubit\": {\"name\": \"mine\", \"instruction_set\": \"measurement\", \"gate_ns\": 20, \"meas_ns\": 30, "
        "\"clifford_error\": 0.0002, \"t_error\": 0.003, \"other\": 1}")));
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& q = read->options.qubit;
    EXPECT_EQ(q.name, "mine");
    // A custom qubit has no separate label, so its name serves as both; the reference qubits keep
    // the two apart, as in "ns-e4" and "(ns, 1e-4)".
    EXPECT_EQ(q.label, "mine");
    EXPECT_EQ(q.instruction_set, InstructionSet::measurement);
    EXPECT_EQ(q.gate_ns, 20);
    EXPECT_EQ(q.meas_ns, 30);
    EXPECT_EQ(q.clifford_error, 0.0002);
    EXPECT_EQ(q.t_error, 0.003);
    const auto unnamed = read_estimate_request(read_parse(with_bell(
        "\"qubit\": {\"gate_ns\": 20, \"meas_ns\": 30, \"clifford_error\": 0.0002, \"t_error\": 0.003}")));
    // The name and the instruction set are optional, while the four numbers are not: leaving out
    // t_error is refused above.
    EXPECT_EQ(unnamed->options.qubit.name, "custom");
    EXPECT_EQ(unnamed->options.qubit.instruction_set, InstructionSet::gate);
}

TEST(EstimateRequest, LogicalCountsDocuments) {
    struct Case {
        std::string counts;
        std::string message;
    };
    // An unknown key is reported before a missing one: {"tcount": 1} also lacks numQubits, but the
    // misspelling is named. A rotationDepth left out counts as 0, which is refused once there are
    // rotations. Null is not a number here, although a null "counts" in the request itself means
    // absent.
    const Case cases[] = {
        {"[]",
         "the logical counts are a JSON object: {\"numQubits\", \"tCount\", \"rotationCount\", \"rotationDepth\", "
         "\"cczCount\", \"ccixCount\", \"measurementCount\"} [QE07]"},
        {"{\"tcount\": 1}",
         "tcount: not a logical count; the keys are numQubits, tCount, rotationCount, rotationDepth, cczCount, ccixCount, "
         "measurementCount [QE07]"},
        {"{\"tCount\": 1}", "numQubits is missing: the program's logical qubits [QE07]"},
        {"{\"numQubits\": 10, \"rotationCount\": 4}",
         "rotationCount is not 0 but rotationDepth is: give the layers holding a rotation, at least 1 [QE07]"},
        {"{\"numQubits\": 10, \"rotationCount\": 4, \"rotationDepth\": 5}",
         "rotationDepth 5 is more than rotationCount 4: each layer counted holds a rotation [QE07]"},
        {"{\"numQubits\": 10, \"tCount\": null}", "tCount is a number, not null [QE07]"},
        {"{\"numQubits\": 10, \"tCount\": 2.5}", "tCount is a whole number from 0 to 2^53 \u2212 1, not 2.5 [QE07]"},
        {"{\"numQubits\": 10, \"numComputeQubits\": 3}",
         "numComputeQubits is 3: memory reads and writes are not modelled here; give 0 [QE07]"},
        {"{\"numQubits\": 0, \"tCount\": 3}", "the program has no qubits: nothing to estimate [QE05]"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_refusal("{\"counts\": " + c.counts + "}"), c.message) << c.counts;
    // The accepted document sits on the edges of the rules: rotationDepth equals rotationCount,
    // where 5 layers for 4 rotations is refused, and numComputeQubits is given as 0, the value the
    // refusal asks for.
    const auto read = read_estimate_request(read_parse(
        "{\"counts\": {\"numQubits\": 10, \"rotationCount\": 4, \"rotationDepth\": 4, \"cczCount\": 2, \"ccixCount\": 3, "
        "\"measurementCount\": 7, \"tCount\": 9, \"numComputeQubits\": 0}}"));
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& t = read->counts.tally;
    EXPECT_EQ(t.logical_qubits, 10u);
    EXPECT_EQ(t.rotations, 4u);
    EXPECT_EQ(t.rotation_layers, 4u);
    // Both kinds of Toffoli-like gate are added into one count: 2 from cczCount and 3 from
    // ccixCount make 5.
    EXPECT_EQ(t.toffolis, 5u);
    EXPECT_EQ(t.measurements, 7u);
    EXPECT_EQ(t.t_gates, 9u);
    // The origin records which kind of input the tally came from; the Bell program above gives
    // "circuit" instead.
    EXPECT_EQ(read->counts.origin, "counts");
}

}  // namespace
