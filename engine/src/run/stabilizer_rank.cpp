// The stabilizer_rank arm: amplitudes and expectation values of Clifford+T programs as the sum
// of their stabiliser branches, exactly or as a seeded estimate with a stated bound. An
// expectation value <P> is the amplitude <0|U^dagger P U|0> of the mirrored circuit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "run/stabilizer_rank.hpp"

#include "run/arms.hpp"
#include "core/splitmix.hpp"
#include "sim/stabrank/walk.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop::run {
namespace {

// With w = e^(i pi/8), a T gate equals this weight times (w I + w^-1 S). On |0> the bracket is 2
// cos(pi/8), giving 1; on |1> it is 2 cos(pi/8) e^(i pi/4), giving T's phase.
constexpr double weight = 0.541196100146197;  // 1 / (2 cos(pi/8))
constexpr double sec = 1.082392200292394;     // sec(pi/8)
constexpr double sec2 = 1.17157287525381;     // sec^2(pi/8) as the doubles give it
// Also bounds the prefixes in split_prefixes, whose depth grows with the thread count.
constexpr unsigned stabilizer_rank_most_threads = 16;

constexpr std::string_view exact_note =
    "the state as the exact sum of its stabilizer branches, each T gate a sum of two Clifford gates of equal weight; "
    "every term is a whole number of sixteenths of a turn at a power of 1/\u221a2, counted exactly, and the sum is "
    "evaluated once in double precision; an expectation value is the amplitude \u27e80|U\u2020PU|0\u27e9, a sum over "
    "twice the T gates";
constexpr std::string_view sampled_note =
    "the state's stabilizer branches drawn uniformly, seeded, each with its coefficient's phase: an unbiased estimate "
    "whose mean squared distance from the state is (sec\u00b2(\u03c0/8)^t \u2212 1)/terms, so each amplitude is within "
    "the bound of the exact one with the probability stated (Markov's inequality), the bound computed from the T "
    "count, the terms and the confidence; an expectation value is the amplitude \u27e80|U\u2020PU|0\u27e9, drawn over "
    "twice the T gates, with its own bound";

using Targets = std::vector<std::vector<std::uint8_t>>;

// Repeated multiplication, one step per T gate; t = 0 gives 1, so a circuit without T gates is not
// scaled.
double power(double x, std::uint64_t t) {
    double p = 1.0;
    for (std::uint64_t i = 0; i < t; ++i) p *= x;
    return p;
}

std::uint64_t t_count(const RankProgram& c) {
    return static_cast<std::uint64_t>(std::count_if(c.ops.begin(), c.ops.end(), [](const CliffordGate& g) {
        return g.op == CliffordOp::T || g.op == CliffordOp::Tdg;
    }));
}

// For t = 1, 100 terms and delta 0.01 this is sqrt(0.17157 / 1), about 0.414. At t = 0 it is 0.
// The two max calls keep the root's argument from going negative through rounding and the divisor
// from being 0 when terms is 0.
double sampled_bound(const StabrankSampling& mode, std::uint64_t t) {
    return std::sqrt(std::max(power(sec2, t) - 1.0, 0.0) / (mode.delta * static_cast<double>(std::max<std::uint64_t>(mode.terms, 1))));
}

// The first D T gates split the branches into prefixes, several per thread.
Result<std::vector<BranchPrefix>> split_prefixes(const RankProgram& c, unsigned threads, std::uint64_t t) {
    // Each level doubles the prefixes. Eight threads give bit_width(7) - 1 + 4 = 6 levels, so 64
    // prefixes or 8 per thread, unless the circuit has fewer T gates. A single thread gets one
    // prefix at the start of the circuit.
    const std::uint64_t depth = threads < 2 ? 0 : std::min<std::uint64_t>(t, std::bit_width(threads - 1u) - 1 + 4);
    auto fresh = new_tracked_tableau(c.qubits);
    if (!fresh) return fail(fmt_tableau_error(fresh.error()));
    std::vector<BranchPrefix> branches(1);
    branches[0].state = std::move(fresh.value());
    // Phases count sixteenths of a turn, so they are kept modulo 16 throughout.
    branches[0].phase = c.phase % 16;
    for (std::uint64_t pass = 0; pass < depth; ++pass) {
        std::vector<BranchPrefix> next;
        for (BranchPrefix& b : branches) {
            // The Clifford gates before the next T are applied once, ahead of the split, so both
            // halves inherit the work instead of repeating it.
            while (b.next < c.ops.size()) {
                const CliffordGate& g = c.ops[b.next];
                if (g.op == CliffordOp::T || g.op == CliffordOp::Tdg) break;
                if (auto refused = tableau_apply_tracked(b.state, g)) return fail(fmt_tableau_error(*refused));
                ++b.next;
            }
            if (b.next == c.ops.size()) {
                next.push_back(std::move(b));
                continue;
            }
            const CliffordGate g = c.ops[b.next];
            const bool is_t = g.op == CliffordOp::T;
            // The copy must be taken before S is applied to b.state below; it is the identity half
            // of the T gate.
            BranchPrefix same = b;
            same.next += 1;
            // The identity half turns by +1 sixteenth for T and the S half by -1, written as 15 to
            // stay non-negative. For Tdg both signs swap and S becomes Sdg.
            same.phase = static_cast<std::uint8_t>((same.phase + (is_t ? 1 : 15)) % 16);
            next.push_back(std::move(same));
            if (auto refused = tableau_apply_tracked(b.state, {is_t ? CliffordOp::S : CliffordOp::Sdg, g.qubit, 0})) {
                return fail(fmt_tableau_error(*refused));
            }
            b.next += 1;
            b.phase = static_cast<std::uint8_t>((b.phase + (is_t ? 15 : 1)) % 16);
            next.push_back(std::move(b));
        }
        branches = std::move(next);
    }
    return branches;
}

}  // namespace

