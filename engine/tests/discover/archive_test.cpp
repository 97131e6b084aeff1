/*
 * Checks how a discovery archive is started, ranked, written as JSON and read back. Much of the
 * work follows one path: start an archive for the shared GHZ specification, write it out, edit the
 * text, and compare the reader's result or exact refusal. The ranking tests skip that start and
 * build archives by hand, because front, cells and best need only axes and costs. An archive is
 * tied to its specification by a digest, so hand-built ones must set it before the reader or the
 * summary is asked about them. The last two tests also judge candidates with a signing key, so
 * entries carry seals that reading can check.
 */
#include "discover/archive.hpp"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "discover/judge.hpp"
#include "discover_support.hpp"
#include "json/json_write.hpp"

namespace vop::discover::archive_test {
namespace {

using support::prepared_from;

// A pointer to the function, not a copy of its result: each ghz() call returns the same
// specification, prepared on first use.
constexpr auto ghz = support::ghz_prepared;

// Without a key the first entry carries no seal. A failed start is recorded but does not end the
// test, and the caller then gets an empty archive.
Archive started(const SigningKey* key = nullptr) {
    auto a = start_discovery(ghz(), key);
    EXPECT_TRUE(a) << a.error();
    return a ? std::move(a).value() : Archive{};
}

// Keeps only the "archive" member, which is the part read_archive takes. Writing it compactly puts
// it on one line with no padding, and the tests below rely on that when they search for exact
// substrings and count columns.
std::string archive_text(const Archive& a) {
    return compact_json_text(Json::parse(archive_json(ghz(), a, Json::object()))["archive"]);
}

// A text that is accepted gives the marker "(read)", which matches no refusal message, so an
// unexpected success shows up as a plain mismatch.
std::string refusal(const std::string& text) {
    auto read = read_archive(ghz(), text);
    return read ? std::string("(read)") : read.error();
}

TEST(DiscoverArchive, NewArchiveAndItsSummary) {
    const Archive a = started();
    const Json doc = Json::parse(archive_json(ghz(), a, Json::object()));
    const Json& archive = doc["archive"];
    const Json& e0 = archive["entries"][0];
    EXPECT_EQ(e0["id"], "e0");
    EXPECT_EQ(e0["proposer"], "reference");
    EXPECT_EQ(e0["note"], "the reference the specification brought");
    // Positions count evaluations from one: the reference is evaluation 1, in step with
    // "evaluations":1 in the stats below.
    EXPECT_EQ(e0["at"], 1);
    EXPECT_FALSE(e0.contains("parent"));
    EXPECT_FALSE(e0.contains("sealed"));
    // The key is two-qubit count, then depth, at the last size: GHZ on 4 qubits needs 3 `cx` and
    // has depth 4. The value 0 is an index into entries, not a cost.
    EXPECT_EQ(archive["cells"], (Json{{"3,4", 0}}));
    EXPECT_EQ(archive["seen"].size(), 1u);
    // Comparing the text fixes member order and number form as well as values. There is no joules
    // member here, since nothing was metered.
    EXPECT_EQ(compact_json_text(archive["stats"]),
              R"({"evaluations":1,"verified":1,"kept":1,"improvements":0,"duplicates":0,"seconds":0.0})");
    const Json& summary = doc["summary"];
    EXPECT_EQ(summary["spec"], "ghz");
    EXPECT_EQ(summary["task"], "prepares");
    EXPECT_EQ(summary["axes"], Json::array({"two_qubit", "depth"}));
    EXPECT_TRUE(summary["joules_per_improvement"].is_null());
    // The stored entry leaves an absent parent out, while its summary writes it as null.
    // Reference, front and cells must all show this same form.
    const Json ref_summary = entry_summary(a.entries[0]);
    EXPECT_EQ(summary["reference"], ref_summary);
    EXPECT_TRUE(summary["reference"]["parent"].is_null());
    EXPECT_EQ(summary["best"]["id"], "e0");
    EXPECT_EQ(summary["best"]["source"], support::ghz_generator);
    EXPECT_EQ(summary["front"], Json::array({ref_summary}));
    EXPECT_EQ(summary["cells"], Json::array({ref_summary}));
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"archive", "summary"}));
    // Extra members join the top level of the document, and one with a name already in use
    // replaces what was there, as 5 does for the summary.
    const Json extra = Json::parse(archive_json(ghz(), a, Json{{"kept", Json::array()}, {"summary", 5}}));
    EXPECT_EQ(extra["summary"], 5);
    EXPECT_EQ(extra["kept"], Json::array());
}

