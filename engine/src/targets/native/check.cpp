/*
 * Decides whether a native circuit is allowed on a device map and prepares the same state as the
 * operations it came from. check_native tests the gates against basis, couplings and angle limits,
 * then follows what each resonator holds. Only after that does it compute two states: one from the
 * operations placed at the final layout, one from the native gates written as OpenQASM text and
 * read back. Both number their qubits by position in one sorted list of touched places, so the
 * states can be compared directly by fidelity. The first fault found ends the check.
 */
#include "targets/native/check.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "forms/dyadic.hpp"
#include "qasm/elab.hpp"
#include "sim/exact/bitexact.hpp"
#include "sim/statevector/drivers.hpp"
#include "targets/native/exact_state.hpp"

namespace vop::targets {

namespace {

using G = NativeGateKind;

std::string native_check_num(std::uint64_t v) { return std::to_string(v); }

constexpr Dyadic native_check_quarter{1, 2};
constexpr Dyadic native_check_half{1, 1};

bool in_basis(G kind, NativeBasis basis) {
    switch (kind) {
        // Rz is accepted in prx rz xx as well, although to_basis writes none there and returns the
        // rotations as residual.
        case G::Rz: return basis == NativeBasis::rzsxxcz || basis == NativeBasis::prxrzxx;
        case G::Sx:
        case G::X: return basis == NativeBasis::rzsxxcz;
        case G::Prx: return basis == NativeBasis::prxcz || basis == NativeBasis::prxrzxx;
        case G::Gpi:
        case G::Gpi2:
        case G::Zz: return basis == NativeBasis::gpizz;
        case G::Cz:
        case G::Move: return basis == NativeBasis::rzsxxcz || basis == NativeBasis::prxcz;
        case G::Xx: return basis == NativeBasis::prxrzxx;
    }
    return false;
}

// At most `limit` (2m ≤ 2^k for half a turn, 4m ≤ 2^k for a quarter).
bool at_most(Dyadic angle, unsigned times) {
    // The 128-bit type gives the product and the shift room beyond 64 bits. With times 4, a
    // quarter turn (m 1, k 2) gives 4 <= 4 and passes; three eighths (m 3, k 3) gives 12 <= 8 and
    // fails.
    return static_cast<unsigned __int128>(angle.m) * times <= (static_cast<unsigned __int128>(1) << angle.k);
}

NativeStatus legality(const NativeCircuit& native, const DeviceMap& map) {
    const std::size_t n = map.places();
    const auto qubit = [&](std::uint16_t p) { return p < n && !map.is_resonator(p); };
    for (std::size_t i = 0; i < native.gates.size(); ++i) {
        const NativeGate& g = native.gates[i];
        bool ok = in_basis(g.kind, native.basis);
        switch (g.kind) {
            case G::Rz:
            case G::Sx:
            case G::X:
            case G::Prx:
            case G::Gpi:
            case G::Gpi2: ok = ok && qubit(g.a); break;
            // A cz may have a resonator as one of its places, which is how a moved state takes
            // part in a gate; Zz and Xx below refuse resonators.
            case G::Cz: ok = ok && g.a < n && map.coupled(g.a, g.b); break;
            case G::Zz:
            case G::Xx:
                ok = ok && g.a < n && map.coupled(g.a, g.b) && !map.is_resonator(g.a) && !map.is_resonator(g.b);
                break;
            case G::Move: {
                // The order of places matters: a is the qubit and b the resonator. The binary
                // search relies on the movers being sorted in ascending order.
                const ResonatorEntry* r = map.resonator(g.b);
                ok = ok && r != nullptr && std::binary_search(r->movers.begin(), r->movers.end(), g.a);
                break;
            }
        }
        if (!ok) return NativeCheckError::not_native(i);
        // The limits are inclusive: the half-turn Prx that to_basis makes from an x and its
        // quarter-turn Xx both sit exactly on them. In prx cz the Prx angle is not limited here.
        if (g.kind == G::Prx && native.basis == NativeBasis::prxrzxx && !at_most(g.first, 2)) {
            return NativeCheckError::angle(i);
        }
        if (g.kind == G::Xx && !at_most(g.first, 4)) return NativeCheckError::angle(i);
    }
    return {};
}

NativeStatus occupancy(const NativeCircuit& native, const DeviceMap& map) {
    // Holds one entry for each occupied resonator; a qubit appears at most once, because a second
    // move in of the same qubit is refused.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> held;  // resonator, qubit
    const auto holder_of = [&](std::uint16_t q) {
        return std::find_if(held.begin(), held.end(), [q](const auto& h) { return h.second == q; });
    };
    for (std::size_t i = 0; i < native.gates.size(); ++i) {
        const NativeGate& g = native.gates[i];
        if (g.kind == G::Move) {
            // The resonator is looked up before the qubit, because on a move back the qubit is
            // rightly listed as held and the later test would refuse it. Move(0,5) twice goes in
            // and out again; Move(1,5) in between is a fault.
            auto in = std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.first == g.b; });
            if (in != held.end()) {
                if (in->second != g.a) {
                    return NativeCheckError::resonator(i, "qubit " + native_check_num(g.a) + " moves into resonator " + native_check_num(g.b) +
                                                              ", which holds qubit " + native_check_num(in->second) + "'s state");
                }
                *in = held.back();
                // The order of entries has no meaning, so the last one fills the gap.
                held.pop_back();
                continue;
            }
            if (holder_of(g.a) != held.end()) {
                return NativeCheckError::resonator(i, "qubit " + native_check_num(g.a) + "'s state is already in a resonator");
            }
            held.push_back({g.b, g.a});
            continue;
        }
        const std::uint16_t places[] = {g.a, g.b};
        // A one-qubit gate's b is not a place (to_basis leaves it 0), so testing it would blame
        // qubit 0. Only the qubit side of an entry is searched, which lets a pair gate act on the
        // occupied resonator itself.
        for (std::size_t j = 0; j < (native_gate_is_pair(g.kind) ? 2u : 1u); ++j) {
            if (auto h = holder_of(places[j]); h != held.end()) {
                return NativeCheckError::resonator(i, "a gate on qubit " + native_check_num(places[j]) + ", whose state is in resonator " +
                                                          native_check_num(h->first));
            }
        }
    }
    const std::size_t end = native.gates.size();
    // A state left in a resonator would never reach the place where its qubit is measured, so
    // every move in needs its move back.
    if (!held.empty()) {
        return NativeCheckError::resonator(end, "the program ends with qubit " + native_check_num(held.front().second) +
                                                    "'s state in resonator " + native_check_num(held.front().first));
    }
    // Faults from here on belong to no single gate and are reported at the index one past the
    // last.
    for (const auto* layout : {&native.final_layout, &native.layout}) {
        for (std::uint16_t p : *layout) {
            if (map.is_resonator(p)) {
                return NativeCheckError::resonator(end, "resonator " + native_check_num(p) +
                                                            " holds a logical qubit at the start or the end; only "
                                                            "qubits are measured");
            }
        }
    }
    for (const ResidualRotation& r : native.residual) {
        if (map.is_resonator(r.place)) {
            return NativeCheckError::resonator(end, "a rotation is owed on resonator " + native_check_num(r.place) + ", which takes none");
        }
    }
    return {};
}

