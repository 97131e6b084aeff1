/*
 * Builds and validates target records. make_target brings pairs and gates into canonical order and
 * then runs check_target, which reorders nothing and stops at the first breach. Its checks build
 * on one another: qubits come first, then the coupling's order and ranges, then the gates' order,
 * and only then each gate, because check_gate searches the coupling by bisection and relies on its
 * pairs being valid. same_target_bits is separate and compares two records down to the bits of
 * their numbers.
 */
#include "targets/target.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "core/double_text.hpp"
#include "core/figure_text.hpp"

namespace vop::targets {

namespace {

// Compares against character ranges instead of calling a locale-dependent classifier, so capitals,
// hyphens and bytes beyond ASCII are refused, as is a name of 41 characters.
bool valid_gate_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxGateName) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// `context` names the record; it is written only for a value that fails, since a target of
// thousands of gates passes far more often.
template <typename Context>
Status check_optional(const Context& context, std::string_view member, const std::optional<double>& value,
                      bool probability) {
    // An unset value passes. A failing one is checked a second time with its full context, and
    // that second message is the one returned.
    if (!value || check_target_number("", *value, probability)) return {};
    auto checked = check_target_number(context() + " " + std::string(member), *value, probability);
    return fail(checked.error());
}

Status check_qubit(const TargetQubit& qubit, std::size_t index) {
    const auto context = [&] { return "qubit " + std::to_string(index); };
    // Here value points at the optional, so *value asks whether a time is set and **value is the
    // time itself.
    for (auto [member, value] : {std::pair{"t1_us", &qubit.t1_us}, std::pair{"t2_us", &qubit.t2_us}}) {
        if (!*value || check_target_time("", **value)) continue;
        return fail(check_target_time(context() + " " + member, **value).error());
    }
    // Both times are known to be finite and positive by now, so the comparison of T2 with T1 never
    // meets a NaN.
    if (auto s = check_coherence_pair(context(), qubit.t1_us, qubit.t2_us); !s) return s;
    for (auto [member, value] : {std::pair{"frequency_ghz", &qubit.frequency_ghz}, std::pair{"measure_ns", &qubit.measure_ns}}) {
        if (auto s = check_optional(context, member, *value, false); !s) return s;
    }
    if (qubit.readout) {
        if (auto s = check_optional(context, "readout p01", qubit.readout->p01, true); !s) return s;
        if (auto s = check_optional(context, "readout p10", qubit.readout->p10, true); !s) return s;
    }
    return {};
}

// The order of the tests matters: the qubit indices are proved in range before they index
// target.qubits. The arity map is shared across calls, so each gate is also compared with the
// earlier ones of its name.
Status check_gate(const Target& target, const TargetGate& gate,
                  std::unordered_map<std::string_view, std::size_t>& arity) {
    const std::size_t n = target.qubits.size();
    const auto named = [&] { return "gate " + gate.name + " on " + qubit_list_text(gate.qubits); };
    if (!valid_gate_name(gate.name)) return fail(named() + ": a gate's name is lower-case letters, digits and _");
    const auto& q = gate.qubits;
    const bool one = q.size() == 1 && q[0] < n;
    const bool two = q.size() == 2 && q[0] != q[1] && q[0] < n && q[1] < n;
    if (!one && !two) {
        return fail(named() + ": a gate acts on one qubit, or on two different ones, of the target's " +
                    std::to_string(n));
    }
    // The coupling holds the lower index first, while a gate keeps its own order, so a gate on [1,
    // 0] is looked up as the pair (0, 1).
    if (two && !coupling_contains(target.coupling, std::min(q[0], q[1]), std::max(q[0], q[1]))) {
        return fail(named() + ": the coupling does not connect that pair");
    }
    if (one && target.qubits[q[0]].resonator) return fail(named() + ": a resonator takes no one-qubit gate");
    // One resonator is enough to test for: check_target has already refused pairs of two
    // resonators, so the other end of a coupled pair is a qubit.
    if (gate.name == "move" && !(two && (target.qubits[q[0]].resonator || target.qubits[q[1]].resonator))) {
        return fail(named() + ": a move is between a qubit and a resonator");
    }
    // try_emplace leaves an existing entry alone, so the first gate of a name fixes its arity. The
    // keys are views into the target's own gate names, which must outlive the map.
    auto [it, first] = arity.try_emplace(gate.name, q.size());
    if (!first && it->second != q.size()) {
        return fail(named() + ": " + gate.name + " acts on " + std::to_string(it->second) + " qubits elsewhere");
    }
    if (auto s = check_optional(named, "error", gate.error, true); !s) return s;
    return check_optional(named, "duration_ns", gate.duration_ns, false);
}

}  // namespace

std::string qubit_list_text(const std::vector<std::uint16_t>& qubits) {
    std::string text = "[";
    for (std::size_t i = 0; i < qubits.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(qubits[i]);
    }
    return text + "]";
}

// A strict order, false for two entries with equal name and qubits. Lists compare element by
// element, so [0, 1] comes before [0, 2] and before [1, 0].
bool gate_before(const TargetGate& a, const TargetGate& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.qubits < b.qubits;
}

Result<double> check_target_number(std::string_view context, double value, bool probability) {
    // A negative zero counts as 0 or more.
    if (std::isfinite(value) && value >= 0 && (!probability || value <= 1)) return value;
    return fail(std::string(context) + " is " + figure_text(value) + "; it is a number " +
                (probability ? "from 0 to 1" : "0 or more"));
}

