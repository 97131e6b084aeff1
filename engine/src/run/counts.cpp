// Counts sampling and the counts document.
#include <algorithm>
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

// The document of rows already in their order: the first `keep` listed, the others' shots omitted.
Json counts_document(std::size_t rows, std::uint64_t keep, const std::function<std::uint64_t(std::size_t)>& count_at,
                     const std::function<std::string(std::size_t)>& text_at) {
    Json listed = Json::object();
    // The texts are distinct: append to the ordered object's storage without its linear search.
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(listed.get_ref<Json::object_t&>());
    members.reserve(std::min<std::uint64_t>(keep, rows));
    std::uint64_t omitted = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (i < keep) {
            members.emplace_back(text_at(i), count_at(i));
        } else {
            omitted += count_at(i);
        }
    }
    Json document = Json::object();
    // Room for every member first: a growing object copies its members' keys and values.
    document.get_ref<Json::object_t&>().reserve(3);
    document["counts"] = std::move(listed);
    document["distinct_outcomes"] = static_cast<std::uint64_t>(rows);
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
    const std::uint64_t keep = listed_rows(pairs.empty() ? 0 : pairs.front().first.size());
    return counts_document(
        pairs.size(), keep, [&](std::size_t i) { return pairs[i].second; },
        [&](std::size_t i) { return std::move(pairs[i].first); });
}

Json counts_json_of_packed(const PackedCounts& rows, std::uint64_t length,
                           const std::function<std::string(std::span<const std::uint64_t>)>& text_of) {
    const std::size_t width = rows.width;
    const std::size_t n = rows.counts.size();
    const auto row = [&](std::size_t i) { return rows.words.data() + i * width; };
    // The rows as numbers, the last word most significant: sorted on that word with the row
    // index beside it, the rest of the row read only on a tie.
    std::vector<std::pair<std::uint64_t, std::size_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = {width == 0 ? 0 : row(i)[width - 1], i};
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first || width < 2) return a.first < b.first;
        const std::uint64_t* x = row(a.second);
        const std::uint64_t* y = row(b.second);
        for (std::size_t k = width - 1; k-- > 0;) {
            if (x[k] != y[k]) return x[k] < y[k];
        }
        return false;
    });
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
    const auto more_shots = [](const auto& a, const auto& b) { return a.first > b.first; };
    // Rows of equal counts (every row once, as a high-dimensional run gives) are in order already.
    if (!std::is_sorted(merged.begin(), merged.end(), more_shots)) std::stable_sort(merged.begin(), merged.end(), more_shots);
    return counts_document(
        merged.size(), listed_rows(merged.empty() ? 0 : length), [&](std::size_t i) { return merged[i].first; },
        [&](std::size_t i) { return text_of({row(merged[i].second), width}); });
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
    return counts_json_of_packed(packed, length, text_of);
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
