/*
 * Picks the native set for a target from the names of its gates alone, then finds for each gate of
 * that set the target gate whose calibration stands in for it. target_gate_set does this once per
 * target, through a table of candidates in order of preference, and returns either the costing or
 * a failure message. target_gate_lookup then takes the resulting costs and reads error and
 * duration for one gate on given qubits. Both parts search by bisection, so they need target.gates
 * sorted by name and then by qubits.
 */
#include "targets/costing.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace vop::targets {

namespace {

using Names = std::vector<std::string>;

// Bisection, so names must be in byte order, as target_gate_names returns them when the target's
// gates are sorted.
bool contains(const Names& names, std::string_view name) {
    // The comparison is called with the element and the sought name in either position, so both
    // sides are turned into string_view, which also avoids building a std::string for the key.
    return std::binary_search(names.begin(), names.end(), name, [](const auto& a, const auto& b) {
        return std::string_view(a) < std::string_view(b);
    });
}

bool any_of(const Names& names, std::initializer_list<std::string_view> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view w) { return contains(names, w); });
}

// The separator goes in only once the text is non-empty, so an empty list gives an empty string
// and there is no trailing separator.
std::string joined(const Names& names, const char* between) {
    std::string text;
    for (const std::string& n : names) {
        if (!text.empty()) text += between;
        text += n;
    }
    return text;
}

std::string set_text(NativeBasis basis) {
    std::string text;
    for (std::string_view g : native_basis_gates(basis)) {
        if (!text.empty()) text += " ";
        text += g;
    }
    return text;
}

// What happens when the target lists none of a gate's candidates: the gate costs nothing, the
// whole costing fails, or it costs nothing provided the target couples no qubits, since a
// two-qubit gate then has no pair to act on.
enum class WhenNone { free, fails, free_without_coupling };

struct Candidates {
    std::string_view gate;
    // In order of preference: the first name the target lists is taken, whatever else it lists.
    // The views point at string literals, so they stay valid for the whole run.
    std::vector<std::string_view> names;
    WhenNone none;
};

// Built on the first call and kept, so the references handed out by candidates() remain valid. The
// move row has to stay last, because candidates() falls back to the last row.
const std::vector<Candidates>& candidate_table() {
    static const std::vector<Candidates> table = {
        {"rz", {"rz", "p", "u1"}, WhenNone::free},
        {"sx", {"sx", "rx", "prx", "r", "u2", "u", "u3", "gpi2"}, WhenNone::fails},
        {"x", {"x", "rx", "prx", "r", "u", "u3", "gpi", "sx"}, WhenNone::fails},
        {"cz", {"cz", "cx", "cnot", "ecr", "ms", "zz", "rzz"}, WhenNone::free_without_coupling},
        {"prx", {"prx", "r", "rx", "u", "u3", "sx"}, WhenNone::fails},
        {"gpi", {"gpi", "prx", "r", "rx", "x"}, WhenNone::fails},
        {"gpi2", {"gpi2", "prx", "r", "rx", "sx"}, WhenNone::fails},
        {"zz", {"zz", "ms", "rzz", "cz", "cx", "cnot", "ecr"}, WhenNone::free_without_coupling},
        {"xx", {"xx", "rxx"}, WhenNone::free_without_coupling},
        {"move", {"move"}, WhenNone::fails},
    };
    return table;
}

// A gate without a row gets the last one, move, which ends in a failure on a target that lists no
// move. A gate added to a native set therefore needs its own row in the table.
const Candidates& candidates(std::string_view gate) {
    for (const Candidates& c : candidate_table()) {
        if (c.gate == gate) return c;
    }
    return candidate_table().back();
}

bool has_resonator(const Target& target) {
    return std::any_of(target.qubits.begin(), target.qubits.end(), [](const TargetQubit& q) { return q.resonator; });
}