std::vector<std::uint16_t> touched_places(const NativeCircuit& native) {
    // Starting from the final layout keeps logical qubits that no gate acts on in the comparison.
    std::vector<std::uint16_t> touched(native.final_layout.begin(), native.final_layout.end());
    for (const NativeGate& g : native.gates) {
        touched.push_back(g.a);
        if (native_gate_is_pair(g.kind)) touched.push_back(g.b);
    }
    // A rotation owed where no gate acts still belongs to the compared state.
    for (const ResidualRotation& r : native.residual) touched.push_back(r.place);
    // text_qubit searches this list by bisection, so it must be sorted and free of duplicates.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    return touched;
}

// The index of a place among the touched ones: with 3, 7 and 12 touched, place 7 is qubit 1. The
// place must be in the list, since an absent one would yield the index of the next larger place.
std::uint64_t text_qubit(std::span<const std::uint16_t> touched, std::uint16_t place) {
    return static_cast<std::uint64_t>(std::lower_bound(touched.begin(), touched.end(), place) - touched.begin());
}

NativeCheckError device_error(const CompactCircuitError& e) {
    CircuitError error;
    error.kind = CircuitError::Kind::Invalid;
    error.invalid = e;
    return NativeCheckError::of_device(std::move(error));
}

// The check's states are the largest work here: they use the cores, as the trajectory runner
// of a run on a target does, up to 8.
std::size_t check_threads() { return static_cast<std::size_t>(std::min<std::uint64_t>(sv_processor_count(), 8)); }

}  // namespace