Result<StabrankAmplitudes> stabrank_amplitudes(const StabrankSampling& mode, unsigned threads, const RankProgram& c,
                                               std::span<const std::vector<std::uint8_t>> targets, std::uint64_t seed) {
    // Counted on the circuit passed in, so a mirrored circuit brings its own doubled T count into
    // the scale and the bound.
    const std::uint64_t t = t_count(c);
    StabrankAmplitudes set;
    Result<std::vector<AmplitudeSum>> sums = std::vector<AmplitudeSum>{};
    double scale = 1.0;
    if (!mode.sampled) {
        auto prefixes = split_prefixes(c, threads, t);
        if (!prefixes) return std::move(prefixes).take_error();
        sums = stabrank_walk_branches(prefixes->size(), targets.size(), threads,
                                      stabrank_exact_item(*prefixes, c, targets));
        scale = power(weight, t);
    } else {
        // Samples are handed out in items of up to 64 terms, rounded up: 100 terms make 2 items.
        sums = stabrank_walk_branches((mode.terms + 63) / 64, targets.size(), threads,
                                      stabrank_sample_item(mode.terms, seed, c, targets));
        // A uniform draw from 2^t branches of weight 1 / (2 cos(pi/8))^t needs the factor 2^t /
        // terms. The powers of two cancel, leaving sec(pi/8)^t / terms.
        scale = power(sec, t) / static_cast<double>(mode.terms);
        set.estimate = true;
        set.bound = sampled_bound(mode, t);
    }
    if (!sums) return std::move(sums).take_error();
    for (const AmplitudeSum& sum : *sums) set.values.push_back(amplitude_sum_value(sum, scale));
    return set;
}

namespace {

// The default is right only for gates that are their own inverse. A new operation that is not
// needs a case here, or the mirrored circuit no longer undoes U.
CliffordOp inverse(CliffordOp op) {
    switch (op) {
    case CliffordOp::S: return CliffordOp::Sdg;
    case CliffordOp::Sdg: return CliffordOp::S;
    case CliffordOp::Sx: return CliffordOp::Sxdg;
    case CliffordOp::Sxdg: return CliffordOp::Sx;
    case CliffordOp::T: return CliffordOp::Tdg;
    case CliffordOp::Tdg: return CliffordOp::T;
    default: return op;
    }
}

}  // namespace

// U, then P, then U^dagger: its amplitude at 0...0 is <P>.
Result<RankProgram> pauli_mirror_circuit(const RankProgram& f, std::span<const PauliFactor> factors) {
    // The phase of f is not copied: in <0|U^dagger P U|0> it meets its own conjugate and cancels.
    RankProgram g;
    g.qubits = f.qubits;
    g.ops = f.ops;
    std::vector<bool> named(f.qubits, false);
    for (const PauliFactor& factor : factors) {
        const char letter = static_cast<char>(factor.letter);
        std::string name(1, letter);
        name += std::to_string(factor.qubit);
        // The range test comes first because it guards the index into named. An identity factor
        // also marks its qubit, so I0 followed by X0 is refused.
        if (factor.qubit >= f.qubits || named[factor.qubit]) return fail(name + ": not a Pauli string of this circuit");
        named[factor.qubit] = true;
        switch (letter) {
        case 'I': case 'i': break;
        case 'X': case 'x': g.ops.push_back({CliffordOp::X, factor.qubit, 0}); break;
        case 'Y': case 'y': g.ops.push_back({CliffordOp::Y, factor.qubit, 0}); break;
        case 'Z': case 'z': g.ops.push_back({CliffordOp::Z, factor.qubit, 0}); break;
        default: return fail(name + ": not a Pauli string of this circuit");
        }
    }
    // Undoing U takes the inverses in reverse order. For H, T on qubit 0 and the factor Z0 the
    // result is H, T, Z, Tdg, H.
    for (auto it = f.ops.rbegin(); it != f.ops.rend(); ++it) g.ops.push_back({inverse(it->op), it->qubit, it->second});
    return g;
}

