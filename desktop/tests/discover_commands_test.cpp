// The discovery commands of a real headless program, through its loopback bridge: an archive
// started, judged into, searched and handed back as the page hands it.
#include <gtest/gtest.h>

#include "discover/judge.hpp"
#include "discover/prepare.hpp"
#include "discover/spec.hpp"
#include "main/json_text.hpp"
#include "receipt/did_key.hpp"
#include "receipt/receipt.hpp"
#include "support/headless_suite.hpp"

namespace vop::desktop {
namespace {

using testing::Answer;

const char* const ghz =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint n;\nqubit[n] q;\nh q[0];\n"
    "for uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\n";

std::string ghz_spec(Json extra = Json::object()) {
    Json spec = Json{{"name", "ghz"}, {"task", "prepares"}, {"reference", ghz},
                     {"inputs", Json{{"n", Json::array({3, 4})}}}, {"cost", Json{{"depth", 1}, {"two_qubit", 0.5}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) spec[it.key()] = it.value();
    return spec.dump();
}

class DiscoverCommands : public testing::HeadlessSuite {
protected:
    static Answer call(const std::string& name, const Json& args) { return program_->invoke(name, args.dump()); }
    static Json call_json(const std::string& name, const Json& args) {
        const Answer a = call(name, args);
        EXPECT_EQ(a.status, 200) << a.body;
        return Json::parse(a.body);
    }
    static std::string archive_of(const Json& reply) { return compact_json_text(reply["archive"]); }
};

TEST_F(DiscoverCommands, StartSubmitSearchAndHandBack) {
    const std::string spec = ghz_spec();
    const Json started = call_json("discover_start", {{"spec", spec}});
    ASSERT_TRUE(started.contains("archive")) << started.dump();
    EXPECT_EQ(started["summary"]["reference"]["id"], "e0");
    std::string archive = archive_of(started);
    const Json& e0 = started["archive"]["entries"][0];
    EXPECT_TRUE(verify_receipt(e0["sealed"]["request"], e0["sealed"]["result"], e0["sealed"]["receipt"]).empty());

    // The reference again, re-indented: a duplicate, not evaluated.
    std::string reflowed = std::string("  ") + ghz;
    const Json dup = call_json("discover_submit", {{"spec", spec}, {"archive", archive}, {"source", reflowed},
                                                  {"proposer", "person"}, {"parent", nullptr}});
    EXPECT_EQ(dup["outcome"], (Json{{"duplicate", true}, {"improvement", false}}));
    EXPECT_EQ(dup["archive"]["stats"]["duplicates"], 1);

    const std::string dearer = std::string(ghz) + "x q[n - 1];\nx q[n - 1];\n";
    const Json kept = call_json("discover_submit", {{"spec", spec}, {"archive", archive_of(dup)}, {"source", dearer},
                                                   {"proposer", "person"}, {"note", "mine"}});
    EXPECT_EQ(kept["outcome"]["kept"], "e1");
    EXPECT_EQ(kept["outcome"]["evaluation"]["verified"], true);
    const Json& e1 = kept["archive"]["entries"][1];
    EXPECT_FALSE(e1.contains("parent"));
    EXPECT_EQ(e1["note"], "mine");
    archive = archive_of(kept);

    // The budget written in the specification plays no part; evaluations 0 only adds seconds.
    const std::string budgeted = ghz_spec(Json{{"budget", Json{{"evaluations", 500}, {"seconds", 0.0}}}});
    const Json idle = call_json("discover_search",
                                {{"spec", budgeted}, {"archive", archive}, {"seed", 1}, {"evaluations", 0}});
    EXPECT_EQ(idle["kept"], Json::array());
    EXPECT_EQ(idle["archive"]["entries"], kept["archive"]["entries"]);
    EXPECT_EQ(idle["archive"]["seen"], kept["archive"]["seen"]);

    const Json searched = call_json("discover_search",
                                    {{"spec", budgeted}, {"archive", archive}, {"seed", 7}, {"evaluations", 12}});
    EXPECT_EQ(searched["archive"]["stats"]["evaluations"].get<std::uint64_t>(),
              kept["archive"]["stats"]["evaluations"].get<std::uint64_t>() + 12);
    const Json again = call_json("discover_search",
                                 {{"spec", spec}, {"archive", archive}, {"seed", 7}, {"evaluations", 12}});
    EXPECT_EQ(again["kept"], searched["kept"]);
    EXPECT_EQ(again["archive"]["entries"], searched["archive"]["entries"]);
    for (const Json& id : searched["kept"]) {
        const Json& entry = searched["archive"]["entries"][std::stoul(id.get<std::string>().substr(1))];
        EXPECT_EQ(entry["proposer"], "mutate");
        EXPECT_TRUE(verify_receipt(entry["sealed"]["request"], entry["sealed"]["result"], entry["sealed"]["receipt"]).empty());
    }
    // Every archive handed back reads again and writes the same text.
    const std::string text = archive_of(searched);
    const Json reread = call_json("discover_search", {{"spec", spec}, {"archive", text}, {"seed", 1}, {"evaluations", 0}});
    Json without_seconds = reread["archive"];
    Json expected = searched["archive"];
    without_seconds["stats"].erase("seconds");
    expected["stats"].erase("seconds");
    EXPECT_EQ(without_seconds, expected);
}

TEST_F(DiscoverCommands, EvaluateNeedsNoArchive) {
    const Json passing = call_json("discover_evaluate", {{"spec", ghz_spec()}, {"source", ghz}});
    EXPECT_EQ(passing["verified"], true);
    EXPECT_EQ(passing["cost"], 9.5);
    EXPECT_EQ(passing["axes"], Json::array({3, 4}));
    const Json failing = call_json("discover_evaluate", {{"spec", ghz_spec()}, {"source", "input uint n;\nqubit[n] q;\n"}});
    EXPECT_EQ(failing["verified"], false);
    EXPECT_TRUE(failing["failure"].get<std::string>().starts_with("at n = 3: different (")) << failing.dump();
}

TEST_F(DiscoverCommands, Refusals) {
    const std::string spec = ghz_spec();
    const auto error_of = [](const Json& reply) { return reply.value("error", std::string("(no error)")); };
    EXPECT_TRUE(error_of(call_json("discover_start", {{"spec", "{"}})).starts_with("the specification is not JSON: "));
    Json no_name = Json::parse(spec);
    no_name.erase("name");
    no_name.erase("cost");
    EXPECT_EQ(error_of(call_json("discover_evaluate", {{"spec", no_name.dump()}, {"source", ghz}})),
              "the specification: missing field `name`");
    EXPECT_EQ(error_of(call_json("discover_start", {{"spec", ghz_spec(Json{{"gates", Json::array({"h"})}})}})),
              "the reference does not pass its own specification: at n = 3: it uses `cx`, which the specification "
              "does not allow (allowed: h)");
    const Json huge = Json{{"name", "two"}, {"task", "equivalent"}, {"reference", "qubit q;\nh q;\nh q;\n"},
                           {"inputs", Json::object()}, {"cost", Json{{"gates", 1e308}}}};
    EXPECT_EQ(error_of(call_json("discover_start", {{"spec", huge.dump()}})),
              "the reference does not pass its own specification: it was not kept");
    const Json submit_base = {{"spec", spec}, {"source", ghz}, {"proposer", "person"}};
    Json empty = submit_base;
    empty["archive"] = "";
    EXPECT_EQ(error_of(call_json("discover_submit", empty)),
              "the archive is not one: EOF while parsing a value at line 1 column 0");
    const std::string archive = compact_json_text(call_json("discover_start", {{"spec", spec}})["archive"]);
    Json other = submit_base;
    other["spec"] = ghz_spec(Json{{"cost", Json{{"depth", 2}}}});
    other["archive"] = archive;
    EXPECT_EQ(error_of(call_json("discover_submit", other)),
              "this archive was built for another specification (or this one changed); start a new one");
    Json past = Json::parse(archive);
    past["cells"]["3,4"] = 3;
    EXPECT_EQ(error_of(call_json("discover_search", {{"spec", spec}, {"archive", past.dump()}, {"seed", 1},
                                                     {"evaluations", 5}})),
              "the archive is not one: cell 3,4 names entry 3 of 1");
    // The best entry made cheaper and emptied by hand, or stripped of its seal, is refused.
    Json forged = Json::parse(archive);
    forged["entries"][0]["cost"] = -5.0;
    forged["entries"][0]["source"] = "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\n";
    Json forged_submit = submit_base;
    forged_submit["archive"] = forged.dump();
    EXPECT_EQ(error_of(call_json("discover_submit", forged_submit)),
              "the archive's entry e0: its `source` differs from what its seal holds, so it was edited after it was "
              "judged; start a new archive");
    Json unsealed = Json::parse(archive);
    unsealed["entries"][0].erase("sealed");
    EXPECT_EQ(error_of(call_json("discover_novelty", {{"spec", spec}, {"archive", unsealed.dump()}, {"id", "e0"}})),
              "the archive's entry e0 carries no seal, so nothing vouches for its cost; start a new archive");
    Json cellless = Json::parse(archive);
    cellless["cells"] = Json::object();
    const Json ended = call_json("discover_search", {{"spec", spec}, {"archive", cellless.dump()}, {"seed", 1},
                                                     {"evaluations", 5}});
    EXPECT_EQ(ended["kept"], Json::array());
    EXPECT_EQ(ended["archive"]["stats"]["evaluations"], 1);
    // Arguments in the dispatcher's words.
    EXPECT_EQ(call("discover_start", Json::object()).body,
              "invalid args `spec` for command `discover_start`: command discover_start missing required key spec");
    EXPECT_EQ(call("discover_submit", {{"spec", spec}, {"archive", archive}, {"source", ghz}}).body,
              "invalid args `proposer` for command `discover_submit`: command discover_submit missing required key "
              "proposer");
    EXPECT_EQ(call("discover_search", {{"spec", spec}, {"archive", archive}, {"seed", 1}}).body,
              "invalid args `evaluations` for command `discover_search`: command discover_search missing required key "
              "evaluations");
    EXPECT_EQ(call("discover_evaluate", {{"spec", spec}}).body,
              "invalid args `source` for command `discover_evaluate`: command discover_evaluate missing required key "
              "source");
    EXPECT_EQ(error_of(call_json("discover_novelty", {{"spec", spec}, {"archive", archive}, {"id", "E0"}})),
              "E0: no such entry");
    EXPECT_EQ(call("discover_novelty", {{"spec", spec}, {"archive", archive}}).body,
              "invalid args `id` for command `discover_novelty`: command discover_novelty missing required key id");
}

// An entry sealed by another key than the user's is never the user's: the edited entry re-sealed
// with a fresh key, an added entry sealed so, and an archive another desktop made are refused on
// every command that reads an archive, naming the entry and its signer.
TEST_F(DiscoverCommands, AnEntrySealedByAStrangerIsRefused) {
    const std::string spec = ghz_spec();
    const std::string archive = compact_json_text(call_json("discover_start", {{"spec", spec}})["archive"]);
    const Json mine_hex = Json::parse(archive)["entries"][0]["sealed"]["receipt"]["key"];
    const std::string mine = public_key_from_hex(mine_hex.get<std::string>()).value();
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x5A);
    const SigningKey stranger = signing_key_from_seed(seed);
    const std::string theirs = did_key_text(stranger.public_key);
    ASSERT_NE(theirs, mine);
    const std::string empty_source = "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\n";

    // e0 made cheaper and emptied, its seal's request and result changed to match, sealed anew.
    Json edited = Json::parse(archive);
    Json& e0 = edited["entries"][0];
    e0["cost"] = -5.0;
    e0["source"] = empty_source;
    e0["sealed"]["request"]["source"] = empty_source;
    e0["sealed"]["result"]["cost"] = -5.0;
    e0["sealed"]["receipt"] = sign_receipt(stranger, e0["sealed"]["request"], e0["sealed"]["result"]);
    ASSERT_TRUE(verify_receipt(e0["sealed"]["request"], e0["sealed"]["result"], e0["sealed"]["receipt"]).empty());

    // e1 added beside the user's e0, sealed by the stranger, holding its own cheaper cell.
    Json added = Json::parse(archive);
    Json e1 = added["entries"][0];
    e1["id"] = "e1";
    e1["proposer"] = "person";
    e1.erase("note");
    e1["cost"] = -5.0;
    e1["axes"] = Json::array({0, 0});
    e1["source"] = empty_source;
    e1["sealed"]["request"]["source"] = empty_source;
    e1["sealed"]["request"]["proposer"] = "person";
    e1["sealed"]["result"]["cost"] = -5.0;
    e1["sealed"]["result"]["axes"] = Json::array({0, 0});
    e1["sealed"]["receipt"] = sign_receipt(stranger, e1["sealed"]["request"], e1["sealed"]["result"]);
    added["entries"].push_back(e1);
    added["cells"]["0,0"] = 1;

    // Another desktop's whole archive, brought in.
    const auto prepared = discover::prepare_specification(discover::read_specification(Json::parse(spec)).value()).value();
    const auto elsewhere = discover::start_discovery(prepared, &stranger);
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
    const std::string brought = discover::archive_json(prepared, *elsewhere, Json::object());
    const std::string brought_archive = compact_json_text(Json::parse(brought)["archive"]);

    const auto refusal = [&](const char* id) {
        return std::string("the archive's entry ") + id + " is sealed by " + theirs + ", not by your key (" + mine +
               "), so nothing of yours vouches for it; start a new archive, or go on with this one on the desktop "
               "whose key sealed it";
    };
    const auto error_of = [](const Json& reply) { return reply.value("error", std::string("(no error: ") + reply.dump() + ")"); };
    const struct {
        const char* what;
        std::string archive;
        const char* id;
    } cases[] = {{"edited", edited.dump(), "e0"}, {"added", added.dump(), "e1"}, {"brought in", brought_archive, "e0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(call_json("discover_submit", {{"spec", spec}, {"archive", c.archive}, {"source", ghz},
                                                        {"proposer", "person"}})),
                  refusal(c.id))
            << c.what;
        EXPECT_EQ(error_of(call_json("discover_search", {{"spec", spec}, {"archive", c.archive}, {"seed", 1},
                                                        {"evaluations", 1}})),
                  refusal(c.id))
            << c.what;
        EXPECT_EQ(error_of(call_json("discover_novelty", {{"spec", spec}, {"archive", c.archive}, {"id", "e0"}})),
                  refusal(c.id))
            << c.what;
    }
    // The user's own archive still reads on all three.
    EXPECT_TRUE(call_json("discover_novelty", {{"spec", spec}, {"archive", archive}, {"id", "e0"}}).contains("entry"));
}

