// The noiseless stabilizer shots, 64 to a word: each shot is the offset XOR the generators its
// draw bits pick, worked out for a block of shots at once with one word per position and lane
// word, then turned back into one packed row per shot and tallied.
#include <algorithm>
#include <array>
#include <bit>

#include "core/splitmix.hpp"
#include "run/stabilizer.hpp"

namespace vop::run {
namespace {

using Word = std::uint64_t;

constexpr std::uint64_t affine_seed_constant = 0x7AB1EA005EED0001ull;

// Lane words a block: 64 * lane_words shots move together through every XOR.
constexpr std::size_t lane_words = 4;
constexpr std::size_t block_shots = 64 * lane_words;

struct LaneWords {
    Word w[lane_words];
};

inline void xor_into(LaneWords& a, const LaneWords& b) {
    for (std::size_t u = 0; u < lane_words; ++u) a.w[u] ^= b.w[u];
}

// The positions one group of 8 generators reaches: position t takes the generators of the set
// bits of `pick` (bit b is generator 8 * group + b).
struct Reach {
    std::uint32_t position;
    std::uint32_t pick;
};

struct Group {
    std::vector<Reach> reach;
    // Whether the 255 XORs of the group's subset table cost less than one XOR per set bit.
    bool table = false;
};

// Per group of 8 generators, the positions its generators have set, with the cheaper way to
// XOR them in.
std::vector<Group> generator_groups(const OutcomeSampler& law, std::size_t positions) {
    const std::size_t rows = law.basis.size();
    std::vector<Group> groups((rows + 7) / 8);
    std::vector<std::uint8_t> pick(positions, 0);
    std::vector<std::uint32_t> touched;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        touched.clear();
        for (std::size_t i = g * 8; i < std::min(rows, g * 8 + 8); ++i) {
            const std::vector<Word>& v = law.basis[i];
            for (std::size_t k = 0; k < v.size() && k * 64 < positions; ++k) {
                for (Word bits = v[k]; bits != 0; bits &= bits - 1) {
                    const std::size_t t = k * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                    if (pick[t] == 0) touched.push_back(static_cast<std::uint32_t>(t));
                    pick[t] = static_cast<std::uint8_t>(pick[t] | (1u << (i - g * 8)));
                }
            }
        }
        std::sort(touched.begin(), touched.end());
        Group& group = groups[g];
        std::size_t set_bits = 0;
        for (std::uint32_t t : touched) {
            group.reach.push_back({t, pick[t]});
            set_bits += static_cast<std::size_t>(std::popcount(pick[t]));
            pick[t] = 0;
        }
        group.table = 255 + group.reach.size() < set_bits;
    }
    return groups;
}

// Makes and counts the shots of one run of the sampler.
class AffineBlocks {
public:
    AffineBlocks(const OutcomeSampler& law, std::uint64_t seed)
        : law_(law),
          width_(law.offset.size()),
          positions_(width_ * 64),
          draws_((law.basis.size() + 63) / 64),
          groups_(generator_groups(law, positions_)),
          stream_(seed ^ affine_seed_constant),
          raw_(draws_ * block_shots),
          coins_(groups_.size() * 8),
          lanes_(positions_),
          table_(256) {}

