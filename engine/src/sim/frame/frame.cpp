// What the frame runs share: the checks of a noisy step list, the cutting of shots into batches
// and their fan-out over threads, each batch's random stream, and the frames with the rules that
// push them through gates and noise.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "core/double_text.hpp"
#include "core/pool.hpp"
#include "core/portable_math.hpp"
#include "core/saturating.hpp"
#include "sim/frame/frame.hpp"
#include "core/splitmix.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// 128 words of 64 lanes make the 8192 shots of a full batch.
constexpr std::uint64_t max_batch_words = 128;
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// NaN fails both comparisons and so is refused.
bool probability_ok(double p) { return p >= 0.0 && p <= 1.0; }

// With 2 words a row, qubit 3 and lane 70 land on bit 6 of word 3 * 2 + 1 = 7.
void flip(std::vector<Word>& rows, std::size_t words, std::uint32_t qubit, std::uint64_t lane) {
    rows[std::size_t{qubit} * words + lane / 64] ^= Word{1} << (lane % 64);
}

// A factor coded 0 none, 1 X, 2 Y, 3 Z on one lane.
void flip_pauli(PauliFrames& f, std::uint32_t qubit, unsigned code, std::uint64_t lane) {
    if (code == 1 || code == 2) flip(f.x, f.words, qubit, lane);
    if (code == 2 || code == 3) flip(f.z, f.words, qubit, lane);
}

// geometric_gap with ln(1 - p) already taken (the same value for every gap of a step).
std::uint64_t gap_after(double p, double log_keep, std::uint64_t& stream) {
    // Returns before the draw, so a certain event leaves the stream where it was.
    if (p >= 1.0) return 1;
    const std::uint64_t u = splitmix64_next(stream) >> 11;
    // u is below 2^53, so a lies in [2^-53, 1] and its logarithm is finite.
    const double a = 1.0 - static_cast<double>(u) * 0x1p-53;
    // 1 - p rounded to 1, and the division below would be by zero. The draw above has still been
    // spent.
    if (log_keep == 0.0) return saturated;
    // Inverts the geometric distribution: p = 0.5 and a = 0.3 give floor(1.74) = 1, so one lane is
    // skipped and the gap is 2.
    const double g = std::floor(portable_log(a) / log_keep);
    // The bound is just under 2^64, past which the cast to an integer would be undefined.
    if (g >= 1.8e19) return saturated;
    if (!(g > 0.0)) return 1;  // NaN and negatives count as 0
    return static_cast<std::uint64_t>(g) + 1;
}

struct BatchRun {
    const BatchKernel* kernel;
    ShotBatches batches;
    std::uint64_t shots;
};

void run_batch_share(void* data, std::uint64_t i) {
    const auto* run = static_cast<const BatchRun*>(data);
    (*run->kernel)(i, batch_shots(run->batches, run->shots, i));
}

}  // namespace

NoisyStep noisy_gate(CliffordGate gate) {
    NoisyStep s;
    s.kind = NoisyKind::Gate;
    s.gate = gate;
    return s;
}

NoisyStep noisy_depolarizing_1q(std::uint32_t qubit, double p) {
    NoisyStep s;
    s.kind = NoisyKind::Depolarizing1q;
    s.qubit = qubit;
    s.probability = p;
    return s;
}

NoisyStep noisy_depolarizing_2q(std::uint32_t qubit, std::uint32_t second, double p) {
    NoisyStep s;
    s.kind = NoisyKind::Depolarizing2q;
    s.qubit = qubit;
    s.second = second;
    s.probability = p;
    return s;
}

NoisyStep noisy_dephasing(std::uint32_t qubit, double p) {
    NoisyStep s;
    s.kind = NoisyKind::Dephasing;
    s.qubit = qubit;
    s.probability = p;
    return s;
}

TableauError not_a_probability(double p) { return tableau_not_a_probability(double_plain_text(p)); }

TableauResult<std::vector<CliffordGate>> check_noisy_steps(std::uint32_t n, std::span<const NoisyStep> steps) {
    std::vector<CliffordGate> gates;
    for (const NoisyStep& s : steps) {
        switch (s.kind) {
        // A gate skips the probability check, and its qubits are not looked at here; they are left
        // to the tableau.
        case NoisyKind::Gate: gates.push_back(s.gate); continue;
        case NoisyKind::Depolarizing2q:
            if (s.qubit >= n) return tableau_qubit_out_of_range(s.qubit, n);
            if (s.second >= n) return tableau_qubit_out_of_range(s.second, n);
            if (s.qubit == s.second) return tableau_named_twice(s.qubit);
            break;
        case NoisyKind::Depolarizing1q:
        case NoisyKind::Dephasing:
            if (s.qubit >= n) return tableau_qubit_out_of_range(s.qubit, n);
            break;
        }
        if (!probability_ok(s.probability)) return not_a_probability(s.probability);
    }
    return gates;
}

