/*
 * Checks the three built-in front ends at two levels: as objects that read and write programs, and
 * as components held in a registry. Name parsing comes first, since formats and profiles follow
 * different rules for spaces and suffixes. The read and write tests then pin which layer refuses
 * an input, by its message and code, and what record accompanies a success. The last tests cover
 * lookup and registration, using NamedFrontEnd as a stand-alone implementation whose name is the
 * only thing that varies.
 */
#include "formats/front_end.hpp"

#include <gtest/gtest.h>

#include "qasm/elab.hpp"
#include "registry/registry.hpp"

namespace vop::formats {
namespace {

// A text that fails to parse is reported with its diagnostic and gives an empty Program, so the
// calling test goes on and may fail again further down.
Program front_end_program_of(std::string_view text) {
    auto read = qasm::qasm_front_end(text, qasm::ProgramInputs{});
    EXPECT_TRUE(read) << (read ? "" : read.diagnostic().message);
    return read ? std::move(read).value() : Program{};
}

constexpr std::string_view front_end_bell =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
// The x depends on a measured bit, so this program has a real branch. The tests need it where a
// writer must refuse branches or pick a profile that allows them.
constexpr std::string_view front_end_branching =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\n"
    "if (c[0]) x q[1];\nc[1] = measure q[1];\n";

// Surrounding space is trimmed by Unicode rules: the last case has an ideographic space before qir
// and a no-break space after it. The empty name and the extension inc give no format.
TEST(FormatNames, FormatFromName) {
    const std::pair<std::string_view, std::optional<Format>> cases[] = {
        {" OpenQASM3 ", Format::Qasm}, {"qasm", Format::Qasm},   {"QASM2", Format::Qasm}, {"openqasm", Format::Qasm},
        {"LL", Format::Qir},           {"qir", Format::Qir},     {"JEFF", Format::Jeff},  {"inc", std::nullopt},
        {"", std::nullopt},            {"json", std::nullopt},   {"\u3000qir\u00a0", Format::Qir},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(format_from_name(name), expected) << name;
}

// Unlike a format name, a profile name is not trimmed, so \" base\" is refused. The _profile
// suffix is dropped in either case, even when doubled, but something must be left: _profile alone
// names nothing.
TEST(FormatNames, QirProfileFromName) {
    const std::pair<std::string_view, std::optional<QirProfile>> cases[] = {
        {"Adaptive_Profile", QirProfile::Adaptive}, {"base", QirProfile::Base},
        {" base", std::nullopt},                    {"_profile", std::nullopt},
        {"base_profile_profile", QirProfile::Base}, {"BASE_PROFILE", QirProfile::Base},
        {"", std::nullopt},                         {"full", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(qir_profile_from_name(name), expected) << name;
}

TEST(BuiltinFrontEnds, ValuesOfTheInterface) {
    const FrontEnd& qasm = builtin_front_end(Format::Qasm);
    const FrontEnd& qir = builtin_front_end(Format::Qir);
    const FrontEnd& jeff = builtin_front_end(Format::Jeff);
    EXPECT_EQ(qasm.name(), "qasm");
    EXPECT_EQ(qir.name(), "qir");
    EXPECT_EQ(jeff.name(), "jeff");
    EXPECT_EQ(qasm.title(), "OpenQASM 3");
    EXPECT_EQ(qir.title(), "QIR");
    EXPECT_EQ(jeff.title(), "jeff");
    // The three share one version, so a change to it has to reach all of them together.
    for (const FrontEnd* f : {&qasm, &qir, &jeff}) EXPECT_EQ(f->version(), "0.9.0");
    EXPECT_EQ(qir.describe().dump(),
              R"({"reads":"QIR as LLVM text, under its base and adaptive profiles","writes":"QIR 2.0 under the base or the adaptive profile"})");
    EXPECT_FALSE(qasm.is_binary());
    EXPECT_FALSE(qir.is_binary());
    EXPECT_TRUE(jeff.is_binary());
    // For OpenQASM these are file extensions, and the registry descriptor lists them as such. That
    // is why inc appears here although no lookup by name finds it.
    EXPECT_EQ(qasm.aliases(), (std::vector<std::string>{"qasm", "inc"}));
    EXPECT_EQ(qir.aliases(), (std::vector<std::string>{"ll", "qir"}));
    EXPECT_EQ(qir.profiles(), (std::vector<std::string>{"base", "adaptive"}));
    EXPECT_TRUE(qasm.profiles().empty());
    EXPECT_TRUE(jeff.profiles().empty());
}

TEST(BuiltinFrontEnds, ReadDispatch) {
    // Neither byte can occur in UTF-8. The two text formats therefore refuse the input before any
    // parsing, and the diagnostic has no position because it concerns the input as a whole.
    const std::string not_utf8 = "\xFF\xFE";
    auto as_qasm = builtin_front_end(Format::Qasm).read(not_utf8);
    ASSERT_FALSE(as_qasm);
    EXPECT_EQ(as_qasm.diagnostic().message, "qasm is text, and this is not UTF-8");
    EXPECT_EQ(as_qasm.diagnostic().code, "Q700");
    EXPECT_FALSE(as_qasm.diagnostic().position);
    auto as_qir = builtin_front_end(Format::Qir).read(not_utf8);
    ASSERT_FALSE(as_qir);
    EXPECT_EQ(as_qir.diagnostic().message, "qir is text, and this is not UTF-8");
    // The same bytes as jeff reach the jeff reader.
    auto as_jeff = builtin_front_end(Format::Jeff).read(not_utf8);
    ASSERT_FALSE(as_jeff);
    EXPECT_EQ(as_jeff.diagnostic().message, "not a jeff module: 2 bytes: shorter than a segment table");
    EXPECT_EQ(as_jeff.diagnostic().code, "Q700");

    auto read = builtin_front_end(Format::Qasm).read(front_end_bell);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().text, front_end_bell);
    EXPECT_TRUE(read.value().notes.empty());
    EXPECT_EQ(read.value().record.dump(), R"({"format":"qasm"})");

    // This text is valid UTF-8, so it gets past the encoding check and the refusal is the parser's
    // own, with code Q004 instead of Q700.
    auto bad = builtin_front_end(Format::Qasm).read("OPENQASM 3.0;\nqubit q\n");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.diagnostic().code, "Q004");
}

// Two kinds of profile refusal share code Q720: a valid QIR profile given to a format that takes
// none, and an unknown profile given to QIR. Neither has a position, since no source text is
// involved.
TEST(BuiltinFrontEnds, WriteDispatchRefusals) {
    const Program p = front_end_program_of(front_end_bell);
    struct Case {
        Format format;
        std::optional<std::string> profile;
        std::string message;
    };
    const Case cases[] = {
        {Format::Qasm, "base", "a profile is QIR's; qasm takes none"},
        {Format::Jeff, "adaptive", "a profile is QIR's; jeff takes none"},
        {Format::Qir, "full", "profile: full is not a QIR profile; the profiles are base and adaptive"},
    };
    for (const Case& c : cases) {
        auto written = builtin_front_end(c.format).write(p, c.profile);
        ASSERT_FALSE(written) << c.message;
        EXPECT_EQ(written.diagnostic().message, c.message);
        EXPECT_EQ(written.diagnostic().code, "Q720");
        EXPECT_FALSE(written.diagnostic().position);
    }
    // The writer has only the steps here, not the source text, so a branch cannot be written as
    // OpenQASM.
    auto branches = write_program_as(Format::Qasm, front_end_program_of(front_end_branching), std::nullopt);
    ASSERT_FALSE(branches);
    EXPECT_EQ(branches.diagnostic().message,
              "a program that branches is written as OpenQASM from its own text, not from its steps");
}

// The record holds the plain profile name, so BASE_PROFILE is stored as base. With no profile
// given the writer chooses from the program: the branch calls for adaptive.
TEST(BuiltinFrontEnds, QirRecordsTheProfileWritten) {
    auto base = builtin_front_end(Format::Qir).write(front_end_program_of(front_end_bell), std::string("BASE_PROFILE"));
    ASSERT_TRUE(base);
    EXPECT_EQ(base.value().record.dump(), R"({"format":"qir","version":"2.0","profile":"base"})");
    auto chosen = builtin_front_end(Format::Qir).write(front_end_program_of(front_end_branching), std::nullopt);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen.value().record.dump(), R"({"format":"qir","version":"2.0","profile":"adaptive"})");
}

// A gate with a control modifier is written under its standard name: x with two controls becomes
// ccx. Only that line is searched for, which leaves the rest of the layout free.
TEST(BuiltinFrontEnds, QasmWritesControlledGatesLowered) {
    const Program p = front_end_program_of("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nctrl(2) @ x q[0], q[1], q[2];\n");
    auto written = builtin_front_end(Format::Qasm).write(p, std::nullopt);
    ASSERT_TRUE(written);
    EXPECT_NE(written.value().bytes.find("ccx q[0], q[1], q[2];"), std::string::npos) << written.value().bytes;
    EXPECT_EQ(written.value().record.dump(), R"({"format":"qasm"})");
}

// Order matters, because lists of format names in messages follow it. Lookups are compared by
// address, which shows that find_component returns the registry's own entry and not a copy.
TEST(FrontEndRegistry, BuiltInsInOrderAndFoundByTheirNames) {
    const registry::Registry& r = registry::builtin_registry();
    ASSERT_EQ(r.front_ends.size(), 3u);
    EXPECT_EQ(r.front_ends[0].name, "qasm");
    EXPECT_EQ(r.front_ends[1].name, "qir");
    EXPECT_EQ(r.front_ends[2].name, "jeff");
    for (const registry::Component& c : r.front_ends) {
        EXPECT_EQ(c.kind, registry::ComponentKind::FrontEnd);
        EXPECT_NE(c.front_end, nullptr);
        EXPECT_EQ(c.digest.text().size(), 64u);
    }
    using registry::ComponentKind;
    EXPECT_EQ(registry::find_component(r, ComponentKind::FrontEnd, "ll"), &r.front_ends[1]);
    EXPECT_EQ(registry::find_component(r, ComponentKind::FrontEnd, "QASM3"), &r.front_ends[0]);
    EXPECT_EQ(registry::find_component(r, ComponentKind::FrontEnd, "inc"), nullptr);
    // The kind is part of the lookup, so the name of a front end is not found among methods.
    EXPECT_EQ(registry::find_component(r, ComponentKind::Method, "qir"), nullptr);
    EXPECT_EQ(registry::front_end_registry_descriptor(builtin_front_end(Format::Qasm)).dump(),
              R"({"declared":{"reads":"OpenQASM 3, and the OpenQASM 2 forms in common use","writes":"OpenQASM 3"},)"
              R"("title":"OpenQASM 3","binary":false,"extensions":["qasm","inc"],"profiles":[]})");
}

// A front end registered under another name of a built-in format is a duplicate of it.
class NamedFrontEnd final : public FrontEnd {
public:
    // The name is the one value a test chooses, so that registration can be tried with a taken, a
    // free and a malformed name.
    explicit NamedFrontEnd(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    std::string version() const override { return "1.0"; }
    std::string title() const override { return "Mine"; }
    Json describe() const override { return Json::object({{"reads", "mine"}, {"writes", "mine"}}); }
    bool is_binary() const override { return false; }
    std::vector<std::string> aliases() const override { return {"my"}; }
    std::vector<std::string> profiles() const override { return {}; }
    // Registration is tested without converting anything, so reading and writing both answer with
    // a fixed refusal.
    QasmResult<ReadResult> read(std::string_view) const override { return unplaced("no", "Q700"); }
    QasmResult<WriteResult> write(const Program&, const std::optional<std::string>&) const override {
        return unplaced("no", "Q720");
    }

private:
    std::string name_;
};

TEST(FrontEndRegistry, RegistrationChecks) {
    // This is a registry of the test's own. Registering in it leaves the one from
    // builtin_registry, which other tests count and index, as it was.
    registry::Registry r = registry::build_registry();
    // ll is an alternative name of the qir front end, not its main one, and it is reserved all the
    // same.
    NamedFrontEnd ll("ll");
    registry::ComponentObject object;
    object.kind = registry::ComponentKind::FrontEnd;
    // The object holds a plain pointer, so the front end it points to must stay alive while it is
    // in use. The same object is pointed at a new front end for each attempt.
    object.front_end = &ll;
    Status dup = registry::register_component(r, object, registry::ComponentOrigin::Registered);
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error(), "the front end ll: a built-in front end holds that name already [J063]");
    NamedFrontEnd mine("myformat");
    object.front_end = &mine;
    ASSERT_TRUE(registry::register_component(r, object, registry::ComponentOrigin::Registered));
    EXPECT_NE(registry::find_component(r, registry::ComponentKind::FrontEnd, "myformat"), nullptr);
    // A registered name is matched exactly, capitals included, whereas the built-in qasm is also
    // found as QASM3.
    EXPECT_EQ(registry::find_component(r, registry::ComponentKind::FrontEnd, "MyFormat"), nullptr);
    // The space is what breaks the naming rule; the letters and the length are within it.
    NamedFrontEnd bad("my format");
    object.front_end = &bad;
    Status refused = registry::register_component(r, object, registry::ComponentOrigin::Registered);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "a front end named \"my format\": a name is 1 to 64 letters, digits, `_ - . +`, starting with a letter or "
              "digit [J063]");
}

}  // namespace
}  // namespace vop::formats
