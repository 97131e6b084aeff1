/*
 * Checks the helpers that turn a provider's replies into results or errors: the display text of
 * each error, the reading of an HTTP response as JSON, the lookup of members, the split of shots
 * over weights and the tally of outcomes. The tests call these functions directly and share no
 * state. The split is also compared with an exact integer version written here, over random lists
 * from a fixed seed.
 */
#include "lib/provider_error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace vop::qpu {
namespace {

TEST(ProviderErrorDisplay, EachVariantHasItsPrefix) {
    EXPECT_EQ(ProviderError::configuration("c").display(), "configuration: c");
    EXPECT_EQ(ProviderError::transport("t").display(), "transport: t");
    EXPECT_EQ(ProviderError::http(404, "b").display(), "HTTP 404: b");
    EXPECT_EQ(ProviderError::answer("a").display(), "unexpected answer: a");
    // The expected text is built from the inner error's own display, so its wording may change
    // without breaking this line.
    EXPECT_EQ(ProviderError::of_compile(targets::NativeCheckError::too_fine()).display(),
              "compiling for the device: " + targets::NativeCheckError::too_fine().display());
    EXPECT_EQ(ProviderError::job("j1", "failed", "why").display(), "job j1 failed: why");
    EXPECT_EQ(ProviderError::timeout("j1").display(), "job j1 did not finish in time");
    EXPECT_EQ(ProviderError::counts("x").display(), "counts: x");
    EXPECT_EQ(ProviderError::provider("busy", "later").display(), "the provider answered busy: later");
    EXPECT_EQ(ProviderError::unsupported("u").display(), "unsupported: u");
}

TEST(JsonAnswer, StatusAndBodyCases) {
    auto a404 = read_json_answer({std::string(1000, 'a'), 404});
    ASSERT_FALSE(a404);
    EXPECT_EQ(a404.error().kind, ProviderError::Kind::Http);
    EXPECT_EQ(a404.error().status, 404);
    // Of the 1000 characters in the body, the error keeps the first 400.
    EXPECT_EQ(a404.error().text, std::string(400, 'a'));

    // 204 is a success status, so the body is parsed: an empty one is refused, and so is text
    // after a complete value. The line ending further down is allowed, being only white space.
    for (const char* body : {"", "{} x"}) {
        auto r = read_json_answer({body, 204});
        ASSERT_FALSE(r) << body;
        EXPECT_EQ(r.error().kind, ProviderError::Kind::Answer);
        EXPECT_EQ(r.error().text.rfind("not JSON: ", 0), 0u) << r.error().text;
    }
    auto crlf = read_json_answer({"{}\r\n", 200});
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf.value(), Json::object());

    // Nesting may go 128 deep: 129 open brackets are refused although they are properly closed,
    // and 128 are accepted.
    std::string deep(129, '[');
    deep += std::string(129, ']');
    EXPECT_FALSE(read_json_answer({deep, 200}));
    std::string ok_deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(read_json_answer({ok_deep, 200}));
}