ShotBatches shot_batches(std::uint64_t shots) {
    ShotBatches b;
    // 100 shots take 2 words and one batch of capacity 128. 10000 shots would need 157 words, are
    // held to 128, and make two batches, of 8192 and 1808 shots.
    b.words = shots == 0 ? 1 : static_cast<std::size_t>(std::min(shots / 64 + (shots % 64 != 0), max_batch_words));
    b.capacity = 64 * std::uint64_t{b.words};
    b.count = shots / b.capacity + (shots % b.capacity != 0);
    return b;
}

std::uint64_t batch_shots(const ShotBatches& batches, std::uint64_t shots, std::uint64_t i) {
    // `i` must be below the batch count, or the subtraction wraps round.
    return std::min(batches.capacity, shots - i * batches.capacity);
}

Status run_shot_batches(std::uint64_t shots, unsigned threads, const BatchKernel& kernel) {
    const ShotBatches batches = shot_batches(shots);
    const std::uint64_t workers = std::min<std::uint64_t>(threads, std::max<std::uint64_t>(batches.count, 1));
    if (threads == 0 || workers <= 1) {
        // An exception becomes a failed Status, and the batches after it do not run.
        try {
            for (std::uint64_t i = 0; i < batches.count; ++i) kernel(i, batch_shots(batches, shots, i));
        } catch (const std::exception& e) {
            return fail(e.what());
        } catch (...) {
            return fail("a batch failed without a message");
        }
        return {};
    }
    BatchRun run{&kernel, batches, shots};
    return pool_scope_fan_out(static_cast<std::size_t>(workers), [&](Pool* pool, std::size_t participants) {
        return pool_dispatch(participants, pool, batches.count, run_batch_share, &run);
    });
}

std::uint64_t batch_stream(std::uint64_t seed, std::uint64_t batch) {
    // Multiplying by an odd constant, XOR and addition are all one-to-one modulo 2^64, so under
    // one seed no two batches start from the same state.
    return ((batch * 0xD1B54A32D192ED03ull) ^ seed ^ 0xF4A3E5A50001ull) + splitmix64_increment;
}

PauliFrames frames_new(std::uint32_t n, std::size_t words, std::uint64_t& stream) {
    PauliFrames f;
    f.words = words;
    f.x.assign(std::size_t{n} * words, 0);
    f.z.resize(std::size_t{n} * words);
    // A Z leaves the all-zero start state as it is, so random ones cost nothing. Gates that turn
    // them into X give the random outcomes a single reference cannot.
    for (Word& w : f.z) w = splitmix64_next(stream);
    return f;
}

void frames_apply_gate(PauliFrames& f, const CliffordGate& gate) {
    const std::size_t w = f.words;
    // Guards the division that recovers the qubit count from the row storage.
    if (w == 0) return;
    const std::size_t n = f.x.size() / w;
    // The gates reach the frames after the tableau accepted them; anything else is left alone
    // rather than written out of bounds.
    if (gate.qubit >= n) return;
    Word* xq = f.x.data() + std::size_t{gate.qubit} * w;
    Word* zq = f.z.data() + std::size_t{gate.qubit} * w;
    // Relies on the two-qubit operations standing together in CliffordOp, from Cx to Swap. One
    // placed outside that range would reach its loop with null second rows.
    const bool two = gate.op >= CliffordOp::Cx && gate.op <= CliffordOp::Swap;
    if (two && (gate.second >= n || gate.second == gate.qubit)) return;
    Word* xr = two ? f.x.data() + std::size_t{gate.second} * w : nullptr;
    Word* zr = two ? f.z.data() + std::size_t{gate.second} * w : nullptr;
    switch (gate.op) {
    case CliffordOp::H:
        for (std::size_t k = 0; k < w; ++k) std::swap(xq[k], zq[k]);
        break;
    case CliffordOp::S:
    case CliffordOp::Sdg:
        // X becomes Y and Y becomes X, while Z stays. The inverse differs only in sign, which
        // frames do not carry.
        for (std::size_t k = 0; k < w; ++k) zq[k] ^= xq[k];
        break;
    case CliffordOp::Sx:
    case CliffordOp::Sxdg:
        for (std::size_t k = 0; k < w; ++k) xq[k] ^= zq[k];
        break;
    case CliffordOp::Cx:
        for (std::size_t k = 0; k < w; ++k) {
            // An X on the control spreads to the target, and a Z on the target spreads back to the
            // control.
            xr[k] ^= xq[k];
            zq[k] ^= zr[k];
        }
        break;
    case CliffordOp::Cy:
        for (std::size_t k = 0; k < w; ++k) {
            // The control gains a Z where the target's factor anticommutes with Y, that is X or Z
            // but not both. An X on the control puts a Y on the target, hence both rows below.
            zq[k] ^= xr[k] ^ zr[k];
            xr[k] ^= xq[k];
            zr[k] ^= xq[k];
        }
        break;
    case CliffordOp::Cz:
        for (std::size_t k = 0; k < w; ++k) {
            zq[k] ^= xr[k];
            zr[k] ^= xq[k];
        }
        break;
    case CliffordOp::Swap:
        for (std::size_t k = 0; k < w; ++k) {
            std::swap(xq[k], xr[k]);
            std::swap(zq[k], zr[k]);
        }
        break;
    default: break;  // x, y, z: a Pauli commutes with a frame up to sign
    }
}

