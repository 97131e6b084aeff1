// The state vector itself: creation, the operation check, the small operation builders, shots and
// Pauli expectations.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "sim/statevector/state.hpp"
#include "core/huge_pages.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop {

namespace {

// A large state's pages made present, the system zeroing them, by several threads at once before
// the state is written: one thread faulting in gigabytes takes longer than the run of a short
// circuit. Advice only: where the system gives none the state works the same.
void populate_in_parallel(double* data, std::uint64_t len) {
#if defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t huge = kHugePageBytes;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data + len)) & ~(huge - 1);
    if (to <= from) return;
    const std::uint64_t pages = (to - from) / huge;
    const std::uint64_t threads = std::min<std::uint64_t>(sv_processor_count(), pages / 32);
    if (threads < 2) return;
    const std::uint64_t share = (pages + threads - 1) / threads;
    (void)sv_scoped_threads(threads, [&](std::uint64_t i) {
        const std::uint64_t first = std::min(pages, i * share);
        const std::uint64_t last = std::min(pages, first + share);
        if (last > first) {
            (void)madvise(reinterpret_cast<void*>(from + first * huge), (last - first) * huge, MADV_POPULATE_WRITE);
        }
    });
#else
    (void)data;
    (void)len;
#endif
}

// The sentence of a state that memory could not hold: every runner that makes or copies one
// answers it.
std::string state_memory_message(std::uint32_t n, bool addressable) {
    const std::uint64_t bytes = std::uint64_t{16} << n;
    return "a state of " + std::to_string(n) + " qubits needs " + std::to_string(bytes) +
           (addressable ? " bytes of memory, which could not be allocated"
                        : " bytes of memory, more than this computer can address") +
           "; run fewer qubits or another method";
}

// A large state's two arrays are mapped one beside the other, 2^(n+3) bytes and a page apart,
// so amplitude j of each lies in the same first-level cache set; at some sizes (24 qubits here)
// the processor's way predictor, which hashes address bits 12 to 27, then cannot tell the two
// lines apart, and a one-qubit gate's four streams ran at half the speed of memory. The
// imaginary parts are given room for more amplitudes than they hold (never touched, so never
// backed by memory), which moves them 2 MiB and two pages further off: measured at every gate
// bit of 24 qubits, no pair of the four streams then meets so.
constexpr std::uint64_t apart_from = std::uint64_t{1} << 18;
constexpr std::uint64_t apart_by = (std::uint64_t{1} << 18) + (std::uint64_t{1} << 10);

// Both arrays of `len` amplitudes reserved, the imaginary ones set apart as above.
void reserve_apart(StateVector& state, std::uint64_t len) {
    state.re.reserve(len);
    state.im.reserve(len >= apart_from ? len + apart_by : len);
}

}  // namespace

Result<StateVector> state_vector_new(std::uint32_t n) {
    if (n > sv_max_qubits) {
        return fail("a state vector holds at most 32 qubits, not " + std::to_string(n) +
                    "; run fewer qubits or another method");
    }
    const std::uint64_t len = std::uint64_t{1} << n;
    StateVector state;
    state.n = n;
    try {
        reserve_apart(state, len);
        // Large states are walked with strides of up to half the state: on 4 KiB pages nearly
        // every access of such a walk misses the address cache.
        advise_huge_pages(state.re.data(), len * sizeof(double));
        advise_huge_pages(state.im.data(), len * sizeof(double));
        populate_in_parallel(state.re.data(), len);
        populate_in_parallel(state.im.data(), len);
        state.re.assign(len, 0.0);
        state.im.assign(len, 0.0);
    } catch (const std::bad_alloc&) {
        return fail(state_memory_message(n, true));
    } catch (const std::length_error&) {
        return fail(state_memory_message(n, false));
    }
    state.re[0] = 1.0;
    return state;
}

Result<StateVector> state_vector_copy(const StateVector& state) {
    try {
        StateVector copy;
        copy.n = state.n;
        reserve_apart(copy, state.re.size());
        copy.re.assign(state.re.begin(), state.re.end());
        copy.im.assign(state.im.begin(), state.im.end());
        return copy;
    } catch (const std::bad_alloc&) {
        return fail(state_memory_message(state.n, true));
    }
}

