// The detector sampler as it was before it streamed its blocks and computed its logarithms in
// lanes: every shot kept, one op at a time, one logarithm at a time. The benchmark times it in the
// same run as today's sampler, its own baseline, and checks that both give the same bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "sim/detector/sampler.hpp"

namespace vop::bench_baseline {

using namespace vop::detector;

namespace before {

// A full block is 8 words of 64 shots, 512 shots in all.
constexpr std::uint64_t block_words = 8;

inline double uniform_open_zero(std::uint64_t& stream) {
    // Keeps the top 53 bits, which a double holds exactly, and adds 1, so the result runs from
    // 2^-53 to 1 inclusive. Zero cannot occur, and its logarithm is never asked for.
    return static_cast<double>((splitmix64_next(stream) >> 11) + 1) * 0x1p-53;
}

// The working state of up to 512 shots, one bit per shot. Each qubit, record and observable has a
// row of `words` words, and the accessors return the start of a row. Those pointers hold until the
// vectors are assigned again for the next block.
struct Block {
    std::uint64_t words = 0;  // B
    std::uint64_t shots = 0;  // n
    std::vector<std::uint64_t> x, z, records, observable_parts;

    std::uint64_t* X(std::uint32_t q) { return x.data() + static_cast<std::uint64_t>(q) * words; }
    std::uint64_t* Z(std::uint32_t q) { return z.data() + static_cast<std::uint64_t>(q) * words; }
    std::uint64_t* R(std::uint32_t r) { return records.data() + static_cast<std::uint64_t>(r) * words; }
    std::uint64_t* O(std::uint32_t k) { return observable_parts.data() + static_cast<std::uint64_t>(k) * words; }
};

// Shot 70 is bit 6 of word 1.
inline void flip(std::uint64_t* row, std::uint64_t shot) { row[shot >> 6] ^= std::uint64_t{1} << (shot & 63); }

// Calls chosen(shot) for the shots geometric skipping picks with probability p, 0 < p < 1.
// `sure_stop`: a draw below it surely gives a first gap of at least n (0 when not known), so
// the logarithm of the most common draw, the one that ends the block, is skipped.
template <class Chosen>
inline void skip_geometric(std::uint64_t& stream, double l, std::uint64_t n, double sure_stop, Chosen&& chosen) {
    // When p is so small that 1.0 - p rounds to 1, its logarithm is 0 and the division below would
    // have no usable result.
    if (l == 0.0) {
        // One draw still ends the (endless) gap.
        splitmix64_next(stream);
        return;
    }
    std::uint64_t position = 0;
    while (true) {
        const double u = uniform_open_zero(stream);
        // The bound is worked out for a gap over the whole block, so it applies to the first draw
        // alone. The draw has been taken by then, so the stream stands where it would without the
        // shortcut.
        if (position == 0 && u < sure_stop) return;
        // The number of shots passed over before the next hit. With p = 0.5 and u = 0.2 the ratio
        // is about 2.32, so two shots are skipped and the third is hit.
        const double gap = std::floor(portable_log(u) / l);
        // Compared as doubles before the cast, since a huge gap would not fit an integer. The
        // negated form also stops on a NaN.
        if (!(gap < static_cast<double>(n - position))) return;
        position += static_cast<std::uint64_t>(gap);
        // The callback may draw from the same stream, and those numbers fall between this gap and
        // the next. Moving the call would change each later bit.
        chosen(position);
        position += 1;
        // After a hit on the last shot no closing draw is made, which is part of the sequence of
        // draws a seed gives.
        if (position >= n) return;
    }
}

inline void apply_pauli(Block& b, FramePauli pauli, std::uint32_t q, std::uint64_t shot) {
    if (pauli == FramePauli::X || pauli == FramePauli::Y) flip(b.X(q), shot);
    if (pauli == FramePauli::Z || pauli == FramePauli::Y) flip(b.Z(q), shot);
}

// Codes 1, 2 and 3 are X, Y and Z. Entry 0 is a filler that the callers do not reach.
constexpr FramePauli pauli_codes[] = {FramePauli::X, FramePauli::X, FramePauli::Y, FramePauli::Z};

inline void apply_depolarize2(Block& b, const FrameOp& op, std::uint64_t draw, std::uint64_t shot) {
    // Maps the draw to one of the 15 non-identity pairs, read as two base-4 digits. A draw of 21
    // leaves 6, so k = 7: digit 1 puts X on a and digit 3 puts Z on b.
    const unsigned k = static_cast<unsigned>(draw % 15) + 1;
    if (k / 4 != 0) apply_pauli(b, pauli_codes[k / 4], op.a, shot);
    if (k % 4 != 0) apply_pauli(b, pauli_codes[k % 4], op.b, shot);
}

// W is the block's word count, fixed at compile time for full blocks so the word loops unroll.
template <std::uint64_t FixedWords>
inline void run_block(const DetectorCircuit& circuit, const std::vector<double>& log_keep, const std::vector<double>& sure_stops,
               Block& b, std::uint64_t& stream) {
    // A FixedWords of 0 means the size is read from the block; any other value must equal b.words.
    const std::uint64_t W = FixedWords != 0 ? FixedWords : b.words;
    for (std::size_t index = 0; index < circuit.ops.size(); ++index) {
        const FrameOp& op = circuit.ops[index];
        const double l = log_keep[index];
        // The bounds were computed for 512 shots. For a shorter block 0 turns the shortcut off,
        // since a draw is above 0.
        const double sure_stop = b.shots == 64 * block_words ? sure_stops[index] : 0.0;
        switch (op.kind) {
            case FrameOpKind::measure: {
                // A Z-basis measurement is flipped by the X part of the frame, and an X-basis one
                // by the Z part.
                std::uint64_t* anti = op.z_basis ? b.X(op.a) : b.Z(op.a);
                std::uint64_t* other = op.z_basis ? b.Z(op.a) : b.X(op.a);
                std::uint64_t* rec = b.R(op.record);
                for (std::uint64_t j = 0; j < W; ++j) {
                    rec[j] = anti[j];
                    if (op.reset_after) anti[j] = 0;
                    // Measuring leaves the other part of the frame undetermined, so it is redrawn
                    // at random, one number per word in ascending order. The draws are made for
                    // whole words, even past the last shot.
                    other[j] = splitmix64_next(stream);
                }
                // A certain flip is handled apart because its `log_keep` entry stays 0, which the
                // skipping would take as a gap without end and flip nothing. The noise ops below
                // do the same.
                if (op.probability >= 1.0) {
                    for (std::uint64_t s = 0; s < b.shots; ++s) flip(rec, s);
                } else if (op.probability > 0.0) {
                    skip_geometric(stream, l, b.shots, sure_stop, [&](std::uint64_t s) { flip(rec, s); });
                }
                break;
            }
            case FrameOpKind::reset: {
                std::uint64_t* cleared = op.z_basis ? b.X(op.a) : b.Z(op.a);
                std::uint64_t* drawn = op.z_basis ? b.Z(op.a) : b.X(op.a);
                for (std::uint64_t j = 0; j < W; ++j) cleared[j] = 0;
                // The state after a reset does not change under this part of the frame, so it gets
                // random bits, as after a measurement.
                for (std::uint64_t j = 0; j < W; ++j) drawn[j] = splitmix64_next(stream);
                break;
            }
            case FrameOpKind::h: {
                std::uint64_t* x = b.X(op.a);
                std::uint64_t* z = b.Z(op.a);
                for (std::uint64_t j = 0; j < W; ++j) std::swap(x[j], z[j]);
                break;
            }
            case FrameOpKind::s: {
                const std::uint64_t* x = b.X(op.a);
                std::uint64_t* z = b.Z(op.a);
                // S turns X into Y, so shots with an X also gain a Z. The sqrt_x case is the
                // mirror image.
                for (std::uint64_t j = 0; j < W; ++j) z[j] ^= x[j];
                break;
            }
            case FrameOpKind::sqrt_x: {
                std::uint64_t* x = b.X(op.a);
                const std::uint64_t* z = b.Z(op.a);
                for (std::uint64_t j = 0; j < W; ++j) x[j] ^= z[j];
                break;
            }
            case FrameOpKind::cx: {
                const std::uint64_t* xc = b.X(op.a);
                std::uint64_t* xt = b.X(op.b);
                std::uint64_t* zc = b.Z(op.a);
                const std::uint64_t* zt = b.Z(op.b);
                for (std::uint64_t j = 0; j < W; ++j) {
                    // X spreads from control to target and Z from target to control.
                    xt[j] ^= xc[j];
                    zc[j] ^= zt[j];
                }
                break;
            }
            case FrameOpKind::cz: {
                const std::uint64_t* xa = b.X(op.a);
                const std::uint64_t* xb = b.X(op.b);
                std::uint64_t* za = b.Z(op.a);
                std::uint64_t* zb = b.Z(op.b);
                for (std::uint64_t j = 0; j < W; ++j) {
                    za[j] ^= xb[j];
                    zb[j] ^= xa[j];
                }
                break;
            }
            case FrameOpKind::swap: {
                std::uint64_t* xa = b.X(op.a);
                std::uint64_t* xb = b.X(op.b);
                std::uint64_t* za = b.Z(op.a);
                std::uint64_t* zb = b.Z(op.b);
                for (std::uint64_t j = 0; j < W; ++j) {
                    std::swap(xa[j], xb[j]);
                    std::swap(za[j], zb[j]);
                }
                break;
            }
            case FrameOpKind::pauli_error: {
                const double p = op.probability;
                if (p <= 0.0) break;
                const bool depolarize = op.pauli == FramePauli::Depolarize;
                const auto hit = [&](std::uint64_t s) {
                    FramePauli pauli = op.pauli;
                    // Each hit shot takes one more draw, reduced to a code from 1 to 3, to choose
                    // its Pauli. Other Pauli errors take no extra draw.
                    if (depolarize) pauli = pauli_codes[splitmix64_next(stream) % 3 + 1];
                    apply_pauli(b, pauli, op.a, s);
                };
                if (p >= 1.0) {
                    for (std::uint64_t s = 0; s < b.shots; ++s) hit(s);
                } else {
                    skip_geometric(stream, l, b.shots, sure_stop, hit);
                }
                break;
            }
            case FrameOpKind::depolarize2: {
                const double p = op.probability;
                if (p <= 0.0) break;
                const auto hit = [&](std::uint64_t s) { apply_depolarize2(b, op, splitmix64_next(stream), s); };
                if (p >= 1.0) {
                    for (std::uint64_t s = 0; s < b.shots; ++s) hit(s);
                } else {
                    skip_geometric(stream, l, b.shots, sure_stop, hit);
                }
                break;
            }
            case FrameOpKind::observable_include: {
                std::uint64_t* part = b.O(op.observable);
                const std::uint64_t* x = b.X(op.a);
                const std::uint64_t* z = b.Z(op.a);
                for (std::uint64_t j = 0; j < W; ++j) {
                    // The observable flips where the frame anticommutes with the included Pauli: Z
                    // bits for X, X bits for Z, and for Y exactly one of the two.
                    if (op.pauli == FramePauli::X) {
                        part[j] ^= z[j];
                    } else if (op.pauli == FramePauli::Z) {
                        part[j] ^= x[j];
                    } else {
                        part[j] ^= x[j] ^ z[j];
                    }
                }
                break;
            }
        }
    }
}

}  // namespace before

// Samples the circuit in blocks of up to 512 shots. Each block runs all ops on its own frames,
// then folds its records into the detector and observable rows of the result. One random stream
// runs through the blocks in order, so the same circuit, shots and seed give the same bits.
inline FrameSample frame_sample_before(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed) {
    FrameSample sample;
    sample.shots = shots;
    sample.detectors = circuit.detectors.size();
    sample.observables = circuit.observables.size();
    // Rounds up to whole words: 1000 shots need 16. The result has one row of this many words for
    // each detector and observable.
    sample.words = (shots + 63) / 64;
    const std::uint64_t W = sample.words;
    sample.detector_bits.assign(sample.detectors * W, 0);
    sample.observable_bits.assign(sample.observables * W, 0);
    std::uint64_t stream = seed;
    // ln(1 - p) of every noise op, the same in every block.
    std::vector<double> log_keep(circuit.ops.size(), 0.0);
    // (1 - p)^512 with a margin far above the error of the logarithm: a first draw below it
    // ends a full block's gap whatever the last bits of ln(U) / ln(1 - p).
    std::vector<double> sure_stops(circuit.ops.size(), 0.0);
    for (std::size_t i = 0; i < circuit.ops.size(); ++i) {
        const double p = circuit.ops[i].probability;
        // For p at or outside the ends both entries stay 0, and `run_block` treats those cases
        // without them.
        if (p > 0.0 && p < 1.0) {
            log_keep[i] = portable_log(1.0 - p);
            // A first gap covers the block when u is at most (1 - p)^512. For p = 0.001 that is
            // about 0.599, so some 60 percent of the full blocks need no logarithm for such an op.
            sure_stops[i] = portable_exp(static_cast<double>(64 * before::block_words) * log_keep[i]) * (1.0 - 1e-9);
        }
    }
    before::Block b;
    for (std::uint64_t h = 0; h < W; h += before::block_words) {
        // The last block may be shorter. With 1000 shots the second block starts at word 8 and
        // holds 488 shots in 8 words, so it takes the fixed-size path but not the shortcut for
        // full blocks.
        b.words = std::min(before::block_words, W - h);
        b.shots = std::min(64 * b.words, shots - 64 * h);
        // Frames, records and observable parts start each block at zero, so nothing carries over
        // except the random stream.
        b.x.assign(static_cast<std::uint64_t>(circuit.qubits) * b.words, 0);
        b.z.assign(static_cast<std::uint64_t>(circuit.qubits) * b.words, 0);
        b.records.assign(static_cast<std::uint64_t>(circuit.measurements) * b.words, 0);
        b.observable_parts.assign(sample.observables * b.words, 0);
        if (b.words == before::block_words) {
            before::run_block<before::block_words>(circuit, log_keep, sure_stops, b, stream);
        } else {
            before::run_block<0>(circuit, log_keep, sure_stops, b, stream);
        }
        // Bits past the last shot are left clear: noise never reaches them, but frame draws do.
        const std::uint64_t tail = b.shots % 64;
        // A tail of 0 means the last word is full and needs its own case, as the shift formula
        // would give an empty mask. For 488 shots the tail is 40 and the low 40 bits are kept.
        const std::uint64_t last_mask = tail == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << tail) - 1;
        for (std::uint64_t d = 0; d < sample.detectors; ++d) {
            std::uint64_t* row = sample.detector_bits.data() + d * W + h;
            for (std::uint32_t r : circuit.detectors[d]) {
                const std::uint64_t* rec = b.R(r);
                // A detector's bit is the parity of its records. Each block writes its own words
                // from offset h on, so blocks do not overlap.
                for (std::uint64_t i = 0; i < b.words; ++i) row[i] ^= rec[i];
            }
            row[b.words - 1] &= last_mask;
        }
        for (std::uint64_t k = 0; k < sample.observables; ++k) {
            std::uint64_t* row = sample.observable_bits.data() + k * W + h;
            const std::uint64_t* part = b.O(static_cast<std::uint32_t>(k));
            // An observable starts from what the observable_include ops gathered, then takes the
            // parity of its records on top.
            for (std::uint64_t i = 0; i < b.words; ++i) row[i] = part[i];
            for (std::uint32_t r : circuit.observables[k]) {
                const std::uint64_t* rec = b.R(r);
                for (std::uint64_t i = 0; i < b.words; ++i) row[i] ^= rec[i];
            }
            row[b.words - 1] &= last_mask;
        }
    }
    return sample;
}

}  // namespace vop::bench_baseline
