// Counts sampling and the counts document.
#include <algorithm>

#include "run/counts.hpp"
#include "sim/statevector/state.hpp"

namespace vop::run {

std::vector<std::uint64_t> sample_counts(std::span<const double> probabilities, std::uint64_t shots,
                                         std::uint64_t seed) {
    std::vector<std::uint64_t> out;
    if (probabilities.empty() || shots == 0) return out;
    // The state-vector sampler's draws: the same stream, sorted the same way.
    const std::vector<SvDraw> draws = sv_draws(shots, seed);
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

Json counts_json(CountsMap counts) {
    std::vector<std::pair<std::string, std::uint64_t>> pairs(std::make_move_iterator(counts.begin()),
                                                            std::make_move_iterator(counts.end()));
    // The map is ordered by text already, so a stable sort by count gives the full order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::uint64_t length = pairs.empty() ? 0 : pairs.front().first.size();
    const std::uint64_t unit = std::max<std::uint64_t>(length, 1);
    std::uint64_t keep = unit <= (std::uint64_t{1} << 24) ? (std::uint64_t{1} << 24) / unit : 0;
    keep = std::min<std::uint64_t>(std::max<std::uint64_t>(keep, 1), 65536);
    Json listed = Json::object();
    // The texts are distinct: append to the ordered object's storage without its linear search.
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(listed.get_ref<Json::object_t&>());
    members.reserve(std::min<std::uint64_t>(keep, pairs.size()));
    std::uint64_t omitted = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i < keep) {
            members.emplace_back(std::move(pairs[i].first), pairs[i].second);
        } else {
            omitted += pairs[i].second;
        }
    }
    Json document = Json::object();
    document["counts"] = std::move(listed);
    document["distinct_outcomes"] = static_cast<std::uint64_t>(pairs.size());
    document["omitted_shots"] = omitted;
    return document;
}

void write_counts(Json& result, Json document) {
    for (auto it = document.begin(); it != document.end(); ++it) set_member(result, it.key(), std::move(it.value()));
}

}  // namespace vop::run
