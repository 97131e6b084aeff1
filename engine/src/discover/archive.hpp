// A discovery's whole state: every kept candidate, the holder of each cell of the two-axis
// grid, the digests of every candidate judged, and counters. The page keeps it as text; the
// engine reads it back strictly (its own reader, with line and column in every message),
// checks that it belongs to the specification, and writes it with a summary (reference, best,
// the front of the two axes, every cell holder).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "discover/prepare.hpp"

namespace vop::discover {

struct Entry {
    std::string id;
    std::optional<std::string> parent;
    std::string proposer;
    std::optional<std::string> note;
    std::string source;
    double cost = 0;
    std::pair<std::uint64_t, std::uint64_t> axes{0, 0};
    std::string strength;
    std::uint64_t at = 0;
    std::optional<Json> sealed;

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Stats {
    std::uint64_t evaluations = 0;
    std::uint64_t verified = 0;
    std::uint64_t kept = 0;
    std::uint64_t improvements = 0;
    std::uint64_t duplicates = 0;
    double seconds = 0;
    std::optional<double> joules;

    friend bool operator==(const Stats&, const Stats&) = default;
};

struct Archive {
    std::string spec;
    std::vector<Entry> entries;
    std::map<std::string, std::uint64_t> cells;
    std::set<std::string> seen;
    Stats stats;

    friend bool operator==(const Archive&, const Archive&) = default;
};

// "{first},{second}".
std::string cell_key(std::pair<std::uint64_t, std::uint64_t> axes);

// The entry of each cell in the byte order of the keys. The archive's cells must name entries
// it has (read_archive refuses any other).
std::vector<const Entry*> cell_holders(const Archive& archive);

// The cell holders that no other holder dominates on both axes, sorted by first then second.
std::vector<const Entry*> archive_front(const std::vector<const Entry*>& holders);
// a < b in the IEEE 754 total order of doubles.
bool total_order_less(double a, double b);
// The cheapest holder by the total order of doubles, the first on ties; null when none.
const Entry* archive_best(const std::vector<const Entry*>& holders);

Json entry_summary(const Entry& entry);
Json entry_json(const Entry& entry);
Json archive_value(const Archive& archive);

// {"archive", "summary", ...extra's members} as compact JSON text.
std::string archive_json(const PreparedSpec& prepared, const Archive& archive, const Json& extra);

// Whether every entry of an archive read back must carry a seal. The desktop seals every entry
// it keeps, so an unsealed entry there was made or edited by hand.
enum class EntrySeals : std::uint8_t { when_present, required };

// "the archive is not one: {problem} at line {} column {}", the other-specification message, or
// the first entry whose seal does not verify or holds another source, cost, axes (or proposer,
// parent, strength) than the entry. With `owner` (the user's public key), the first entry sealed
// by any other key is refused too, naming its signer.
Result<Archive> read_archive(const PreparedSpec& prepared, std::string_view text,
                             EntrySeals seals = EntrySeals::when_present,
                             const std::array<std::uint8_t, 32>* owner = nullptr);

}  // namespace vop::discover
