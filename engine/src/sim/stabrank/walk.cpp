// The branch walk's workers, its two kinds of item and the final evaluation of a sum.
#include "sim/stabrank/walk.hpp"

#include <algorithm>
#include <atomic>
#include <optional>

#include "core/splitmix.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop {
namespace {

// Workers take item numbers from one shared atomic counter and add each item's terms into sums of
// their own; stabrank_walk_branches merges those sums after the workers have finished. An item
// comes from one of two factories: stabrank_exact_item follows both branches at each t or tdg gate
// below a prefix, while stabrank_sample_item follows one drawn branch per sample. Both carry a
// tracked state and a phase p through the gates and add the target amplitudes at the end.
// amplitude_sum_value turns a finished sum into a pair of doubles.
constexpr const char* walk_fault = "a branch walk does not panic";

bool is_t(CliffordOp op) { return op == CliffordOp::T; }
bool is_t_kind(CliffordOp op) { return op == CliffordOp::T || op == CliffordOp::Tdg; }

struct WorkerAnswer {
    std::vector<AmplitudeSum> sums;
    std::optional<TableauError> error;
};

WorkerAnswer stabrank_worker(std::atomic<std::uint64_t>& counter, std::uint64_t items, std::size_t targets,
                             const BranchItemFn& item) {
    WorkerAnswer answer;
    answer.sums.assign(targets, AmplitudeSum{});
    for (;;) {
        // fetch_add hands each number to exactly one worker, so no item runs twice, however uneven
        // the items are.
        const std::uint64_t i = counter.fetch_add(1);
        if (i >= items) return answer;
        if (auto refused = item(i, answer.sums)) {
            answer.error = std::move(refused);
            // The refused item may already have added some terms, so the partial sums are dropped.
            // The other workers are not told and go on taking items.
            answer.sums.clear();
            return answer;
        }
    }
}

}  // namespace

Result<std::vector<AmplitudeSum>> stabrank_walk_branches(std::uint64_t items, std::size_t targets, unsigned threads,
                                                        const BranchItemFn& item) {
    // Never more workers than items: 3 items on 8 threads give 3 workers. With 0 threads this is
    // 0, and the branch below does the work on the calling thread.
    const std::uint64_t workers = std::min<std::uint64_t>(threads, std::max<std::uint64_t>(items, 1));
    std::atomic<std::uint64_t> counter{0};
    std::vector<WorkerAnswer> answers;
    if (threads == 0 || workers <= 1) {
        try {
            answers.push_back(stabrank_worker(counter, items, targets, item));
        } catch (...) {
            return fail(walk_fault);
        }
    } else {
        answers.resize(workers);
        // Each worker writes only its own slot, and the slots exist before a thread starts, so the
        // answers need no lock.
        Status ran = sv_scoped_threads(
            workers, [&](std::uint64_t w) { answers[w] = stabrank_worker(counter, items, targets, item); }, walk_fault);
        if (!ran) return std::move(ran).take_error();
    }
    std::vector<AmplitudeSum> total(targets);
    for (const WorkerAnswer& answer : answers) {
        if (answer.error) return fail(fmt_tableau_error(*answer.error));
        for (std::size_t j = 0; j < targets && j < answer.sums.size(); ++j) amplitude_sum_merge(total[j], answer.sums[j]);
    }
    return total;
}

TableauStatus stabrank_walk_exact(TrackedTableau state, std::uint64_t g, std::uint32_t p, const RankProgram& program,
                                  std::span<const std::vector<std::uint8_t>> targets, std::vector<AmplitudeSum>& sums) {
    while (g < program.ops.size()) {
        const CliffordGate& gate = program.ops[g];
        ++g;
        if (is_t_kind(gate.op)) {
            const bool t = is_t(gate.op);
            // The identity branch gets a copy of the state, and this call goes on with its own
            // state as the S or Sdg branch. Calls nest one deeper per t or tdg gate still ahead,
            // each holding one state, so depth follows the gate count and not the number of
            // branches.
            if (auto refused = stabrank_walk_exact(state, g, (p + (t ? 1 : 15)) % 16, program, targets, sums)) return refused;
            if (auto refused = tableau_apply_tracked(state, {t ? CliffordOp::S : CliffordOp::Sdg, gate.qubit, 0})) return refused;
            // Adding 15 mod 16 takes one away without leaving the range 0 to 15. From p = 0 a t
            // gate sends the identity branch on with 1 and the S branch with 15; tdg swaps the
            // two.
            p = (p + (t ? 15 : 1)) % 16;
        } else if (auto refused = tableau_apply_tracked(state, gate)) {
            return refused;
        }
    }
    return tracked_accumulate_amplitudes(state, p, targets, sums);
}