// The entry of that name on exactly those qubits, by bisection over the sorted gate list.
const TargetGate* find_gate(const Target& target, std::string_view name, std::span<const std::uint16_t> qubits) {
    // The key is compared by name first and then by qubits, which has to match the sort order of
    // target.gates or the bisection misses entries.
    auto it = std::lower_bound(target.gates.begin(), target.gates.end(), std::pair{name, qubits},
                               [](const TargetGate& g, const auto& key) {
                                   if (g.name != key.first) return std::string_view(g.name) < key.first;
                                   return std::lexicographical_compare(g.qubits.begin(), g.qubits.end(),
                                                                       key.second.begin(), key.second.end());
                               });
    // lower_bound gives the first entry not less than the key, which may be a different gate or
    // the end, hence the full check. With cz on (0,1), (0,7) and (1,2), a search for cz on (7,0)
    // passes all three and answers null: the order of the qubits counts here, and
    // target_gate_lookup tries the reverse. The pointer returned points into target.gates and
    // lives no longer than that vector.
    if (it == target.gates.end() || it->name != name ||
        !std::equal(it->qubits.begin(), it->qubits.end(), qubits.begin(), qubits.end())) {
        return nullptr;
    }
    return &*it;
}

}  // namespace

std::vector<std::string> target_gate_names(const Target& target) {
    std::vector<std::string> names;
    for (const TargetGate& g : target.gates) {
        if (names.empty() || names.back() != g.name) names.push_back(g.name);
    }
    return names;
}

// Tries the sets the target holds first, then the nearest one by its one-qubit gates, and after
// that costs each gate of the chosen set. A failure at any step ends the costing with its message.
Result<GateCosting> target_gate_set(const Target& target) {
    const Names names = target_gate_names(target);
    const bool coupled = !target.coupling.empty();
    const bool two_qubit = any_of(names, {"cz", "cx", "cnot", "ecr", "ms", "zz", "rzz"});
    GateCosting costing;
    // The order of these branches decides when a target holds more than one set: one with rz, sx,
    // x, cz and prx is compiled to rz sx x cz.
    if (contains(names, "rz") && contains(names, "sx") && contains(names, "x") && contains(names, "cz")) {
        costing = {{}, {}, true, NativeBasis::rzsxxcz};
    } else if (contains(names, "prx") && contains(names, "cz")) {
        costing = {{}, {}, true, NativeBasis::prxcz};
    } else if (contains(names, "gpi") && contains(names, "gpi2") && contains(names, "zz")) {
        costing = {{}, {}, true, NativeBasis::gpizz};
    } else if (any_of(names, {"prx", "r"}) && any_of(names, {"xx", "rxx"})) {
        // The alternative names r and rxx count as holding the set, so exact stays true and no
        // note on approximation is added, although costed_as then names r or rxx.
        costing = {{}, {}, true, NativeBasis::prxrzxx};
    } else {
        const std::string listed = "the target's gates (" + joined(names, " ") + ")";
        // Tested before the one-qubit gates, so a coupled target with no gates at all gets this
        // message. Without coupling a two-qubit gate is not required.
        if (!two_qubit && coupled) {
            return fail(listed + " hold no two-qubit gate the compiler can cost: cz, xx, or one equal to cz up to "
                                 "one-qubit gates (cx, ecr, ms, zz, rzz)");
        }
        const std::string no_rotation =
            listed + " hold no one-qubit rotation the compiler can cost (sx, x, rx, prx, r, u, gpi, gpi2)";
        if (names.empty()) return fail(no_rotation);
        // The one-qubit gates choose the set here, and the two-qubit gate is matched later through
        // the table. A target with cz, rx and rz gets rz sx x cz, with rz and cz as themselves and
        // both sx and x costed as rx.
        if (any_of(names, {"prx", "r"})) {
            costing.basis = NativeBasis::prxcz;
        } else if (contains(names, "gpi") && contains(names, "gpi2")) {
            costing.basis = NativeBasis::gpizz;
        } else if (any_of(names, {"sx", "x", "rx", "u", "u2", "u3"})) {
            costing.basis = NativeBasis::rzsxxcz;
        } else {
            return fail(no_rotation);
        }
        costing.exact = false;
    }

    // Copied so that move can be appended. Begin and end come from two separate calls, so
    // native_basis_gates must return a view of the same storage each time.
    std::vector<std::string_view> gates(native_basis_gates(costing.basis).begin(),
                                        native_basis_gates(costing.basis).end());
    const bool resonator = has_resonator(target);
    if (resonator) {
        if (!native_basis_takes_resonators(costing.basis)) {
            return fail("the target has a computational resonator, and its gates (" + joined(names, " ") +
                        ") are compiled to " + set_text(costing.basis) +
                        ": only programs in rz sx x cz or prx cz go through a resonator, whose gates are move and cz");
        }
        if (!contains(names, "move")) return fail("the target has a computational resonator but lists no move into it");
        // Appended last, which leaves the set's own gates at their positions in costs.
        gates.push_back("move");
    }

    for (std::string_view gate : gates) {
        const Candidates& c = candidates(gate);
        GateCost cost{std::string(gate), std::nullopt};
        for (std::string_view candidate : c.names) {
            if (contains(names, candidate)) {
                cost.costed_as = std::string(candidate);
                break;
            }
        }
        if (!cost.costed_as) {
            // On an uncoupled target with just rz, sx and x, cz finds no candidate and is free;
            // with coupling the same gap is a failure.
            const bool free = c.none == WhenNone::free || (c.none == WhenNone::free_without_coupling && !coupled);
            if (!free) return fail("the target lists no gate to cost the compiler's " + std::string(gate) + " as");
        }
        costing.costs.push_back(std::move(cost));
    }

    // costs follows the order of native_basis_gates, so index 0 is rz for this set. Reordering
    // that set would break this test.
    if (costing.basis == NativeBasis::rzsxxcz && !costing.costs[0].costed_as) {
        costing.notes.push_back("Z rotations are taken as changes of frame: no error and no time, as the target lists no rz");
    }
    if (!costing.exact) {
        std::string pairs;
        for (const GateCost& cost : costing.costs) {
            // Free gates and gates costed as themselves are left out of the list. For a target
            // with cz, rx and rz it reads "sx as rx, x as rx".
            if (!cost.costed_as || *cost.costed_as == cost.gate) continue;
            if (!pairs.empty()) pairs += ", ";
            pairs += cost.gate + " as " + *cost.costed_as;
        }
        costing.notes.push_back("the target's gates do not hold one of the compiler's sets, so the program is compiled to " +
                                set_text(costing.basis) + " and each gate costed as the target's (" + pairs +
                                "): the same up to one-qubit gates, which are not counted; a simulation of the device, "
                                "not a program it runs as it is");
    }
    if (resonator) {
        costing.notes.push_back("a cz between a qubit that moves into a computational resonator and a qubit coupled to it "
                                "is move, cz on the resonator, move: costed as two moves and that cz");
    }
    return costing;
}

