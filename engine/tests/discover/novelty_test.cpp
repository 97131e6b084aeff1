/*
 * Checks the novelty answer for one archive entry. discovery_novelty finds the entry by id, takes
 * the sources of the other cell holders as references through novelty_references, and measures the
 * entry's text against them and the known constructions at the last size of the specification.
 * Most tests use a small hand-built archive in which it is known who holds which cell. Expected
 * answers come from calling taste::measure_novelty directly and comparing the JSON text, so the
 * order of keys counts too.
 */
#include "discover/novelty.hpp"

#include <gtest/gtest.h>

#include "discover/judge.hpp"
#include "discover_support.hpp"
#include "taste/novelty/constructions.hpp"

namespace vop::discover::novelty_test {
namespace {

using support::ghz_generator;
using support::prepared_from;

constexpr auto ghz = support::ghz_prepared;

// The GHZ chain with two more layers that undo each other.
const char* const ghz_padded = support::ghz_costlier;
// The first two lines are valid and `foo` is no known gate, so reading fails at the third line.
const char* const unreadable = "input uint n;\nqubit[n] q;\nfoo q[0];\n";

// Sets the fields these tests depend on and leaves cost, parent, note and seal alone. The strength
// is the same for all entries.
Entry entry(std::string id, std::string proposer, std::string source, std::pair<std::uint64_t, std::uint64_t> axes) {
    Entry e;
    e.id = std::move(id);
    e.proposer = std::move(proposer);
    e.source = std::move(source);
    e.axes = axes;
    e.strength = "state";
    return e;
}

// e0 holds "3,4", e1 lost its cell "4,5" to e3, e2 holds "2,6"; e4 holds nothing.
Archive hand_archive() {
    Archive a;
    a.spec = specification_digest(ghz().spec);
    // The position in this list is the entry's index, which the cells below refer to, so entries
    // cannot be reordered without changing the cells. e1 and e2 share one text, as do e0 and e3.
    a.entries = {entry("e0", "reference", ghz_generator, {3, 4}), entry("e1", "person", ghz_padded, {4, 5}),
                 entry("e2", "model: m", ghz_padded, {2, 6}), entry("e3", "mutate", ghz_generator, {4, 5}),
                 entry("e4", "mutate", unreadable, {9, 9})};
    // Keys compare as text, so walking the cells gives "2,6", "3,4", "4,5", that is e2, e0, e3.
    // The reference lists expected below follow this order and not the order of the entries.
    a.cells = {{"3,4", 0}, {"4,5", 3}, {"2,6", 2}};
    return a;
}

Json expected_answer(const std::string& source, const std::vector<taste::NamedProgram>& references,
                     const std::string& id) {
    // Uses n = 4, the last GHZ size, with the plain chain as the specification's reference and the
    // two measures it weighs. `entry` and `inputs` are added afterwards and in this order, because
    // callers compare the dumped text.
    Json out = taste::measure_novelty(source, {{"n", 4}}, references, std::string(ghz_generator), {"depth", "two_qubit"});
    out["entry"] = id;
    out["inputs"] = Json{{"n", 4}};
    return out;
}

std::vector<std::string> labels(const std::vector<taste::NamedProgram>& references) {
    std::vector<std::string> out;
    for (const auto& r : references) out.push_back(r.name);
    return out;
}

TEST(DiscoverNovelty, UnknownIdsAreNamedInTheMessage) {
    const Archive a = hand_archive();
    // Near misses of real ids: wrong case, a blank on either side, one past the last entry,
    // nothing, and the bare letter. The lookup takes the id exactly as written and does not trim
    // it.
    for (const std::string id : {"E0", " e0", "e0 ", "e5", "", "e"}) {
        const auto answer = discovery_novelty(ghz(), a, id);
        ASSERT_FALSE(answer) << id;
        EXPECT_EQ(answer.error(), id + ": no such entry");
    }
    // The id is looked up before the sizes.
    PreparedSpec sizeless = ghz();
    sizeless.sizes.clear();
    // With no sizes both calls fail, and the message shows which check came first: an unknown id
    // is reported before the empty size list.
    EXPECT_EQ(discovery_novelty(sizeless, a, "E0").error(), "E0: no such entry");
    EXPECT_EQ(discovery_novelty(sizeless, a, "e0").error(), "the specification checks no size");
}

TEST(DiscoverNovelty, ReferencesAreTheOtherCellHoldersInKeyOrder) {
    const Archive a = hand_archive();
    struct Case {
        const char* id;
        std::vector<std::string> labels;
    };
    // An entry is left out of its own references. e1 once had cell "4,5", but e3 holds it now, so
    // e1 gets all three holders just like e4.
    const std::vector<Case> cases = {
        {"e0", {"e2 (model: m)", "e3 (mutate)"}},
        {"e2", {"e0 (reference)", "e3 (mutate)"}},
        // Entries without a cell: every holder is a reference.
        {"e1", {"e2 (model: m)", "e0 (reference)", "e3 (mutate)"}},
        {"e4", {"e2 (model: m)", "e0 (reference)", "e3 (mutate)"}},
    };
    for (const Case& c : cases) {
        const auto refs = novelty_references(a, c.id);
        EXPECT_EQ(labels(refs), c.labels) << c.id;
        for (const auto& r : refs) {
            // A label is the id, a space and the proposer in brackets. Cutting at the first space
            // is needed because a proposer such as "model: m" contains spaces itself. Dropping the
            // leading "e" leaves the index, so "e2 (model: m)" leads to entry 2, whose source must
            // be the one handed over.
            const std::string holder = r.name.substr(0, r.name.find(' '));
            EXPECT_EQ(r.qasm, a.entries[std::stoul(holder.substr(1))].source) << r.name;
        }
    }
}

TEST(DiscoverNovelty, MeasuresAtTheLastSizeAgainstTheOtherHolders) {
    const Archive a = hand_archive();
    const auto answer = discovery_novelty(ghz(), a, "e1");
    ASSERT_TRUE(answer) << answer.error();
    // Written in cell key order, because the expected answer is compared as text and has to be
    // built from the same list.
    const std::vector<taste::NamedProgram> refs = {
        {"e2 (model: m)", ghz_padded}, {"e0 (reference)", ghz_generator}, {"e3 (mutate)", ghz_generator}};
    EXPECT_EQ(answer->dump(), expected_answer(ghz_padded, refs, "e1").dump());
    EXPECT_EQ((*answer)["qubits"], 4);
    // The count covers the known constructions on four qubits and the three references. It is
    // computed from the library's list, so adding a construction does not break the test.
    EXPECT_EQ((*answer)["compared"], taste::known_constructions(4).size() + 3);
    // The same text in another cell is nearer than any textbook construction.
    EXPECT_EQ((*answer)["nearest"]["name"], "e2 (model: m)");
    // e1 and e2 carry the same text, so the distance to the nearest is exactly zero.
    EXPECT_EQ((*answer)["novelty"], 0.0);
    // entry and inputs come last.
    std::vector<std::string> names;
    for (auto it = answer->begin(); it != answer->end(); ++it) names.push_back(it.key());
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "entry");
    EXPECT_EQ(names.back(), "inputs");
    EXPECT_EQ((*answer)["inputs"], (Json{{"n", 4}}));
}

TEST(DiscoverNovelty, TheOnlyHolderHasNoReferences) {
    Archive a = hand_archive();
    // With one cell left, its holder e0 is excluded from its own references and the list is empty.
    // The measurement still succeeds against the known constructions alone.
    a.cells = {{"3,4", 0}};
    EXPECT_TRUE(novelty_references(a, "e0").empty());
    const auto answer = discovery_novelty(ghz(), a, "e0");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), expected_answer(ghz_generator, {}, "e0").dump());
    EXPECT_EQ((*answer)["compared"], taste::known_constructions(4).size());
}