std::uint64_t geometric_gap(double p, std::uint64_t& stream) {
    if (p >= 1.0) return 1;
    return gap_after(p, portable_log(1.0 - p), stream);
}

namespace {

// A noise step with ln(1 - p) given: a program's steps mostly share one probability.
void apply_noise_with(PauliFrames& f, const NoisyStep& step, double log_keep, std::uint64_t& stream) {
    const double p = step.probability;
    // The steps reach the frames after check_noisy_steps; a qubit past the rows is left alone
    // rather than written out of bounds.
    const std::size_t n = f.x.size() / f.words;
    if (step.qubit >= n || (step.kind == NoisyKind::Depolarizing2q && step.second >= n)) return;
    const std::uint64_t lanes = 64 * std::uint64_t{f.words};
    // `d` is the position of the latest event counted from 1, with 0 for none yet, so its lane is
    // d - 1.
    std::uint64_t d = 0;
    for (;;) {
        const std::uint64_t gap = gap_after(p, log_keep, stream);
        // Saturation matters: a gap of 2^64 - 1 added to a nonzero `d` would otherwise wrap to a
        // small lane and place a false event.
        d = sat_add(d, gap);
        if (d > lanes) return;
        const std::uint64_t lane = d - 1;
        switch (step.kind) {
        case NoisyKind::Depolarizing1q: {
            const std::uint64_t r = splitmix64_next(stream) % 3;
            flip_pauli(f, step.qubit, r == 0 ? 1 : r == 1 ? 2 : 3, lane);
            break;
        }
        case NoisyKind::Dephasing: flip(f.z, f.words, step.qubit, lane); break;
        case NoisyKind::Depolarizing2q: {
            // h runs over 1 .. 15, leaving out 0, the identity pair. The upper two bits code the
            // first qubit and the lower two the second: h = 6 is X on the first and Y on the
            // second.
            const unsigned h = static_cast<unsigned>(splitmix64_next(stream) % 15) + 1;
            flip_pauli(f, step.qubit, h >> 2, lane);
            flip_pauli(f, step.second, h & 3, lane);
            break;
        }
        case NoisyKind::Gate: return;
        }
    }
}

// Must hold before apply_noise_with, which divides by the word count and would spend a draw even
// at p = 0.
bool draws_noise(const PauliFrames& f, const NoisyStep& step) {
    return step.probability > 0.0 && step.kind != NoisyKind::Gate && f.words != 0;
}

// The 0 for p >= 1 avoids ln(0) and is not used, since gap_after returns first.
double log_keep_of(double p) { return p >= 1.0 ? 0.0 : portable_log(1.0 - p); }

}  // namespace

void frames_apply_noise(PauliFrames& f, const NoisyStep& step, std::uint64_t& stream) {
    if (draws_noise(f, step)) apply_noise_with(f, step, log_keep_of(step.probability), stream);
}

void frames_run_steps(PauliFrames& frames, std::span<const NoisyStep> steps, std::uint64_t& stream) {
    // No step that draws noise has a negative probability, so the first one computes its
    // logarithm.
    double last_p = -1.0;
    double log_keep = 0.0;
    for (const NoisyStep& s : steps) {
        if (s.kind == NoisyKind::Gate) {
            frames_apply_gate(frames, s.gate);
        } else if (draws_noise(frames, s)) {
            if (s.probability != last_p) {
                last_p = s.probability;
                log_keep = log_keep_of(last_p);
            }
            apply_noise_with(frames, s, log_keep, stream);
        }
    }
}

}  // namespace vop
