#include "targets/native/exact_state.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <span>

#include "core/pool.hpp"

namespace vop::targets {

namespace {

using i128 = __int128;

constexpr std::uint8_t kParallelFrom = 18;

bool diagonal(CompactGate g) {
    switch (g) {
        case CompactGate::Z:
        case CompactGate::S:
        case CompactGate::Sdg:
        case CompactGate::T:
        case CompactGate::Tdg:
        case CompactGate::P: return true;
        default: return false;
    }
}

// x with a 0 bit put in at position p, the bits from p up moved one higher.
inline std::uint64_t insert_zero(std::uint64_t x, unsigned p) {
    const std::uint64_t low = x & ((std::uint64_t{1} << p) - 1);
    return ((x >> p) << (p + 1)) | low;
}

// One gate of a segment, on bits of the stored state. A target of -1 stands for a qubit held at
// 1 under a diagonal gate: every amplitude its controls select changes.
struct Item {
    CompactGate gate = CompactGate::I;
    std::uint16_t param = 0;
    int target = -1;
    std::vector<std::uint8_t> controls;
};

// Runs a circuit's ops over the qubits that left their basis value. The ops gather into
// segments that run block by block, each block of 2^local bits through every op of the
// segment while it sits in cache; a block's top bits are fixed, so an op acts inside it when
// its target is a low bit or the op is diagonal. A segment ends where an op needs a top bit
// as its target (the bit is exchanged with a low one) or a held qubit takes a bit. With `dry`
// set only the book of the stored qubits is kept, to learn the largest state first.
class Runner {
public:
    Runner(const CompactCircuit& circuit, bool dry, std::uint8_t local, Pool* pool, std::size_t participants)
        : ops_(circuit.ops), pos_(circuit.n_qubits, -1), one_(circuit.n_qubits, false), revised_(circuit.revised),
          dry_(dry), local_(std::max<std::uint8_t>(local, 1)), pool_(pool), participants_(participants) {
    }

    // The state at its largest, zeros past the stored amplitudes, so that a qubit held at 0
    // takes a new top bit without any amplitude moving.
    void allocate(std::uint8_t bits) {
        amps_.assign(std::size_t{1} << bits, ExactAmplitude{});
        amps_[0] = {exact_one, 0};
    }

    std::optional<CompactCircuitError> run() {
        for (std::size_t i = 0; i < ops_.size() && !fault_; ++i) apply(i);
        flush();
        return fault_;
    }

    std::uint8_t free_bits() const { return bits(); }

    SparseExactState finish(std::uint8_t n) {
        SparseExactState out;
        out.n = n;
        out.qubit_at = at_;
        for (std::size_t q = 0; q < one_.size(); ++q) {
            if (pos_[q] < 0 && one_[q]) out.fixed_ones |= std::uint64_t{1} << q;
        }
        amps_.resize(stored());
        out.amplitudes = std::move(amps_);
        return out;
    }

private:
    const std::vector<CompactOp>& ops_;
    std::vector<ExactAmplitude> amps_;
    std::vector<int> pos_;          // each qubit's bit in the stored state, -1 while held
    std::vector<bool> one_;         // the value of a held qubit
    std::vector<std::uint8_t> at_;  // the qubit of each bit
    std::vector<Item> pending_;
    std::optional<CompactCircuitError> fault_;
    std::atomic<bool> failed_{false};
    std::mutex fault_lock_;
    bool revised_;
    bool dry_;
    std::uint8_t local_;
    Pool* pool_;
    std::size_t participants_;

    std::uint8_t bits() const { return static_cast<std::uint8_t>(at_.size()); }
    std::uint64_t stored() const { return std::uint64_t{1} << bits(); }
    std::uint8_t low_bits() const { return std::min(local_, bits()); }

    void note(std::optional<CompactCircuitError> fault) {
        if (!fault) return;
        std::lock_guard hold(fault_lock_);
        if (!fault_) fault_ = std::move(fault);
        failed_ = true;
    }
    void note(const Status& ran) {
        if (!ran) note(CompactCircuitError{CompactCircuitError::Kind::Invalid, ran.error(), 0});
    }

    void apply(std::size_t index) {
        const CompactOp& op = ops_[index];
        if (op.gate == CompactGate::I) return;
        std::vector<std::uint8_t> free_controls;
        for (std::uint8_t c : op.controls) {
            if (pos_[c] < 0) {
                // A control held at 0 leaves every pair the gate acts on at zero.
                if (!one_[c]) return;
                continue;
            }
            if (std::find(free_controls.begin(), free_controls.end(), c) == free_controls.end()) {
                free_controls.push_back(c);
            }
        }
        const std::uint8_t t = op.target;
        if (pos_[t] < 0) {
            if (op.gate == CompactGate::X && free_controls.empty()) {
                one_[t] = !one_[t];
                return;
            }
            if (diagonal(op.gate) && !one_[t]) return;  // only amplitudes with the target at 1 change
            if (diagonal(op.gate) && bits() > 0) {
                add(op.gate, op.param, -1, free_controls, index);
                return;
            }
            grow(t);
        }
        add(op.gate, op.param, t, free_controls, index);
    }