TEST(DiscoverArchive, SummaryOfEmptyAndMeteredArchives) {
    // With no entries there is nothing to point at, so reference and best become null while front
    // and cells stay empty lists.
    Archive empty;
    empty.spec = specification_digest(ghz().spec);
    const Json s = Json::parse(archive_json(ghz(), empty, nullptr))["summary"];
    EXPECT_TRUE(s["reference"].is_null());
    EXPECT_TRUE(s["best"].is_null());
    EXPECT_EQ(s["front"], Json::array());
    EXPECT_EQ(s["cells"], Json::array());
    Archive metered = started();
    // 12 joules over 3 improvements gives 4.0. With 0 improvements the ratio is null instead of a
    // division by zero, though the joules themselves are still written as a seventh stat.
    metered.stats.joules = 12.0;
    metered.stats.improvements = 3;
    EXPECT_EQ(Json::parse(archive_json(ghz(), metered, nullptr))["summary"]["joules_per_improvement"], 4.0);
    metered.stats.improvements = 0;
    const Json m = Json::parse(archive_json(ghz(), metered, nullptr));
    EXPECT_TRUE(m["summary"]["joules_per_improvement"].is_null());
    EXPECT_EQ(m["archive"]["stats"].size(), 7u);
}

// The id and position follow the numbering of real archives: index 0 gives "e0" at evaluation 1.
// The source is only filler, as these entries are ranked and never evaluated.
Entry holder(std::uint64_t x, std::uint64_t y, double cost, std::size_t index) {
    Entry e;
    e.id = "e" + std::to_string(index);
    e.proposer = "person";
    e.source = "h q;";
    e.cost = cost;
    e.axes = {x, y};
    e.strength = "state";
    e.at = index + 1;
    return e;
}

// Pairs must be distinct: a repeated pair would repoint its cell to the later entry and leave the
// earlier one without a cell.
Archive with_holders(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& axes) {
    Archive a;
    a.spec = specification_digest(ghz().spec);
    for (const auto& xy : axes) {
        // The size before the push is the index the new entry is about to get, so this line has to
        // come first.
        a.cells[cell_key(xy)] = a.entries.size();
        // Costs fall by one per entry (10, 9, 8 and so on), so a later entry is cheaper whatever
        // its axes are.
        a.entries.push_back(holder(xy.first, xy.second, 10.0 - static_cast<double>(a.entries.size()), a.entries.size()));
    }
    return a;
}

// Copies the pairs out so that expectations compare values and not entry addresses.
std::vector<std::pair<std::uint64_t, std::uint64_t>> axes_of(const std::vector<const Entry*>& entries) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const Entry* e : entries) out.push_back(e->axes);
    return out;
}

TEST(DiscoverArchive, FrontAndCellOrder) {
    using Axes = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // {2,5} drops out because {1,5} has the same depth with fewer two-qubit gates. A tie on one
    // axis is enough to be beaten when the other axis is worse.
    const Archive a = with_holders({{1, 5}, {2, 3}, {2, 5}});
    EXPECT_EQ(axes_of(archive_front(cell_holders(a))), (Axes{{1, 5}, {2, 3}}));
    // Neither pair beats the other, so both stay, and the front comes out ascending although {3,4}
    // was added first.
    const Archive b = with_holders({{3, 4}, {2, 5}});
    EXPECT_EQ(axes_of(archive_front(cell_holders(b))), (Axes{{2, 5}, {3, 4}}));
    const Archive c = with_holders({{2, 6}, {2, 5}});
    EXPECT_EQ(axes_of(archive_front(cell_holders(c))), (Axes{{2, 5}}));
    // Cells are ordered by their key as text, so "10,2" comes before "2,3" because '1' sorts
    // before '2'. The summary must keep that order, not a numeric one.
    const Archive d = with_holders({{2, 3}, {10, 2}});
    EXPECT_EQ(axes_of(cell_holders(d)), (Axes{{10, 2}, {2, 3}}));
    const Json cells = Json::parse(archive_json(ghz(), d, nullptr))["summary"]["cells"];
    EXPECT_EQ(cells[0]["axes"], Json::array({10, 2}));
}