    // The rows of the next `shots` (at most block_shots) shots, `width` words each, into `out`.
    void next_block(std::size_t shots, Word* out) {
        draw_coins(shots);
        for (std::size_t t = 0; t < positions_; ++t) {
            const Word fill = ((law_.offset[t / 64] >> (t % 64)) & 1) ? ~Word{0} : 0;
            for (std::size_t u = 0; u < lane_words; ++u) lanes_[t].w[u] = fill;
        }
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const Group& group = groups_[g];
            const LaneWords* coin = coins_.data() + g * 8;
            if (group.table) {
                // table_[s] is the XOR of the coins of the set bits of s.
                table_[0] = LaneWords{};
                for (std::size_t s = 1; s < 256; ++s) {
                    table_[s] = table_[s & (s - 1)];
                    xor_into(table_[s], coin[std::countr_zero(s)]);
                }
                for (const Reach& r : group.reach) xor_into(lanes_[r.position], table_[r.pick]);
            } else {
                for (const Reach& r : group.reach) {
                    for (std::uint32_t p = r.pick; p != 0; p &= p - 1) xor_into(lanes_[r.position], coin[std::countr_zero(p)]);
                }
            }
        }
        // Position-major words back to one row a shot, 64 positions by 64 lanes at a time.
        Word square[64];
        for (std::size_t k = 0; k < width_; ++k) {
            for (std::size_t u = 0; u < lane_words && u * 64 < shots; ++u) {
                for (std::size_t j = 0; j < 64; ++j) square[j] = lanes_[k * 64 + j].w[u];
                transpose_64_words(square);
                const std::size_t lanes = std::min<std::size_t>(64, shots - u * 64);
                for (std::size_t l = 0; l < lanes; ++l) out[(u * 64 + l) * width_ + k] = square[l];
            }
        }
    }

private:
    // The draws of the block's shots in stream order (shot by shot, each shot's draws in turn),
    // turned so that coin i of the group word holds generator i's bit for every lane.
    void draw_coins(std::size_t shots) {
        std::fill(raw_.begin(), raw_.end(), 0);
        for (std::size_t s = 0; s < shots; ++s) {
            for (std::size_t d = 0; d < draws_; ++d) raw_[(d * lane_words + s / 64) * 64 + s % 64] = splitmix64_next(stream_);
        }
        const std::size_t rows = law_.basis.size();
        for (std::size_t d = 0; d < draws_; ++d) {
            for (std::size_t u = 0; u < lane_words; ++u) {
                Word* square = raw_.data() + (d * lane_words + u) * 64;
                transpose_64_words(square);
                // Bits past the last generator are drawn but pick nothing: they land past coins_.
                for (std::size_t i = 0; i < 64 && d * 64 + i < rows; ++i) coins_[d * 64 + i].w[u] = square[i];
            }
        }
    }

    const OutcomeSampler& law_;
    std::size_t width_;
    std::size_t positions_;
    std::size_t draws_;
    std::vector<Group> groups_;
    std::uint64_t stream_;
    std::vector<Word> raw_;
    std::vector<LaneWords> coins_;  // one per generator, zero past the last
    std::vector<LaneWords> lanes_;  // one per position
    std::vector<LaneWords> table_;
};

}  // namespace

PackedCounts sample_affine_counts(const OutcomeSampler& law, std::uint64_t shots, std::uint64_t seed) {
    const std::size_t width = law.offset.size();
    if (width == 0) {
        // Every shot is the empty outcome; its draws are never read.
        PackedCounts none;
        if (shots > 0) none.counts.push_back(shots);
        return none;
    }
    AffineBlocks blocks(law, seed);
    // No more distinct rows than shots, nor than points of the space.
    const std::size_t dimension = law.basis.size();
    PackedTally tally(width, dimension < 63 ? std::min(shots, std::uint64_t{1} << dimension) : shots);
    std::vector<Word> rows(block_shots * width);
    for (std::uint64_t done = 0; done < shots;) {
        const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(block_shots, shots - done));
        blocks.next_block(now, rows.data());
        tally.add_rows(rows.data(), now);
        done += now;
    }
    return tally.take();
}

std::map<std::vector<std::uint64_t>, std::uint64_t> sample_affine_outcomes(const OutcomeSampler& law,
                                                                           std::uint64_t shots, std::uint64_t seed) {
    const PackedCounts counts = sample_affine_counts(law, shots, seed);
    std::map<std::vector<std::uint64_t>, std::uint64_t> tallies;
    for (std::size_t i = 0; i < counts.counts.size(); ++i) {
        const auto row = counts.words.begin() + static_cast<std::ptrdiff_t>(i * counts.width);
        tallies[std::vector<std::uint64_t>(row, row + static_cast<std::ptrdiff_t>(counts.width))] += counts.counts[i];
    }
    return tallies;
}

}  // namespace vop::run