TEST_F(DiscoverCommands, NoveltyOfAnEntry) {
    const std::string spec = ghz_spec();
    const Json started = call_json("discover_start", {{"spec", spec}});
    const std::string dearer = std::string(ghz) + "x q[n - 1];\nx q[n - 1];\n";
    const Json kept = call_json("discover_submit", {{"spec", spec}, {"archive", archive_of(started)}, {"source", dearer},
                                                   {"proposer", "person"}});
    ASSERT_EQ(kept["outcome"]["kept"], "e1") << kept.dump();
    const std::string archive = archive_of(kept);

    // Measured at the last size, n = 4, against the other cell holder.
    const Json e1 = call_json("discover_novelty", {{"spec", spec}, {"archive", archive}, {"id", "e1"}});
    EXPECT_EQ(e1["ok"], true) << e1.dump();
    EXPECT_EQ(e1["qubits"], 4);
    EXPECT_EQ(e1["entry"], "e1");
    EXPECT_EQ(e1["inputs"], (Json{{"n", 4}}));
    EXPECT_TRUE(e1.contains("novelty")) << e1.dump();
    const Json alone = call_json("discover_novelty", {{"spec", spec}, {"archive", archive_of(started)}, {"id", "e0"}});
    EXPECT_EQ(e1["compared"].get<std::uint64_t>(), alone["compared"].get<std::uint64_t>() + 1);
    // The plain chain rediscovers the textbook GHZ chain.
    EXPECT_FALSE(alone["rediscovers"].empty()) << alone.dump();

    // Nothing changes: the archive given back to another command reads as before.
    const Json reread = call_json("discover_submit", {{"spec", spec}, {"archive", archive}, {"source", dearer},
                                                     {"proposer", "person"}});
    EXPECT_EQ(reread["outcome"]["duplicate"], true);

    const auto error_of = [](const Json& reply) { return reply.value("error", std::string("(no error)")); };
    EXPECT_EQ(error_of(call_json("discover_novelty", {{"spec", spec}, {"archive", archive}, {"id", " e1"}})),
              " e1: no such entry");
    EXPECT_TRUE(error_of(call_json("discover_novelty", {{"spec", "[1"}, {"archive", archive}, {"id", "e1"}}))
                    .starts_with("the specification is not JSON: "));
    EXPECT_EQ(error_of(call_json("discover_novelty", {{"spec", spec}, {"archive", ""}, {"id", "e1"}})),
              "the archive is not one: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(error_of(call_json("discover_novelty",
                                 {{"spec", ghz_spec(Json{{"cost", Json{{"depth", 2}}}})}, {"archive", archive}, {"id", "e1"}})),
              "this archive was built for another specification (or this one changed); start a new one");
}

}  // namespace
}  // namespace vop::desktop
