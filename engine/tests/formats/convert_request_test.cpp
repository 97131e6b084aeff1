/*
 * Drives convert_request as a caller would: a JSON request goes in as text and the JSON reply is
 * parsed back before it is checked. The helpers answer and error_of carry that round trip, and the
 * tests use them to pin refusal messages, the layout of the error record, the pass-through of
 * OpenQASM and the refusal of bad jeff bytes. The remaining tests call the lookup functions
 * directly, to hold how a format is guessed from bytes or found by name in the registry.
 */
#include "formats/convert/request.hpp"

#include <gtest/gtest.h>

#include "formats/convert/front.hpp"
#include "json/json_text.hpp"

namespace vop::formats {
namespace {

constexpr std::string_view bell =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

// Going through dump and read_json_text tests the text interface itself. A reply that does not
// parse is reported as a test failure and yields a null Json.
Json answer(const Json& request) {
    auto read = read_json_text(convert_request(request.dump()));
    EXPECT_TRUE(read);
    return read ? read.value() : Json();
}

// The whole reply is printed when it has no error member, which shows what was accepted by
// mistake. The reply's error text ends with the code in brackets.
std::string error_of(const Json& request) {
    const Json a = answer(request);
    EXPECT_TRUE(a.contains("error")) << a.dump();
    return a.value("error", std::string());
}

// The cases run from the shape of the request through its program, formats, profile and check to
// the parsing of the program. Null counts as absent: a null \"to\" gets the same message as a
// missing one. Positions in base64 messages count from zero, so the x in SGk=x is at 4. A lone Q
// carries just six bits, too few for a byte.
TEST(ConvertRequest, RefusalsInOrder) {
    const Json p = std::string(bell);
    struct Case {
        Json request;
        std::string message;
    };
    const Case cases[] = {
        {Json::array(), "a conversion is a JSON object: {\"to\", \"program\" or \"program_base64\", \"from\", "
                        "\"profile\", \"check\"} [J003]"},
        {{{"to", "qir"}}, "no program: give \"program\" (text) or \"program_base64\" (bytes, for jeff) [J003]"},
        {{{"to", "qir"}, {"program", nullptr}, {"program_base64", nullptr}},
         "no program: give \"program\" (text) or \"program_base64\" (bytes, for jeff) [J003]"},
        {{{"to", "qir"}, {"program", p}, {"program_base64", "SGk="}},
         "give the program as \"program\" (text) or \"program_base64\" (bytes), not both [J003]"},
        {{{"to", "qir"}, {"program", 3}}, "\"program\" is text and \"program_base64\" is base64 text [J003]"},
        {{{"to", "qir"}, {"program_base64", "SGk=x"}},
         "program_base64: base64 with data after its padding, at 4 [J003]"},
        {{{"to", "qir"}, {"program_base64", "SG-p"}}, "program_base64: '-' at 2 is not base64 [J003]"},
        {{{"to", "qir"}, {"program_base64", "Q"}}, "program_base64: base64 that ends partway through a byte [J003]"},
        {{{"to", "qir"}, {"program", p}, {"from", "pdf"}},
         "from: pdf is not a format; the formats are qasm, qir, jeff [J003]"},
        {{{"to", "qir"}, {"program", p}, {"from", true}}, "from is a format's name: qasm, qir, jeff [J003]"},
        {{{"to", "json"}, {"program", p}}, "to: json is not a format; the formats are qasm, qir, jeff [J003]"},
        {{{"to", "qasm4"}, {"program", p}}, "to: qasm4 is not a format; the formats are qasm, qir, jeff [J003]"},
        {{{"to", 3}, {"program", p}}, "to is a format's name: qasm, qir, jeff [J003]"},
        {{{"to", Json::array({"qir"})}, {"program", p}}, "to is a format's name: qasm, qir, jeff [J003]"},
        {{{"program", p}}, "\"to\": the format to write, one of qasm, qir, jeff [J003]"},
        {{{"to", nullptr}, {"program", p}}, "\"to\": the format to write, one of qasm, qir, jeff [J003]"},
        {{{"to", "qir"}, {"program", p}, {"profile", 1}}, "profile is base or adaptive [J003]"},
        {{{"to", "qir"}, {"program", p}, {"profile", "full"}},
         "profile: full is not a QIR profile; the profiles are base and adaptive [J003]"},
        {{{"to", "qir"}, {"program", p}, {"profile", "foo"}},
         "profile: foo is not a QIR profile; the profiles are base and adaptive [J003]"},
        {{{"to", "qir"}, {"program", p}, {"check", "yes"}}, "check is true or false [J003]"},
        {{{"to", "jeff"}, {"program", p}, {"profile", "adaptive"}}, "a profile is QIR's; jeff takes none [Q720]"},
        {{{"to", "qasm"}, {"program", p}, {"profile", "Adaptive_Profile"}}, "a profile is QIR's; qasm takes none [Q720]"},
        {{{"to", "qir"}, {"program", "OPENQASM 3.0;\nqubit q\n"}}, "line 2: expected `;` [Q004]"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.request), c.message) << c.request.dump();
}

// The member order is part of the record, so the keys are gathered in the order the parsed reply
// holds them and compared as a list.
TEST(ConvertRequest, ErrorDocumentIsTheRefusalRecord) {
    const Json a = answer({{"to", 3}, {"program", "x"}});
    std::vector<std::string> keys;
    for (const auto& [k, _] : a.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"message", "code", "codes", "outcome", "meaning", "error"}));
    EXPECT_EQ(a["code"], "J003");
    // This request is cut off after the colon. Only the start of the message is pinned, so the
    // parser's own description of the fault may vary.
    const std::string not_json = convert_request("{\"to\":");
    auto read = read_json_text(not_json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value()["error"].get<std::string>().rfind("the request is not JSON: ", 0), 0u);
}

