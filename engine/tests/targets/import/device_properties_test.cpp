/*
 * Checks the import of a device's calibration properties and configuration, given together or
 * singly. Complete documents go through format detection, while fragments go through a helper that
 * names the format. The tables then compare unit conversions, gate lines, coupling and exact
 * refusal texts. Where both parts are present, several tests settle which of them supplies the
 * name, the gates and the qubit count.
 */
#include <gtest/gtest.h>

#include <functional>

#include "import_support.hpp"

namespace vop::targets {
namespace {

using testing::coupling_text;
using testing::error_of;
using testing::gate_lines;
using testing::import_text;

// The shared start of the source note; imports with something to report append a clause to it.
const std::string device_properties_base_note = "the per-qubit and per-gate calibration properties of a superconducting-device service";

// Naming the format skips detection, so a fragment need not carry the members detection looks for,
// and a refusal comes from this reader.
Result<Target> properties(const std::string& text) { return import_text(text, std::string_view("device-properties")); }

// One qubit's properties as a list of {name, value, unit} items.
std::string qubit(const std::string& items) { return "[" + items + "]"; }
// The value is pasted as raw JSON and must be valid as it stands. The unit member is written even
// when the caller gives none.
std::string item(const std::string& name, const std::string& value, const std::string& unit = "") {
    return R"({"name": ")" + name + R"(", "value": )" + value + R"(, "unit": ")" + unit + R"("})";
}

TEST(DeviceProperties, TheConfigurationAlone) {
    // Names without a qubit list are spread over the device: rz and sx on each qubit, cx on each
    // coupled pair. The names id, reset and measure yield no gates, and the pairs [0, 1] and [1,
    // 0] merge into a single pair and a single cx.
    auto t = import_text(R"({"backend_name": "b", "n_qubits": 2, "basis_gates": ["id", "rz", "sx", "cx", "reset", "measure"],
                             "coupling_map": [[0, 1], [1, 0]]})");
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->name, "b");
    // A configuration says nothing about single qubits here, so both must equal a
    // default-constructed TargetQubit.
    EXPECT_EQ(t->qubits, std::vector<TargetQubit>(2));
    EXPECT_EQ(gate_lines(*t), (std::vector<std::string>{"cx [0, 1]", "rz [0]", "rz [1]", "sx [0]", "sx [1]"}));
    EXPECT_EQ(coupling_text(*t), "[[0,1]]");
    EXPECT_EQ(t->source.note, device_properties_base_note + "; the device's configuration alone: its gates and pairs, and no errors");
    EXPECT_EQ(t->source.format, "device-properties");
    EXPECT_FALSE(t->calibration.timestamp);
}

TEST(DeviceProperties, PropertiesAloneWithoutGates) {
    // Each empty list still counts as a qubit, so two of them give two qubits without values. The
    // date is carried over as text; d1 is not parsed.
    auto t = import_text(R"({"backend_name": "p", "last_update_date": "d1", "qubits": [[], []]})");
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->qubits.size(), 2u);
    EXPECT_TRUE(t->gates.empty());
    EXPECT_TRUE(t->coupling.empty());
    EXPECT_EQ(t->calibration.timestamp, "d1");
    EXPECT_EQ(t->source.note, device_properties_base_note);
}