namespace {

Targets amplitude_bit_vectors(std::span<const std::string> requests, std::uint32_t n) {
    Targets out;
    for (const std::string& text : requests) {
        std::vector<std::uint8_t> bits(n, 0);
        // The last character is qubit 0, so "011" on three qubits gives bits 1, 1, 0. A shorter
        // text leaves the higher qubits at 0, extra leading characters are not read, and anything
        // but '1' counts as 0.
        for (std::uint32_t q = 0; q < n && q < text.size(); ++q) bits[q] = text[text.size() - 1 - q] == '1';
        out.push_back(std::move(bits));
    }
    return out;
}

Json stabilizer_rank_accuracy_of(const StabrankSampling& mode, std::uint64_t t) {
    Json a = Json::object();
    a["class"] = mode.sampled ? "estimate" : "exact";
    a["t_count"] = t;
    if (mode.sampled) {
        a["terms"] = mode.terms;
        a["bound"] = json_number(sampled_bound(mode, t));
        a["confidence"] = json_number(1.0 - mode.delta);
        a["note"] = sampled_note;
    } else {
        // The exact sum has 2^t branches. Shifting a 64-bit value by 64 or more is undefined, so
        // from t = 64 on the largest 64-bit number is reported instead.
        a["terms"] = t >= 64 ? ~std::uint64_t{0} : std::uint64_t{1} << t;
        a["note"] = exact_note;
    }
    return a;
}

}  // namespace

Status run_stabilizer_rank(const RunInput&, const CircuitJob& job, const Plan&, Json& result) {
    auto form = qasm::clifford_t_ops(job.program);
    if (!form) return std::move(form).take_error();
    const RankProgram& f = *form;
    const std::uint64_t t = t_count(f);
    // The mode is settled once, from the circuit's own T count, and used again for the mirrored
    // circuits. Their bound is worked out afresh over 2t gates, so it is wider than the one under
    // "accuracy": for t = 4, sec^2(pi/8)^t - 1 grows from about 0.88 to 2.55.
    auto mode = stabrank_sampling(job, t);
    if (!mode) return std::move(mode).take_error();
    const unsigned threads = static_cast<unsigned>(std::clamp<std::uint64_t>(logical_processor_count(), 1, stabilizer_rank_most_threads));
    set_member(result, "accuracy", stabilizer_rank_accuracy_of(*mode, t));
    if (!job.amplitudes.empty()) {
        auto set = stabrank_amplitudes(*mode, threads, f, amplitude_bit_vectors(job.amplitudes, f.qubits), job.seed);
        if (!set) return std::move(set).take_error();
        Json entries = Json::array();
        for (std::size_t i = 0; i < job.amplitudes.size(); ++i) {
            Json e = Json::object();
            e["bits"] = job.amplitudes[i];
            e["re"] = json_number(set->values[i].first);
            e["im"] = json_number(set->values[i].second);
            if (set->estimate) {
                e["bound"] = json_number(set->bound);
                e["confidence"] = json_number(1.0 - mode->delta);
            }
            entries.push_back(std::move(e));
        }
        set_member(result, "amplitudes", std::move(entries));
    }
    if (!job.observables.empty()) {
        Json entries = Json::array();
        const Targets zero = {std::vector<std::uint8_t>(f.qubits, 0)};
        for (std::size_t k = 0; k < job.observables.size(); ++k) {
            const Observable& observable = job.observables[k];
            auto mirror = pauli_mirror_circuit(f, observable.factors);
            if (!mirror) return std::move(mirror).take_error();
            // Each observable draws from its own seed. Using k + 1 keeps the first one off
            // job.seed itself, which the amplitudes above already use.
            const std::uint64_t seed = job.seed + (k + 1) * splitmix64_increment;
            auto a = stabrank_amplitudes(*mode, threads, *mirror, zero, seed);
            if (!a) return std::move(a).take_error();
            Json e = Json::object();
            e["observable"] = observable.text;
            e["coeff"] = json_number(observable.coefficient);
            // The expectation value of a Pauli string is real, so only the real part is reported;
            // a sampled estimate's imaginary part is dropped.
            e["value"] = json_number(a->values[0].first * observable.coefficient);
            if (a->estimate) {
                // The bound is a distance, so it scales with the coefficient's magnitude.
                e["bound"] = json_number(a->bound * std::fabs(observable.coefficient));
                e["confidence"] = json_number(1.0 - mode->delta);
            }
            entries.push_back(std::move(e));
        }
        set_member(result, "expectations", std::move(entries));
    }
    return {};
}

}  // namespace vop::run
