/*
 * Builds a DeviceMap from plain pair lists and answers lookups on it. Input is checked before it
 * is used as an index, and the first bad entry ends the build with a Coupling refusal. The lookups
 * search by halving, so they hold only while the lists stay ascending; the builders sort after
 * filling for that reason. The resonator builder starts from the plain coupling map and then
 * replaces its reach lists.
 */
#include "targets/native/device_map.hpp"

#include <algorithm>
#include <string>

namespace vop::targets {

namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

void sort_unique(std::vector<std::uint16_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool holds(const std::vector<std::uint16_t>& sorted, std::uint16_t v) {
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

}  // namespace

bool DeviceMap::is_resonator(std::uint16_t place) const { return resonator(place) != nullptr; }

const ResonatorEntry* DeviceMap::resonator(std::uint16_t id) const {
    auto it = std::lower_bound(resonators.begin(), resonators.end(), id,
                               [](const ResonatorEntry& r, std::uint16_t v) { return r.id < v; });
    // The search stops at the first id not below the one asked for, which may be a larger one,
    // hence the equality test. The pointer goes into the map's own vector and lasts only as long
    // as that is unchanged.
    return it != resonators.end() && it->id == id ? &*it : nullptr;
}

bool DeviceMap::coupled(std::uint16_t a, std::uint16_t b) const {
    // An a past the last place answers false instead of indexing out of range.
    return a < adjacency.size() && holds(adjacency[a], b);
}

NativeResult<DeviceMap> coupling_map(std::uint16_t n, const std::vector<PlacePair>& pairs) {
    DeviceMap map;
    map.adjacency.assign(n, {});
    for (auto [a, b] : pairs) {
        if (a == b || a >= n || b >= n) {
            return NativeCheckError::coupling("pair (" + num(a) + ", " + num(b) + ") on " + num(n) + " qubits");
        }
        map.adjacency[a].push_back(b);
        map.adjacency[b].push_back(a);
    }
    // Pairs given twice or in both orders, such as (0, 1) and (1, 0), leave one entry on each
    // side.
    for (auto& list : map.adjacency) sort_unique(list);
    map.reach = map.adjacency;
    return map;
}

NativeResult<DeviceMap> resonator_map(std::uint16_t n, const std::vector<PlacePair>& pairs,
                                      std::vector<std::uint16_t> resonators, const std::vector<PlacePair>& moves) {
    auto built = coupling_map(n, pairs);
    if (!built) return built;
    DeviceMap map = std::move(built).value();
    // Needed before the first holds call, and it puts map.resonators in the id order that the
    // lookup by id relies on.
    sort_unique(resonators);
    for (std::uint16_t r : resonators) {
        if (r >= n) return NativeCheckError::coupling("resonator " + num(r) + " on " + num(n) + " places");
    }
    if (!resonators.empty()) {
        for (auto [a, b] : pairs) {
            if (holds(resonators, a) && holds(resonators, b)) {
                return NativeCheckError::coupling("pair (" + num(a) + ", " + num(b) + ") joins two resonators");
            }
        }
    }
    for (std::uint16_t r : resonators) map.resonators.push_back({r, {}});
    for (auto [q, r] : moves) {
        // A named copy, not the structured binding: clang 14 (the fuzz build) cannot capture one.
        const auto id = r;
        auto entry = std::find_if(map.resonators.begin(), map.resonators.end(),
                                  [id](const ResonatorEntry& e) { return e.id == id; });
        if (entry == map.resonators.end()) {
            return NativeCheckError::coupling("move (" + num(q) + ", " + num(r) + "): " + num(r) + " is not a resonator");
        }
        if (q >= n || holds(resonators, q)) {
            return NativeCheckError::coupling("move (" + num(q) + ", " + num(r) + "): " + num(q) +
                                              " is not a qubit of the map");
        }
        entry->movers.push_back(q);
    }
    // The copied reach still lists resonators, so it is rebuilt from qubit-to-qubit couplings
    // alone.
    map.reach.assign(n, {});
    for (std::uint16_t p = 0; p < n; ++p) {
        if (holds(resonators, p)) continue;
        for (std::uint16_t x : map.adjacency[p]) {
            if (!holds(resonators, x)) map.reach[p].push_back(x);
        }
    }
    for (ResonatorEntry& entry : map.resonators) {
        sort_unique(entry.movers);
        for (std::uint16_t q : entry.movers) {
            // No pair joins two resonators, so x is a qubit here. With pairs (0, 3), (1, 3), (2,
            // 3), resonator 3 and the move (0, 3), qubit 0 reaches 1 and 2 and they reach 0, but 1
            // and 2 do not reach each other, as neither is a mover.
            for (std::uint16_t x : map.adjacency[entry.id]) {
                if (x == q) continue;
                map.reach[q].push_back(x);
                map.reach[x].push_back(q);
            }
        }
    }
    // Two movers of one resonator add each other twice, and a direct coupling may repeat too.
    for (auto& list : map.reach) sort_unique(list);
    return map;
}

}  // namespace vop::targets
