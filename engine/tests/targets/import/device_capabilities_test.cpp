/*
 * Builds small device-capabilities documents out of JSON fragments, imports them, and checks the
 * resulting Target or the exact refusal text. The helpers paste fragments into a fixed outer
 * shape, so a test states just the members it is about. The text then goes through import_text,
 * which parses it and lets the format be detected from the members. In the tables, a case with a
 * message expects a refusal, and the others are compared through text forms of the gates and
 * coupling. Error texts and source notes are compared word for word, so rewording them in the
 * importer fails these tests.
 */
#include <gtest/gtest.h>

#include "import_support.hpp"

namespace vop::targets {
namespace {

using testing::coupling_text;
using testing::error_of;
using testing::gate_lines;
using testing::import_text;

// The start of the source note. An import that had to fall back or leave something out appends a
// clause after "; ", so equality with this string alone also shows that no such clause was added.
const std::string base_note = "the device-capabilities document of a cloud quantum service; errors are one less each fidelity";

// A document with the paradigm's members and the standardized properties given as JSON text.
std::string caps(const std::string& paradigm, const std::string& one = "{}", const std::string& two = "{}") {
    // The paradigm argument is a list of members without braces, while one and two are complete
    // JSON values. For example, caps of "qubitCount": 2 gives a paradigm object holding that count
    // and two empty property objects.
    return R"({"paradigm": {)" + paradigm + R"(}, "standardized": {"oneQubitProperties": )" + one +
           R"(, "twoQubitProperties": )" + two + "}}";
}

// Returns a member rather than an object, so it can follow other paradigm members after a comma.
std::string graph(const std::string& g) { return R"("connectivity": {"connectivityGraph": )" + g + "}"; }

// Keeps the target's qubit order and gives nullopt for an unlabelled qubit, so one comparison
// covers order, text and absence.
std::vector<std::optional<std::string>> labels(const Target& t) {
    std::vector<std::optional<std::string>> out;
    for (const auto& q : t.qubits) out.push_back(q.label);
    return out;
}

TEST(DeviceCapabilities, NumericAndNamedLabels) {
    std::string eight = "{";
    // Builds an object with the keys "0" to "7", each mapped to an empty object. The comma goes
    // before every key but the first, which keeps the text valid JSON.
    for (int i = 0; i < 8; ++i) eight += std::string(i ? "," : "") + "\"" + std::to_string(i) + "\": {}";
    eight += "}";
    // Every key is a number below the count of 8, so the keys are taken as indices and the qubits
    // carry no label.
    auto numeric = import_text(caps(R"("qubitCount": 8)", eight));
    ASSERT_TRUE(numeric) << numeric.error();
    EXPECT_EQ(numeric->qubits.size(), 8u);
    EXPECT_FALSE(numeric->qubits[3].label);

    // The same eight keys with a count of 4: "4" to "7" are not indices below 4, so the keys
    // become names. The target then has eight qubits, one for each name, and even "0" keeps its
    // label.
    auto named = import_text(caps(R"("qubitCount": 4)", eight));
    ASSERT_TRUE(named) << named.error();
    ASSERT_EQ(named->qubits.size(), 8u);
    EXPECT_EQ(named->qubits[0].label, "0");
    EXPECT_EQ(named->qubits[7].label, "7");

    auto mixed = import_text(caps(R"("qubitCount": 3, "nativeGateSet": ["x"])", R"({"q10": {}, "q2": {}, "5": {}})"));
    ASSERT_TRUE(mixed) << mixed.error();
    // Names are ordered as text, not by the numbers inside them: the digit 5 sorts before q, and
    // q10 before q2 because 1 sorts before 2. A qubit's index is its place in this order.
    EXPECT_EQ(labels(*mixed), (std::vector<std::optional<std::string>>{"5", "q10", "q2"}));
    EXPECT_EQ(gate_lines(*mixed), (std::vector<std::string>{"x [0]", "x [1]", "x [2]"}));

    // "07" and "+7" name qubit 7 in numeric mode.
    auto padded = import_text(caps(R"("qubitCount": 8, )" + graph(R"({"07": ["+6"]})")));
    ASSERT_TRUE(padded) << padded.error();
    // The key gives 7 and the neighbour gives 6. Coupling pairs are written with the lower index
    // first, hence [6,7] and not [7,6].
    EXPECT_EQ(coupling_text(*padded), "[[6,7]]");
}

TEST(DeviceCapabilities, Connectivity) {
    // One of coupling and message is set in each case, and a null message means that the import
    // must succeed.
    struct Case {
        std::string paradigm;
        const char* coupling;
        const char* message;
    };
    // A neighbour may be a string or a number, and a qubit listed as its own neighbour adds no
    // pair. Where "0" lists "3" with a count of 3, the two labels become qubits 0 and 1, giving
    // [0,1]. The full connection of 3 qubits expands to all three pairs; 65 qubits is one past the
    // largest size expanded this way. The last two cases lie just outside the range of 1 to 2048.
    const std::vector<Case> cases = {
        {R"("qubitCount": 3, )" + graph(R"({"0": ["1", 2]})"), "[[0,1],[0,2]]", nullptr},
        {R"("qubitCount": 3, )" + graph(R"({"0": ["0"]})"), "[]", nullptr},
        {R"("qubitCount": 3, )" + graph(R"({"0": [null]})"), nullptr, "the connectivity graph names qubit "},
        // "3" is no index below 3: the labels name the qubits, in their order.
        {R"("qubitCount": 3, )" + graph(R"({"0": ["3"]})"), "[[0,1]]", nullptr},
        {R"("qubitCount": 3, "connectivity": {"fullyConnected": true})", "[[0,1],[0,2],[1,2]]", nullptr},
        {R"("qubitCount": 65, "connectivity": {"fullyConnected": true})", nullptr, "65 qubits all connected; at most 64 are taken"},
        {R"("qubitCount": 0)", nullptr, "0 qubits; a target has 1 to 2048"},
        {R"("qubitCount": 2049)", nullptr, "2049 qubits; a target has 1 to 2048"},
    };
    for (const Case& c : cases) {
        auto t = import_text(caps(c.paradigm));
        if (c.message) {
            EXPECT_EQ(error_of(t), c.message) << c.paradigm;
        } else {
            ASSERT_TRUE(t) << c.paradigm << ": " << t.error();
            EXPECT_EQ(coupling_text(*t), c.coupling) << c.paradigm;
        }
    }
}

// The value is pasted in as raw JSON, so the importer parses the very digits written in the test.
std::string fidelity(const char* type, const char* value) {
    return std::string(R"({"fidelityType": {"name": ")") + type + R"("}, "fidelity": )" + value + "}";
}

TEST(DeviceCapabilities, OneQubitFidelities) {
    const std::string all = fidelity("READOUT", "0.97") + "," + fidelity("RANDOMIZED_BENCHMARKING", "0.999") + "," +
                            fidelity("SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "0.996");
    // Qubit 0 has three kinds of fidelity and qubit 1 has none, so the same import shows both the
    // choice between kinds and what happens when there is nothing to choose from.
    auto t = import_text(caps(R"("qubitCount": 2, "nativeGateSet": ["rx", "rz", "cz"])",
                              R"({"0": {"oneQubitFidelity": [)" + all + "]}}"));
    ASSERT_TRUE(t) << t.error();
    // A single readout fidelity fills both directions of the readout error. The expected value is
    // written as 1 - 0.97 because the comparison is exact and the subtraction in doubles need not
    // equal the literal 0.03.
    EXPECT_EQ(t->qubits[0].readout, (TargetReadout{1 - 0.97, 1 - 0.97}));
    EXPECT_EQ(t->gates[0].name, "rx");
    // Plain randomized benchmarking is preferred to the simultaneous kind: the error comes from
    // 0.999, although 0.996 is listed too.
    EXPECT_EQ(t->gates[0].error, 1 - 0.999);
    // A line without e= means no error. The rz gate gets none even though qubit 0 has a fidelity,
    // and rx on qubit 1 gets none because that qubit has no data.
    EXPECT_EQ(gate_lines(*t)[2], "rz [0]");
    EXPECT_EQ(gate_lines(*t)[1], "rx [1]");
    EXPECT_EQ(t->source.note, base_note);

    // With the simultaneous figure alone, it is used as a fallback and the note says so. The
    // previous import listed that figure too but did not use it, so its note had no such clause.
    auto simultaneous = import_text(caps(R"("qubitCount": 1, "nativeGateSet": ["rx"])",
                                         R"({"0": {"oneQubitFidelity": [)" +
                                             fidelity("SIMULTANEOUS_RANDOMIZED_BENCHMARKING", "0.996") + "]}}"));
    ASSERT_TRUE(simultaneous) << simultaneous.error();
    EXPECT_EQ(simultaneous->gates[0].error, 1 - 0.996);
    EXPECT_EQ(simultaneous->source.note,
              base_note + "; one-qubit errors from simultaneous randomized benchmarking where no other is given");

    // The lower-case name readout_fidelity is read as a readout figure just as READOUT is.
    auto readout = import_text(caps(R"("qubitCount": 1)", R"({"0": {"oneQubitFidelity": [)" +
                                                              fidelity("readout_fidelity", "0.9") + "]}}"));
    ASSERT_TRUE(readout) << readout.error();
    EXPECT_EQ(readout->qubits[0].readout, (TargetReadout{1 - 0.9, 1 - 0.9}));

    // An interleaved figure is not taken as the gate's error. The gate is still listed, with its
    // error left empty.
    auto interleaved = import_text(caps(R"("qubitCount": 1, "nativeGateSet": ["rx"])",
                                        R"({"0": {"oneQubitFidelity": [)" +
                                            fidelity("INTERLEAVED_RANDOMIZED_BENCHMARKING", "0.9") + "]}}"));
    ASSERT_TRUE(interleaved);
    EXPECT_FALSE(interleaved->gates[0].error);

    // The range test applies to the derived error, not to the fidelity: 1 - 1.2 in doubles is
    // -0.19999999999999996, and the message prints that value in full.
    EXPECT_EQ(error_of(import_text(caps(R"("qubitCount": 1, "nativeGateSet": ["rx"])",
                                        R"({"0": {"oneQubitFidelity": [)" +
                                            fidelity("RANDOMIZED_BENCHMARKING", "1.2") + "]}}"))),
              "1 \u2212 a one-qubit fidelity is -0.19999999999999996; it is a probability from 0 to 1");
    // Only rz among the natives: the fidelity is never tested.
    EXPECT_TRUE(import_text(caps(R"("qubitCount": 1, "nativeGateSet": ["rz"])",
                                 R"({"0": {"oneQubitFidelity": [)" + fidelity("RANDOMIZED_BENCHMARKING", "1.2") + "]}}")));
    // The readout fidelity is tested even with no native gates given: 1 - (-1) is 2, which is
    // above 1.
    EXPECT_EQ(error_of(import_text(caps(R"("qubitCount": 1)", R"({"0": {"oneQubitFidelity": [)" +
                                                                  fidelity("READOUT", "-1") + "]}}"))),
              "1 \u2212 the readout fidelity is 2; it is a probability from 0 to 1");
}

TEST(DeviceCapabilities, CoherenceTimes) {
    // There are three outcomes: a message for a refusal, a value in us, or neither, meaning that
    // the import succeeds with no T1.
    struct Case {
        const char* t1;
        std::optional<double> us;
        const char* message;
    };
    // A T1 without a unit is taken as seconds, so 3.5e-5 becomes 35 us. An unknown unit is refused
    // only when there is a value to convert: the object holding just a unit of min is passed over,
    // as is a bare number in place of the object.
    const Case cases[] = {
        {R"({"value": 3.5e-5, "unit": "S"})", 35, nullptr},
        {R"({"value": 3.5e-5})", 35, nullptr},
        {R"({"value": 35, "unit": "us"})", 35, nullptr},
        {R"({"value": 35, "unit": "min"})", std::nullopt, "a time in unit min; the units read are s, ms, us and ns"},
        {R"({"unit": "min"})", std::nullopt, nullptr},
        {R"(35)", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        auto t = import_text(caps(R"("qubitCount": 1)", std::string(R"({"0": {"T1": )") + c.t1 + "}}"));
        if (c.message) {
            EXPECT_EQ(error_of(t), c.message) << c.t1;
            continue;
        }
        ASSERT_TRUE(t) << c.t1 << ": " << t.error();
        if (c.us) {
            // Scaling 3.5e-5 to microseconds can round in the last digits, so a tolerance is used
            // here instead of exact equality.
            EXPECT_NEAR(*t->qubits[0].t1_us, *c.us, 1e-12) << c.t1;
        } else {
            EXPECT_FALSE(t->qubits[0].t1_us) << c.t1;
        }
    }
}

TEST(DeviceCapabilities, TwoQubitProperties) {
    // Two entries for the same gate: the result must come from the first, since taking the second
    // would give an error of 0.5.
    auto cz = [](const char* f) {
        return std::string(R"({"twoQubitGateFidelity": [{"gateName": "CZ", "fidelity": )") + f +
               R"(}, {"gateName": "CZ", "fidelity": 0.5}]})";
    };
    // The graph gives the pairs 1-2 and 0-2, and the properties key 1-0 adds the third. That key
    // is written high to low, yet its fidelity lands on cz [0, 1], and its gate name matches the
    // native one despite the difference in case.
    auto t = import_text(caps(R"("qubitCount": 3, "nativeGateSet": ["cz"], )" + graph(R"({"1": ["2"], "2": ["0"]})"),
                              "{}", R"({"1-0": )" + cz("0.98") + "}"));
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(gate_lines(*t), (std::vector<std::string>{"cz [0, 1] e=" + Json(1 - 0.98).dump(), "cz [0, 2]", "cz [1, 2]"}));
    // The count of 2 is cz on [0, 2] and [1, 2], the pairs that come from the graph alone.
    EXPECT_EQ(t->source.note, base_note + "; 2 native two-qubit gates on pairs with no stated fidelity, listed with no error");

    EXPECT_EQ(error_of(import_text(caps(R"("qubitCount": 2)", "{}", R"({"01": {}})"))),
              "twoQubitProperties key 01 is two qubits joined by -");
    // No native gate set is given here, yet the fidelity is still tested, unlike a one-qubit
    // fidelity that no listed gate uses.
    EXPECT_EQ(error_of(import_text(caps(R"("qubitCount": 2)", "{}", R"({"0-1": {"twoQubitGateFidelity": [{"gateName": "cz", "fidelity": 2}]}})"))),
              "1 \u2212 a two-qubit fidelity is -1; it is a probability from 0 to 1");
    // A key joining a qubit to itself is accepted and adds no coupling.
    auto same = import_text(caps(R"("qubitCount": 2)", "{}", R"({"1-1": {}})"));
    ASSERT_TRUE(same) << same.error();
    EXPECT_TRUE(same->coupling.empty());
}

TEST(DeviceCapabilities, NestingAndNames) {
    // Carries both deviceName and name, so the later checks can show which one wins.
    const std::string inner = R"({"deviceName": "inner", "name": "n", "paradigm": {"qubitCount": 1}, "service": {"updatedAt": "u"}})";
    auto as_object = import_text(R"({"deviceName": "outer", "deviceCapabilities": )" + inner + "}");
    ASSERT_TRUE(as_object) << as_object.error();
    EXPECT_EQ(as_object->name, "outer");
    // The identity is the hash of the inner document, so the wrapper and its own deviceName do not
    // affect it.
    EXPECT_EQ(as_object->calibration.id, document_content_id(testing::parse_json(inner)));
    EXPECT_EQ(as_object->calibration.timestamp, "u");
    // Here the inner document is a JSON string that holds JSON text; dump adds the quotes and
    // escapes. It is parsed before hashing, so the identity equals that of the object form.
    auto as_string = import_text(R"({"deviceCapabilities": )" + Json(inner).dump() + "}");
    ASSERT_TRUE(as_string) << as_string.error();
    EXPECT_EQ(as_string->name, "inner");
    EXPECT_EQ(as_string->calibration.id, as_object->calibration.id);
    auto by_name = import_text(R"({"name": "n", "paradigm": {"qubitCount": 1}})");
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name->name, "n");
    auto unnamed = import_text(R"({"paradigm": {"qubitCount": 1}})");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "imported");
    EXPECT_EQ(unnamed->source.format, "device-capabilities");
}

TEST(DeviceCapabilities, Refusals) {
    struct Case {
        std::string doc;
        const char* message;
    };
    // A present deviceCapabilities is used even when a paradigm stands beside it, so an empty one
    // is refused. The count must be a non-negative integer in the JSON itself: 2.0 is refused
    // although its value is whole.
    const std::vector<Case> cases = {
        {R"({"standardized": {}})", "a device-capabilities document has a paradigm"},
        {R"({"deviceCapabilities": "[1]"})", "a device-capabilities document has a paradigm"},
        {R"({"deviceCapabilities": {}, "paradigm": {"qubitCount": 1}})", "a device-capabilities document has a paradigm"},
        {R"({"paradigm": []})", "paradigm.qubitCount is the device's qubit count"},
        {R"({"paradigm": {"qubitCount": 2.0}})", "paradigm.qubitCount is the device's qubit count"},
        {R"({"paradigm": {"qubitCount": -1}})", "paradigm.qubitCount is the device's qubit count"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(import_text(c.doc)), c.message) << c.doc;
    }
    auto bad = import_text(R"({"deviceCapabilities": "{\"paradigm\": "})");
    // The rest of the message is the JSON parser's own wording, so only the start is compared.
    EXPECT_EQ(error_of(bad).rfind("deviceCapabilities is not JSON: ", 0), 0u) << error_of(bad);
    // In named mode every collected label is a qubit; numeric labels past the count make it so.
    auto named = import_text(caps(R"("qubitCount": 2)", R"({"0": {}})", R"({"0-5": {}})"));
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(labels(*named), (std::vector<std::optional<std::string>>{"0", "5"}));
    // The key is split at its first dash, leaving 1-2 as the second qubit's name, which names no
    // qubit.
    EXPECT_EQ(error_of(import_text(caps(R"("qubitCount": 9)", "{}", R"({"0-1-2": {}})"))),
              "twoQubitProperties names qubit 1-2");
}

}  // namespace
}  // namespace vop::targets