// i is an index in the text, not a place on the map. The statements run in time order: the axis is
// turned back by phi, the rotation is made about x, and the axis is turned forward again. A phi of
// a quarter turn makes it a rotation about y.
std::string prx_text(std::uint64_t i, Dyadic theta, Dyadic phi) {
    const std::string q = " q[" + native_check_num(i) + "];\n";
    return "rz(" + dyadic_angle_text(dyadic_neg(phi)) + ")" + q + "rx(" + dyadic_angle_text(theta) + ")" + q + "rz(" +
           dyadic_angle_text(phi) + ")" + q;
}

// Faults in reading the generated text share the coupling error, and the prefix tells them apart.
NativeCheckError reread_error(std::string_view text) {
    return NativeCheckError::coupling("re-reading the program: " + std::string(text));
}

std::string check_text(const NativeCircuit& native, std::span<const std::uint16_t> touched, int reading) {
    std::string text = "OPENQASM 3.0;\nqubit[" + native_check_num(touched.size()) + "] q;\n";
    for (const NativeGate& g : native.gates) {
        const std::uint64_t i = text_qubit(touched, g.a);
        const std::string qi = "q[" + native_check_num(i) + "]";
        const std::string qj = native_gate_is_pair(g.kind) ? "q[" + native_check_num(text_qubit(touched, g.b)) + "]" : "";
        switch (g.kind) {
            case G::Rz: text += "rz(" + dyadic_angle_text(g.first) + ") " + qi + ";\n"; break;
            case G::Sx: text += "sx " + qi + ";\n"; break;
            case G::X: text += "x " + qi + ";\n"; break;
            case G::Prx: text += prx_text(i, g.first, g.second); break;
            // Gpi and Gpi2 are Prx gates with a fixed angle of half or a quarter turn, so their
            // only parameter, kept in first, is the phase.
            case G::Gpi: text += prx_text(i, native_check_half, g.first); break;
            case G::Gpi2: text += prx_text(i, native_check_quarter, g.first); break;
            case G::Cz: text += "cz " + qi + "," + qj + ";\n"; break;
            // The first cx puts the parity of both bits on the second qubit, the rz turns by that
            // parity, and the second cx restores the bit.
            case G::Zz:
                text += "cx " + qi + "," + qj + ";\nrz(" + dyadic_angle_text(g.first) + ") " + qj + ";\ncx " + qi + "," +
                        qj + ";\n";
                break;
            case G::Xx: text += "rxx(" + dyadic_angle_text(g.first) + ") " + qi + "," + qj + ";\n"; break;
            case G::Move:
                text += "swap " + qi + "," + qj + ";\n";
                // The second reading gives a move extra phases that cancel over a trip in and out:
                // the state in the resonator gains -pi/4 on its 1 part, and the move back adds
                // +pi/4 on the qubit.
                if (reading == 1) text += "p(pi/4) " + qi + ";\np(-pi/4) " + qj + ";\n";
                break;
        }
    }
    // The owed rotations come after all gates, where the frames were left; without them the state
    // would differ from the reference by Z rotations.
    for (const ResidualRotation& r : native.residual) {
        text += "rz(" + dyadic_angle_text(r.angle) + ") q[" + native_check_num(text_qubit(touched, r.place)) + "];\n";
    }
    return text;
}