GateLookup target_gate_lookup(const std::vector<GateCost>& costs, const Target& target, std::string_view gate,
                              std::span<const std::uint16_t> qubits) {
    auto cost = std::find_if(costs.begin(), costs.end(), [&](const GateCost& c) { return c.gate == gate; });
    // A gate absent from costs and a free gate give the same answer, so a caller cannot tell them
    // apart from the result.
    if (cost == costs.end() || !cost->costed_as) return {0.0, 0.0, std::nullopt};
    const std::string& name = *cost->costed_as;
    const TargetGate* found = find_gate(target, name, qubits);
    if (qubits.size() == 2) {
        const std::array<std::uint16_t, 2> reversed = {qubits[1], qubits[0]};
        const TargetGate* other = find_gate(target, name, reversed);
        constexpr double missing = std::numeric_limits<double>::infinity();
        // The null test comes first and guards the reads of found. With error 0.02 on (a, b) and
        // 0.01 on (b, a) the reverse is taken; with equal errors, or both missing, the given order
        // stays. If neither order is listed, found remains null. Error and duration come from the
        // same entry, so a better error may bring a longer duration.
        if (found == nullptr || (other != nullptr && other->error.value_or(missing) < found->error.value_or(missing))) {
            found = other;
        }
    }
    if (found == nullptr) return {std::nullopt, std::nullopt, name};
    return {found->error, found->duration_ns, name};
}

}  // namespace vop::targets