TEST(DiscoverNovelty, AnUnreadableEntryIsAnAnswerNotAFailure) {
    const auto answer = discovery_novelty(ghz(), hand_archive(), "e4");
    // The Result itself holds a value. The failure to read is reported inside the JSON as `ok`
    // false with a message, and entry and inputs are still attached to it.
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["ok"], false);
    EXPECT_TRUE((*answer)["error"].get<std::string>().starts_with("the candidate does not read: ")) << answer->dump();
    EXPECT_EQ((*answer)["entry"], "e4");
    EXPECT_EQ((*answer)["inputs"], (Json{{"n", 4}}));
}

TEST(DiscoverNovelty, InputsOfTheLastSizeInNameOrder) {
    // Sizes run with the first name slowest: the last is a = 6, b = 2.
    Json two = Json{{"name", "pair"}, {"task", "prepares"},
                    {"reference", "input uint b;\ninput uint a;\nqubit[a + b] q;\nh q[0];\n"},
                    {"inputs", Json{{"b", Json::array({2, 1})}, {"a", Json::array({5, 6})}}}, {"cost", Json{{"gates", 1}}}};
    // The inputs are given with b first and its values falling. Preparation sorts both, so the
    // last size does not depend on the order in the specification.
    const PreparedSpec prepared = prepared_from(two);
    auto archive = start_discovery(prepared, nullptr);
    ASSERT_TRUE(archive) << archive.error();
    const auto answer = discovery_novelty(prepared, *archive, "e0");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["inputs"].dump(), R"({"a":6,"b":2})");
    // The register is a + b wide, so 6 + 2 = 8 confirms that the last size was really used for the
    // measurement.
    EXPECT_EQ((*answer)["qubits"], 8);
}

