/*
 * Checks how candidates are judged into an archive. start_discovery evaluates the reference and
 * stores it as entry e0; judge_candidate then changes that same archive in place, so the tests
 * read back both the returned Judgement and the archive's entries, cells and stats. Counters add
 * up over the calls of a test, which makes the order of judgements part of the expected numbers.
 * One test builds its archive by hand to fix the costs already held, and the last one passes a
 * signing key and checks the receipts of the entries.
 */
#include "discover/judge.hpp"

#include <sodium.h>

#include <gtest/gtest.h>

#include "discover_support.hpp"

namespace vop::discover::judge_test {
namespace {

using support::discover_test_key;
using support::ghz_costlier;
using support::ghz_generator;
using support::prepared_from;

constexpr auto ghz = support::ghz_prepared;

// Shorthand for a submission with neither parent nor note. The archive is taken by reference
// because each judgement must see what earlier ones left in it. Without a key, a kept entry stays
// unsealed.
Judgement judge(Archive& a, const std::string& text, const char* proposer = "person",
                const SigningKey* key = nullptr) {
    return judge_candidate(a, ghz(), text, std::nullopt, proposer, std::nullopt, key);
}

TEST(DiscoverJudge, StartKeepsTheReference) {
    auto a = start_discovery(ghz(), nullptr);
    ASSERT_TRUE(a) << a.error();
    ASSERT_EQ(a->entries.size(), 1u);
    const Entry& e0 = a->entries[0];
    EXPECT_EQ(e0.id, "e0");
    EXPECT_EQ(e0.proposer, "reference");
    EXPECT_EQ(*e0.note, "the reference the specification brought");
    // The reference is the first evaluation, so it is kept at 1 and not at 0.
    EXPECT_EQ(e0.at, 1u);
    EXPECT_FALSE(e0.parent);
    EXPECT_FALSE(e0.sealed);
    // Judging the reference already counts as one evaluation, one verified and one kept, but not
    // as an improvement. Expected totals in the other tests therefore start from 1.
    EXPECT_EQ(a->stats, (Stats{1, 1, 1, 0, 0, 0.0, std::nullopt}));
    EXPECT_EQ(a->spec, specification_digest(ghz().spec));
}

TEST(DiscoverJudge, StartRefusals) {
    Json gated = support::ghz_spec_json();
    // The GHZ reference needs `cx`, so allowing `h` alone makes it fail its own check. The message
    // names n = 3, the first size.
    gated["gates"] = Json::array({"h"});
    auto g = start_discovery(prepared_from(gated), nullptr);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error(), "the reference does not pass its own specification: at n = 3: it uses `cx`, which the "
                         "specification does not allow (allowed: h)");
    // A cost too large for a double is no cost: counted, never kept.
    Json huge = Json{{"name", "two"}, {"task", "equivalent"}, {"reference", "qubit q;\nh q;\nh q;\n"},
                     {"inputs", Json::object()}, {"cost", Json{{"gates", 1e308}}}};
    // Two gates at weight 1e308 would cost 2e308, above the largest double of about 1.8e308. The
    // circuit itself is right, so the message speaks of not being kept instead of naming a failed
    // size.
    auto h = start_discovery(prepared_from(huge), nullptr);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error(), "the reference does not pass its own specification: it was not kept");
}

TEST(DiscoverJudge, DuplicatesAreNotEvaluatedAgain) {
    Archive a = *start_discovery(ghz(), nullptr);
    std::string reflowed = ghz_generator;
    // Each newline becomes four characters whose last is again a newline. The next search starts
    // at `at + 4`, just behind it; starting any earlier would find the inserted newline again and
    // never end.
    for (std::size_t at = reflowed.find('\n'); at != std::string::npos; at = reflowed.find('\n', at + 4)) {
        reflowed.replace(at, 1, " \t\r\n");
    }
    // The archive already knows the reference from start_discovery, so its exact text and its
    // reflowed form must both be recognised on their first submission.
    for (const std::string& text : {std::string(ghz_generator), "  " + reflowed}) {
        const Judgement j = judge(a, text);
        EXPECT_TRUE(j.duplicate);
        EXPECT_FALSE(j.improvement || j.kept || j.evaluation);
    }
    EXPECT_EQ(a.stats.duplicates, 2u);
    EXPECT_EQ(a.stats.evaluations, 1u);
    // Without a gate the register never reaches the GHZ state. Such a text is still evaluated once
    // and remembered, so the second submission is a duplicate and the evaluation count stops at 2,
    // one of them the reference's.
    const std::string broken = "input uint n;\nqubit[n] q;\n";
    EXPECT_TRUE(judge(a, broken).evaluation);
    EXPECT_TRUE(judge(a, broken).duplicate);
    EXPECT_EQ(a.stats.evaluations, 2u);
    // A comment counts.
    const Judgement commented = judge(a, std::string(ghz_generator) + "// mine\n");
    EXPECT_FALSE(commented.duplicate);
    EXPECT_EQ(Json(judgement_json(commented)).size(), 3u);  // duplicate, improvement, evaluation
    // A duplicate has no evaluation to report, and its JSON leaves the key out instead of writing
    // null.
    EXPECT_EQ(judgement_json(judge(a, broken)), (Json{{"duplicate", true}, {"improvement", false}}));
}