TEST(DiscoverArchive, FrontAgainstBruteForce) {
    // A fixed seed makes the same 200 rounds on each run, so a reported round number can be
    // reproduced.
    std::uint64_t state = 17;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> axes;
        const std::size_t n = 1 + splitmix64_next(state) % 12;
        for (std::size_t i = 0; i < n; ++i) {
            // Values from 0 to 5 allow only 36 pairs, which makes ties on one axis frequent.
            std::pair<std::uint64_t, std::uint64_t> xy{splitmix64_next(state) % 6, splitmix64_next(state) % 6};
            // Repeats are skipped, so a round may hold fewer than n pairs, but the first is always
            // added and the archive is never empty.
            if (std::find(axes.begin(), axes.end(), xy) == axes.end()) axes.push_back(xy);
        }
        const Archive a = with_holders(axes);
        // The oracle: every pair no other pair beats on both axes, in ascending order.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
        for (const auto& h : axes) {
            bool beaten = false;
            // The g != h test keeps a pair from beating itself. Since pairs are distinct, being no
            // greater on both axes means being smaller on at least one.
            for (const auto& g : axes) beaten = beaten || (g != h && g.first <= h.first && g.second <= h.second);
            if (!beaten) expected.push_back(h);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(axes_of(archive_front(cell_holders(a))), expected) << "round " << round;
        // The best: least cost, first in key order on ties.
        const Entry* best = archive_best(cell_holders(a));
        for (const Entry* h : cell_holders(a)) EXPECT_LE(best->cost, h->cost);
    }
}

TEST(DiscoverArchive, ReaderRefusals) {
    const std::string good = archive_text(started());
    // Changes the first occurrence only. A pattern that is not found fails the test by name, so a
    // change in the written form cannot leave a case quietly testing the unedited text.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // Five characters come before the brackets, so the refusal at column 133 falls on the 128th
    // bracket. The nesting sits under an unknown member, so skipped values are held to the limit
    // too.
    std::string deep = "{\"x\":";
    for (int i = 0; i < 130; ++i) deep += "[";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string not_one = "the archive is not one: ";
    // Lines count from 1 and the column is that of the last character looked at. In the duplicate
    // case, 12 characters precede the second "spec", and its closing quote is column 18. The cost
    // case renames the old number to "c", so the text stays valid JSON and only the type is wrong.
    const std::vector<Case> cases = {
        {"empty", "", not_one + "EOF while parsing a value at line 1 column 0"},
        {"blank lines", "\n\n  ", not_one + "EOF while parsing a value at line 3 column 2"},
        {"not a value", "  x", not_one + "expected value at line 1 column 3"},
        {"trailing", good + " x", not_one + "trailing characters at line 1 column " + std::to_string(good.size() + 2)},
        {"an array", "[]", not_one + "invalid type: sequence, expected struct Archive at line 1 column 2"},
        {"duplicate member", "{\"spec\":\"a\",\"spec\":\"b\"}",
         not_one + "duplicate field `spec` at line 1 column 18"},
        {"missing strength", replaced("\"strength\":\"state\",", ""), not_one + "missing field `strength`"},
        {"three axes", replaced("\"axes\":[3,4]", "\"axes\":[3,4,5]"),
         not_one + "invalid length 3, expected an array of length 2"},
        {"negative axis", replaced("\"axes\":[3,4]", "\"axes\":[-1,4]"),
         not_one + "invalid value: integer `-1`, expected u64"},
        {"fractional at", replaced("\"at\":1", "\"at\":2.5"),
         not_one + "invalid type: floating point `2.5`, expected u64"},
        {"cost as text", replaced("\"cost\":", "\"cost\":\"x\",\"c\":"),
         not_one + "invalid type: string \"x\", expected f64"},
        {"cells as list", replaced("\"cells\":{\"3,4\":0}", "\"cells\":[]"),
         not_one + "invalid type: sequence, expected a map"},
        {"negative cell", replaced("\"cells\":{\"3,4\":0}", "\"cells\":{\"3,4\":-2}"),
         not_one + "invalid value: integer `-2`, expected usize"},
        {"too deep", deep, not_one + "recursion limit exceeded at line 1 column 133"},
        {"cell past entries", replaced("\"cells\":{\"3,4\":0}", "\"cells\":{\"3,4\":4}"),
         not_one + "cell 3,4 names entry 4 of 1"},
        {"other spec", replaced("\"spec\":\"", "\"spec\":\"0"),
         "this archive was built for another specification (or this one changed); start a new one"},
    };
    for (const Case& c : cases) {
        const std::string got = refusal(c.text);
        // Only the start is compared, because several messages end with a position that depends on
        // the length of the written archive.
        EXPECT_TRUE(got.starts_with(c.message)) << c.what << ": " << got;
    }
    // A missing field is reported where its record ends.
    EXPECT_TRUE(refusal("{\"spec\":\"a\"}").starts_with(not_one + "missing field `entries` at line 1 column 12"))
        << refusal("{\"spec\":\"a\"}");
}

