#include "versions/apply_check.hpp"

#include <gtest/gtest.h>

#include "core/line_diff.hpp"
#include "receipt/did_key.hpp"
#include "versions/make.hpp"
#include "versions/accept.hpp"
#include "versions_support.hpp"

namespace vop::versions::apply_check_test {
namespace {

using support::Grown;
using support::person;
using support::Rng;
using support::test_key;

TEST(ApplyingChanges, SelectionsAndTheirRefusals) {
    struct Case {
        std::string base, proposed;
        std::vector<std::uint64_t> selected;
        std::string expected;  // the text, or the message when `fails`
        bool fails = false;
    };
    const std::vector<Case> cases = {
        {"a\nb\nc", "a\nB\nc\nd", {1}, "a\nb\nc\nd"},
        {"a\nb\nc", "a\nB\nc\nd", {0}, "a\nB\nc"},
        {"a\nb\nc", "a\nB\nc\nd", {1, 0, 1}, "a\nB\nc\nd"},
        {"a\nb\nc", "a\nB\nc\nd", {}, "a\nb\nc"},
        {"a\nb\nc", "a\nB\nc\nd", {5}, "change 5: the proposal makes 2 changes", true},
        {"a\nb\nc", "a\nB\nc\nd", {0, 2, 7}, "change 2: the proposal makes 2 changes", true},
        {"same", "same", {0}, "change 0: the proposal makes 0 changes", true},
        {"same", "same", {}, "same"},
        {"x", "y", {1}, "change 1: the proposal makes 1 change", true},
        {"", "x\n", {0}, "x\n"},
        {"a\r\nb", "a\nb", {0}, "a\nb"},
        // A carriage return alone ends a line, and each line keeps the line end it came with.
        {"a\rb\rc", "A\rb\rC", {1}, "a\rb\rC"},
        {"a\rb\rc", "A\rb\rC", {0, 1}, "A\rb\rC"},
        {"a\rb", "a\rb\nc", {0}, "a\rb\nc"},
        {"a\r\nb\rc", "a\r\nB\rc", {0}, "a\r\nB\rc"},
    };
    for (const auto& c : cases) {
        auto got = apply_changes(c.base, c.proposed, c.selected);
        ASSERT_EQ(got.ok(), !c.fails) << c.base << " / " << c.proposed;
        EXPECT_EQ(c.fails ? got.error() : *got, c.expected);
    }
}

// A random program of 4 to 12 short lines, and an edit of it.
std::string random_program(Rng& rng) {
    std::string out;
    for (std::size_t n = 4 + rng.below(9); n > 0; --n) out += "g" + std::to_string(rng.below(6)) + " q[" + std::to_string(rng.below(3)) + "];\n";
    return out;
}

std::string random_edit(Rng& rng, const std::string& text) {
    auto lines = split_lines(text);
    std::vector<std::string> out(lines.begin(), lines.end());
    for (std::size_t k = 1 + rng.below(3); k > 0; --k) {
        const std::size_t at = rng.below(out.size() + 1);
        switch (rng.below(3)) {
            case 0: out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), "new" + std::to_string(rng.next() % 100)); break;
            case 1: if (at < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: if (at < out.size()) out[at] = "changed" + std::to_string(rng.next() % 100); break;
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < out.size(); ++i) joined += (i ? "\n" : "") + out[i];
    return joined;
}

// A history of commits, proposals taking random subsets and merges, made by the engine's makers.
std::vector<Version> random_history(Rng& rng, std::size_t steps) {
    Grown g;
    g.start(random_program(rng));
    for (std::size_t s = 0; s < steps; ++s) {
        auto& h = g.versions;
        const std::string parent = h[rng.below(h.size())].id;
        const std::string& base = h[*find_version(h, parent)].source;
        const std::string edited = random_edit(rng, base);
        const std::size_t kind = rng.below(4);
        if (kind == 0 && h.size() > 1) {
            const std::string other = h[rng.below(h.size())].id;
            if (other != parent) {
                EXPECT_TRUE(merge_versions(h, parent, other, edited, person(), "m", 7, test_key()));
                continue;
            }
        }
        const std::size_t offered = count_changes(base, edited);
        if (kind == 1 && offered > 0) {
            std::vector<std::uint64_t> accepted, blocked;
            for (std::uint64_t c = 0; c < offered; ++c) {
                const std::size_t pick = rng.below(3);
                if (pick == 0) accepted.push_back(c);
                if (pick == 1) blocked.push_back(c);
            }
            auto made = accept_proposal(h, parent, edited, accepted, blocked, support::assistant("m"), std::nullopt, 8, test_key());
            EXPECT_TRUE(made) << made.error();
            continue;
        }
        if (edited != base) {
            EXPECT_TRUE(commit_version(h, parent, edited, person(), std::nullopt, 9, test_key()));
        }
    }
    return g.versions;
}

// A review recorded when only line feeds ended lines (one line here, so one change) still
// gives its source; one made now counts the lines a carriage return alone ends.
TEST(CheckingHistories, ReviewsOfTextsWithLoneCarriageReturns) {
    Grown g;
    g.start("a\rb\rc");
    const Review earlier{"A\rb\rC", 1, {0}, {}};
    ASSERT_TRUE(make_version(g.versions, {0}, "A\rb\rC", support::assistant(), How::proposal, std::nullopt, earlier, 8,
                             test_key()));
    auto now = accept_proposal(g.versions, "v0", "A\rb\rC", {1}, {0}, support::assistant(), std::nullopt, 9, test_key());
    ASSERT_TRUE(now) << now.error();
    EXPECT_EQ(now->source, "a\rb\rC");
    EXPECT_EQ(now->review->offered, 2u);
    const HistoryCheck check = check_history(g.versions);
    EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems[0]);
}

TEST(CheckingHistories, RandomHistoriesCheckAndEveryChangedByteIsFound) {
    Rng rng{2055};
    for (int round = 0; round < 6; ++round) {
        const auto history = random_history(rng, 14);
        const HistoryCheck check = check_history(history);
        EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems[0]);
        EXPECT_EQ(check.sealed, history.size());
        EXPECT_EQ(check.versions, history.size());
        // One byte of a digested field of one version: exactly that version's digest problem
        // (later versions digest the stored digest, which did not change).
        for (int trial = 0; trial < 8; ++trial) {
            auto broken = history;
            const std::size_t k = rng.below(broken.size());
            Version& v = broken[k];
            switch (rng.below(4)) {
                case 0: v.source.push_back('!'); break;
                case 1: v.at ^= 1; break;
                case 2: v.note = v.note ? *v.note + "?" : std::string("?"); break;
                default: v.by.name = v.by.name ? *v.by.name + "x" : std::string("x"); break;
            }
            const auto problems = check_history(broken).problems;
            ASSERT_FALSE(problems.empty());
            EXPECT_EQ(problems[0], v.id + ": its digest does not recompute");
            // Besides it, only reviews that read a changed source may fail: its own, or those
            // of proposals made on it.
            for (std::size_t i = 1; i < problems.size(); ++i) {
                EXPECT_NE(problems[i].find(": its review does not give its source"), std::string::npos) << problems[i];
                const std::string child = problems[i].substr(0, problems[i].find(':'));
                const Version& c = broken[*find_version(broken, child)];
                EXPECT_TRUE(child == v.id || c.parents == std::vector<std::string>{v.id}) << problems[i];
            }
        }
        // Every change applied gives the proposed text, none the base.
        for (const Version& v : history) {
            if (!v.review) continue;
            const std::string& base = history[*find_version(history, v.parents[0])].source;
            std::vector<std::uint64_t> all(v.review->offered);
            for (std::uint64_t c = 0; c < all.size(); ++c) all[c] = c;
            EXPECT_EQ(*apply_changes(base, v.review->proposed, all), v.review->proposed);
            EXPECT_EQ(*apply_changes(base, v.review->proposed, {}), base);
        }
    }
}

