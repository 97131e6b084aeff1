/*
 * Tests how versions are made, digested, sealed, merged and refused. The digest is rebuilt by hand
 * and hashed by the outside b3sum tool, and seals are checked both by verify_receipt and directly
 * by libsodium, so the code under test is not its own judge. The making functions append to the
 * history they are given and return the new version, or return a message and leave the history
 * alone. Several tests therefore compare sizes or work on copies.
 */
#include "versions/make.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "versions_support.hpp"

namespace vop::versions::make_test {
namespace {

using support::Grown;
using support::person;
using support::test_key;

// b3sum of the bytes, or nothing when b3sum is not there.
std::optional<std::string> b3sum_of(const std::string& bytes) { return vop_test::b3sum_hex(bytes); }

// Joins up to max_length pieces, possibly none, so the bound counts pieces and not bytes. The
// quote, backslash and line breaks need escaping in JSON, and the two-byte character goes in
// whole, which keeps the text valid UTF-8; the JSON writer throws on anything else.
std::string random_text(support::Rng& rng, std::size_t max_length) {
    static const char* const pieces[] = {"a", "b", "\n", "c", "\r", "\"", "\\", " ", "q[0];", "\xc3\xa9", "x"};
    std::string out;
    const std::size_t n = rng.next() % (max_length + 1);
    for (std::size_t i = 0; i < n; ++i) out += pieces[rng.below(std::size(pieces))];
    return out;
}

TEST(MakingVersions, DigestIsBlake3OfTagVersionByteAndCanonicalText) {
    // Without the tool there is nothing independent to compare with, so the test is skipped
    // instead of failing.
    if (!b3sum_of("abc")) GTEST_SKIP() << "b3sum is not installed";
    support::Rng rng{55};
    for (int round = 0; round < 12; ++round) {
        std::vector<std::string> parents;
        // Draws zero, one or two parents. These stand for the parents' digests, which
        // version_digest takes as plain text.
        for (std::uint64_t p = rng.next() % 3; p > 0; --p) parents.push_back(random_text(rng, 64));
        const std::string source = random_text(rng, 40);
        // The cast relies on the five author kinds being numbered 0 to 4. The name may be absent,
        // or present and empty, and those are different texts to digest.
        const By by{static_cast<AuthorKind>(rng.next() % 5),
                    rng.next() % 2 ? std::optional<std::string>(random_text(rng, 8)) : std::nullopt};
        // Likewise relies on the four values of How being numbered 0 to 3.
        const How how = static_cast<How>(rng.next() % 4);
        const std::optional<std::string> note = rng.next() % 2 ? std::optional<std::string>(random_text(rng, 10)) : std::nullopt;
        std::optional<Review> review;
        // The blocked list is left empty, and the expected text below then has no "blocked"
        // member.
        if (rng.next() % 2) review = Review{random_text(rng, 20), rng.next() % 9, {rng.next() % 4}, {}};
        // The range includes both 0 and max_at itself.
        const std::uint64_t at = rng.next() % (max_at + 1);
        // The canonical text written out by hand, members in code-unit order.
        Json by_doc = Json::object();
        by_doc["kind"] = author_kind_name(by.kind);
        if (by.name) by_doc["name"] = *by.name;
        // An absent review is written as null, as is an absent note, whereas an absent author name
        // is left out altogether.
        Json review_doc = nullptr;
        if (review) {
            review_doc = Json::object();
            review_doc["accepted"] = review->accepted;
            review_doc["offered"] = review->offered;
            review_doc["proposed"] = review->proposed;
        }
        // Json keeps members in the order they are added, so this order is part of the expected
        // bytes. Moving a member would change the hash.
        const Json doc = {{"at", at},       {"by", by_doc},          {"how", how_name(how)},
                          {"note", note ? Json(*note) : Json(nullptr)}, {"parents", parents},
                          {"review", review_doc}, {"source", source}};
        // The hashed bytes are the tag, one byte of value 1 and the JSON text, with no separator
        // or length between them.
        std::string bytes = "vop:quantum-history-version";
        bytes.push_back('\x01');
        // Compact output with characters outside ASCII left as raw UTF-8: the two bytes c3 a9 are
        // hashed as they are, not as an escape.
        bytes += doc.dump(-1, ' ', false);
        EXPECT_EQ(version_digest(parents, source, by, how, note, review, at), *b3sum_of(bytes)) << bytes;
    }
}

TEST(MakingVersions, SealsVerifyWithTheReceiptCheckAndWithLibsodium) {
    Grown g;
    g.start("a").commit("v0", "b").commit("v1", "c");
    for (const Version& v : g.versions) {
        ASSERT_TRUE(v.seal);
        // verify_receipt returns a list of problems, so an empty list means the seal holds.
        EXPECT_TRUE(verify_receipt(seal_request(v.digest), Json::object(), *v.seal).empty());
        const Json& seal = *v.seal;
        // The seal stores lowercase hex. The lengths are those of Ed25519: 32 bytes for the key
        // and 64 for the signature, over a 32-byte digest.
        const auto key = lower_hex_decode(seal["key"].get<std::string>(), 32);
        const auto digest = lower_hex_decode(seal["digest"].get<std::string>(), 32);
        const auto signature = lower_hex_decode(seal["signature"].get<std::string>(), 64);
        ASSERT_TRUE(key && digest && signature);
        EXPECT_EQ(std::vector<std::uint8_t>(test_key().public_key.begin(), test_key().public_key.end()), *key);
        // libsodium returns 0 for a good signature. The signed message is the 32 raw digest bytes,
        // not their hex text.
        EXPECT_EQ(crypto_sign_verify_detached(signature->data(), digest->data(), digest->size(), key->data()), 0);
        EXPECT_EQ(hex_digest(receipt_digest(seal_request(v.digest), Json::object())), seal["digest"]);
        // One more character on the version's digest makes a different request, so the same seal
        // no longer verifies.
        EXPECT_FALSE(verify_receipt(seal_request(v.digest + "0"), Json::object(), *v.seal).empty());
    }
}

TEST(MakingVersions, IdsParentsAndDigestedFields) {
    Grown g;
    g.start("a\n");
    const Version& first = g.versions[0];
    EXPECT_EQ(first.id, "v0");
    EXPECT_TRUE(first.parents.empty());
    EXPECT_EQ(first.how, How::start);
    // A first version digests an empty parent list, and the last argument is its time, 1.
    EXPECT_EQ(first.digest, version_digest({}, "a\n", person(), How::start, std::nullopt, std::nullopt, 1));
    // The id and the seal are not digested; a one-letter note is.
    EXPECT_NE(version_digest({}, "a", person(), How::edit, "x", std::nullopt, 1),
              version_digest({}, "a", person(), How::edit, std::nullopt, std::nullopt, 1));
    std::vector<Version> h;
    // An empty note is dropped before digesting: both histories give the same digest, and the
    // version made holds no note.
    auto empty_note = start_history("s", person(), std::string(), 4, test_key());
    auto no_note = start_history("s", person(), std::nullopt, 4, test_key());
    ASSERT_TRUE(empty_note && no_note);
    EXPECT_EQ((*empty_note)[0].digest, (*no_note)[0].digest);
    EXPECT_FALSE((*empty_note)[0].note);
}

TEST(MakingVersions, RefusalsLeaveTheHistoryAsItWas) {
    Grown g;
    // Gives v0 "a" with two children, v1 "b" and v2 "c", so the history holds three versions when
    // the refusals start.
    g.start("a").commit("v0", "b").commit("v0", "c");
    auto before = g.versions.size();
    // The call is wrapped in a function so that it runs inside the loop, after the size has been
    // recorded.
    struct Case {
        std::function<Result<Version>()> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { return commit_version(g.versions, "v9", "z", person(), std::nullopt, 0, test_key()); }, "v9: no such version"},
        {[&] { return commit_version(g.versions, "v1", "b", person(), std::nullopt, 0, test_key()); },
         "nothing changed from v1"},
        {[&] { return merge_versions(g.versions, "v2", "v2", "m", person(), std::nullopt, 0, test_key()); },
         "v2 cannot be merged with itself"},
        {[&] { return merge_versions(g.versions, "v7", "v2", "m", person(), std::nullopt, 0, test_key()); },
         "v7: no such version"},
        {[&] { return merge_versions(g.versions, "v1", "v8", "m", person(), std::nullopt, 0, test_key()); },
         "v8: no such version"},
        {[&] { return commit_version(g.versions, "v1", "bb", person(), std::nullopt, max_at + 1, test_key()); },
         "9007199254740992: a time is in milliseconds, at most 9007199254740991"},
    };
    for (const auto& c : cases) {
        auto made = c.make();
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), c.message);
        EXPECT_EQ(g.versions.size(), before);
    }
    // max_at itself is accepted, and a final newline is enough to count as a change from "b".
    EXPECT_TRUE(commit_version(g.versions, "v1", "b\n", person(), std::nullopt, max_at, test_key()));
    // The source is compared with the parent's alone: "b" equals v1's text but not v3's "b\n". The
    // time may also go backwards, here from max_at to 0.
    EXPECT_TRUE(commit_version(g.versions, "v3", "b", person(), std::nullopt, 0, test_key()));
}