    void add(CompactGate gate, std::uint16_t param, int target, const std::vector<std::uint8_t>& controls,
             std::size_t index) {
        if (dry_) return;
        if (target >= 0 && !diagonal(gate) && pos_[target] >= low_bits()) {
            flush();
            exchange(spare_low_bit(index), static_cast<std::uint8_t>(pos_[target]));
        }
        Item item{gate, param, target < 0 ? -1 : pos_[target], {}};
        for (std::uint8_t c : controls) item.controls.push_back(static_cast<std::uint8_t>(pos_[c]));
        pending_.push_back(std::move(item));
    }

    // The low bit whose qubit is next the target of a gate that needs it low the latest.
    std::uint8_t spare_low_bit(std::size_t index) const {
        constexpr std::size_t ahead = 512;
        std::vector<std::size_t> next(pos_.size(), SIZE_MAX);
        for (std::size_t i = index + 1; i < ops_.size() && i <= index + ahead; ++i) {
            const CompactOp& op = ops_[i];
            if (!diagonal(op.gate) && op.gate != CompactGate::I && next[op.target] == SIZE_MAX) next[op.target] = i;
        }
        std::uint8_t best = 0;
        for (std::uint8_t b = 1; b < low_bits(); ++b) {
            if (next[at_[b]] > next[at_[best]]) best = b;
        }
        return best;
    }

    // The held qubit t takes the next top bit, its amplitudes on the half of its value; a gate
    // that needs it low exchanges it then.
    void grow(std::uint8_t t) {
        flush();
        const std::uint64_t old = stored();
        at_.push_back(t);
        pos_[t] = bits() - 1;
        if (dry_ || !one_[t]) return;
        ExactAmplitude* a = amps_.data();
        note(pool_run_shares(participants_, pool_, old, participants_ * 4, [&](std::uint64_t start, std::uint64_t end) {
            std::copy(a + start, a + end, a + old + start);
            std::fill(a + start, a + end, ExactAmplitude{});
        }));
    }

    // Exchanges the amplitudes of bits l and h and the qubits they stand for.
    void exchange(std::uint8_t l, std::uint8_t h) {
        const unsigned lo = std::min(l, h), hi = std::max(l, h);
        const std::uint64_t lbit = std::uint64_t{1} << l, hbit = std::uint64_t{1} << h;
        ExactAmplitude* a = amps_.data();
        note(pool_run_shares(participants_, pool_, stored() / 4, participants_ * 4,
                             [&](std::uint64_t start, std::uint64_t end) {
                                 for (std::uint64_t u = start; u < end; ++u) {
                                     const std::uint64_t i = insert_zero(insert_zero(u, lo), hi) | lbit;
                                     std::swap(a[i], a[i ^ lbit ^ hbit]);
                                 }
                             }));
        std::swap(at_[l], at_[h]);
        pos_[at_[l]] = l;
        pos_[at_[h]] = h;
    }

    void flush() {
        if (pending_.empty() || dry_) return;
        const std::uint8_t low = low_bits();
        const std::uint64_t blocks = stored() >> low;
        const auto body = [&](std::uint64_t start, std::uint64_t end) {
            CompactOp op;
            for (std::uint64_t b = start; b < end && !failed_; ++b) run_block(b, low, op);
        };
        if (blocks == 1 || participants_ < 2) {
            body(0, blocks);
        } else {
            note(pool_run_shares(participants_, pool_, blocks, std::min<std::uint64_t>(blocks, participants_ * 8), body));
        }
        pending_.clear();
    }