TEST(JsonAnswer, ReadAsTheReaderReadsIt) {
    // Order kept, numbers of each kind, checked against the reader's own parse.
    const char* texts[] = {
        R"({"b":{"c":2},"a":[1,-2,3.5,"x",null,true,{"z":{},"y":[]}],"d":18446744073709551615})",
        R"([{"k":1,"j":0},{"k":2}])",
        R"("text")",
        "  7 ",
    };
    for (const char* text : texts) {
        auto ours = read_json_answer({text, 200});
        ASSERT_TRUE(ours) << text;
        // Comparing dumps rather than values also catches a changed key order, as with b before a
        // in the first text. Its last number is the largest 64-bit unsigned integer, which would
        // lose digits if read as a double.
        EXPECT_EQ(ours.value().dump(), Json::parse(text).dump()) << text;
    }
    // A repeated key reads one way here and another elsewhere (the last value, or the members
    // added in order): the answer is refused, at any depth, whatever the value.
    const std::pair<const char*, const char*> repeated[] = {
        {R"({"00":50,"11":50,"00":0,"11":100})", "unexpected answer: not JSON: the key \"00\" stands twice in one object; an answer gives each key once"},
        {R"([{"k":1,"k":2,"j":0}])", "unexpected answer: not JSON: the key \"k\" stands twice in one object; an answer gives each key once"},
        {R"({"a":{"b":[{"c":1,"c":{}}]}})", "unexpected answer: not JSON: the key \"c\" stands twice in one object; an answer gives each key once"},
        {R"({"x":[],"x":[]})", "unexpected answer: not JSON: the key \"x\" stands twice in one object; an answer gives each key once"},
    };
    // The message names the key that repeats, however deep: in the third text that is c, inside an
    // array inside two objects.
    for (const auto& [text, message] : repeated) {
        auto refused = read_json_answer({text, 200});
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(refused.error().display(), message);
    }
    // The same key in two objects is no repetition.
    EXPECT_TRUE(read_json_answer({R"([{"00":1},{"00":2}])", 200}));

    // Many distinct keys, as a result of many outcomes gives them.
    std::string wide = "{";
    // The first pass adds "0":0 without a comma, the second ,"1":1 and so on. Checking each key
    // against all earlier ones would take about five billion comparisons here.
    for (int i = 0; i < 100000; ++i) wide += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i % 7);
    wide += "}";
    auto read = read_json_answer({wide, 200});
    ASSERT_TRUE(read);
    ASSERT_EQ(read.value().size(), 100000u);
    EXPECT_EQ(read.value().begin().key(), "0");
    EXPECT_EQ(read.value()["99999"], 99999 % 7);
}

TEST(JsonAnswer, InvalidUtf8BodyIsReplacedAndCutByCharacters) {
    HttpResponse bad;
    bad.body.assign(1, '\xff');
    // The byte C3 opens a two-byte character, but no continuation byte follows, so the whole body
    // is invalid. The text must start with the replacement character, EF BF BD in UTF-8.
    bad.body.append(500, '\xC3');
    bad.status = 500;
    auto r = read_json_answer(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text.substr(0, 3), "\xEF\xBF\xBD");
    std::string e500;
    for (int i = 0; i < 500; ++i) e500 += "\xC3\xA9";
    auto cut = read_json_answer({e500, 500});
    // Each of the 500 characters takes two bytes, so a cut at 400 characters leaves 800 bytes; a
    // cut at 400 bytes would leave 400.
    EXPECT_EQ(cut.error().text.size(), 800u);
}

TEST(JsonAnswer, MemberReaders) {
    Json id5 = Json::parse(R"({"id": 5, "name": "n"})");
    auto s = answer_string(id5, "id");
    ASSERT_FALSE(s);
    // A member of the wrong type gets a different error from a missing one, and a value that is
    // not an object counts as lacking the member.
    EXPECT_EQ(s.error().display(), "unexpected answer: `id` is not a string");
    EXPECT_EQ(answer_string(Json::array(), "id").error().display(), "unexpected answer: no `id`");
    EXPECT_EQ(answer_member(id5, "gone").error().text, "no `gone`");
    EXPECT_EQ(*answer_string(id5, "name").value(), "n");
}

