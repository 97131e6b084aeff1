// The `convert` command through the dispatcher, as the page and the bridge call it.
#include <gtest/gtest.h>

#include "main/dispatcher.hpp"

namespace vop::desktop {
namespace {

Json convert(const Json& request) {
    Caldra caldra;
    std::optional<shell::CommandReply> reply;
    const Json payload = {{"request", request.dump()}};
    EXPECT_TRUE(dispatch_command(caldra, "convert", payload.dump(), [&](shell::CommandReply r) { reply = std::move(r); }));
    EXPECT_TRUE(reply.has_value());
    if (!reply) return {};
    EXPECT_TRUE(reply->ok) << reply->text;
    return Json::parse(reply->text);
}

const std::string bell =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

TEST(ConvertCommand, BellToQirAndBackAndAgainGivesTheSameBytes) {
    const Json to_qir = convert({{"from", "qasm"}, {"to", "qir"}, {"program", bell}});
    ASSERT_TRUE(to_qir.value("ok", false)) << to_qir.dump();
    EXPECT_EQ(to_qir["written"].dump(), R"({"format":"qir","version":"2.0","profile":"base"})");
    EXPECT_EQ(to_qir["check"]["what"], "the qir written, read back, against the program read");
    EXPECT_EQ(to_qir["check"]["verdict"]["verdict"], "equivalent");
    EXPECT_FALSE(to_qir.contains("program_base64"));
    const std::string module = to_qir["program"];

    const Json back = convert({{"to", "qasm"}, {"program", module}});  // "from" sniffed
    ASSERT_TRUE(back.value("ok", false)) << back.dump();
    EXPECT_EQ(back["from"], "qir");
    EXPECT_EQ(back["read"]["format"], "qir");
    EXPECT_EQ(back["read"]["profile"], "base");
    EXPECT_EQ(back["check"]["what"], "the program read, written back as qir and read again, against the first reading");
    EXPECT_EQ(back["check"]["verdict"]["verdict"], "equivalent");
    EXPECT_EQ(back["program"], back["qasm"]);

    const Json again = convert({{"from", "OpenQASM3"}, {"to", "QIR"}, {"program", back["program"]}});
    ASSERT_TRUE(again.value("ok", false)) << again.dump();
    EXPECT_EQ(again["program"], module);
    // qir to qir is no pass-through: the module is read and written anew, the same bytes here.
    const Json same = convert({{"from", "qir"}, {"to", "qir"}, {"program", module}});
    EXPECT_EQ(same["program"], module);
}

TEST(ConvertCommand, ProfilesAndRefusals) {
    const std::string branching =
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\n"
        "if (c[0]) x q[1];\nc[1] = measure q[1];\n";
    const Json base = convert({{"to", "qir"}, {"program", branching}, {"profile", "base"}});
    EXPECT_EQ(base["error"],
              "this program measures in the middle, resets a qubit after a gate, or branches on measured bits: the base "
              "profile cannot hold it; write the adaptive profile [Q720]");
    EXPECT_EQ(base["code"], "Q720");
    const Json chosen = convert({{"to", "qir"}, {"program", branching}, {"profile", "Adaptive_Profile"}});
    ASSERT_TRUE(chosen.value("ok", false)) << chosen.dump();
    EXPECT_EQ(chosen["written"]["profile"], "adaptive");
    EXPECT_EQ(chosen["check"]["verdict"]["verdict"], "equivalent") << chosen["check"].dump();
    const Json jeff = convert({{"to", "jeff"}, {"program", bell}, {"profile", "adaptive"}});
    EXPECT_EQ(jeff["error"], "a profile is QIR's; jeff takes none [Q720]");
    const Json unchecked = convert({{"to", "qir"}, {"program", bell}, {"check", false}});
    EXPECT_TRUE(unchecked["check"].is_null());
    const Json bad_request = convert(Json::array());
    EXPECT_EQ(bad_request["code"], "J003");
}

}  // namespace
}  // namespace vop::desktop