TEST(DiscoverNovelty, WeighedMeasuresInByteOrder) {
    Json spec = support::ghz_spec_json();
    spec["cost"] = Json{{"two_qubit", 1}, {"gates", 0.5}};
    // The cost names two_qubit first, yet the answer is sorted by name. Only the names matter
    // here, not the weights 1 and 0.5.
    EXPECT_EQ(weighed_measures(prepared_from(spec).spec), (std::vector<std::string>{"gates", "two_qubit"}));
    EXPECT_EQ(weighed_measures(ghz().spec), (std::vector<std::string>{"depth", "two_qubit"}));
    // Against the padded chain as the reference, the plain chain is lower on gates, one-qubit
    // gates and depth; gates is weighed, so only the other two are unasked.
    spec["reference"] = ghz_padded;
    // The archive still carries the digest of the plain GHZ specification, while this one has
    // another cost and reference. The test relies on getting an answer for such a pair all the
    // same.
    const auto answer = discovery_novelty(prepared_from(spec), hand_archive(), "e0");
    ASSERT_TRUE(answer) << answer.error();
    std::vector<std::string> unasked;
    for (const Json& u : (*answer)["unasked"]) unasked.push_back(u["measure"]);
    // The names come in the order of the answer, one_qubit before depth, and are not sorted like
    // the weighed measures.
    EXPECT_EQ(unasked, (std::vector<std::string>{"one_qubit", "depth"})) << answer->dump();
}

TEST(DiscoverNovelty, AJudgedArchiveIsLeftAsItWas) {
    auto archive = start_discovery(ghz(), nullptr);
    ASSERT_TRUE(archive) << archive.error();
    // Gives the archive a second kept entry in another cell, so e0 is compared with a real holder
    // and not with an empty list.
    judge_candidate(*archive, ghz(), ghz_padded, std::string("e0"), "person", std::nullopt, nullptr);
    const Archive before = *archive;
    const auto answer = discovery_novelty(ghz(), *archive, "e0");
    ASSERT_TRUE(answer) << answer.error();
    // Compares the whole archive, stats included, so asking for novelty may not count as an
    // evaluation.
    EXPECT_EQ(*archive, before);
    EXPECT_EQ((*answer)["entry"], "e0");
}

}  // namespace
}  // namespace vop::discover::novelty_test