TEST(ApportionShots, NamedCases) {
    struct Case { std::vector<double> w; std::uint64_t total; std::vector<std::uint64_t> want; };
    // Each weight gets the whole part of its quota, and leftover shots go to the largest
    // remainders, the earlier entry winning a tie. Three shots over two halves are 1.5 each: both
    // get 1 and the first takes the spare. Weights need not add up to 1. If they add up to 0, no
    // shots are given out, so the result does not always sum to the total.
    const Case cases[] = {
        {{0.5, 0.5}, 3, {2, 1}},
        {{0.1, 0.2, 0.7}, 10, {1, 2, 7}},
        {{1, 1, 1}, 100, {34, 33, 33}},
        {{0.25, 0.25, 0.25, 0.25}, 2, {1, 1, 0, 0}},
        {{0, 0}, 100, {0, 0}},
        {{}, 5, {}},
        {{1, 3}, 0, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(apportion_shots(c.w, c.total), c.want);
}

// Largest remainders in exact rationals over integer weights: quota_i = w_i * total / sum.
std::vector<std::uint64_t> exact_largest_remainder(const std::vector<std::uint64_t>& w, std::uint64_t total) {
    // The weights must not add up to 0, as the sum is a divisor below; the caller sees to that.
    unsigned __int128 sum = 0;
    for (auto x : w) sum += x;
    std::vector<std::uint64_t> counts(w.size());
    std::vector<unsigned __int128> rem(w.size());
    std::uint64_t given = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The product of two 64-bit numbers always fits in 128 bits, so the quota is exact.
        unsigned __int128 num = static_cast<unsigned __int128>(w[i]) * total;
        counts[i] = static_cast<std::uint64_t>(num / sum);
        rem[i] = num % sum;
        given += counts[i];
    }
    std::vector<std::size_t> order(w.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps equal remainders in index order, which gives the earlier entry the spare
    // shot.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return rem[a] > rem[b]; });
    // Each remainder is below the sum, so fewer shots are left than there are weights and the
    // index stays in range. Weights 1, 1, 1 with 100 shots give 33 each, and the one left goes to
    // the first.
    for (std::size_t i = 0; given < total; ++i, ++given) ++counts[order[i]];
    return counts;
}

TEST(ApportionShots, MatchesExactLargestRemaindersOnSeededLists) {
    // Weights are small integers over a power-of-two-free sum, kept small enough that the
    // double quotas are exact to far below any remainder gap the lists produce.
    std::mt19937_64 rng(59);
    int checked = 0;
    for (int round = 0; round < 2000; ++round) {
        // Lists have 1 to 12 weights of 0 to 8, so the sum is at most 96.
        std::size_t n = 1 + rng() % 12;
        std::vector<std::uint64_t> w(n);
        for (auto& x : w) x = rng() % 9;
        // An all-zero list would make the exact version divide by zero.
        if (std::accumulate(w.begin(), w.end(), std::uint64_t{0}) == 0) w[0] = 1;
        std::uint64_t total = rng() % 5000;
        std::uint64_t sum = std::accumulate(w.begin(), w.end(), std::uint64_t{0});
        std::vector<double> dw(w.begin(), w.end());
        auto got = apportion_shots(dw, total);
        auto want = exact_largest_remainder(w, total);
        // Equal exact remainders may differ in the last bit in doubles; compare only where
        // the exact remainders are pairwise distinct or equal weights make them the same.
        bool distinct = true;
        std::vector<std::uint64_t> rems;
        // At most 8 * 4999, so plain 64-bit arithmetic is enough here.
        for (auto x : w) rems.push_back(x * total % sum);
        for (std::size_t i = 0; i < n && distinct; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (rems[i] == rems[j] && w[i] != w[j]) distinct = false;
        // Weights 1 and 3 with 2 shots, for example, have quotas 0.5 and 1.5: both remainders are
        // 2 of 4, the weights differ, and the round is skipped.
        if (!distinct) continue;
        ASSERT_EQ(got, want) << "round " << round;
        ++checked;
    }
    // Guards against the skip above quietly dropping most rounds: over half of the 2000 must
    // really have been compared.
    EXPECT_GT(checked, 1000);
}

TEST(TallyOutcomes, CountsAndFailures) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {{3, 1}, {0, 2}, {3, 1}};
    // Two bits give four slots, indexed by outcome. Outcome 3 is listed twice and its counts add
    // up to 2; outcomes not listed stay 0.
    EXPECT_EQ(tally_outcomes(2, pairs).value(), (std::vector<std::uint64_t>{2, 0, 0, 2}));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> four = {{4, 1}};
    EXPECT_EQ(tally_outcomes(2, four).error().display(), "counts: outcome 4 is outside a 2-bit register");
    // Outcome 3 would not fit a 0-qubit register either, but the error is about the register's
    // size, so that is checked first.
    EXPECT_EQ(tally_outcomes(0, pairs).error().display(),
              "counts: outcome a 0-qubit register; counts are read for 1..=26");
    // The table doubles with each qubit: at 26 it has 67108864 slots of 8 bytes, or 512 MiB.
    EXPECT_EQ(tally_outcomes(27, pairs).error().kind, ProviderError::Kind::Counts);
    EXPECT_EQ(tally_outcomes(27, pairs).error().text, "outcome a 27-qubit register; counts are read for 1..=26");
    // The first count is already the largest 64-bit value; one more would wrap to 0, so the tally
    // fails instead.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> big = {{1, ~0ull}, {1, 1}};
    EXPECT_EQ(tally_outcomes(1, big).error().text, "outcome the count of 1 overflows");
}

}  // namespace
}  // namespace vop::qpu