TEST(MakingVersions, HistorySizeLimit) {
    Grown g;
    g.start("a");
    // One below the limit, filled with copies of v0 to avoid making and sealing each one.
    std::vector<Version> many(max_versions - 1, g.versions[0]);
    // The new version takes its id from its position: 99,999 entries already stand before it, so
    // it is v99999. It also fills the history, and the next call is refused.
    auto made = make_version(many, {0}, "b", person(), How::edit, std::nullopt, std::nullopt, 0, test_key());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, "v99999");
    made = make_version(many, {0}, "c", person(), How::edit, std::nullopt, std::nullopt, 0, test_key());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "a history holds at most 100000 versions");
    EXPECT_EQ(many.size(), max_versions);
}

TEST(MakingVersions, MergeOrderIsDigested) {
    Grown g;
    g.start("a").commit("v0", "b").commit("v0", "c");
    EXPECT_EQ(latest_version(g.versions).error(), "the history has 2 heads (v1, v2): name the version");
    auto heads = history_heads(g.versions);
    EXPECT_EQ(heads, (std::vector<std::size_t>{1, 2}));
    // Copied before the first merge, because merging appends v3 to the history it is given.
    auto other = g.versions;
    auto m1 = merge_versions(g.versions, "v1", "v2", "bc", person(), std::nullopt, 3, test_key());
    auto m2 = merge_versions(other, "v2", "v1", "bc", person(), std::nullopt, 3, test_key());
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->parents, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_NE(m1->digest, m2->digest);
    // The version lists its parents by id, but the digest covers their digests in the order given,
    // so swapping the two sides gives another digest.
    EXPECT_EQ(m1->digest, version_digest({g.versions[1].digest, g.versions[2].digest}, "bc", person(), How::merge,
                                         std::nullopt, std::nullopt, 3));
    // The merge names both former heads as parents, which leaves v3 as the only head.
    auto latest = latest_version(g.versions);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->id, "v3");
    EXPECT_EQ(latest_version({}).error(), "the history is empty");
    // No version names a parent: every version is a head.
    std::vector<Version> loose(2, g.versions[0]);
    EXPECT_EQ(history_heads(loose).size(), 2u);
}

}  // namespace
}  // namespace vop::versions::make_test