NativeStatus check_native(const NativeCircuit& native, std::span<const CompactOp> ops, const DeviceMap& map) {
    // Must come first, since the later steps take places and kinds as valid.
    if (auto legal = legality(native, map); !legal) return legal;
    if (!map.resonators.empty()) {
        // Skipped on a map without resonators, as legality accepts a Move only when its second
        // place has a resonator entry.
        if (auto ordered = occupancy(native, map); !ordered) return ordered;
    }
    const std::vector<std::uint16_t> touched = touched_places(native);
    // Refused before the count is narrowed to eight bits and before any state is computed.
    if (touched.size() > kMostVerifiedPlaces) return NativeCheckError::too_wide(touched.size());

    CompactCircuit reference;
    reference.revised = true;
    reference.n_qubits = static_cast<std::uint8_t>(touched.size());
    const auto place_of = [&](std::uint8_t j) -> std::uint8_t {
        // An operand beyond the layout gets the index one past the last qubit, so it cannot pass
        // for a real place.
        if (j >= native.final_layout.size()) return reference.n_qubits;
        return static_cast<std::uint8_t>(text_qubit(touched, native.final_layout[j]));
    };
    reference.ops.reserve(ops.size());
    for (const CompactOp& op : ops) {
        CompactOp moved;
        moved.gate = op.gate;
        moved.param = op.gate == CompactGate::P ? op.param : 0;
        // The reference runs each logical qubit directly at the place where it ends. The routing
        // in between needs no counterpart, because only the final states are compared.
        moved.target = place_of(op.target);
        for (std::uint8_t c : op.controls) moved.controls.push_back(place_of(c));
        reference.ops.push_back(std::move(moved));
    }
    const std::size_t threads = check_threads();
    auto expected = sparse_exact_state(reference, threads);
    if (auto* e = std::get_if<CompactCircuitError>(&expected)) return device_error(*e);
    const SparseExactState& want = std::get<SparseExactState>(expected);
    // The state lives in expected, so the copied ops can be released before the second state is
    // computed.
    reference = {};

    const bool moves = std::any_of(native.gates.begin(), native.gates.end(),
                                   [](const NativeGate& g) { return g.kind == G::Move; });
    // Without a Move both readings would give the same text, so one is enough; with moves the
    // circuit has to match under both.
    for (int reading = 0; reading < (moves ? 2 : 1); ++reading) {
        const std::string text = check_text(native, touched, reading);
        auto program = qasm::qasm_front_end(text, {});
        if (!program) return reread_error(qasm::diagnostic_text(program.diagnostic()));
        if (program->steps) {
            return reread_error(
                "this program measures a qubit and then acts on it, resets a qubit after its first gate, or acts on "
                "measured bits; the exact state vector here takes programs whose measurements all come at the end "
                "[Q502]");
        }
        auto circuit = qasm::dyadic_circuit(*program, true);
        if (!circuit) return reread_error(qasm::diagnostic_text(circuit.diagnostic()));
        if (auto fault = check_circuit(circuit->circuit)) return reread_error(fault->display());
        auto got = sparse_exact_state(circuit->circuit, threads);
        if (auto* e = std::get_if<CompactCircuitError>(&got)) return device_error(*e);
        const SparseExactState& have = std::get<SparseExactState>(got);
        // Both sizes come from the touched list, and the overlap is only defined for states of
        // equal dimension.
        if (have.n != want.n) return NativeCheckError::coupling("internal: fidelity needs equal dimension");
        // Fixed-point states lose a little with every gate and every qubit; a fidelity above 1
        // is rounding, never a difference.
        const long double f = normalised_fidelity(want, have);
        // Both states carry rounding, so the tolerance counts the gates of both circuits. The
        // mismatch reports the fidelity in units of 2^-30: a fidelity of 0.5 is given as
        // 536870912.
        const std::uint64_t gates = ops.size() + circuit->circuit.ops.size();
        if (f < 1.0L - fidelity_tolerance(want.n, gates))
            return NativeCheckError::mismatch(static_cast<std::int64_t>(std::llround(f * std::ldexp(1.0L, 30))));
    }
    return {};
}

}  // namespace vop::targets