    // Every pending item on block b, whose bits from `low` up are those of b. A block of zeros
    // stays zeros, so it is left alone.
    void run_block(std::uint64_t b, std::uint8_t low, CompactOp& op) {
        const auto part = std::span<ExactAmplitude>(amps_.data() + (b << low), std::size_t{1} << low);
        if (std::all_of(part.begin(), part.end(), [](const ExactAmplitude& x) { return x.re == 0 && x.im == 0; })) {
            return;
        }
        const auto high_set = [&](int bit) { return (b >> (bit - low) & 1) != 0; };
        for (const Item& item : pending_) {
            op.gate = item.gate;
            op.param = item.param;
            op.controls.clear();
            bool selected = true;
            for (std::uint8_t c : item.controls) {
                if (c < low) {
                    op.controls.push_back(c);
                } else if (!high_set(c)) {
                    selected = false;
                    break;
                }
            }
            if (!selected) continue;
            int target = item.target;
            if (target >= low) {
                // A diagonal gate on a top bit: nothing where it is 0, every selected amplitude where 1.
                if (!high_set(target)) continue;
                target = -1;
            }
            if (target >= 0) {
                op.target = static_cast<std::uint8_t>(target);
                note(exact_apply_gate(part, low, op, revised_));
            } else if (!op.controls.empty()) {
                // Where the controls are all 1, as a gate on one of them.
                op.target = op.controls.back();
                op.controls.pop_back();
                note(exact_apply_gate(part, low, op, revised_));
            } else {
                // Every amplitude: half of them, exchanged, the other half, exchanged back.
                const CompactOp flip{{}, 0, CompactGate::X, 0};
                op.target = 0;
                for (const CompactOp* step : std::array<const CompactOp*, 4>{&op, &flip, &op, &flip}) note(exact_apply_gate(part, low, *step, revised_));
            }
        }
    }
};

// Full-state bits of a stored index: one table per byte of it.
struct Spread {
    std::array<std::array<std::uint64_t, 256>, 4> table{};

    explicit Spread(const std::vector<std::uint8_t>& qubit_at) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            for (std::size_t v = 0; v < 256; ++v) {
                std::uint64_t bits = 0;
                for (std::size_t k = 0; k < 8; ++k) {
                    const std::size_t b = 8 * byte + k;
                    if ((v >> k & 1) && b < qubit_at.size()) bits |= std::uint64_t{1} << qubit_at[b];
                }
                table[byte][v] = bits;
            }
        }
    }

    std::uint64_t operator()(std::uint64_t j) const {
        return table[0][j & 255] | table[1][j >> 8 & 255] | table[2][j >> 16 & 255] | table[3][j >> 24 & 255];
    }
};

// The stored index of a full-state index: one table per byte of it.
struct Gather {
    std::array<std::array<std::uint64_t, 256>, 4> table{};

    explicit Gather(const std::vector<std::uint8_t>& qubit_at) {
        std::array<int, 32> bit_of{};
        bit_of.fill(-1);
        for (std::size_t b = 0; b < qubit_at.size(); ++b) bit_of[qubit_at[b]] = static_cast<int>(b);
        for (std::size_t byte = 0; byte < 4; ++byte) {
            for (std::size_t v = 0; v < 256; ++v) {
                std::uint64_t bits = 0;
                for (std::size_t k = 0; k < 8; ++k) {
                    const int b = bit_of[8 * byte + k];
                    if ((v >> k & 1) && b >= 0) bits |= std::uint64_t{1} << b;
                }
                table[byte][v] = bits;
            }
        }
    }

    std::uint64_t operator()(std::uint64_t k) const {
        return table[0][k & 255] | table[1][k >> 8 & 255] | table[2][k >> 16 & 255] | table[3][k >> 24 & 255];
    }
};

}  // namespace

std::variant<SparseExactState, CompactCircuitError> sparse_exact_state(const CompactCircuit& circuit,
                                                                       std::size_t threads, std::uint8_t local_bits) {
    if (auto fault = check_circuit(circuit)) return *fault;
    if (circuit.n_qubits > exact_max_qubits) {
        return CompactCircuitError{CompactCircuitError::Kind::TooManyQubits, {}, circuit.n_qubits};
    }
    Runner dry(circuit, true, local_bits, nullptr, 1);
    dry.run();
    const std::uint8_t largest = dry.free_bits();
    const std::size_t participants = largest >= kParallelFrom ? std::max<std::size_t>(threads, 1) : 1;

    std::variant<SparseExactState, CompactCircuitError> out = CompactCircuitError{};
    const auto kernel = [&](Pool* pool, std::size_t count) -> Status {
        Runner runner(circuit, false, local_bits, pool, count);
        runner.allocate(largest);
        if (auto fault = runner.run()) {
            out = *fault;
        } else {
            out = runner.finish(circuit.n_qubits);
        }
        return {};
    };
    Status ran = pool_scope_fan_out(participants, kernel);
    // Without its threads the same work runs on this one.
    if (!ran && participants > 1) ran = pool_scope_fan_out(1, kernel);
    if (!ran) return CompactCircuitError{CompactCircuitError::Kind::Invalid, ran.error(), 0};
    return out;
}

ExactState full_exact_state(const SparseExactState& state) {
    ExactState out;
    out.n = state.n;
    out.amplitudes.assign(std::uint64_t{1} << state.n, ExactAmplitude{});
    const Spread spread(state.qubit_at);
    for (std::uint64_t j = 0; j < state.amplitudes.size(); ++j) {
        out.amplitudes[state.fixed_ones | spread(j)] = state.amplitudes[j];
    }
    return out;
}

