#include "targets/native/exact_state.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <span>

#include "core/pool.hpp"

namespace vop::targets {

namespace {

using i128 = __int128;

constexpr std::uint8_t kBlockBits = 4;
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

// Runs the circuit's ops over the qubits that left their basis value. With `dry` set it only
// keeps the book of which qubits those are, to learn the largest state before any is taken.
class Runner {
public:
    Runner(std::uint8_t n, bool revised, bool dry, Pool* pool, std::size_t participants)
        : pos_(n, -1), one_(n, false), revised_(revised), dry_(dry), pool_(pool), participants_(participants) {
        if (!dry_) amps_.push_back({exact_one, 0});
    }

    void reserve(std::uint8_t bits) {
        if (!dry_) amps_.reserve(std::size_t{1} << bits);
    }

    std::optional<CompactCircuitError> apply(const CompactOp& op) {
        if (op.gate == CompactGate::I) return std::nullopt;
        std::vector<std::uint8_t> free_controls;
        for (std::uint8_t c : op.controls) {
            if (pos_[c] < 0) {
                // A control held at 0 leaves every pair the gate acts on at zero.
                if (!one_[c]) return std::nullopt;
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
                return std::nullopt;
            }
            if (diagonal(op.gate)) {
                // Only the amplitudes with the target at 1 change: none when it is held at 0, and
                // when it is held at 1, those the controls select.
                if (!one_[t]) return std::nullopt;
                if (!free_controls.empty()) {
                    const std::uint8_t on = free_controls.back();
                    free_controls.pop_back();
                    return run(op.gate, op.param, on, free_controls);
                }
                if (!at_.empty()) {
                    // Every amplitude changes: half of them, exchanged, the other half, exchanged back.
                    const std::uint8_t q = at_[0];
                    for (CompactGate g : {op.gate, CompactGate::X, op.gate, CompactGate::X}) {
                        if (auto fault = run(g, g == op.gate ? op.param : 0, q, {})) return fault;
                    }
                    return std::nullopt;
                }
            }
            grow(t);
        }
        return run(op.gate, op.param, t, free_controls);
    }

    std::uint8_t free_bits() const { return static_cast<std::uint8_t>(at_.size()); }

    SparseExactState finish(std::uint8_t n) {
        SparseExactState out;
        out.n = n;
        out.qubit_at = at_;
        for (std::size_t q = 0; q < one_.size(); ++q) {
            if (pos_[q] < 0 && one_[q]) out.fixed_ones |= std::uint64_t{1} << q;
        }
        out.amplitudes = std::move(amps_);
        return out;
    }

private:
    std::vector<ExactAmplitude> amps_;
    std::vector<int> pos_;  // each qubit's bit in the stored state, -1 while held
    std::vector<bool> one_;  // the value of a held qubit
    std::vector<std::uint8_t> at_;  // the qubit of each bit
    bool revised_;
    bool dry_;
    Pool* pool_;
    std::size_t participants_;

    std::uint8_t bits() const { return static_cast<std::uint8_t>(at_.size()); }

    // The held qubit t takes the next bit; its amplitudes go to the half of its value.
    void grow(std::uint8_t t) {
        pos_[t] = bits();
        at_.push_back(t);
        if (dry_) return;
        const std::size_t old = amps_.size();
        amps_.resize(2 * old);
        if (one_[t]) {
            std::copy(amps_.begin(), amps_.begin() + static_cast<std::ptrdiff_t>(old),
                      amps_.begin() + static_cast<std::ptrdiff_t>(old));
            std::fill(amps_.begin(), amps_.begin() + static_cast<std::ptrdiff_t>(old), ExactAmplitude{});
        }
    }

    // Exchanges the amplitudes of bits l and h and the qubits they stand for.
    Status exchange_bits(std::uint8_t l, std::uint8_t h) {
        const unsigned lo = std::min(l, h), hi = std::max(l, h);
        const std::uint64_t lbit = std::uint64_t{1} << l, hbit = std::uint64_t{1} << h;
        ExactAmplitude* a = amps_.data();
        Status ran = pool_run_shares(participants_, pool_, amps_.size() / 4, participants_ * 4,
                                     [&](std::uint64_t start, std::uint64_t end) {
                                         for (std::uint64_t u = start; u < end; ++u) {
                                             const std::uint64_t i = insert_zero(insert_zero(u, lo), hi) | lbit;
                                             std::swap(a[i], a[i ^ lbit ^ hbit]);
                                         }
                                     });
        std::swap(at_[l], at_[h]);
        pos_[at_[l]] = l;
        pos_[at_[h]] = h;
        return ran;
    }