TEST(DiscoverJudge, CandidateDigestIsTheB3sumOfItsWords) {
    // Mixes a no-break space, a line separator, tabs, doubled blanks and a CRLF. Runs of them must
    // shrink to one space and the trailing run must vanish, which gives the plain sentence hashed
    // below.
    const std::string text = "OPENQASM 3.0;\u00a0\n\n\tqubit  q;\u2028h q;\r\n";
    // The expected digest comes from the b3sum tool, so it does not depend on the hashing under
    // test. Where the tool is missing the test is skipped, not failed.
    const auto b3 = support::b3sum_digest("OPENQASM 3.0; qubit q; h q;");
    if (!b3) GTEST_SKIP() << "b3sum is not installed";
    EXPECT_EQ(candidate_digest(text), *b3);
    // The ideographic space separates words like a plain space, while the leading space and the
    // trailing next-line character drop out. Both texts reduce to "a b".
    EXPECT_EQ(candidate_digest("a b"), candidate_digest(" a\u3000b\u0085"));
}

TEST(DiscoverJudge, CellsAndImprovements) {
    Archive a = *start_discovery(ghz(), nullptr);
    const double reference_cost = a.entries[0].cost;
    // Same cell, same cost: verified, not kept.
    const Judgement same = judge(a, std::string(ghz_generator) + "// same\n");
    EXPECT_TRUE(same.evaluation->verified);
    EXPECT_FALSE(same.kept);
    // Another cell, dearer: kept without improvement.
    const Judgement dearer = judge(a, ghz_costlier);
    ASSERT_TRUE(dearer.kept) << dearer.evaluation->failure.value_or("");
    EXPECT_FALSE(dearer.improvement);
    EXPECT_GT(a.entries[1].cost, reference_cost);
    // The three verified are the reference, its commented twin and the dearer circuit; the twin
    // was not kept, hence two kept.
    EXPECT_EQ(a.stats.verified, 3u);
    EXPECT_EQ(a.stats.kept, 2u);
    EXPECT_EQ(a.stats.improvements, 0u);
    // `at` is the evaluation count at the moment of keeping. The commented twin used up 2 without
    // becoming an entry, so the second entry has 3.
    EXPECT_EQ(a.entries[1].at, 3u);
}

// A prepared specification with no inputs whose candidates land where the test wants them.
PreparedSpec one_size(const Json& cost, const Json& axes) {
    // The reference applies no gate, so the target is three qubits in the zero state. A candidate
    // passes if its gates cancel or leave that state alone, which lets a test choose gate counts
    // freely. With no inputs there is a single size.
    return prepared_from(Json{{"name", "s"}, {"task", "prepares"}, {"reference", "qubit[3] q;\n"},
                              {"inputs", Json::object()}, {"cost", cost}, {"axes", axes}});
}

// Builds an archive with costs and cells set by hand instead of judged. The sources are mere
// comments that stand for no circuit, and the cells map a key to an index in `entries`, so the
// order of the two entries must match the indices 0 and 1.
Archive holders_10_and_7(const PreparedSpec& p) {
    Archive a;
    a.spec = specification_digest(p.spec);
    Entry ten{"e0", std::nullopt, "person", std::nullopt, "// ten\n", 10.0, {2, 4}, "state", 1, std::nullopt};
    Entry seven{"e1", std::nullopt, "person", std::nullopt, "// seven\n", 7.0, {3, 1}, "state", 2, std::nullopt};
    a.entries = {ten, seven};
    a.cells = {{"2,4", 0}, {"3,1", 1}};
    a.stats = Stats{2, 2, 2, 0, 0, 0.0, std::nullopt};
    return a;
}

