// Counts sampling and the counts document.
#include <algorithm>
#include <array>
#include <utility>

#include "run/counts.hpp"
#include "sim/statevector/state.hpp"

namespace vop::run {

std::vector<std::uint64_t> sample_counts(std::span<const double> probabilities, std::uint64_t shots,
                                         std::uint64_t seed) {
    if (probabilities.empty() || shots == 0) return {};
    // The state-vector sampler's draws: the same stream, sorted the same way.
    return sample_counts_from(probabilities, sv_draws(shots, seed));
}

std::vector<std::uint64_t> sample_counts_from(std::span<const double> probabilities, std::span<const SvDraw> draws) {
    std::vector<std::uint64_t> out;
    if (probabilities.empty() || draws.empty()) return out;
    double total = -0.0;
    for (const double p : probabilities) total += p;
    out.reserve(draws.size());
    std::size_t next = 0;
    double cumulative = 0.0;
    const std::size_t last = probabilities.size() - 1;
    for (std::size_t k = 0; k < probabilities.size() && next < draws.size(); ++k) {
        cumulative += probabilities[k] / total;
        while (next < draws.size() && (k == last || cumulative > draws[next].u)) {
            out.push_back(k);
            ++next;
        }
    }
    return out;
}

namespace {

// Rows a document lists: at most 65536, and at most 2^24 characters of texts (at least one row).
std::uint64_t listed_rows(std::uint64_t length) {
    const std::uint64_t unit = std::max<std::uint64_t>(length, 1);
    const std::uint64_t keep = unit <= (std::uint64_t{1} << 24) ? (std::uint64_t{1} << 24) / unit : 0;
    return std::min<std::uint64_t>(std::max<std::uint64_t>(keep, 1), 65536);
}

// (key, index) pairs in increasing key order, a byte of the key a pass (least significant first,
// each pass stable); a byte every key shares takes no pass. A comparison sort of 10^5 random
// keys spent most of its time on mispredicted branches.
void counts_radix_sort_by_key(std::vector<std::pair<std::uint64_t, std::size_t>>& keyed) {
    const std::size_t n = keyed.size();
    if (n < 64) {
        std::sort(keyed.begin(), keyed.end());
        return;
    }
    std::vector<std::array<std::size_t, 256>> histograms(8);
    for (auto& h : histograms) h.fill(0);
    for (const auto& e : keyed) {
        for (unsigned d = 0; d < 8; ++d) ++histograms[d][(e.first >> (8 * d)) & 0xFF];
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> other(n);
    for (unsigned d = 0; d < 8; ++d) {
        std::array<std::size_t, 256>& h = histograms[d];
        if (h[(keyed.front().first >> (8 * d)) & 0xFF] == n) continue;
        std::size_t at = 0;
        for (std::size_t& c : h) {
            const std::size_t count = c;
            c = at;
            at += count;
        }
        for (const auto& e : keyed) other[h[(e.first >> (8 * d)) & 0xFF]++] = e;
        keyed.swap(other);
    }
}

// The document of `distinct` rows in their order, of which the first `listed` are given and the
// others' shots, `omitted`, only summed.
Json counts_document(std::size_t distinct, std::size_t listed, std::uint64_t omitted,
                     const std::function<std::uint64_t(std::size_t)>& count_at,
                     const std::function<std::string(std::size_t)>& text_at) {
    Json texts = Json::object();
    // The texts are distinct: append to the ordered object's storage without its linear search.
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(texts.get_ref<Json::object_t&>());
    members.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) members.emplace_back(text_at(i), count_at(i));
    Json document = Json::object();
    // Room for every member first: a growing object copies its members' keys and values.
    document.get_ref<Json::object_t&>().reserve(3);
    document["counts"] = std::move(texts);
    document["distinct_outcomes"] = static_cast<std::uint64_t>(distinct);
    document["omitted_shots"] = omitted;
    return document;
}

}  // namespace

Json counts_json(CountsMap counts) {
    std::vector<std::pair<std::string, std::uint64_t>> pairs(std::make_move_iterator(counts.begin()),
                                                            std::make_move_iterator(counts.end()));
    // The map is ordered by text already, so a stable sort by count gives the full order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::size_t listed = static_cast<std::size_t>(
        std::min<std::uint64_t>(listed_rows(pairs.empty() ? 0 : pairs.front().first.size()), pairs.size()));
    std::uint64_t omitted = 0;
    for (std::size_t i = listed; i < pairs.size(); ++i) omitted += pairs[i].second;
    return counts_document(
        pairs.size(), listed, omitted, [&](std::size_t i) { return pairs[i].second; },
        [&](std::size_t i) { return std::move(pairs[i].first); });
}