std::optional<BadGate> sv_check_op(std::uint32_t n, const SvOp& op, std::uint64_t index) {
    const std::size_t k = op.qubits.size();
    if (k == 0) return BadGate{index};
    std::vector<std::uint32_t> sorted = op.qubits;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return BadGate{index};
    if (sorted.back() >= n) return BadGate{index};
    // 4^k entries cannot be held from 32 qubits on.
    if (k >= 32 || op.matrix.size() != (std::uint64_t{1} << (2 * k))) return BadGate{index};
    return std::nullopt;
}

SvOp one_qubit_op(std::uint32_t qubit, SvComplex m00, SvComplex m01, SvComplex m10, SvComplex m11) {
    return SvOp{{qubit}, {m00, m01, m10, m11}};
}

SvOp pauli_op(std::uint32_t qubit, std::uint8_t kind) {
    const SvComplex zero{0.0, 0.0};
    const SvComplex one{1.0, 0.0};
    switch (kind) {
        case 1: return one_qubit_op(qubit, zero, one, one, zero);
        case 2: return one_qubit_op(qubit, zero, {0.0, -1.0}, {0.0, 1.0}, zero);
        case 3: return one_qubit_op(qubit, one, zero, zero, {-1.0, 0.0});
        default: return one_qubit_op(qubit, one, zero, zero, one);
    }
}

std::vector<SvOp> amplitude_damping_ops(std::uint32_t qubit, double gamma) {
    const SvComplex zero{0.0, 0.0};
    std::vector<SvOp> ops;
    ops.push_back(one_qubit_op(qubit, {1.0, 0.0}, zero, zero, {std::sqrt(1.0 - gamma), 0.0}));
    ops.push_back(one_qubit_op(qubit, zero, {std::sqrt(gamma), 0.0}, zero, zero));
    return ops;
}

namespace {

Error shots_too_many(std::uint64_t shots) {
    return fail(std::to_string(shots) +
                " shots need 24 bytes of memory each, which could not be allocated; ask for fewer shots");
}

}  // namespace

void sv_sort_draws(std::vector<SvDraw>& draws) {
    const auto by_u_then_index = [](const SvDraw& a, const SvDraw& b) {
        return a.u < b.u || (a.u == b.u && a.index < b.index);
    };
    // A comparison sort mispredicts on random keys; a stable radix sort of the bits (a positive
    // double's bits order as its value) keeps equal u in the positions' order they came in. Its
    // second list is made only where it is small beside what the caller holds already.
    if (draws.size() < 256 || draws.size() > (std::size_t{1} << 22)) {
        std::sort(draws.begin(), draws.end(), by_u_then_index);
        return;
    }
    std::vector<SvDraw> other(draws.size());
    const auto bits = [](const SvDraw& d) { return std::bit_cast<std::uint64_t>(d.u); };
    for (unsigned shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const SvDraw& d : draws) ++start[((bits(d) >> shift) & 0xFF) + 1];
        // A digit every draw shares moves nothing.
        if (std::find(start.begin(), start.end(), draws.size()) != start.end()) continue;
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (const SvDraw& d : draws) other[start[(bits(d) >> shift) & 0xFF]++] = d;
        draws.swap(other);
    }
}

std::vector<SvDraw> sv_draws(std::uint64_t shots, std::uint64_t seed) {
    std::vector<SvDraw> draws;
    draws.reserve(shots);
    std::uint64_t s = seed;
    for (std::uint64_t t = 0; t < shots; ++t) {
        const std::uint64_t m = splitmix64_next(s) >> 11;
        draws.push_back(SvDraw{(static_cast<double>(m) + 0.5) * 0x1p-53, t});
    }
    sv_sort_draws(draws);
    return draws;
}

