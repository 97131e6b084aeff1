/*
 * Checks the seeded search that mutates kept texts and judges the results. is_mutable_line chooses
 * the lines that may change, mutate_once makes one change steered by SplitMix64 draws, and
 * search_discoveries repeats this on an archive until a budget, a stop or a cap on duplicates ends
 * it. For single mutations the tests look for a seed whose draws take the wanted branch, using a
 * generator of their own. The rest compare whole archives, which works because one seed gives one
 * sequence, and check the rules that hold after any mix of submissions and searches.
 */
#include "discover/search.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "discover_support.hpp"
#include "json/json_write.hpp"

namespace vop::discover::search_test {
namespace {

using support::ghz_generator;
using support::prepared_from;

// SplitMix64 written out here, apart from the engine's.
std::uint64_t independent_draw(std::uint64_t& state) {
    // The state moves by a fixed step per draw and the mixing below is never fed back into it.
    // Equal states from one seed therefore mean equally many draws, which later tests use to count
    // them. The sums and products rely on unsigned wrap-around.
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The first seed whose draws, taken modulo each (modulus, wanted) pair in turn, give the wanted values.
std::uint64_t seed_drawing(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& wanted) {
    // Tries seeds from 0 upwards, each with a fresh state. For the moduli 1, 6, 2, 2 about 24
    // seeds are needed on average. Every wanted value must be below its modulus, or the loop finds
    // nothing.
    for (std::uint64_t seed = 0;; ++seed) {
        std::uint64_t state = seed;
        bool all = true;
        for (const auto& [mod, value] : wanted) all = all && independent_draw(state) % mod == value;
        // Returns the seed and not the advanced state, so the caller goes through the same draws
        // again from the start.
        if (all) return seed;
    }
}

TEST(DiscoverSearch, DrawsMatchAnIndependentSplitMix) {
    std::uint64_t state = 0;
    std::uint64_t engine_state = 0;
    // Pins the local generator to fixed outputs for seed 0 before it is used to judge the
    // engine's.
    EXPECT_EQ(independent_draw(state), 0xe220a8397b1dcdafull);
    EXPECT_EQ(independent_draw(state), 0x6e789e6aa1b965f4ull);
    for (int i = 0; i < 2; ++i) splitmix64_next(engine_state);
    // The engine must also leave the same state behind, not just give the same values, since the
    // state is handed from call to call.
    EXPECT_EQ(engine_state, state);
    std::uint64_t a = 12345, b = 12345;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(independent_draw(a), splitmix64_next(b));
}

TEST(DiscoverSearch, MutableLines) {
    struct Case {
        const char* line;
        bool is;
    };
    // A line qualifies when it is a single gate call ended by a semicolon, indentation allowed.
    // `qubits_x q;` passes because keywords are matched as whole words and not as prefixes, and
    // because the gate's name need not be known. A trailing comment or a missing semicolon is
    // enough to rule a line out.
    const std::vector<Case> cases = {
        {"measure q[0] -> c[0];", false}, {"c[0] = measure q[0];", false}, {"qubit[2] q;", false},
        {"include \"stdgates.inc\";", false}, {"gphase(0.5);", true}, {"  cx q[0], q[1];  ", true},
        {"U(0, 0, 0) q[0];", true}, {"OPENQASM 3.0;", false}, {"reset q;", false}, {"barrier q;", false},
        {"h q", false}, {"", false}, {"for uint i in [0:2] { h q; }", false}, {"x q; // c", false},
        {"qubits_x q;", true}, {"int a = 1;", false}, {"input uint n;", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_mutable_line(c.line), c.is) << c.line;
}

// One attempt on a one-line text whose draws were chosen: the line, then the kind, then the rest.
std::string attempt(const std::string& text, std::vector<std::pair<std::uint64_t, std::uint64_t>> draws,
                    const std::vector<std::string>& gates = {}) {
    // The pairs must follow the order in which mutate_once draws: the mutable line modulo their
    // number, the kind modulo 6, then what that kind needs. A pair with the wrong modulus would
    // select another branch.
    std::uint64_t state = seed_drawing(draws);
    return mutate_once(text, state, gates);
}

TEST(DiscoverSearch, EachKindOnItsLine) {
    // Kind 4, first operand, even sign.
    EXPECT_EQ(attempt("  cx q[0], q[1];", {{1, 0}, {6, 4}, {2, 0}, {2, 0}}), "  cx q[0 + 1], q[1];");
    // Reads as the only line, kind 4, operand 1 of two, odd sign: the index of the second operand
    // gets "- 1" and the indentation stays.
    EXPECT_EQ(attempt("  cx q[0], q[1];", {{1, 0}, {6, 4}, {2, 1}, {2, 1}}), "  cx q[0], q[1 - 1];");
    // No bracket: nothing changes, and no sign is drawn.
    std::uint64_t state = seed_drawing({{1, 0}, {6, 4}});
    // `probe` moves on by three draws: line, kind and operand. Ending in the same state shows that
    // the missing bracket is noticed before the sign is drawn.
    std::uint64_t probe = state;
    for (int i = 0; i < 3; ++i) independent_draw(probe);
    EXPECT_EQ(mutate_once("cx a, b;", state, {}), "cx a, b;");
    EXPECT_EQ(state, probe);
    // Kind 5.
    EXPECT_EQ(attempt("cx a,b;", {{1, 0}, {6, 5}}), "cx b, a;");
    // A single operand has nothing to change places with, so the text comes back as it was.
    EXPECT_EQ(attempt("h a;", {{1, 0}, {6, 5}}), "h a;");
    // Kind 3: ten alternatives for x; with gates h and cx only h.
    for (std::uint64_t pick = 0; pick < 10; ++pick) {
        // The order of this table is part of the check, since the draw modulo 10 is an index into
        // it. `x` itself is absent, so a replacement always changes the gate.
        static const char* const alternatives[] = {"h", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"};
        EXPECT_EQ(attempt("x q[0];", {{1, 0}, {6, 3}, {10, pick}}), std::string(alternatives[pick]) + " q[0];");
    }
    // Of the two allowed gates, `cx` takes two operands and cannot stand in for `x`. One choice is
    // left, so whatever is drawn gives `h` and no third pair is needed.
    EXPECT_EQ(attempt("x q[0];", {{1, 0}, {6, 3}}, {"h", "cx"}), "h q[0];");
    // A gate with a parameter is left as it is here.
    EXPECT_EQ(attempt("rz(0.5) q[0];", {{1, 0}, {6, 3}}), "rz(0.5) q[0];");
    // Three-operand gates are exchanged among themselves; index 1 of the two choices for `ccx` is
    // `cswap`.
    EXPECT_EQ(attempt("ccx a, b, c;", {{1, 0}, {6, 3}, {2, 1}}), "cswap a, b, c;");
    // Kinds 0, 1, 2 on the lines around.
    const std::string two = "h q[0];\nqubit r;\nx q[1];\n";
    // The declaration in the middle is not mutable, so the draw is modulo 2 and not 3: index 0 is
    // the `h` line and index 1 the `x` line. Kind 0 removes the line.
    EXPECT_EQ(attempt(two, {{2, 0}, {6, 0}}), "qubit r;\nx q[1];\n");
    // Kind 1 repeats the chosen line directly below itself.
    EXPECT_EQ(attempt(two, {{2, 1}, {6, 1}}), "h q[0];\nqubit r;\nx q[1];\nx q[1];\n");
    EXPECT_EQ(attempt(two, {{2, 0}, {6, 2}}), two);  // the next line is not mutable
    EXPECT_EQ(attempt(two, {{2, 1}, {6, 2}}), two);  // the last line
    // Kind 2 exchanges two neighbouring lines, and the text's missing final newline stays missing.
    EXPECT_EQ(attempt("h a;\nx b;", {{2, 0}, {6, 2}}), "x b;\nh a;");
    // Carriage returns go after any change; two equal lines exchanged change only such a text.
    EXPECT_EQ(attempt("h a;\r\nh a;\r\n", {{2, 0}, {6, 2}}), "h a;\nh a;\n");
    EXPECT_EQ(attempt("h a;\nh a;\n", {{2, 0}, {6, 2}}), "h a;\nh a;\n");
    // No mutable line: nothing changes and nothing is drawn.
    std::uint64_t untouched = 5;
    EXPECT_EQ(mutate_once("qubit q;\n", untouched, {}), "qubit q;\n");
    EXPECT_EQ(untouched, 5u);
}

PreparedSpec ghz_with_budget(Json budget) {
    Json d = support::ghz_spec_json();
    d["budget"] = std::move(budget);
    return prepared_from(d);
}

std::vector<std::string> search(const PreparedSpec& p, Archive& a, std::uint64_t seed) {
    // Returns the ids of the entries this search kept. The archive is changed in place and no key
    // is given, so new entries are unsealed.
    std::vector<std::string> kept;
    search_discoveries(p, a, SearchOptions{nullptr, seed, 2, nullptr}, std::chrono::steady_clock::now(), kept);
    return kept;
}

TEST(DiscoverSearch, ZeroEvaluationsChangeOnlySeconds) {
    const PreparedSpec p = ghz_with_budget(Json{{"evaluations", 0}});
    Archive a = *start_discovery(p, nullptr);
    Archive before = a;
    EXPECT_TRUE(search(p, a, 3).empty());
    // The time spent cannot be predicted, so it is copied over before the archives are compared.
    // All else, duplicates included, must be untouched.
    before.stats.seconds = a.stats.seconds;
    EXPECT_EQ(a, before);
}

TEST(DiscoverSearch, OneSeedGivesTheSameEntries) {
    const PreparedSpec p = ghz_with_budget(Json{{"evaluations", 40}});
    Archive first = *start_discovery(p, nullptr);
    // A copy gives both searches the same start. Stats are left out of the comparison below as a
    // whole because they contain the elapsed time.
    Archive second = first;
    const auto k1 = search(p, first, 99);
    const auto k2 = search(p, second, 99);
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(first.entries, second.entries);
    EXPECT_EQ(first.seen, second.seen);
    // The budget counts the search's own evaluations. The reference's evaluation came before it
    // and is subtracted.
    EXPECT_EQ(first.stats.evaluations - 1, 40u);
    for (const std::string& id : k1) {
        const auto it = std::find_if(first.entries.begin(), first.entries.end(), [&](const Entry& e) { return e.id == id; });
        ASSERT_NE(it, first.entries.end());
        EXPECT_EQ(it->proposer, "mutate");
        EXPECT_TRUE(it->parent);
    }
}

// The stop is asked before every evaluation and between the sizes of one: a search told to stop
// after its third evaluation makes no fourth, and the same seed without a stop makes the same
// first three.
TEST(DiscoverSearch, AStopEndsTheSearchBeforeTheNextEvaluation) {
    const PreparedSpec p = ghz_with_budget(Json{{"evaluations", 40}});
    Archive stopped = *start_discovery(p, nullptr);
    Archive whole = stopped;
    std::uint64_t asked = 0;
    std::vector<std::string> stopped_texts, whole_texts, kept;
    // The callback reads `stopped` by reference, so it sees the count as the search raises it. The
    // threshold is 1 for the reference plus 3 for the search.
    SearchOptions options{nullptr, 5, 2, &stopped_texts, [&] {
                              ++asked;
                              return stopped.stats.evaluations >= 1 + 3;
                          }};
    search_discoveries(p, stopped, options, std::chrono::steady_clock::now(), kept);
    EXPECT_EQ(stopped.stats.evaluations, 1u + 3u);
    EXPECT_GT(asked, 3u);
    search_discoveries(p, whole, SearchOptions{nullptr, 5, 2, &whole_texts}, std::chrono::steady_clock::now(), kept);
    ASSERT_GE(whole_texts.size(), 3u);
    // The stop must not influence the draws: the texts up to it are a prefix of those from the
    // full run with the same seed.
    EXPECT_EQ(stopped_texts, std::vector<std::string>(whole_texts.begin(), whole_texts.begin() + 3));
    // Between sizes: an evaluation asked to stop fails "cancelled" before its first size.
    const Evaluation cancelled = evaluate_candidate(p, ghz_generator, [] { return true; });
    EXPECT_FALSE(cancelled.verified);
    EXPECT_EQ(cancelled.failure, std::optional<std::string>("cancelled"));
    EXPECT_TRUE(cancelled.sizes.empty());
    // More than a search makes is refused by name.
    EXPECT_EQ(search_evaluations_refusal(max_search_evaluations + 1),
              "evaluations: 1001 is more than one search makes; ask for at most 1000 and search again with the "
              "archive it answers");
}

TEST(DiscoverSearch, ParentsWithoutMutableLinesStopAtTheCap) {
    // The only gate sits inside a one-line loop, which is not mutable. Each attempt therefore
    // returns the parent's text, a duplicate of the reference.
    Json d = Json{{"name", "loop"}, {"task", "prepares"}, {"reference", "qubit q;\nfor uint i in [0:0] { h q; }\n"},
                  {"inputs", Json::object()}, {"cost", Json{{"gates", 1}}}, {"budget", Json{{"evaluations", 10}}}};
    const PreparedSpec p = prepared_from(d);
    Archive a = *start_discovery(p, nullptr);
    EXPECT_TRUE(search(p, a, 1).empty());
    // Duplicates do not use up the budget of 10, so a separate limit has to end the search; the
    // count stands at 1001 when it does.
    EXPECT_EQ(a.stats.duplicates, 1001u);
    EXPECT_EQ(a.stats.evaluations, 1u);
}

TEST(DiscoverSearch, BudgetLimits) {
    // No budget: 1000 evaluations. Joules alone are not metered, so they bound nothing: the same.
    for (const Json& budget : {Json::object(), Json{{"joules", 5}}}) {
        const PreparedSpec p = ghz_with_budget(budget);
        Archive a = *start_discovery(p, nullptr);
        search(p, a, 4);
        // That is the reference's evaluation plus the 1000 of the search.
        EXPECT_EQ(a.stats.evaluations, 1001u) << budget.dump();
    }
    // A time limit already spent stops before the first iteration.
    const PreparedSpec timed = ghz_with_budget(Json{{"seconds", 0}});
    Archive t = *start_discovery(timed, nullptr);
    search(timed, t, 4);
    EXPECT_EQ(t.stats.evaluations, 1u);
    EXPECT_EQ(t.stats.duplicates, 0u);
}

TEST(DiscoverSearch, AnArchiveWithoutCellsEndsAtOnce) {
    const PreparedSpec p = ghz_with_budget(Json{{"evaluations", 5}});
    Archive a = *start_discovery(p, nullptr);
    // The entry itself stays in the archive. Parents are taken from the cells, so with none left
    // there is nothing to mutate even though an entry exists.
    a.cells.clear();
    EXPECT_TRUE(search(p, a, 1).empty());
    EXPECT_EQ(a.stats.evaluations, 1u);
}

// Rules that must hold after any sequence of judgements and searches. `calls` is the number of
// judgements, the reference's included; 0 skips that check for callers that do not know it.
void expect_invariants(const Archive& a, std::uint64_t calls) {
    // Entries are never removed, even when they lose their cell, so the kept count equals the
    // list's length.
    EXPECT_EQ(a.stats.kept, a.entries.size());
    EXPECT_LE(a.stats.verified, a.stats.evaluations);
    EXPECT_LE(a.stats.improvements, a.stats.kept);
    if (calls != 0) {
        EXPECT_EQ(a.stats.evaluations + a.stats.duplicates, calls);
    }
    // Ids follow the position in the list, which lets an id be turned into an index elsewhere.
    for (std::size_t i = 0; i < a.entries.size(); ++i) EXPECT_EQ(a.entries[i].id, "e" + std::to_string(i));
    for (const auto& [key, index] : a.cells) {
        ASSERT_LT(index, a.entries.size());
        // The key is rebuilt from the axes of the entry the cell points to, so an index to the
        // wrong entry would show up here.
        EXPECT_EQ(cell_key(a.entries[index].axes), key);
    }
}

TEST(DiscoverSearch, InvariantsHoldOverSeededSequences) {
    const PreparedSpec p = ghz_with_budget(Json{{"evaluations", 6}});
    // The third text has no `cx` and fails the GHZ task. The others prepare the state: the pairs
    // `z z` and `x x` cancel, and the fourth spreads from q[0] instead of along a chain. The
    // sequences thus meet failures, repeats and cells already held.
    const std::vector<std::string> pool = {
        ghz_generator,
        "input uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\nz q[0];\nz q[0];\n",
        "input uint n;\nqubit[n] q;\nh q[0];\n",
        "input uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [1:n - 1] {\n  cx q[0], q[i];\n}\n",
        "input uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\nx q[n - 1];\nx q[n - 1];\n",
    };
    for (std::uint64_t round = 0; round < 3; ++round) {
        std::uint64_t state = 1000 + round;
        Archive a = *start_discovery(p, nullptr);
        for (int step = 0; step < 12; ++step) {
            // About one step in three is a search, and its seed comes from the same generator, so
            // a failing round can be repeated from its starting state.
            if (independent_draw(state) % 3 == 0) {
                search(p, a, independent_draw(state));
                expect_invariants(a, 0);
            } else {
                const std::uint64_t before = a.stats.evaluations + a.stats.duplicates;
                judge_candidate(a, p, pool[independent_draw(state) % pool.size()], std::string("e0"), "person",
                                std::nullopt, nullptr);
                // A submission raises exactly one of the two counters, whether it passes, fails or
                // repeats a known text.
                EXPECT_EQ(a.stats.evaluations + a.stats.duplicates, before + 1);
            }
            expect_invariants(a, 0);
            const std::string text =
                compact_json_text(Json::parse(archive_json(p, a, Json::object()))["archive"]);
            auto read = read_archive(p, text);
            ASSERT_TRUE(read) << read.error();
            // The archive is written, read back and compared at every step, so a field lost in the
            // JSON shows up at the step that first uses it. Writing the copy again must give the
            // same text.
            EXPECT_EQ(*read, a);
            EXPECT_EQ(compact_json_text(Json::parse(archive_json(p, *read, Json::object()))["archive"]), text);
        }
    }
    // Submissions alone: every call is counted once.
    Archive only = *start_discovery(p, nullptr);
    // Starts at 1 for the reference judged by start_discovery and rises with the loop, so the
    // final check expects 21 judgements.
    std::uint64_t calls = 1;
    std::uint64_t state = 7;
    for (int i = 0; i < 20; ++i, ++calls) {
        judge_candidate(only, p, pool[independent_draw(state) % pool.size()], std::nullopt, "person", std::nullopt,
                        nullptr);
    }
    expect_invariants(only, calls);
}

}  // namespace
}  // namespace vop::discover::search_test