TEST(DeviceProperties, QubitUnits) {
    struct Case {
        std::string items;
        // A predicate instead of an expected number, because the cases look at different fields.
        // It is null in the refusal cases and must not be called there.
        std::function<bool(const TargetQubit&)> holds;
        const char* message;
    };
    // An item given no unit takes a default that depends on its name: us for T1, GHz for frequency
    // and ns for readout_length. With units, 100 ns is 0.1 us and 5000 MHz is 5 GHz. The two
    // prob_meas values are used only as a pair: together, 0.02 and 0.05 win over a readout_error
    // of 0.5, but one alone gives way to readout_error, which fills both directions.
    const std::vector<Case> cases = {
        {item("T1", "100", "us"), [](const TargetQubit& q) { return q.t1_us == 100.0; }, nullptr},
        {item("T1", "100", "ns"), [](const TargetQubit& q) { return q.t1_us == 0.1; }, nullptr},
        {item("T1", "100"), [](const TargetQubit& q) { return q.t1_us == 100.0; }, nullptr},
        {item("T1", "100", "dt"), nullptr, "a duration in units of dt needs the device's dt; give it in seconds"},
        {item("T2", "0.5", "ms"), [](const TargetQubit& q) { return q.t2_us == 500.0; }, nullptr},
        {item("frequency", "5000", "MHz"), [](const TargetQubit& q) { return q.frequency_ghz == 5.0; }, nullptr},
        {item("frequency", "5.1"), [](const TargetQubit& q) { return q.frequency_ghz == 5.1; }, nullptr},
        {item("frequency", "5e9", "hz"), [](const TargetQubit& q) { return q.frequency_ghz == 5.0; }, nullptr},
        {item("frequency", "5e9", "  "), [](const TargetQubit& q) { return q.frequency_ghz == 5.0; }, nullptr},
        {item("frequency", "5", "kHz"), nullptr, "a frequency in unit kHz; the units read are GHz, MHz and Hz"},
        {item("readout_length", "1.5", "us"), [](const TargetQubit& q) { return q.measure_ns == 1500.0; }, nullptr},
        {item("readout_length", "700"), [](const TargetQubit& q) { return q.measure_ns == 700.0; }, nullptr},
        {item("prob_meas1_prep0", "0.02") + "," + item("prob_meas0_prep1", "0.05") + "," + item("readout_error", "0.5"),
         [](const TargetQubit& q) { return q.readout == TargetReadout{0.02, 0.05}; }, nullptr},
        {item("readout_error", "0.03"), [](const TargetQubit& q) { return q.readout == TargetReadout{0.03, 0.03}; }, nullptr},
        {item("prob_meas1_prep0", "0.02") + "," + item("readout_error", "0.03"),
         [](const TargetQubit& q) { return q.readout == TargetReadout{0.03, 0.03}; }, nullptr},
        {item("readout_error", "1.5"), nullptr, "readout_error is 1.5; it is a probability from 0 to 1"},
        {item("prob_meas1_prep0", "2") + "," + item("prob_meas0_prep1", "3"), nullptr,
         "prob_meas1_prep0 is 2; it is a probability from 0 to 1"},
        // A later item of a name replaces the earlier; an item without a value is passed over.
        {item("T1", "10") + "," + item("T1", "20") + R"(, {"name": "T2"}, 7)",
         [](const TargetQubit& q) { return q.t1_us == 20.0 && !q.t2_us; }, nullptr},
    };
    for (const Case& c : cases) {
        auto t = properties(R"({"qubits": [)" + qubit(c.items) + "]}");
        if (c.message) {
            EXPECT_EQ(error_of(t), c.message) << c.items;
        } else {
            ASSERT_TRUE(t) << c.items << ": " << t.error();
            // The predicate cannot say which value it saw, so the whole target is printed on
            // failure.
            EXPECT_TRUE(c.holds(t->qubits[0])) << c.items << " " << target_to_json(*t).dump();
        }
    }
}

TEST(DeviceProperties, GatesAndTheirParameters) {
    // The entries cover what is kept and what is passed over. CX is lowered to cx, and 0.3 us
    // becomes 300 ns. The measure entry, the three-qubit ccx and the x with no qubits are left
    // out, while an x whose parameters are not a list is kept without values. An operational value
    // of 0 replaces the stated error of 0.01 with 1.
    const std::string doc = R"({"properties": {"backend_name": "p", "qubits": [[], [], []], "gates": [
        {"gate": "CX", "qubits": [1, 0], "parameters": [{"name": "gate_error", "value": 0.01}, {"name": "gate_length", "value": 0.3, "unit": "us"}]},
        {"gate": "sx", "qubits": [0], "parameters": [{"name": "operational", "value": 0}, {"name": "gate_error", "value": 0.01}]},
        {"gate": "measure", "qubits": [0]},
        {"gate": "ccx", "qubits": [0, 1, 2]},
        {"gate": "x", "qubits": []},
        {"gate": "x", "qubits": [2], "parameters": "none"}]},
      "configuration": {"backend_name": "c", "n_qubits": 3, "basis_gates": ["rz"]}})";
    auto t = import_text(doc);
    ASSERT_TRUE(t) << t.error();
    // The name comes from the properties, ahead of the configuration's.
    EXPECT_EQ(t->name, "p");
    // The gate keeps its own qubit order [1, 0], though the coupling below lists the pair low to
    // high. No rz appears, because the configuration's basis gates are not spread out when the
    // properties list gates.
    EXPECT_EQ(gate_lines(*t), (std::vector<std::string>{"cx [1, 0] e=0.01 d=300.0", "sx [0] e=1.0", "x [2]"}));
    EXPECT_EQ(coupling_text(*t), "[[0,1]]");
    EXPECT_EQ(t->source.note, device_properties_base_note + "; 1 gates marked not operational, given an error of 1");
}

TEST(DeviceProperties, NamesAndObjects) {
    // A properties object without a name gives "imported" even beside a named configuration.
    auto unnamed = import_text(R"({"properties": {"qubits": [[]]}, "configuration": {"backend_name": "c", "n_qubits": 1}})");
    ASSERT_TRUE(unnamed) << unnamed.error();
    EXPECT_EQ(unnamed->name, "imported");
    // Properties that are not an object count as absent, so the configuration supplies everything,
    // its name included.
    auto from_configuration = import_text(R"({"properties": 5, "configuration": {"backend_name": "c", "n_qubits": 1}})");
    ASSERT_TRUE(from_configuration) << from_configuration.error();
    EXPECT_EQ(from_configuration->name, "c");
    // A document with n_qubits and no qubit lists is a configuration.
    auto configuration = properties(R"({"n_qubits": 2, "basis_gates": ["x"]})");
    ASSERT_TRUE(configuration) << configuration.error();
    EXPECT_EQ(gate_lines(*configuration), (std::vector<std::string>{"x [0]", "x [1]"}));
}

