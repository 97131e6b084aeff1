// Distinct packed outcome rows with their shots: open addressing on a hash of the whole row.
#include <algorithm>
#include <bit>
#include <stdexcept>

#include "core/huge_pages.hpp"
#include "sim/frame/frame.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

constexpr Word low_half = 0xFFFFFFFFull;

}  // namespace

PackedTally::PackedTally(std::size_t width, std::uint64_t expected) {
    counts_.width = width;
    std::size_t slots = 1024;
    while (slots < 2 * expected && slots < (std::size_t{1} << 31)) slots *= 2;
    slots_.assign(slots, 0);
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(expected, std::uint64_t{1} << 20));
    counts_.words.reserve(rows * width);
    counts_.counts.reserve(rows);
    // The rows are written front to back as they come: most of them then fault in whole 2 MiB
    // pages (a general heap's block is off the grid, so only its aligned middle can).
    advise_huge_pages(counts_.words.data(), rows * width * sizeof(Word));
}

void PackedTally::add_rows(const Word* rows, std::size_t count) {
    // The slots of a run of rows are fetched before the first probe: the table is larger than
    // the caches, and a probe is a miss.
    for (std::size_t done = 0; done < count; done += 256) {
        const std::size_t now = std::min<std::size_t>(256, count - done);
        hashes_.resize(now);
        for (std::size_t s = 0; s < now; ++s) {
            hashes_[s] = hash(rows + (done + s) * counts_.width);
            __builtin_prefetch(slots_.data() + (hashes_[s] & (slots_.size() - 1)));
        }
        for (std::size_t s = 0; s < now; ++s) add_one(rows + (done + s) * counts_.width, hashes_[s], 1);
    }
}

void PackedTally::add_counts(const PackedCounts& counts) {
    const std::size_t rows = counts.counts.size();
    for (std::size_t done = 0; done < rows; done += 256) {
        const std::size_t now = std::min<std::size_t>(256, rows - done);
        hashes_.resize(now);
        for (std::size_t s = 0; s < now; ++s) {
            hashes_[s] = hash(counts.words.data() + (done + s) * counts_.width);
            __builtin_prefetch(slots_.data() + (hashes_[s] & (slots_.size() - 1)));
        }
        for (std::size_t s = 0; s < now; ++s) {
            add_one(counts.words.data() + (done + s) * counts_.width, hashes_[s], counts.counts[done + s]);
        }
    }
}

void PackedTally::add_one(const Word* row, Word h, std::uint64_t shots) {
    const std::size_t width = counts_.width;
    const Word tag = h & ~low_half;
    std::size_t at = h & (slots_.size() - 1);
    while (slots_[at] != 0) {
        if ((slots_[at] & ~low_half) == tag) {
            const std::size_t i = (slots_[at] & low_half) - 1;
            if (std::equal(row, row + width, counts_.words.data() + i * width)) {
                counts_.counts[i] += shots;
                return;
            }
        }
        at = (at + 1) & (slots_.size() - 1);
    }
    counts_.words.insert(counts_.words.end(), row, row + width);
    counts_.counts.push_back(shots);
    slots_[at] = tag | counts_.counts.size();
    if (counts_.counts.size() * 2 > slots_.size()) grow();
}

Word PackedTally::hash(const Word* row) const {
    // Four words at a time in four lanes, so that a wide row is four short chains of multiplies
    // instead of one long one; the lanes are mixed into one at the end. Nothing but the slots
    // depends on it: rows keep the order they first came in.
    constexpr Word odd = 0x9E3779B97F4A7C15ull;
    Word lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    const std::size_t width = counts_.width;
    std::size_t k = 0;
    for (; k + 4 <= width; k += 4) {
        for (std::size_t j = 0; j < 4; ++j) {
            lane[j] = (lane[j] ^ row[k + j]) * odd;
            lane[j] ^= lane[j] >> 29;
        }
    }
    for (std::size_t j = 0; k < width; ++k, ++j) {
        lane[j] = (lane[j] ^ row[k]) * odd;
        lane[j] ^= lane[j] >> 29;
    }
    Word h = lane[0] ^ std::rotl(lane[1], 16) ^ std::rotl(lane[2], 32) ^ std::rotl(lane[3], 48);
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

void PackedTally::grow() {
    if (counts_.counts.size() >= low_half) throw std::logic_error("more distinct outcomes than a tally holds");
    Slots bigger(slots_.size() * 2, 0);
    for (std::size_t i = 0; i < counts_.counts.size(); ++i) {
        const Word h = hash(counts_.words.data() + i * counts_.width);
        std::size_t at = h & (bigger.size() - 1);
        while (bigger[at] != 0) at = (at + 1) & (bigger.size() - 1);
        bigger[at] = (h & ~low_half) | (i + 1);
    }
    slots_ = std::move(bigger);
}

}  // namespace vop