TEST(DiscoverArchive, SyntaxFaultsWithTheirPositions) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Most faults sit under the unknown member "x", so a value that will be ignored must still be
    // well formed. Where the text just ends, the position is its last character: `{"x":"ab` has 8
    // characters and reports column 8.
    const std::vector<Case> cases = {
        {"{\"spec\" 1}", "expected `:` at line 1 column 9"},
        {"{\"spec\":\"a\" \"b\"}", "expected `,` or `}` at line 1 column 13"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"spec\":\"a\",}", "trailing comma at line 1 column 13"},
        {"{\"x\":[1,]}", "trailing comma at line 1 column 9"},
        {"{\"x\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
        {"{\"x\":\"ab", "EOF while parsing a string at line 1 column 8"},
        {"{\"x\":\"a\\q\"}", "invalid escape at line 1 column 9"},
        {"{\"x\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 12"},
        {"{\"x\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
        {"{\"x\":01}", "invalid number at line 1 column 7"},
        {"{\"x\":1e999}", "number out of range at line 1 column 10"},
        {"{\"x\":nul}", "expected ident at line 1 column 9"},
        {"{\"x\":[", "EOF while parsing a value at line 1 column 6"},
        {"{\"x\":\n\n  [1,", "EOF while parsing a value at line 3 column 5"},
        {"{\"x\":{}", "EOF while parsing an object at line 1 column 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.text), std::string("the archive is not one: ") + c.message) << c.text;
    }
}

TEST(DiscoverArchive, ReaderToleratesWhatItMay) {
    const Archive a = started();
    std::string text = archive_text(a);
    // An extra member, parent null, seen left out, a cell named twice (the later wins).
    std::string loose = text;
    // The length 10 covers `"id":"e0",` with its comma, which the replacement writes again before
    // adding the new members.
    loose.replace(loose.find("\"id\":\"e0\","), 10, "\"id\":\"e0\",\"parent\":null,\"comment\":[1,{\"a\":2}],");
    // The added index 7 lies past the single entry and would be refused if it stood. The original
    // "3,4":0 follows it and wins, so the read succeeds.
    loose.replace(loose.find("\"cells\":{"), 9, "\"cells\":{\"3,4\":7,");
    const auto seen_at = loose.find(",\"seen\":[");
    const auto seen_end = loose.find(']', seen_at);
    // The erased span runs from the comma before "seen" to its closing bracket, so the members
    // around it still join up as valid JSON.
    loose.erase(seen_at, seen_end - seen_at + 1);
    loose = "\n  " + loose + " \n";
    auto read = read_archive(ghz(), loose);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->entries[0].parent);
    EXPECT_TRUE(read->seen.empty());
    EXPECT_EQ(read->cells.at("3,4"), 0u);
    // Repeated digests collapse.
    std::string twice = text;
    const std::string digest = *a.seen.begin();
    twice.replace(twice.find("\"seen\":["), 8, "\"seen\":[\"" + digest + "\",");
    auto t = read_archive(ghz(), twice);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->seen.size(), 1u);
    // Another budget keeps the digest.
    Json other = support::ghz_spec_json();
    // The budget only limits the search, so the archive still belongs to this specification. A
    // cost weight changes what entries are worth, so changing depth from 1 to 2 below must be
    // refused.
    other["budget"] = Json{{"evaluations", 5}};
    EXPECT_TRUE(read_archive(prepared_from(other), text));
    Json cheaper = support::ghz_spec_json();
    cheaper["cost"]["depth"] = 2;
    EXPECT_EQ(read_archive(prepared_from(cheaper), text).error(),
              "this archive was built for another specification (or this one changed); start a new one");
}