TEST(DeviceProperties, Refusals) {
    struct Case {
        std::string doc;
        std::string message;
    };
    // Both sources of the qubit count must agree, and qubit indices run from 0 to one below it, so
    // 5 is refused on a device of 5. Positions in messages count from 0 too: gates[3] is the
    // fourth entry. Unlike a capabilities graph, a coupling map may not pair a qubit with itself.
    // The last cases pass the entry-by-entry reading and are refused on the gate list as a whole
    // or on the form of a gate's name.
    const std::vector<Case> cases = {
        {R"({"properties": {}})", "a device's properties list its qubits, or its configuration gives n_qubits"},
        {R"({"properties": {"qubits": []}})", "0 qubits; a target has 1 to 2048"},
        {R"({"configuration": {"n_qubits": 2049}})", "2049 qubits; a target has 1 to 2048"},
        {R"({"configuration": {"n_qubits": 5}, "properties": {"qubits": [[], [], [], []]}})",
         "the properties list 4 qubits and the configuration 5"},
        {R"({"qubits": [[], 3]})", "qubit 1's properties are a list of {name, value, unit}"},
        {R"({"configuration": {"n_qubits": 5, "coupling_map": [[2, 2]]}})",
         "the coupling map's pair [2,2] is not two of the device's 5 qubits"},
        {R"({"configuration": {"n_qubits": 5, "coupling_map": [[0, 5]]}})",
         "the coupling map's pair [0,5] is not two of the device's 5 qubits"},
        {R"({"configuration": {"n_qubits": 5, "coupling_map": [[0, 1, 2]]}})",
         "the coupling map's pair [0,1,2] is not two qubits"},
        {R"({"properties": {"qubits": [[], [], [], [], []], "gates": [{"gate": "x", "qubits": [0]}, {"gate": "x", "qubits": [1]}, {"gate": "y", "qubits": [2]}, {"gate": "cx", "qubits": [0, 7]}]}})",
         "gates[3]'s qubits are among the device's 5"},
        {R"({"properties": {"qubits": [[]], "gates": [{"qubits": [0]}]}})", "gates[0] names its gate"},
        {R"({"properties": {"qubits": [[]], "gates": [{"gate": "x"}]}})", "gates[0] lists its qubits"},
        {R"({"properties": {"qubits": [[]], "gates": [{"gate": "x", "qubits": [0], "parameters": [{"name": "gate_error", "value": 2}]}]}})",
         "gate_error is 2; it is a probability from 0 to 1"},
        {R"({"properties": {"qubits": [[]], "gates": [{"gate": "x", "qubits": [0], "parameters": [{"name": "gate_length", "value": 2, "unit": "dt"}]}]}})",
         "a duration in units of dt needs the device's dt; give it in seconds"},
        {R"({"properties": {"qubits": [[], []], "gates": [{"gate": "cx", "qubits": [0, 1]}, {"gate": "cx", "qubits": [0, 1]}]}})",
         "the gate cx on [0, 1] is listed twice, or out of order"},
        {R"({"properties": {"qubits": [[], []], "gates": [{"gate": "cx", "qubits": [0, 1]}, {"gate": "cx", "qubits": [0]}]}})",
         "gate cx on [0, 1]: cx acts on 1 qubits elsewhere"},
        {R"({"properties": {"qubits": [[]], "gates": [{"gate": "c-x", "qubits": [0]}]}})",
         "gate c-x on [0]: a gate's name is lower-case letters, digits and _"},
    };
    // An unexpected success makes error_of return "(imported)", so it shows up as a plain mismatch
    // beside the document text.
    for (const Case& c : cases) EXPECT_EQ(error_of(properties(c.doc)), c.message) << c.doc;
}

TEST(DeviceProperties, MovesMakeResonators) {
    // A move does not say which of its two places is the resonator. Qubit 0 has a one-qubit gate,
    // prx, so it stays a qubit and its partner is marked.
    auto t = properties(R"({"properties": {"qubits": [[], []], "gates": [{"gate": "prx", "qubits": [0]}, {"gate": "move", "qubits": [0, 1]}]}})");
    ASSERT_TRUE(t) << t.error();
    EXPECT_FALSE(t->qubits[0].resonator);
    EXPECT_TRUE(t->qubits[1].resonator);
}

}  // namespace
}  // namespace vop::targets
