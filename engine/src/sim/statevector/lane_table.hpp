// The lane kernels of each instruction set and the one the state vector uses: SSE2 at least,
// AVX2 and AVX-512 where the processor has them, chosen once from its run-time report. All give
// the same bits (same operations in the same order in every lane, never a fused multiply-add),
// so the choice changes only speed; tests may force each available set in turn.
#pragma once

#include <cstdint>

namespace vop {

enum class SvIsa : std::uint8_t { scalar, sse2, avx2, avx512 };

// Groups g = first .. first + count - 1 of a buffer, the base of g being g with a zero bit
// inserted at every set bit of mask (lowest first); a group's members lie at fixed pointers plus
// its base.
// Pair order of a 2x2 matrix m (m00, m01, m10, m11 as re, im: 8 doubles) on (r0, i0)[b], (r1, i1)[b].
using SvPairsFn = void (*)(double* r0, double* i0, double* r1, double* i1, std::uint64_t first,
                           std::uint64_t count, std::uint64_t mask, const double* m);
// Accumulator order of a D x D matrix (real and imaginary parts row-major apart) on members
// (pr[j], pi[j])[b], j below D.
using SvRowsFn = void (*)(double* const* pr, double* const* pi, std::uint64_t first, std::uint64_t count,
                          std::uint64_t mask, const double* mr, const double* mi);
// The two members exchanged bit for bit.
using SvSwapFn = void (*)(double* r0, double* i0, double* r1, double* i1, std::uint64_t first,
                          std::uint64_t count, std::uint64_t mask);
// The single-factor form of f on (r, i)[b].
using SvFactorFn = void (*)(double* r, double* i, std::uint64_t first, std::uint64_t count, std::uint64_t mask,
                            double f_re, double f_im);

// The same over whole aligned vectors of N amplitudes, for controlled gates whose controls include
// bits below the vector width: vector g at deposit(g * N, mask) (mask above the lane bits); a lane
// takes the result only where its bits hold all of `on`, the others keep theirs. Null for one lane.
using SvMaskedPairsFn = void (*)(double* r0, double* i0, double* r1, double* i1, std::uint64_t first,
                                 std::uint64_t count, std::uint64_t mask, std::uint64_t on, const double* m);
using SvMaskedRowsFn = void (*)(double* const* pr, double* const* pi, std::uint64_t first, std::uint64_t count,
                                std::uint64_t mask, std::uint64_t on, const double* mr, const double* mi);
using SvMaskedSwapFn = void (*)(double* r0, double* i0, double* r1, double* i1, std::uint64_t first,
                                std::uint64_t count, std::uint64_t mask, std::uint64_t on);
using SvMaskedFactorFn = void (*)(double* r, double* i, std::uint64_t first, std::uint64_t count, std::uint64_t mask,
                                  std::uint64_t on, double f_re, double f_im);

// A lowest gate bit p with 2^p below the vector width N and the next gate bit at or above 2N:
// groups first .. first + count - 1 (both multiples of N) of members at (r, i)[base + off[j]].
using SvLowPairsFn = void (*)(double* r, double* i, std::uint64_t first, std::uint64_t count, std::uint64_t mask,
                              const double* m);
using SvLowRowsFn = void (*)(double* r, double* i, const std::uint64_t* off, std::uint64_t first,
                             std::uint64_t count, std::uint64_t mask, const double* mr, const double* mi);
struct SvLowKernels {
    SvLowPairsFn pairs[3];   // by p = 0, 1, 2
    SvLowRowsFn rows[3][4];  // by p, then D = 4, 8, 16, 32
};

// len doubles from `from` to `to` (not overlapping), whole vectors through registers: the library's
// copy takes a string instruction for the lengths the runs copy, which some processors run at a
// fraction of the loads' speed.
using SvCopyFn = void (*)(double* to, const double* from, std::uint64_t len);
// Exchanges bit p (2^p below the vector width N) with bit t (2^t at least N) of the index of
// every amplitude of (r, i)[0, len): the amplitudes only move. Twice is no change.
using SvLaneBitSwapFn = void (*)(double* r, double* i, std::uint64_t len, std::uint32_t t);
// A one-qubit gate's pair order (the 8 doubles of SvPairsFn) on members s apart, s a power of two
// at least the vector width: every block of 2s amplitudes of (r, i)[0, len), a shorter tail left.
using SvOneFn = void (*)(double* r, double* i, std::uint64_t len, std::uint64_t s, const double* m);

// Where the amplitudes of a chunk's scratch lie in the state: scratch index x at
// run_at[x >> shift] + (x mod 2^shift) of (re, im), every run at least a vector long.
struct SvRunMap {
    double* re = nullptr;
    double* im = nullptr;
    const std::uint64_t* run_at = nullptr;
    std::uint32_t shift = 0;
};
// The rows of a D x D matrix (SvRowsFn) from the state into the scratch (gather) or from the
// scratch into the state, for groups whose runs of bases are whole vectors: the first or last
// pass over a chunk, in place of its copy in or out. Scratch members at (sr, si)[off[j] + b].
using SvRowsMappedFn = void (*)(double* sr, double* si, const std::uint64_t* off, std::uint64_t first,
                                std::uint64_t count, std::uint64_t mask, const double* mr, const double* mi,
                                const SvRunMap& map, bool gather);
// SvLaneBitSwapFn from the state into the scratch (r, i) (gather), or back.
using SvLaneBitSwapMappedFn = void (*)(double* r, double* i, std::uint64_t len, std::uint32_t t, const SvRunMap& map,
                                       bool gather);

struct SvLaneKernels {
    SvIsa isa;
    const char* name;
    int lanes;
    SvPairsFn pairs;
    SvRowsFn rows[5];  // D = 2, 4, 8, 16, 32
    SvSwapFn swap;
    SvFactorFn factor;
    SvMaskedPairsFn masked_pairs;
    SvMaskedRowsFn masked_rows2;
    SvMaskedSwapFn masked_swap;
    SvMaskedFactorFn masked_factor;
    SvLowKernels low;
    SvCopyFn copy;
    SvLaneBitSwapFn lane_bit_swap[3];  // by p, null where 2^p is not below the vector width
    SvOneFn one;                       // null for one lane
    SvRowsMappedFn rows_mapped[4];     // D = 4, 8, 16, 32
    SvLaneBitSwapMappedFn lane_bit_swap_mapped[3];  // as lane_bit_swap
};

// Each set's table, null when this build has none for it.
const SvLaneKernels* sv_lanes_scalar();
const SvLaneKernels* sv_lanes_sse2();
const SvLaneKernels* sv_lanes_avx2();
const SvLaneKernels* sv_lanes_avx512();

// The table in use: the widest set built and reported by the processor, unless forced.
const SvLaneKernels& sv_lanes();

const char* sv_isa_name(SvIsa isa);
// Built into this engine and reported by this processor.
bool sv_isa_available(SvIsa isa);
SvIsa sv_best_isa();
// Makes every later kernel call use `isa` (for tests that compare the sets); false, with nothing
// changed, when it is not available. Not to be called while kernels run.
bool sv_force_isa(SvIsa isa);

// Lines this thread asks the caches for while its kernels run, two after each whole vector of
// work, a line of each array: the chunk runner names the next chunk's runs (their offsets in
// order, each run_len amplitudes), so they are read from memory while this chunk's arithmetic
// runs instead of after it. `line` is how far into the first run the drip has come. Empty
// outside the chunk runner.
struct SvDrip {
    const double* re = nullptr;
    const double* im = nullptr;
    const std::uint64_t* run = nullptr;
    const std::uint64_t* end = nullptr;
    std::uint64_t run_len = 0;
    std::uint64_t line = 0;
};
extern thread_local SvDrip sv_drip;

}  // namespace vop