TEST(CheckingHistories, ProblemsInTheOrderFound) {
    Grown g;
    g.start("a").commit("v0", "b").commit("v1", "c");
    auto renamed = g.versions;
    renamed[1].id = "v7";
    EXPECT_EQ(check_history(renamed).problems,
              (std::vector<std::string>{"version 1 is named v7, not v1", "v2: a parent is not an earlier version"}));
    // The id is not digested.
    auto only_id = g.versions;
    only_id[2].id = "v9";
    EXPECT_EQ(check_history(only_id).problems, (std::vector<std::string>{"version 2 is named v9, not v2"}));

    auto kinds = g.versions;
    Version start = kinds[0];
    start.id = "v3";
    kinds.push_back(start);
    Version merge = kinds[2];
    merge.id = "v4";
    merge.how = How::merge;
    merge.parents = {"v1", "v1"};
    kinds.push_back(merge);
    Version edit = kinds[2];
    edit.id = "v5";
    edit.parents = {"v1", "v2"};
    kinds.push_back(edit);
    const auto problems = check_history(kinds).problems;
    const std::vector<std::string> expected_kinds = {"v3: a Start with 0 parents", "v4: a Merge with 2 parents",
                                                     "v5: a Edit with 2 parents"};
    for (const auto& p : expected_kinds) EXPECT_NE(std::find(problems.begin(), problems.end(), p), problems.end()) << p;

    auto unsealed = g.versions;
    unsealed[1].seal.reset();
    auto bad_seal = g.versions;
    bad_seal[1].seal = g.versions[2].seal;
    EXPECT_EQ(check_history(unsealed).sealed, 2u);
    EXPECT_TRUE(check_history(unsealed).ok());
    EXPECT_EQ(check_history(bad_seal).problems, (std::vector<std::string>{"v1: its seal does not hold"}));

    auto orphan = g.versions;
    orphan[2].parents = {"v8"};
    const HistoryCheck orphan_check = check_history(orphan);
    EXPECT_EQ(orphan_check.problems, (std::vector<std::string>{"v2: a parent is not an earlier version"}));
    EXPECT_EQ(orphan_check.sealed, 2u);

    const HistoryCheck empty = check_history({});
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(empty.versions, 0u);
    EXPECT_EQ(history_check_json(empty).dump(), R"({"ok":true,"versions":0,"sealed":0,"problems":[],"signers":[]})");
}