// The source text comes back unchanged under both \"qasm\" and \"program\", and the check is
// answered by identity without comparing any gates. Comparing dumps also fixes the order of the
// members.
TEST(ConvertRequest, QasmToQasm) {
    const Json a = answer({{"to", "qasm"}, {"program", std::string(bell)}});
    EXPECT_EQ(a.dump(), Json({{"ok", true},
                              {"format", "vop.rodavar.convert/1"},
                              {"from", "qasm"},
                              {"to", "qasm"},
                              {"qasm", std::string(bell)},
                              {"notes", Json::array()},
                              {"read", {{"format", "qasm"}}},
                              {"written", {{"format", "qasm"}}},
                              {"check",
                               {{"what", "OpenQASM to OpenQASM: the text is the program"},
                                {"verdict",
                                 {{"verdict", "equivalent"},
                                  {"how", "identity"},
                                  {"why", "the program is passed through as it is"}}}}},
                              {"program", std::string(bell)}})
                            .dump());
    // The name is accepted despite its spaces and capitals. With check set to false the reply
    // holds null for it instead of a verdict.
    const Json unchecked = answer({{"to", " OpenQASM3 "}, {"program", std::string(bell)}, {"check", false}});
    EXPECT_TRUE(unchecked["check"].is_null());
    EXPECT_FALSE(unchecked.contains("components"));
}

// Bytes that are not UTF-8, or that contain a NUL, are taken as jeff. Text is taken as QIR when a
// declare or define comes with a runtime function name; such a name on its own is not enough.
// Whatever is left falls to OpenQASM, whose parser then reports the fault.
TEST(ConvertRequest, SourceSniffedFromTheBytes) {
    EXPECT_EQ(sniff_format("\xFF"), Format::Jeff);
    EXPECT_EQ(sniff_format("declare void @__rodavar__qis__h__body(ptr)"), Format::Qir);
    EXPECT_EQ(sniff_format("define i64 @main() { call void @__rodavar__qis__h__body(ptr null) }"), Format::Qir);
    EXPECT_EQ(sniff_format("__rodavar__ only"), Format::Qasm);
    // The published names, as other tools write them.
    EXPECT_EQ(sniff_format("declare void @__quantum__qis__h__body(ptr)"), Format::Qir);
    EXPECT_EQ(sniff_format("define void @main() { call void @__quantum__rt__initialize(ptr null) }"), Format::Qir);
    EXPECT_EQ(sniff_format("__quantum__ only"), Format::Qasm);
    // The length is given because a string built from the bare literal would stop at the NUL and
    // hold just abc, which has nothing to mark it as jeff.
    EXPECT_EQ(sniff_format(std::string("abc\0def", 7)), Format::Jeff);
    EXPECT_EQ(sniff_format(bell), Format::Qasm);
    // "program_base64" of the text Hi, ASCII without NUL, reads as OpenQASM and is refused there.
    const Json a = answer({{"to", "qasm"}, {"program_base64", "SGk="}});
    EXPECT_EQ(a["code"], "Q004") << a.dump();
}

TEST(ConvertRequest, JeffIsWrittenAndRead) {
    const Json written = answer({{"to", "jeff"}, {"program", std::string(bell)}});
    EXPECT_FALSE(written.contains("error")) << written.dump();
    // No \"from\" is given, so the bytes must first be recognised as jeff for this message to
    // appear. Four base64 characters without padding make the three bytes it counts.
    EXPECT_EQ(error_of({{"to", "qasm"}, {"program_base64", "//4A"}}),
              "not a jeff module: 3 bytes: shorter than a segment table [Q700]");
}

// Names are matched without regard to case or surrounding spaces. inc is a file extension of the
// qasm front end rather than a name for it, so it finds nothing.
TEST(ConversionFront, FindAndResolve) {
    const FrontEndList& list = registry::builtin_registry().front_ends;
    EXPECT_EQ(find_format(list, "LL")->name, "qir");
    EXPECT_EQ(find_format(list, "QIR")->name, "qir");
    EXPECT_EQ(find_format(list, " OpenQASM3 ")->name, "qasm");
    EXPECT_EQ(find_format(list, "inc"), nullptr);
    EXPECT_EQ(format_names(list), "qasm, qir, jeff");
    // An empty variant means that the request names no format. A null member gives that result,
    // and so does a request that is not an object.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(resolve_format(list, Json{{"from", nullptr}}, "from")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(resolve_format(list, Json::array(), "from")));
    const FrontEnd& qir = builtin_front_end(Format::Qir);
    const FrontEnd& jeff = builtin_front_end(Format::Jeff);
    // The jeff front end lists no profiles, so this answer comes from the QIR profile passed in.
    // With no such value the text has to match the front end's own list, as base does and Base!
    // does not.
    EXPECT_EQ(match_profile(QirProfile::Adaptive, jeff, "Adaptive"), "adaptive");
    EXPECT_EQ(match_profile(std::nullopt, qir, "base"), "base");
    EXPECT_EQ(match_profile(std::nullopt, qir, "Base!"), std::nullopt);
}

}  // namespace
}  // namespace vop::formats