std::int64_t exact_fidelity(const SparseExactState& a, const SparseExactState& b, std::size_t threads) {
    // A term with a zero factor rounds to zero, so only a's nonzero stored amplitudes that b
    // also stores count.
    const Spread spread(a.qubit_at);
    const Gather gather(b.qubit_at);
    std::uint64_t held_b = (std::uint64_t{1} << b.n) - 1;
    for (std::uint8_t q : b.qubit_at) held_b &= ~(std::uint64_t{1} << q);
    const auto rounded = [](i128 x, i128 y) { return (x * y + (i128{1} << 29)) >> 30; };
    struct Sum {
        i128 re = 0, im = 0;
    };
    const auto part = [&](std::uint64_t start, std::uint64_t end) {
        Sum s;
        for (std::uint64_t j = start; j < end; ++j) {
            const ExactAmplitude& x = a.amplitudes[j];
            if (x.re == 0 && x.im == 0) continue;
            const std::uint64_t k = a.fixed_ones | spread(j);
            if ((k & held_b) != b.fixed_ones) continue;
            const ExactAmplitude& y = b.amplitudes[gather(k)];
            s.re += rounded(x.re, y.re) + rounded(x.im, y.im);
            s.im += rounded(x.im, y.re) - rounded(x.re, y.im);
        }
        return s;
    };
    const std::uint64_t n = a.amplitudes.size();
    Sum total;
    const std::size_t participants = n >= (std::uint64_t{1} << kParallelFrom) ? std::max<std::size_t>(threads, 1) : 1;
    Status ran = pool_scope_fan_out(participants, [&](Pool* pool, std::size_t count) -> Status {
        auto sums = pool_map_shares(count, pool, n, count * 4, part);
        if (!sums) return std::move(sums).take_error();
        for (const Sum& s : *sums) {
            total.re += s.re;
            total.im += s.im;
        }
        return {};
    });
    if (!ran) {
        const Sum s = part(0, n);
        total = s;
    }
    return static_cast<std::int64_t>((total.re * total.re + total.im * total.im) >> 30);
}

long double normalised_fidelity(const SparseExactState& a, const SparseExactState& b) {
    // Sums without rounding: a product of two amplitudes at scale 2^30 is exact at 2^60, and
    // 2^26 of them stay far inside 128 bits. Each norm divides out the drift of its own state.
    const Spread spread(a.qubit_at);
    const Gather gather(b.qubit_at);
    std::uint64_t held_b = (std::uint64_t{1} << b.n) - 1;
    for (std::uint8_t q : b.qubit_at) held_b &= ~(std::uint64_t{1} << q);
    i128 re = 0, im = 0, norm_a = 0, norm_b = 0;
    for (std::uint64_t j = 0; j < a.amplitudes.size(); ++j) {
        const ExactAmplitude& x = a.amplitudes[j];
        if (x.re == 0 && x.im == 0) continue;
        norm_a += i128{x.re} * x.re + i128{x.im} * x.im;
        const std::uint64_t k = a.fixed_ones | spread(j);
        if ((k & held_b) != b.fixed_ones) continue;
        const ExactAmplitude& y = b.amplitudes[gather(k)];
        re += i128{x.re} * y.re + i128{x.im} * y.im;
        im += i128{x.im} * y.re - i128{x.re} * y.im;
    }
    for (const ExactAmplitude& y : b.amplitudes) norm_b += i128{y.re} * y.re + i128{y.im} * y.im;
    if (norm_a == 0 || norm_b == 0) return 0.0L;
    const long double overlap_re = static_cast<long double>(re), overlap_im = static_cast<long double>(im);
    return (overlap_re * overlap_re + overlap_im * overlap_im) /
           (static_cast<long double>(norm_a) * static_cast<long double>(norm_b));
}

long double fidelity_tolerance(unsigned qubits, std::uint64_t gates) {
    // Each gate moves every amplitude by at most one step of 2^-30 in each part, so after g gates
    // a state lies within g * 2^-30 * sqrt(2 * 2^n) of the true one; two such states that stand
    // for one state differ in fidelity by at most four times the square of their two distances.
    // The fixed floor is the check's old margin, which small programs never come near.
    const long double step = std::ldexp(1.0L, -30);
    const long double reach = static_cast<long double>(gates) * step * std::sqrt(std::ldexp(2.0L, static_cast<int>(qubits)));
    return std::max(std::ldexp(1.0L, -16), 4.0L * reach * reach);
}

}  // namespace vop::targets