Result<std::vector<std::uint64_t>> sv_assign_draws(const StateVector& state, std::span<const SvDraw> draws) {
    std::vector<std::uint64_t> outcomes;
    try {
        outcomes.assign(draws.size(), 0);
    } catch (const std::bad_alloc&) {
        return shots_too_many(draws.size());
    }
    if (draws.empty()) return outcomes;
    const double* re = state.re.data();
    const double* im = state.im.data();
    const std::uint64_t len = state.re.size();
    // Each block summed in a loop of its own, not through a call per amplitude.
    Result<double> total = sv_par_block_sums(len, [re, im](std::uint64_t from, std::uint64_t to) {
        double sum = 0.0;
        for (std::uint64_t i = from; i < to; ++i) sum = sum + (im[i] * im[i] + re[i] * re[i]);
        return sum;
    });
    if (!total) return std::move(total).take_error();
    const double t_total = *total;

    // The running sum stays one chain in index order, testing only the next draw's point; the
    // probabilities it adds are divided two at a time beside it (one vector division), so the
    // divisions overlap the chain's additions instead of queueing in front of them.
    typedef double Pair __attribute__((vector_size(16)));
    const auto weight = [&](std::uint64_t i) { return (im[i] * im[i] + re[i] * re[i]) / t_total; };
    const Pair total_pair = {t_total, t_total};
    double sum = 0.0;
    std::size_t next = 0;
    double point = draws[0].u;
    const auto add = [&](std::uint64_t i, double p) {
        sum = sum + p;
        if (!(sum > point)) return false;
        while (next < draws.size() && sum > draws[next].u) {
            outcomes[draws[next].index] = i;
            ++next;
        }
        if (next == draws.size()) return true;
        point = draws[next].u;
        return false;
    };
    std::uint64_t i = 0;
    for (bool done = false; !done && i + 2 <= len; i += 2) {
        Pair r, m;
        __builtin_memcpy(&r, re + i, sizeof r);
        __builtin_memcpy(&m, im + i, sizeof m);
        const Pair p = (m * m + r * r) / total_pair;
        done = add(i, p[0]) || add(i + 1, p[1]);
    }
    for (; i < len && next < draws.size(); ++i) (void)add(i, weight(i));
    if (next < draws.size()) {
        // Draws past the whole sum (by rounding) take the last amplitude of any weight.
        std::uint64_t rest = len - 1;
        for (std::uint64_t k = len; k-- > 0;) {
            if (weight(k) > 0.0) {
                rest = k;
                break;
            }
        }
        for (; next < draws.size(); ++next) outcomes[draws[next].index] = rest;
    }
    return outcomes;
}

Result<std::vector<std::uint64_t>> sv_sample(const StateVector& state, std::uint64_t shots, std::uint64_t seed) {
    std::vector<SvDraw> draws;
    try {
        draws = sv_draws(shots, seed);
    } catch (const std::bad_alloc&) {
        return shots_too_many(shots);
    } catch (const std::length_error&) {
        return shots_too_many(shots);
    }
    return sv_assign_draws(state, draws);
}

PauliMasks pauli_masks(std::uint32_t n, std::span<const PauliTerm> terms) {
    PauliMasks masks;
    for (const PauliTerm& term : terms) {
        if (term.qubit >= n) continue;  // callers pass qubits of the state
        const std::uint64_t m = std::uint64_t{1} << (n - 1 - term.qubit);
        if (term.letter == U'X') {
            masks.x_mask |= m;
        } else if (term.letter == U'Y') {
            masks.x_mask |= m;
            masks.z_mask |= m;
            ++masks.y_count;
        } else if (term.letter == U'Z') {
            masks.z_mask |= m;
        }
    }
    return masks;
}

Result<double> sv_pauli_expectation(const StateVector& state, std::span<const PauliTerm> terms) {
    const std::uint32_t n = state.n;
    const PauliMasks masks = pauli_masks(n, terms);
    const std::uint64_t x_mask = masks.x_mask;
    const std::uint64_t z_mask = masks.z_mask;
    const std::uint32_t y_count = masks.y_count;
    const double* re = state.re.data();
    const double* im = state.im.data();
    const std::uint32_t phase = y_count % 4;
    return sv_par_blocks(state.re.size(), [=](std::uint64_t i) {
        const std::uint64_t j = i ^ x_mask;
        const double r = re[j] * re[i] + im[j] * im[i];
        const double q = re[j] * im[i] - im[j] * re[i];
        double c = phase == 0 ? r : phase == 1 ? -q : phase == 2 ? -r : q;
        if (__builtin_popcountll(i & z_mask) & 1) c = -c;
        return c;
    });
}

}  // namespace vop
