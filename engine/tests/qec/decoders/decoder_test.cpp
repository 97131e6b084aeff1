/*
 * Checks what build_decoder makes of a detector error model for each decoder name, and the exact
 * error text when it refuses. Models come from short texts or memory circuits through the support
 * helpers, and the tables inside the returned variant are compared with values worked out by hand.
 * The window tests reduce a decoder to its round ranges, so a whole partition is compared at once.
 * The tests share no mutable state, so they can run in any order.
 */
#include "qec/decoders/decoder.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/portable_math.hpp"

#include "qec/decoders/decoder_test_support.hpp"

namespace vop::qec {
namespace {

using testing::build_failure;
using testing::built_decoder;
using testing::model_text;

// Detectors 0 .. rounds - 1, detector i in round i, and the given error lines.
std::string rounds_text(std::uint32_t rounds, const std::string& errors) {
    // With an empty errors string the model has detectors and no mechanisms, which is enough where
    // only the partition into windows matters.
    std::string text;
    for (std::uint32_t i = 0; i < rounds; ++i) {
        // The round goes last because the window decoder reads a detector's last coordinate as its
        // round; the leading 0 is just a position.
        text += "detector(0, " + std::to_string(i) + ") D" + std::to_string(i) + "\n";
    }
    return text + errors;
}

// The reference points into the argument, so the decoder must outlive it: tests that keep the
// result name their decoder first.
const WindowDecoder& window_of(const Decoder& decoder) { return std::get<WindowDecoder>(decoder); }

// The variant's payload, kept by value (the decoder is a temporary).
template <class T>
T as(Decoder decoder) {
    return std::get<T>(std::move(decoder));
}

// Rounds first up to but not including end, with committed counted from first. In a full partition
// the committed counts add up to the round count, as 2 + 2 + 4 = 8 does for the default windows
// over 8 rounds.
struct Span {
    std::uint64_t first, end, committed;
    friend bool operator==(const Span&, const Span&) = default;
};

// The ranges are copied out, so a temporary decoder may be passed.
std::vector<Span> spans(const Decoder& decoder) {
    std::vector<Span> out;
    for (const DecodingWindow& w : window_of(decoder).windows) out.push_back({w.first, w.end, w.committed});
    return out;
}

// Window options are read from an object under the key "window", not from the top level of the
// arguments.
Json window_args(Json window) { return Json{{"window", std::move(window)}}; }

TEST(BuildDecoder, Names) {
    const auto model = model_text("error(0.1) D0 D1\n");
    // Names are matched exactly: a capital, a trailing blank and an empty name are each refused
    // with the same list of choices.
    for (const char* name : {"Matching", "window ", "", "colour"}) {
        EXPECT_EQ(build_failure(name, model),
                  "decoder " + std::string(name) +
                      ": at circuit level the decoders are matching, correlated, union_find, bp_osd and window [J009]");
    }
    EXPECT_EQ(std::get<MatchingGraph>(built_decoder("matching", model)).detector_count, 2u);
    // The index pins the order of the variant's alternatives as well as which one was built.
    EXPECT_EQ(built_decoder("correlated", model).index(), 1u);
    EXPECT_EQ(built_decoder("union_find", model).index(), 2u);
    EXPECT_EQ(built_decoder("bp_osd", model).index(), 3u);
}

TEST(BuildDecoder, EmptyModel) {
    const detector::DetectorErrorModel empty;
    const auto uf = as<UnionFindGraph>(built_decoder("union_find", empty));
    // The boundary is a node even when there are no detectors, so one node remains and offsets has
    // node_count + 1 = 2 entries, both 0.
    EXPECT_EQ(uf.node_count, 1u);
    EXPECT_EQ(uf.offsets, (std::vector<std::uint64_t>{0, 0}));
    const auto bp = as<BpOsdDecoder>(built_decoder("bp_osd", empty));
    EXPECT_EQ(bp.row_count, 0u);
    EXPECT_EQ(bp.column_count, 0u);
    EXPECT_EQ(bp.rank, 0u);
    // No arguments were given, so these are the defaults.
    EXPECT_EQ(bp.max_iterations, 200u);
    EXPECT_EQ(bp.osd_order, 7u);
    EXPECT_FALSE(bp.scaling.has_value());
    const WindowDecoder w = as<WindowDecoder>(built_decoder("window", empty));
    EXPECT_EQ(w.round_count, 0u);
    EXPECT_TRUE(w.windows.empty());
}

// Three detectors in one part cannot form an edge, so the graph-based decoders refuse the model.
// The matrix of bp_osd takes it as one column with three rows.
TEST(BuildDecoder, HyperedgesNeedBpOsd) {
    const auto model = model_text("error(0.1) D0 D1 D2\n");
    for (const char* name : {"matching", "correlated", "union_find"}) {
        EXPECT_EQ(build_failure(name, model),
                  std::string(name) +
                      ": the model is not graphlike (Hyperedge(3)): a mechanism touches more than two detectors in a "
                      "part; use bp_osd, or a decomposed model [J009]");
    }
    const auto bp = as<BpOsdDecoder>(built_decoder("bp_osd", model));
    EXPECT_EQ(bp.row_count, 3u);
    EXPECT_EQ(bp.column_count, 1u);
}

TEST(BuildDecoder, CorrelatedTables) {
    const double p = 0.1;
    const auto pair = as<CorrelatedDecoder>(built_decoder("correlated", model_text("error(0.1) D1 D2 ^ D2 D3\n")));
    ASSERT_EQ(pair.mechanisms.size(), 1u);
    EXPECT_EQ(pair.mechanisms[0].edges, (std::vector<Edge>{{1, 2}, {2, 3}}));
    EXPECT_EQ(pair.mechanisms[0].weight, edge_weight(p));
    // Each edge of a correlated mechanism lists the mechanism's probability and its other edges,
    // seen from that edge, so the entries for (1, 2) and (2, 3) mirror each other.
    ASSERT_EQ(pair.edge_partners.at({1, 2}).size(), 1u);
    EXPECT_EQ(pair.edge_partners.at({1, 2})[0].probability, p);
    EXPECT_EQ(pair.edge_partners.at({1, 2})[0].others, (std::vector<Edge>{{2, 3}}));
    EXPECT_EQ(pair.edge_partners.at({2, 3})[0].others, (std::vector<Edge>{{1, 2}}));
    // The values are indices into mechanisms, so they hold only while that vector keeps its order.
    EXPECT_EQ(pair.edge_mechanisms.at({1, 2}), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(pair.edge_mechanisms.at({2, 3}), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(pair.edge_probability.at({1, 2}), p);
    EXPECT_EQ(pair.edge_probability.at({2, 3}), p);

    // Two parts that are the same single detector: the edge to the boundary twice.
    const auto twice = as<CorrelatedDecoder>(built_decoder("correlated", model_text("error(0.1) D1 ^ D1 L0\n")));
    // Both parts fall on one edge, so there is no second edge to correlate with. The edge
    // probability is the chance that exactly one of two independent errors happens: 0.1 * 0.9 +
    // 0.9 * 0.1 = 0.18. The boundary is node 2 here, as D1 makes the detector count 2.
    EXPECT_TRUE(twice.mechanisms.empty());
    EXPECT_EQ(twice.edge_probability.at({1, 2}), 2 * p - 2 * p * p);
    EXPECT_TRUE(twice.edge_partners.empty());

    // A mechanism that never happens gives no edge probability and no correlated mechanism.
    const auto never = as<CorrelatedDecoder>(built_decoder("correlated", model_text("error(0) D0 ^ D1\n")));
    EXPECT_TRUE(never.mechanisms.empty());
    EXPECT_TRUE(never.edge_probability.empty());
}

TEST(BuildDecoder, UnionFindLengths) {
    // 16384 ln((1 - p) / p) = 7 at p = 1 / (1 + e^(7/16384)).
    const double p7 = 1.0 / (1.0 + std::exp(7.0 / 16384.0));
    ASSERT_EQ(edge_weight(p7), 7);
    detector::DetectorErrorModel model = model_text("error(0.1) D0 D1\nerror(0.6) D1\n");
    // Set on the model directly, because printing p7 into the text could lose the digits that make
    // its weight exactly 7.
    model.mechanisms[0].probability = p7;
    const auto uf = as<UnionFindGraph>(built_decoder("union_find", model));
    EXPECT_EQ(uf.node_count, 3u);
    EXPECT_EQ(uf.edges, (std::vector<Edge>{{0, 1}, {1, 2}}));
    // Lengths are twice the edge weight, so an edge filled from both ends at once is full at a
    // whole time: 14 / 2 = 7. The 0.6 edge has a negative log ratio, ln(0.4 / 0.6), and its length
    // is held at 0.
    EXPECT_EQ(uf.lengths, (std::vector<std::uint64_t>{14, 0}));
    // Node n owns the slots from offsets[n] to offsets[n + 1] - 1 in both arrays below, which run
    // in parallel. Node 1 owns slots 1 and 2: neighbour 0 over edge 0, then neighbour 2, the
    // boundary, over edge 1.
    EXPECT_EQ(uf.offsets, (std::vector<std::uint64_t>{0, 1, 3, 4}));
    EXPECT_EQ(uf.neighbours, (std::vector<std::uint32_t>{1, 0, 2, 1}));
    EXPECT_EQ(uf.incident_edges, (std::vector<std::uint32_t>{0, 0, 1, 1}));
}

TEST(BuildDecoder, BpOsdMatrix) {
    const auto bp = as<BpOsdDecoder>(
        built_decoder("bp_osd", model_text("error(0) D0\nerror(0.1) D0 D1\nerror(0.2) L0\nerror(0.25) D0 D1 L0\n")));
    // Two of the four mechanisms become columns: the one with probability 0 and the one that flips
    // no detector are left out. Column 0 is therefore the 0.1 error and column 1 the 0.25 error.
    EXPECT_EQ(bp.row_count, 2u);
    EXPECT_EQ(bp.column_count, 2u);
    EXPECT_EQ(bp.row_offsets, (std::vector<std::uint64_t>{0, 2, 4}));
    EXPECT_EQ(bp.row_columns, (std::vector<std::uint64_t>{0, 1, 0, 1}));
    EXPECT_EQ(bp.column_offsets, (std::vector<std::uint64_t>{0, 2, 4}));
    // Entries are positions in row_columns, not row numbers. Column 0 sits at position 0 in row 0
    // and position 2 in row 1, and column 1 at positions 1 and 3.
    EXPECT_EQ(bp.column_edges, (std::vector<std::uint64_t>{0, 2, 1, 3}));
    EXPECT_EQ(bp.column_observables, (std::vector<std::uint64_t>{0, 1}));
    // The prior is ln((1 - p) / p), here ln 9, while the cost is ln(1 / p), here ln 4 for column
    // 1. Both are compared exactly, which is why the expected values go through portable_log too.
    EXPECT_EQ(bp.prior_llr[0], portable_log(0.9 / 0.1));
    EXPECT_EQ(bp.column_cost[1], portable_log(1 / 0.25));
    // Rows 0 and 1 are flipped by the same columns.
    EXPECT_EQ(bp.rank, 1u);
}

TEST(BuildDecoder, WindowOptions) {
    const auto model = model_text(rounds_text(8, ""));
    // By default a window commits 2 rounds and looks 3 further, so it is 5 long and starts 2 after
    // the one before. The window that reaches the last round commits all it holds, here rounds 4
    // to 7.
    const std::vector<Span> defaults{{0, 5, 2}, {2, 7, 2}, {4, 8, 4}};
    EXPECT_EQ(spans(built_decoder("window", model)), defaults);
    // An option that is not a non-negative integer counts as not given, even 1.0, and so does a
    // "window" that is not an object. The last entry spells out the defaults.
    for (const Json& args : {Json(nullptr), Json{{"window", 5}}, Json{{"window", nullptr}},
                             window_args({{"commit", 1.0}}), window_args({{"commit", -1}}),
                             window_args({{"buffer", "4"}}), window_args({{"commit", 2}, {"buffer", 3}})}) {
        EXPECT_EQ(spans(built_decoder("window", model, args)), defaults) << args.dump();
    }
    // Zero is a valid integer, so it is read rather than replaced by the default, and then
    // refused: the next window would start where this one did.
    EXPECT_EQ(build_failure("window", model, window_args({{"commit", 0}})),
              "window: a window must commit at least one round [J009]");
    // The commit is reduced to 32 bits: 4294967297 is 2^32 + 1 and becomes 1. With a buffer of 6
    // the first window ends at 7, and the second is clipped at round 8.
    EXPECT_EQ(spans(built_decoder("window", model, window_args({{"commit", 4294967297ull}, {"buffer", 6}}))),
              (std::vector<Span>{{0, 7, 1}, {1, 8, 7}}));
    // Without a buffer the windows do not overlap, and the last one is cut to the 2 rounds left.
    EXPECT_EQ(spans(built_decoder("window", model, window_args({{"commit", 3}, {"buffer", 0}}))),
              (std::vector<Span>{{0, 3, 3}, {3, 6, 3}, {6, 8, 2}}));
}

TEST(BuildDecoder, WindowPartitions) {
    // Five rounds fit the first default window exactly, so it is also the last and commits
    // everything; no second window follows for the buffered rounds.
    EXPECT_EQ(spans(built_decoder("window", model_text(rounds_text(5, "")))), (std::vector<Span>{{0, 5, 5}}));
    EXPECT_EQ(spans(built_decoder("window", model_text(rounds_text(7, "")))), (std::vector<Span>{{0, 5, 2}, {2, 7, 5}}));
    EXPECT_EQ(spans(built_decoder("window", model_text(rounds_text(1, "")))), (std::vector<Span>{{0, 1, 1}}));
    const Decoder eight = built_decoder("window", model_text(rounds_text(8, "")));
    EXPECT_EQ(window_of(eight).round_count, 8u);
    // The list holds the model's own detector numbers. The window's graph renumbers them from 0,
    // so detector 2 is local 0 and the boundary is local 5.
    EXPECT_EQ(window_of(eight).windows[1].detectors, (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(window_of(eight).windows[1].graph.detector_count, 5u);
}

TEST(BuildDecoder, WindowSubModels) {
    const Decoder d = built_decoder("window", model_text(rounds_text(8, "error(0.1) D4 D6\nerror(0.2) D1 D2 L0\n")));
    const auto& w = window_of(d).windows;
    ASSERT_EQ(w.size(), 3u);
    // (0, 5, 2): the round-4 detector (local 4) alone, to the boundary (local 5); and 1-2.
    EXPECT_EQ(w[0].graph.adjacency[4].size(), 1u);
    EXPECT_EQ(w[0].graph.adjacency[4][0].neighbour, 5u);
    EXPECT_EQ(w[0].graph.adjacency[4][0].weight, edge_weight(0.1));
    EXPECT_EQ(w[0].graph.adjacency[1].size(), 1u);
    EXPECT_EQ(w[0].graph.adjacency[1][0].neighbour, 2u);
    EXPECT_EQ(w[0].graph.adjacency[1][0].observables, 1u);
    // (2, 7, 2): detectors 2..6, the mechanism 4-6 whole (locals 2 and 4), not 1-2.
    EXPECT_EQ(w[1].graph.adjacency[2].size(), 1u);
    EXPECT_EQ(w[1].graph.adjacency[2][0].neighbour, 4u);
    // Local 0 is detector 2. Detector 1 lies before this window, and 1-2 is dropped rather than
    // cut down to a boundary edge, unlike 4-6 in the first window, which ran past the end.
    EXPECT_TRUE(w[1].graph.adjacency[0].empty());
    // (4, 8, 4): detectors 4..7, 4-6 at locals 0 and 2.
    EXPECT_EQ(w[2].graph.adjacency[0].size(), 1u);
    EXPECT_EQ(w[2].graph.adjacency[0][0].neighbour, 2u);
}

TEST(BuildDecoder, WindowRefusals) {
    const auto coordinates = [](const std::string& last) {
        return model_text("detector(0, " + last + ") D0\ndetector(0, 1) D1\nerror(0.1) D0 D1\n");
    };
    // Rounds need not rise with the detector number, and a negative zero counts as round 0.
    EXPECT_EQ(as<WindowDecoder>(built_decoder("window", coordinates("3"))).rounds, (std::vector<std::uint32_t>{3, 1}));
    EXPECT_EQ(as<WindowDecoder>(built_decoder("window", coordinates("-0"))).rounds, (std::vector<std::uint32_t>{0, 1}));
    // A fraction, a negative number and 2^32, one more than a 32-bit round can hold.
    for (const char* last : {"0.5", "-1", "4294967296"}) {
        EXPECT_EQ(build_failure("window", coordinates(last)),
                  "window: detector 0's last coordinate " + std::string(last) + " is not a round [J009]");
    }
    detector::DetectorErrorModel odd = coordinates("0");
    for (const double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        odd.detector_coords[0].back() = x;
        EXPECT_EQ(build_failure("window", odd),
                  "window: detector 0's last coordinate " + std::string(std::isnan(x) ? "NaN" : "inf") +
                      " is not a round [J009]");
    }
    // With no coordinates at all the message is general; when just some are missing, as in the
    // next case, it names a detector.
    EXPECT_EQ(build_failure("window", model_text("error(0.1) D0 D1\n")),
              "window: every detector needs coordinates whose last is its round [J009]");
    EXPECT_EQ(build_failure("window", model_text("detector(0) D0\nerror(0.1) D0 D1\n")),
              "window: detector 1 has no coordinates [J009]");
    // D1 to D4 spans 4 - 1 = 3 rounds, which the default buffer of 3 would hold but a buffer of 2
    // does not.
    EXPECT_EQ(build_failure("window", model_text(rounds_text(5, "error(0.1) D1 D4\n")), window_args({{"buffer", 2}})),
              "window: a mechanism spans 3 rounds; the buffer must be at least that (2 given) [J009]");
    // A round of 4294967295 would wrap the round count; rounds far apart would make a window per
    // few empty rounds.
    EXPECT_EQ(build_failure("window", model_text("detector(4294967295) D0\nerror(0.1) D0\n")),
              "window: the rounds run to 4294967295, which would make more windows than there are detectors (1); give "
              "each detector its round, counted 0, 1, 2, …, as its last coordinate [J009]");
    EXPECT_EQ(build_failure("window", model_text("detector(0) D0\ndetector(2000000000) D1\nerror(0.1) D0\n")),
              "window: the rounds run to 2000000000, which would make more windows than there are detectors (2); give "
              "each detector its round, counted 0, 1, 2, …, as its last coordinate [J009]");
    // Gaps between rounds are accepted while the windows do not outnumber the detectors: 8 rounds
    // at commit 4 make two windows for two detectors.
    EXPECT_EQ(spans(built_decoder("window", model_text("detector(0) D0\ndetector(7) D1\nerror(0.1) D0\n"),
                                  window_args({{"commit", 4}}))),
              (std::vector<Span>{{0, 7, 4}, {4, 8, 4}}));
}

TEST(BuildDecoder, WindowsOfMemoryCircuits) {
    for (const auto& [d, rounds] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 3}, {5, 5}, {11, 50}}) {
        const auto model = testing::memory_model(d, rounds, 0.001);
        const WindowDecoder w = as<WindowDecoder>(built_decoder("window", model));
        // A memory circuit of r rounds gives detectors in r + 1 rounds, and the last window must
        // end there so that no round goes undecoded.
        EXPECT_EQ(w.round_count, rounds + 1u) << d;
        EXPECT_EQ(w.windows.back().end, rounds + 1u) << d;
    }
}

}  // namespace
}  // namespace vop::qec