Json counts_json_of_packed(PackedCounts rows, std::uint64_t length,
                           const std::function<std::string(std::span<const std::uint64_t>)>& text_of) {
    const std::size_t width = rows.width;
    const std::size_t n = rows.counts.size();
    const auto row = [&](std::size_t i) { return rows.words.data() + i * width; };
    // The rows as numbers, the last word most significant: sorted on that word with the row
    // index beside it, the rest of the row read only on a tie.
    std::vector<std::pair<std::uint64_t, std::size_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = {width == 0 ? 0 : row(i)[width - 1], i};
    counts_radix_sort_by_key(order);
    if (width >= 2) {
        // Runs of one last word are ordered by the rest of the row; equal rows may lie either
        // way round, which the merge below does not see.
        const auto lower_words_less = [&](const auto& a, const auto& b) {
            const std::uint64_t* x = row(a.second);
            const std::uint64_t* y = row(b.second);
            for (std::size_t k = width - 1; k-- > 0;) {
                if (x[k] != y[k]) return x[k] < y[k];
            }
            return false;
        };
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && order[j].first == order[i].first) ++j;
            const auto from = order.begin() + static_cast<std::ptrdiff_t>(i);
            if (j - i > 1) std::sort(from, from + static_cast<std::ptrdiff_t>(j - i), lower_words_less);
            i = j;
        }
    }
    // Equal rows added up: (count, first row index), in increasing outcome order.
    std::vector<std::pair<std::uint64_t, std::size_t>> merged;
    merged.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = order[i].second;
        if (i > 0 && order[i - 1].first == order[i].first && std::equal(row(at), row(at) + width, row(merged.back().second))) {
            merged.back().first += rows.counts[at];
        } else {
            merged.emplace_back(rows.counts[at], at);
        }
    }
    std::vector<std::pair<std::uint64_t, std::size_t>>().swap(order);
    const auto more_shots = [](const auto& a, const auto& b) { return a.first > b.first; };
    // Rows of equal counts (every row once, as a high-dimensional run gives) are in order already.
    if (!std::is_sorted(merged.begin(), merged.end(), more_shots)) std::stable_sort(merged.begin(), merged.end(), more_shots);
    // Only the listed rows are kept: the others' words are given back before the texts are made,
    // so the texts take the pages they held instead of fresh ones (10^5 rows of 1,000 bits: the
    // worker's peak 33 MB instead of 46).
    const std::size_t distinct = merged.size();
    const std::size_t listed =
        static_cast<std::size_t>(std::min<std::uint64_t>(listed_rows(distinct == 0 ? 0 : length), distinct));
    std::vector<std::uint64_t> kept_words(listed * width);
    std::vector<std::uint64_t> kept_counts(listed);
    std::uint64_t omitted = 0;
    for (std::size_t i = 0; i < distinct; ++i) {
        if (i < listed) {
            std::copy(row(merged[i].second), row(merged[i].second) + width,
                      kept_words.begin() + static_cast<std::ptrdiff_t>(i * width));
            kept_counts[i] = merged[i].first;
        } else {
            omitted += merged[i].first;
        }
    }
    std::vector<std::pair<std::uint64_t, std::size_t>>().swap(merged);
    rows = PackedCounts{};
    return counts_document(
        distinct, listed, omitted, [&](std::size_t i) { return kept_counts[i]; },
        [&](std::size_t i) { return text_of({kept_words.data() + i * width, width}); });
}

Json counts_json_of_words(std::vector<OutcomeCount> rows, std::uint64_t length,
                          const std::function<std::string(std::span<const std::uint64_t>)>& text_of) {
    PackedCounts packed;
    packed.width = rows.empty() ? 0 : rows.front().outcome.size();
    packed.words.reserve(rows.size() * packed.width);
    packed.counts.reserve(rows.size());
    for (const OutcomeCount& r : rows) {
        packed.words.insert(packed.words.end(), r.outcome.begin(), r.outcome.end());
        packed.counts.push_back(r.count);
    }
    return counts_json_of_packed(std::move(packed), length, text_of);
}

void write_counts(Json& result, Json document) {
    // The object's storage copies (never moves) its members when it grows, listed texts and all:
    // leave room for the members the run and the job's answer add after these.
    if (!result.is_object()) result = Json::object();
    auto& members = result.get_ref<Json::object_t&>();
    members.reserve(members.size() + document.size() + 12);
    for (auto it = document.begin(); it != document.end(); ++it) set_member(result, it.key(), std::move(it.value()));
}

}  // namespace vop::run