    std::optional<CompactCircuitError> run(CompactGate gate, std::uint16_t param, std::uint8_t target,
                                           const std::vector<std::uint8_t>& controls) {
        if (dry_) return std::nullopt;
        const std::uint8_t f = bits();
        CompactOp op;
        op.gate = gate;
        op.param = param;
        op.target = static_cast<std::uint8_t>(pos_[target]);
        for (std::uint8_t c : controls) op.controls.push_back(static_cast<std::uint8_t>(pos_[c]));
        if (f < kParallelFrom || participants_ < 2) return exact_apply_gate(amps_, f, op, revised_);

        const auto m = static_cast<std::uint8_t>(f - kBlockBits);
        if (op.target >= m) {
            std::uint8_t low = m;
            while (low > 0 && std::find(op.controls.begin(), op.controls.end(), low - 1) != op.controls.end()) --low;
            // Every lower bit a control: the whole state on this thread.
            if (low == 0) return exact_apply_gate(amps_, f, op, revised_);
            --low;
            if (Status moved = exchange_bits(low, op.target); !moved) {
                return CompactCircuitError{CompactCircuitError::Kind::Invalid, moved.error(), 0};
            }
            op.target = low;
        }
        CompactOp local = op;
        local.controls.clear();
        std::uint64_t high = 0;
        for (std::uint8_t c : op.controls) {
            if (c >= m) {
                high |= std::uint64_t{1} << (c - m);
            } else {
                local.controls.push_back(c);
            }
        }
        std::mutex lock;
        std::optional<CompactCircuitError> fault;
        const std::uint64_t block = std::uint64_t{1} << m;
        Status ran = pool_run_shares(participants_, pool_, std::uint64_t{1} << kBlockBits, std::uint64_t{1} << kBlockBits,
                                     [&](std::uint64_t start, std::uint64_t end) {
                                         for (std::uint64_t b = start; b < end; ++b) {
                                             if ((b & high) != high) continue;
                                             auto part = std::span<ExactAmplitude>(amps_.data() + b * block, block);
                                             if (auto e = exact_apply_gate(part, m, local, revised_)) {
                                                 std::lock_guard hold(lock);
                                                 if (!fault) fault = std::move(e);
                                             }
                                         }
                                     });
        if (!ran) return CompactCircuitError{CompactCircuitError::Kind::Invalid, ran.error(), 0};
        return fault;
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
                                                                       std::size_t threads) {
    if (auto fault = check_circuit(circuit)) return *fault;
    if (circuit.n_qubits > exact_max_qubits) {
        return CompactCircuitError{CompactCircuitError::Kind::TooManyQubits, {}, circuit.n_qubits};
    }
    Runner dry(circuit.n_qubits, circuit.revised, true, nullptr, 1);
    for (const CompactOp& op : circuit.ops) dry.apply(op);
    const std::uint8_t largest = dry.free_bits();
    const std::size_t participants = largest >= kParallelFrom ? std::max<std::size_t>(threads, 1) : 1;

    std::variant<SparseExactState, CompactCircuitError> out = CompactCircuitError{};
    Status ran = pool_scope_fan_out(participants, [&](Pool* pool, std::size_t count) -> Status {
        Runner runner(circuit.n_qubits, circuit.revised, false, pool, count);
        runner.reserve(largest);
        for (const CompactOp& op : circuit.ops) {
            if (auto fault = runner.apply(op)) {
                out = *fault;
                return {};
            }
        }
        out = runner.finish(circuit.n_qubits);
        return {};
    });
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
    // A term with a zero factor rounds to zero, so only a's stored amplitudes that b also stores
    // count.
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
            const std::uint64_t k = a.fixed_ones | spread(j);
            if ((k & held_b) != b.fixed_ones) continue;
            const ExactAmplitude& x = a.amplitudes[j];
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

}  // namespace vop::targets