TEST(DiscoverArchive, ReadingGivesTheArchiveBack) {
    Archive a = started(&support::discover_test_key());
    const PreparedSpec& p = ghz();
    // The quotes, backslash, non-ASCII letter and line breaks in source and note all need to
    // survive being escaped and read again.
    judge_candidate(a, p, std::string(support::ghz_generator) + "// a note with \"quotes\", \\ and é\n",
                    std::string("e0"), "person", std::string("a\nnote"), &support::discover_test_key());
    // This candidate applies no gates, so it does not prepare the GHZ state. It puts a failed
    // judgement, with no parent, note or key, into the history that must survive the round trip.
    judge_candidate(a, p, "input uint n;\nqubit[n] q;\n", std::nullopt, "model: x", std::nullopt, nullptr);
    // Both values are exact in binary, so comparing them after the trip through text involves no
    // rounding.
    a.stats.seconds = 0.125;
    a.stats.joules = 3.5;
    const std::string text = archive_text(a);
    auto read = read_archive(p, text);
    ASSERT_TRUE(read) << read.error();
    // Equal archives show that nothing was lost in reading, and equal text shows that writing
    // again gives the same bytes.
    EXPECT_EQ(*read, a);
    EXPECT_EQ(archive_text(*read), text);
}

// Every entry is read against its own seal: an archive whose best entry was made cheaper or
// given another text by hand is refused, naming the entry and what differs.
TEST(DiscoverArchive, EntriesAreReadAgainstTheirSeals) {
    const SigningKey& key = support::discover_test_key();
    Archive a = started(&key);
    // The two extra `x` layers raise the depth at n = 4 from 4 to 6, so this candidate lands in
    // cell 3,6 and is kept beside the reference despite its higher cost.
    const Judgement j = judge_candidate(a, ghz(), support::ghz_costlier, std::string("e0"), "person", std::nullopt, &key);
    // Stops the test if there is no e1, since the edits below index the second entry directly.
    ASSERT_EQ(j.kept, std::optional<std::string>("e1"));
    const Json clean = Json::parse(archive_text(a));
    // Each edit works on a fresh copy of the clean document, so no case carries over changes from
    // another.
    const auto edited = [&](const std::function<void(Json&)>& edit) {
        Json doc = clean;
        edit(doc);
        return doc.dump();
    };
    const auto read_with = [](const std::string& text, EntrySeals seals) {
        auto read = read_archive(ghz(), text, seals);
        return read ? std::string("(read)") : read.error();
    };
    const std::string e1 = "the archive's entry e1";
    // Begins with the closing backtick, so a case builds its message from the entry, the opening
    // backtick with the member name, and this tail.
    const std::string edited_tail = "` differs from what its seal holds, so it was edited after it was judged; start a new archive";
    const std::string broken = ": its seal does not verify, so it changed after it was sealed; start a new archive";
    // A stranger re-sealing the request under another specification's digest.
    const auto resealed = [&](Json& d) {
        // Held by reference, so the changes land in the document. The request is altered before
        // signing, which gives a receipt that verifies; only the comparison of specifications can
        // then refuse the entry.
        Json& sealed = d["entries"][1]["sealed"];
        sealed["request"]["workbench"] = std::string(64, 'a');
        sealed["receipt"] = sign_receipt(key, sealed["request"], sealed["result"]);
    };
    // The two expected results differ only in the last row: a missing seal is accepted under
    // when_present and refused under required. A seal that is there is checked the same way in
    // both modes.
    const struct {
        const char* what;
        std::string text;
        std::string when_present;
        std::string required;
    } cases[] = {
        {"clean", clean.dump(), "(read)", "(read)"},
        {"cheaper and emptied", edited([](Json& d) {
             // Cost and source are both changed but the message names only the source, so the
             // source is compared before the cost.
             d["entries"][1]["cost"] = -5.0;
             d["entries"][1]["source"] = "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\n";
         }),
         e1 + ": its `source" + edited_tail, e1 + ": its `source" + edited_tail},
        {"cheaper", edited([](Json& d) { d["entries"][1]["cost"] = -5.0; }), e1 + ": its `cost" + edited_tail,
         e1 + ": its `cost" + edited_tail},
        {"reference made cheaper", edited([](Json& d) { d["entries"][0]["cost"] = 0.5; }),
         "the archive's entry e0: its `cost" + edited_tail, "the archive's entry e0: its `cost" + edited_tail},
        {"other axes", edited([](Json& d) { d["entries"][1]["axes"][1] = 1; }), e1 + ": its `axes" + edited_tail,
         e1 + ": its `axes" + edited_tail},
        {"other strength", edited([](Json& d) { d["entries"][1]["strength"] = "hand-made"; }),
         e1 + ": its `strength" + edited_tail, e1 + ": its `strength" + edited_tail},
        {"other parent", edited([](Json& d) { d["entries"][1].erase("parent"); }), e1 + ": its `parent" + edited_tail,
         e1 + ": its `parent" + edited_tail},
        {"other proposer", edited([](Json& d) { d["entries"][1]["proposer"] = "reference"; }),
         e1 + ": its `proposer" + edited_tail, e1 + ": its `proposer" + edited_tail},
        {"broken signature", edited([](Json& d) {
             std::string s = d["entries"][1]["sealed"]["receipt"]["signature"];
             // Picks a digit that surely differs from the present one, so the signature really
             // changes whatever it held.
             s[5] = s[5] == '0' ? '1' : '0';
             d["entries"][1]["sealed"]["receipt"]["signature"] = s;
         }),
         e1 + broken, e1 + broken},
        {"sealed cost changed with it", edited([](Json& d) {
             // Changing the sealed cost as well makes entry and seal agree, so the refusal has to
             // come from the signature over the result.
             d["entries"][1]["cost"] = -5.0;
             d["entries"][1]["sealed"]["result"]["cost"] = -5.0;
         }),
         e1 + broken, e1 + broken},
        {"seal not an object", edited([](Json& d) { d["entries"][1]["sealed"] = 5; }), e1 + broken, e1 + broken},
        {"re-sealed for another specification", edited(resealed), e1 + ": its `specification" + edited_tail,
         e1 + ": its `specification" + edited_tail},
        {"seal taken away", edited([](Json& d) { d["entries"][1].erase("sealed"); }), "(read)",
         e1 + " carries no seal, so nothing vouches for its cost; start a new archive"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_with(c.text, EntrySeals::when_present), c.when_present) << c.what;
        EXPECT_EQ(read_with(c.text, EntrySeals::required), c.required) << c.what;
    }
}

}  // namespace
}  // namespace vop::discover::archive_test