// The item keeps a reference to the program and views of the prefixes and targets, so all three
// must outlive it.
BranchItemFn stabrank_exact_item(std::span<const BranchPrefix> prefixes, const RankProgram& program,
                                 std::span<const std::vector<std::uint8_t>> targets) {
    return [prefixes, &program, targets](std::uint64_t i, std::vector<AmplitudeSum>& sums) -> TableauStatus {
        const BranchPrefix& prefix = prefixes[i];
        return stabrank_walk_exact(prefix.state, prefix.next, prefix.phase % 16, program, targets, sums);
    };
}

BranchItemFn stabrank_sample_item(std::uint64_t samples, std::uint64_t seed, const RankProgram& program,
                                  std::span<const std::vector<std::uint8_t>> targets) {
    return [samples, seed, &program, targets](std::uint64_t i, std::vector<AmplitudeSum>& sums) -> TableauStatus {
        const std::uint64_t first = 64 * i;
        // The last item may be short: 150 samples make items of 64, 64 and 22.
        const std::uint64_t end = std::min(first + 64, samples);
        for (std::uint64_t s = first; s < end; ++s) {
            auto fresh = new_tracked_tableau(program.qubits);
            if (!fresh) return fresh.error();
            TrackedTableau state = std::move(fresh.value());
            std::uint32_t p = program.phase % 16;
            // The stream depends on the sample number and the seed alone, so a sample makes the
            // same choices whichever worker runs it. The product wraps mod 2^64.
            std::uint64_t stream = (s * 0xd1b54a32d192ed03ull) ^ seed;
            std::uint64_t bits = 0;
            unsigned left = 0;
            for (const CliffordGate& gate : program.ops) {
                if (is_t_kind(gate.op)) {
                    // One 64-bit draw serves 64 t or tdg gates, lowest bit first. Drawing at
                    // another point would change the choices for a given seed.
                    if (left == 0) {
                        bits = splitmix64_next(stream);
                        left = 64;
                    }
                    const bool choice = bits & 1;
                    bits >>= 1;
                    --left;
                    const bool t = is_t(gate.op);
                    if (choice) {
                        if (auto refused = tableau_apply_tracked(state, {t ? CliffordOp::S : CliffordOp::Sdg, gate.qubit, 0})) {
                            return refused;
                        }
                        p = (p + (t ? 15 : 1)) % 16;
                    } else {
                        p = (p + (t ? 1 : 15)) % 16;
                    }
                } else if (auto refused = tableau_apply_tracked(state, gate)) {
                    return refused;
                }
            }
            if (auto refused = tracked_accumulate_amplitudes(state, p, targets, sums)) return refused;
        }
        return std::nullopt;
    };
}

std::pair<double, double> amplitude_sum_value(const AmplitudeSum& sum, double scale) {
    constexpr double c8 = 0.9238795325112867;  // cos(pi/8) = sin(3pi/8)
    constexpr double s8 = 0.3826834323650898;  // sin(pi/8) = cos(3pi/8)
    constexpr double c4 = 0.7071067811865476;  // cos(pi/4) = sin(pi/4)
    double re = 0.0;
    double im = 0.0;
    for (std::size_t m = 0; m < sum.blocks.size(); ++m) {
        // w becomes 2^(-m/2): an odd m starts from 1/sqrt(2), then each pair of powers halves it.
        // For m = 5 that is 0.7071 * 0.25 = 0.1768.
        double w = m % 2 == 0 ? 1.0 : c4;
        for (std::size_t h = 0; h < m / 2; ++h) w *= 0.5;
        double c[8];
        for (std::size_t j = 0; j < 8; ++j) c[j] = static_cast<double>(sum.blocks[m][j]);
        // r adds c[j] cos(pi j/8) and i below adds c[j] sin(pi j/8). Each addition rounds, so
        // regrouping them can change the last bits of the answer.
        double r = c[1] * c8 + c[0];
        r = r + c[2] * c4;
        r = c[3] * s8 + r;
        r = c[4] * 0.0 + r;
        r = r + -(c[5] * s8);
        r = r + -(c[6] * c4);
        r = r + -(c[7] * c8);
        double i = c[1] * s8 + (c[0] * 0.0 + 0.0);
        i = i + c[2] * c4;
        i = c[3] * c8 + i;
        i = i + c[4];
        i = c[5] * c8 + i;
        i = c[6] * c4 + i;
        i = c[7] * s8 + i;
        re += r * w;
        im += i * w;
    }
    return {re * scale, im * scale};
}

}  // namespace vop