Result<double> check_target_time(std::string_view context, double value) {
    if (std::isfinite(value) && value > 0) return value;
    return fail(std::string(context) + " is " + figure_text(value) + "; it is a positive time");
}

Status check_coherence_pair(std::string_view qubit, const std::optional<double>& t1_us,
                            const std::optional<double>& t2_us) {
    // T2 equal to the bound passes: with T1 at 50, a T2 of 100 is accepted and 100.5 is refused.
    // With either time unset there is nothing to compare.
    if (!t1_us || !t2_us || !(*t2_us > 2.0 * *t1_us)) return {};
    return fail(std::string(qubit) + ": t2_us (" + figure_text(*t2_us) + ") is at most 2·t1_us (" +
                figure_text(2.0 * *t1_us) + ")");
}

// Bisection gives a right answer only on a sorted coupling and with the arguments in lower, higher
// order; (1, 0) would not be found where (0, 1) is held.
bool coupling_contains(const std::vector<TargetPair>& coupling, std::uint16_t lower, std::uint16_t higher) {
    return std::binary_search(coupling.begin(), coupling.end(), TargetPair{lower, higher});
}

Status check_target(const Target& target) {
    if (target.name.empty() || target.name.size() > kMaxTargetName) return fail("a target's name is 1 to 200 bytes");
    const std::size_t n = target.qubits.size();
    // The upper limit also keeps each index within the 16 bits that gates and pairs store.
    if (n < 1 || n > kMaxTargetQubits) return fail("a target has 1 to 2048 qubits, not " + std::to_string(n));
    if (target.gates.size() > kMaxTargetGates) return fail("a target lists at most 262144 gate entries");
    for (std::size_t i = 0; i < n; ++i) {
        if (auto s = check_qubit(target.qubits[i], i); !s) return s;
    }
    for (std::size_t i = 1; i < target.coupling.size(); ++i) {
        // Strictly less than the next one, so a repeated pair fails here as well as a misplaced
        // one.
        if (!(target.coupling[i - 1] < target.coupling[i])) return fail("the coupling is sorted, each pair once");
    }
    for (const auto& [a, b] : target.coupling) {
        // a < b together with b < n puts both indices in range for the resonator lookup below.
        if (!(a < b && b < n)) {
            return fail("the coupled pair (" + std::to_string(a) + ", " + std::to_string(b) +
                        ") is not two of the target's " + std::to_string(n) + " qubits, the lower first");
        }
        if (target.qubits[a].resonator && target.qubits[b].resonator) {
            return fail("the coupled pair (" + std::to_string(a) + ", " + std::to_string(b) + ") is two resonators");
        }
    }
    for (std::size_t i = 1; i < target.gates.size(); ++i) {
        // Neighbours are enough to compare: if each entry is strictly before the next, no two
        // entries anywhere are equal.
        if (!gate_before(target.gates[i - 1], target.gates[i])) {
            const TargetGate& later = target.gates[i];
            return fail("the gate " + later.name + " on " + qubit_list_text(later.qubits) +
                        " is listed twice, or out of order");
        }
    }
    std::unordered_map<std::string_view, std::size_t> arity;
    for (const TargetGate& gate : target.gates) {
        if (auto s = check_gate(target, gate, arity); !s) return s;
    }
    return {};
}

Result<Target> make_target(std::string name, TargetSource source, TargetCalibration calibration,
                           std::vector<TargetQubit> qubits, std::vector<TargetGate> gates,
                           std::vector<TargetPair> pairs) {
    // Turning the pairs has to come before sorting: (3, 1) and (1, 3) both become (1, 3), end up
    // side by side, and unique then keeps one.
    for (auto& [a, b] : pairs) {
        if (b < a) std::swap(a, b);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Duplicate gates are kept on purpose: sorting makes them neighbours, where check_target finds
    // and refuses them, since their errors or durations might disagree.
    std::stable_sort(gates.begin(), gates.end(), gate_before);
    Target target{std::move(name), std::move(source), std::move(calibration), std::move(qubits), std::move(gates),
                  std::move(pairs)};
    if (auto s = check_target(target); !s) return fail(s.error());
    return target;
}

namespace {

// Tells 0 from -0, which == on doubles does not.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool same_bits(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

}  // namespace

bool same_target_bits(const Target& a, const Target& b) {
    // Equality first, which also guarantees equal list lengths and a readout present in both or
    // neither, so the loops below can index b and read q.readout without further tests.
    if (!(a == b)) return false;
    for (std::size_t i = 0; i < a.qubits.size(); ++i) {
        const TargetQubit& p = a.qubits[i];
        const TargetQubit& q = b.qubits[i];
        if (!same_bits(p.t1_us, q.t1_us) || !same_bits(p.t2_us, q.t2_us) || !same_bits(p.frequency_ghz, q.frequency_ghz) ||
            !same_bits(p.measure_ns, q.measure_ns)) {
            return false;
        }
        if (p.readout && (!same_bits(p.readout->p01, q.readout->p01) || !same_bits(p.readout->p10, q.readout->p10))) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.gates.size(); ++i) {
        if (!same_bits(a.gates[i].error, b.gates[i].error) || !same_bits(a.gates[i].duration_ns, b.gates[i].duration_ns)) {
            return false;
        }
    }
    return true;
}

}  // namespace vop::targets
