/*
 * Checks the import steps that do not belong to one format: choosing a reader by name or by
 * detection, replacing the document's name, and hashing its content into an identity. It then
 * calls the shared rules directly, covering time units, probability ranges, gate name lists and
 * the marking of resonators. Messages are compared in full, including the list of formats a user
 * may give.
 */
#include "targets/import/import.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "import_support.hpp"
#include "receipt/receipt.hpp"
#include "targets/import/shared.hpp"

namespace vop::targets {
namespace {

using testing::error_of;
using testing::import_text;
using testing::parse_json;

// A minimal target document that is already valid, so a failure comes from the argument or member
// that a test changes.
const char* const target_doc = R"({"format": "vop.rodavar.target/1", "name": "one", "source": {"format": "x"},
  "qubits": [{"qubit": 0}], "gates": [{"gate": "x", "qubits": [0]}], "coupling": []})";

TEST(ImportTarget, FormatNamesAreComparedExactly) {
    const std::string list =
        "; the formats are device-properties, instruction-target, device-capabilities, provider-describe, "
        "dynamic-architecture, vop.rodavar.target/1";
    // A format name is not trimmed and its case matters, so each near miss is refused. The name is
    // repeated unchanged in the message, blanks included.
    for (const char* name : {"Device-Properties", " device-properties", "device-properties ", "", "target"}) {
        auto t = import_text(target_doc, std::string_view(name));
        EXPECT_EQ(error_of(t), "no format " + std::string(name) + list) << name;
    }
    auto read = import_text(target_doc, std::string_view("vop.rodavar.target/1"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->name, "one");
    // A named format is read whatever the document's members say.
    EXPECT_EQ(error_of(import_text(target_doc, std::string_view("provider-describe"))),
              "describe: qubits is the device's qubit count, 1 to 2048");
}

TEST(ImportTarget, Detection) {
    const std::string none =
        "the document is none of the formats read: device-properties, instruction-target, device-capabilities, "
        "provider-describe, dynamic-architecture or a target (give --format to say which)";
    struct Case {
        const char* document;
        std::optional<ImportFormat> format;
    };
    // The cases fix the order of precedence. A known format value decides at once, while an
    // unknown one falls through to the members. The provider protocol wins over instructions, and
    // native_gates together with connectivity wins over qubit_properties, though native_gates
    // alone is not enough. Presence counts, not value: null members still match. A qubits list
    // beside gates means a dynamic architecture only if it is non-empty and holds nothing but
    // strings; otherwise it is read as device properties.
    const Case cases[] = {
        {"[]", std::nullopt},
        {"\"device\"", std::nullopt},
        {"{}", std::nullopt},
        {R"({"format": "vop.rodavar.target/1"})", ImportFormat::target_document},
        {R"({"format": "other", "paradigm": {}})", ImportFormat::device_capabilities},
        {R"({"protocol": "vop.rodavar.provider/1", "instructions": {}})", ImportFormat::provider_describe},
        {R"({"native_gates": null, "connectivity": null, "qubit_properties": []})", ImportFormat::provider_describe},
        {R"({"native_gates": []})", std::nullopt},
        {R"({"standardized": 1})", ImportFormat::device_capabilities},
        {R"({"deviceCapabilities": "{}"})", ImportFormat::device_capabilities},
        {R"({"instructions": 1})", ImportFormat::instruction_target},
        {R"({"qubit_properties": 1})", ImportFormat::instruction_target},
        {R"({"computational_resonators": [], "qubits": []})", ImportFormat::dynamic_architecture},
        {R"({"qubits": ["Q1"], "gates": {}})", ImportFormat::dynamic_architecture},
        {R"({"qubits": [[]], "gates": []})", ImportFormat::device_properties},
        {R"({"qubits": [], "gates": {}})", ImportFormat::device_properties},
        {R"({"qubits": ["Q1", 2], "gates": {}})", ImportFormat::device_properties},
        {R"({"backend_name": "b"})", ImportFormat::device_properties},
        {R"({"configuration": null})", ImportFormat::device_properties},
        {R"({"basis_gates": [], "coupling_map": []})", ImportFormat::device_properties},
        {R"({"basis_gates": []})", std::nullopt},
        {R"({"qubits": 3})", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = detect_import_format(parse_json(c.document));
        if (!c.format) {
            ASSERT_FALSE(got) << c.document;
            EXPECT_EQ(got.error(), none);
        } else {
            ASSERT_TRUE(got) << c.document;
            // Names are compared instead of enum values so that a failure prints something
            // readable.
            EXPECT_EQ(import_format_name(*got), import_format_name(*c.format)) << c.document;
        }
    }
}

TEST(ImportTarget, ATargetDocumentIsReadAsItIs) {
    auto imported = import_text(target_doc);
    auto read = read_target(parse_json(target_doc));
    ASSERT_TRUE(imported && read);
    EXPECT_EQ(*imported, *read);
    Json broken = parse_json(target_doc);
    // The unknown member must be refused with the same error as a direct read, which shows that
    // importing adds no wording of its own and does not drop the member.
    broken["extra"] = 1;
    EXPECT_EQ(error_of(import_target(broken, std::nullopt, std::nullopt)), read_target(broken).error());
}

TEST(ImportTarget, AGivenNameReplacesTheDocumentsAndIsCheckedAgain) {
    const Json doc = parse_json(target_doc);
    auto renamed = import_target(doc, std::nullopt, std::string_view(" spaced "));
    ASSERT_TRUE(renamed);
    // The given name is stored as it is, outer blanks included.
    EXPECT_EQ(renamed->name, " spaced ");
    // One byte over the limit of 200; the last check of the test takes exactly 200, so the bound
    // is inclusive. Replacing the name of a valid document must not get round the length rule.
    const std::string long_name(201, 'n');
    EXPECT_EQ(error_of(import_target(doc, std::nullopt, std::string_view(long_name))),
              "a target's name is 1 to 200 bytes");
    EXPECT_EQ(error_of(import_target(doc, std::nullopt, std::string_view(""))), "a target's name is 1 to 200 bytes");
    EXPECT_TRUE(import_target(doc, std::nullopt, std::string_view(std::string(200, 'n'))));
}

TEST(ImportTarget, TheContentIdentityHashesTheCanonicalText) {
    const Json a = parse_json(R"({"b": [1, 2.5, "x"], "a": {"y": null, "x": true}})");
    // The same content as the first text with other spacing and member order, and with 1 written
    // as 1.0 and 2.5 as 25e-1. Canonical text removes these differences, so the identities must
    // match.
    const Json b = parse_json("{\n  \"a\": {\"x\": true,\n \"y\": null},\n  \"b\": [1.0, 25e-1, \"x\"]\n}");
    // Differs from the first text in one boolean, which must be enough to change the identity.
    const Json c = parse_json(R"({"b": [1, 2.5, "x"], "a": {"y": null, "x": false}})");
    const std::string id = document_content_id(a);
    // The prefix "content:" is 8 characters, and the 32-byte digest takes 64 in hex.
    ASSERT_EQ(id.size(), 8u + 64u);
    EXPECT_EQ(id.rfind("content:", 0), 0u);
    EXPECT_EQ(document_content_id(a), id);
    EXPECT_EQ(document_content_id(b), id);
    EXPECT_NE(document_content_id(c), id);
    // BLAKE3 of the RFC 8785 text {"a":{"x":true,"y":null},"b":[1,2.5,"x"]}, as b3sum gives it.
    EXPECT_EQ(id, "content:" + hex_digest(blake3(std::string_view(R"({"a":{"x":true,"y":null},"b":[1,2.5,"x"]})"))));
}

TEST(ImportRules, Durations) {
    struct Case {
        double value;
        const char* unit;
        std::optional<double> ns;
        const char* message;
    };
    // Blanks around a unit are dropped before matching, so 0.5 with " us " gives 500 ns, and a
    // refusal names the trimmed unit. With no unit the value is already in ns. Case matters except
    // where a spelling is listed: S is seconds, but MS and Us are refused. Both Unicode letters
    // for micro, the micro sign and the Greek mu, are read. A dt count cannot be converted without
    // the length of the device's dt, so it has its own message.
    const Case cases[] = {
        {0.5, " us ", 500, nullptr},
        {0.5, "", 0.5, nullptr},
        {2, "s", 2e9, nullptr},
        {2, "S", 2e9, nullptr},
        {2, "sec", 2e9, nullptr},
        {2, "seconds", 2e9, nullptr},
        {2, "ms", 2e6, nullptr},
        {2, "\u00b5s", 2e3, nullptr},
        {2, "\u03bcs", 2e3, nullptr},
        {2, "microseconds", 2e3, nullptr},
        {2, "ns", 2, nullptr},
        {2, "nanoseconds", 2, nullptr},
        {2, "min", std::nullopt, "a time in unit min; the units read are s, ms, us and ns"},
        {2, "MS", std::nullopt, "a time in unit MS; the units read are s, ms, us and ns"},
        {2, " Us", std::nullopt, "a time in unit Us; the units read are s, ms, us and ns"},
        {2, "dt", std::nullopt, "a duration in units of dt needs the device's dt; give it in seconds"},
    };
    for (const Case& c : cases) {
        auto got = import::duration_to_ns(c.value, c.unit);
        if (c.ns) {
            ASSERT_TRUE(got) << c.unit;
            EXPECT_EQ(*got, *c.ns) << c.unit;
        } else {
            ASSERT_FALSE(got) << c.unit;
            EXPECT_EQ(got.error(), c.message);
        }
    }
}

TEST(ImportRules, Probabilities) {
    EXPECT_EQ(import::check_probability("readout_error", 1.5).error(),
              "readout_error is 1.5; it is a probability from 0 to 1");
    EXPECT_EQ(import::check_probability("x", 1.5e-6 - 1).error(), "x is -0.9999985; it is a probability from 0 to 1");
    // Comparisons with NaN are false, so a test written as "below 0 or above 1" would let it
    // through; the rule has to refuse it explicitly or require the value to be in range.
    EXPECT_EQ(import::check_probability("x", std::nan("")).error(), "x is NaN; it is a probability from 0 to 1");
    // Negative zero compares equal to zero and is accepted; both ends of the range are allowed.
    EXPECT_TRUE(import::check_probability("x", -0.0));
    EXPECT_TRUE(import::check_probability("x", 1.0));
    EXPECT_TRUE(import::check_probability("x", 0.0));
}

TEST(ImportRules, NameLists) {
    for (const char* name : {"delay", "store", "measure", "barrier", "if_else", "for_loop", "while_loop", "switch_case"}) {
        EXPECT_TRUE(import::is_instruction_name(name)) << name;
    }
    // Matching is exact and case-sensitive, and reset is not among the instruction names even
    // though a configuration's reset yields no gate.
    EXPECT_FALSE(import::is_instruction_name("reset"));
    EXPECT_FALSE(import::is_instruction_name("Measure"));
    for (const char* name : {"cz", "ecr", "sqrt_iswap", "move", "cphase", "fsim"}) EXPECT_TRUE(import::is_two_qubit_name(name));
    // The whole name must match: cphaseshift begins with the listed cphase and is still not taken
    // as a two-qubit name.
    for (const char* name : {"x", "CZ", "cphaseshift", "xy", ""}) EXPECT_FALSE(import::is_two_qubit_name(name)) << name;
    // Only the ASCII letters change. The accented capital is several bytes in UTF-8, and they must
    // pass through untouched to keep the text valid.
    EXPECT_EQ(import::lower_ascii("CPhase\u00c9"), "cphase\u00c9");
}

TEST(ImportRules, MovesMarkResonators) {
    // Qubit 0 has a one-qubit gate, so in the first move only its partner, 1, is marked. Neither 2
    // nor 3 has one, so nothing tells them apart and both are marked.
    std::vector<TargetQubit> qubits(4);
    import::mark_move_resonators(qubits, {{"x", {0}, {}, {}}, {"move", {0, 1}, {}, {}}, {"move", {2, 3}, {}, {}}});
    EXPECT_FALSE(qubits[0].resonator);
    EXPECT_TRUE(qubits[1].resonator);
    EXPECT_TRUE(qubits[2].resonator);
    EXPECT_TRUE(qubits[3].resonator);
}

}  // namespace
}  // namespace vop::targets