// A seal holds for whoever made it, so the check names every signer and reports a seal made
// with another key than the history's signer (the user's own, or else v0's sealer).
TEST(CheckingHistories, SealsByAnotherKeyAreReported) {
    Grown g;
    g.start("a").commit("v0", "b").commit("v1", "c");
    const std::string own = did_key_text(test_key().public_key);
    std::array<std::uint8_t, 32> seed{};
    seed.fill(7);
    const SigningKey stranger = signing_key_from_seed(seed);
    const std::string other = did_key_text(stranger.public_key);
    EXPECT_TRUE(check_history(g.versions, own).ok());
    EXPECT_EQ(check_history(g.versions).signers, std::vector<std::string>{own});

    // The last version given to someone else, its digest recomputed and sealed by a stranger:
    // every digest and seal holds, and only the signer tells.
    auto resigned = g.versions;
    Version& last = resigned[2];
    last.by = person("Mallory");
    last.digest = version_digest({resigned[1].digest}, last.source, last.by, last.how, last.note, last.review, last.at);
    last.seal = sign_receipt(stranger, seal_request(last.digest), Json::object());
    const std::string reported = "v2 is sealed by " + other + ", not by this history's signer";
    for (const auto& signer : {std::optional<std::string>(own), std::optional<std::string>()}) {
        const HistoryCheck check = check_history(resigned, signer);
        EXPECT_EQ(check.problems, std::vector<std::string>{reported});
        EXPECT_EQ(check.sealed, 3u);
        EXPECT_EQ(check.signers, (std::vector<std::string>{own, other}));
    }
    // Checked as the stranger, the user's own seals are the others.
    EXPECT_EQ(check_history(resigned, other).problems,
              (std::vector<std::string>{"v0 is sealed by " + own + ", not by this history's signer",
                                        "v1 is sealed by " + own + ", not by this history's signer"}));

    // Two people sealing on purpose: the check names both, and the second's versions.
    Grown shared;
    shared.start("a").commit("v0", "b");
    auto by_two = commit_version(shared.versions, "v1", "c", person("Bo"), std::nullopt, 5, stranger);
    ASSERT_TRUE(by_two) << by_two.error();
    const Json answer = history_check_json(check_history(shared.versions, own));
    EXPECT_EQ(answer["problems"], Json::array({reported}));
    EXPECT_EQ(answer["signers"], Json::array({own, other}));
    EXPECT_EQ(answer["sealed"], 3);
}

TEST(CheckingHistories, Reviews) {
    Grown g;
    g.start("a\nb\nc");
    auto made = accept_proposal(g.versions, "v0", "a\nB\nc\nd", {1}, {0}, support::assistant(), std::nullopt, 4, test_key());
    ASSERT_TRUE(made);
    EXPECT_TRUE(check_history(g.versions).ok());
    // An edit with one parent and a sound review is fine; a proposal without one is not.
    auto edit = g.versions;
    edit[1].how = How::edit;
    edit[1].digest = version_digest({edit[0].digest}, edit[1].source, edit[1].by, How::edit, std::nullopt, edit[1].review, 4);
    edit[1].seal.reset();
    EXPECT_TRUE(check_history(edit).ok());
    auto bare = g.versions;
    bare[1].review.reset();
    bare[1].digest = version_digest({bare[0].digest}, bare[1].source, bare[1].by, How::proposal, std::nullopt, std::nullopt, 4);
    bare[1].seal.reset();
    EXPECT_EQ(check_history(bare).problems, (std::vector<std::string>{"v1: only a proposal has a review"}));
    // A review that takes a blocked change and no longer gives the source: both problems.
    auto crossed = g.versions;
    crossed[1].review->accepted = {0};
    crossed[1].digest = version_digest({crossed[0].digest}, crossed[1].source, crossed[1].by, How::proposal, std::nullopt,
                                       crossed[1].review, 4);
    crossed[1].seal.reset();
    EXPECT_EQ(check_history(crossed).problems, (std::vector<std::string>{"v1: its review does not give its source",
                                                                         "v1: its review accepts a change the rules blocked"}));
}

}  // namespace
}  // namespace vop::versions::apply_check_test