TEST(DiscoverJudge, HoldersOfCostTenAndSeven) {
    // Five gates on three qubits, no T: cost 8 in cell "5,0".
    const PreparedSpec p8 = one_size(Json{{"gates", 1}, {"qubits", 1}}, Json::array({"gates", "t_count"}));
    Archive a = holders_10_and_7(p8);
    // Both pairs of `x` cancel and `z` leaves a zero qubit as it is, so the state is right. The
    // cost is 5 gates + 3 qubits = 8, between the two holders: the empty cell takes the entry, but
    // it is no improvement over the 7 already held.
    const Judgement eight =
        judge_candidate(a, p8, "qubit[3] q;\nx q[0];\nx q[0];\nx q[1];\nx q[1];\nz q[2];\n", std::nullopt, "person",
                        std::nullopt, nullptr);
    ASSERT_TRUE(eight.evaluation && eight.evaluation->verified) << eight.evaluation->failure.value_or("");
    EXPECT_EQ(*eight.evaluation->cost, 8.0);
    EXPECT_EQ(eight.kept, std::optional<std::string>("e2"));
    EXPECT_FALSE(eight.improvement);
    EXPECT_EQ(a.cells.at("5,0"), 2u);
    // Depth 4 and two two-qubit gates on two qubits: cost 6.5 in cell "2,4".
    const PreparedSpec p65 = prepared_from(Json{{"name", "s"}, {"task", "prepares"},
                                                {"reference", "qubit[2] q;\nh q[0];\ncx q[0], q[1];\n"},
                                                {"inputs", Json::object()}, {"cost", Json{{"depth", 1}, {"qubits", 1.25}}}});
    Archive b = holders_10_and_7(p65);
    // `z` flips the sign of the 11 part of the Bell state and `cz` flips it back, so the circuit
    // verifies. The four gates all follow one another through q[1] after the first, giving depth
    // 4, and 4 + 2 * 1.25 = 6.5, below both holders. No axes are given, so the cell is counted in
    // two-qubit gates, then depth.
    const Judgement cheaper = judge_candidate(b, p65, "qubit[2] q;\nh q[0];\ncx q[0], q[1];\nz q[1];\ncz q[0], q[1];\n",
                                              std::nullopt, "person", std::nullopt, nullptr);
    ASSERT_TRUE(cheaper.evaluation && cheaper.evaluation->verified) << cheaper.evaluation->failure.value_or("");
    EXPECT_EQ(*cheaper.evaluation->cost, 6.5);
    EXPECT_EQ(*cheaper.evaluation->axes, (std::pair<std::uint64_t, std::uint64_t>{2, 4}));
    EXPECT_EQ(cheaper.kept, std::optional<std::string>("e2"));
    EXPECT_TRUE(cheaper.improvement);
    // The cell now points to index 2. The former holder loses the cell but stays in `entries`,
    // which is why three remain.
    EXPECT_EQ(b.cells.at("2,4"), 2u);
    EXPECT_EQ(b.entries.size(), 3u);
    EXPECT_EQ(b.stats.improvements, 1u);
}

TEST(DiscoverJudge, KeptEntriesAreSealed) {
    // The key goes to start_discovery as well, since the reference is sealed when it is stored and
    // not by a later judgement.
    Archive a = *start_discovery(ghz(), &discover_test_key());
    const Judgement j = judge_candidate(a, ghz(), ghz_costlier, std::string("e0"), "person", std::string("n"),
                                        &discover_test_key());
    ASSERT_TRUE(j.kept);
    // libsodium has to be initialised before its other functions are used. The call returns 0 the
    // first time and 1 if it was done already, so both pass and only a negative value fails.
    ASSERT_EQ(sodium_init() >= 0, true);
    for (const Entry& e : a.entries) {
        ASSERT_TRUE(e.sealed) << e.id;
        const Json& request = (*e.sealed)["request"];
        const Json& result = (*e.sealed)["result"];
        const Json& receipt = (*e.sealed)["receipt"];
        EXPECT_EQ(request["workbench"], a.spec);
        EXPECT_EQ(request["source"], e.source);
        EXPECT_EQ(request["proposer"], e.proposer);
        // e0 has no parent, and its request must carry an explicit null; e1 names "e0". Since the
        // request is part of what is verified below, the two forms are not interchangeable.
        EXPECT_EQ(request["parent"], e.parent ? Json(*e.parent) : Json(nullptr));
        EXPECT_EQ(result["cost"], e.cost);
        EXPECT_EQ(result["strength"], e.strength);
        // verify_receipt answers with an empty value when request, result and receipt agree.
        EXPECT_TRUE(verify_receipt(request, result, receipt).empty()) << e.id;
        // libsodium's own check of the signature over the digest.
        const auto digest = lower_hex_decode(receipt["digest"].get<std::string>(), 32);
        const auto signature = lower_hex_decode(receipt["signature"].get<std::string>(), 64);
        const auto key = lower_hex_decode(receipt["key"].get<std::string>(), 32);
        ASSERT_TRUE(digest && signature && key);
        // libsodium returns 0 for a valid signature. The message signed is the 32 raw bytes of the
        // digest, not its hex text, so the fields are decoded first.
        EXPECT_EQ(crypto_sign_verify_detached(signature->data(), digest->data(), digest->size(), key->data()), 0);
        // `result` refers into the archive's entry, so the change is made on a copy. The untouched
        // receipt must no longer fit the changed cost.
        Json tampered = result;
        tampered["cost"] = 0.5;
        EXPECT_FALSE(verify_receipt(request, tampered, receipt).empty());
    }
}

}  // namespace
}  // namespace vop::discover::judge_test
