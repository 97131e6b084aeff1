// Qubit operations: gates (well-known, custom by a standard name, Pauli-product rotations),
// allocation, freeing, measurement and reset; and the register operations, which only move
// qubits between values.
#include <algorithm>
#include <array>
#include <cmath>

#include "formats/jeff/eval/value.hpp"
#include "qasm/library.hpp"

namespace vop::jeff {

namespace {


// The shape of one well-known gate: the name it is written with, and how many target qubits and
// angles it takes. Controls are not counted, since the gate operation brings its own number of
// them.
struct WellKnownRow {
    std::string_view name;
    std::uint32_t qubits;
    std::uint32_t params;
};
// The position of a row is the gate's code in the module, so rows must not be moved or inserted.
// gate_arm also relies on code 10 being `U`.
constexpr std::array<WellKnownRow, 14> well_known_rows{{
    {"x", 1, 0}, {"y", 1, 0}, {"z", 1, 0}, {"s", 1, 0}, {"t", 1, 0}, {"p", 1, 1}, {"rx", 1, 1},
    {"ry", 1, 1}, {"rz", 1, 1}, {"h", 1, 0}, {"U", 1, 3}, {"swap", 2, 0}, {"id", 1, 0}, {"gphase", 0, 1},
}};

// The standard names a custom gate may carry, in the order they are held.
constexpr std::array<std::string_view, 43> standard_names{
    "id", "x", "y", "z", "h", "s", "sdg", "t", "tdg", "sx", "sxdg", "rx", "ry", "rz", "p",
    "phase", "u1", "u2", "u3", "u", "cx", "cnot", "cy", "cz", "ch", "cp", "cphase", "cu1", "crx", "cry",
    "crz", "cu3", "cu", "swap", "iswap", "rxx", "ryy", "rzz", "ccx", "toffoli", "ccz", "cswap", "fredkin",
};

// Tells whether an angle is a whole multiple of a full turn divided by 2^k, for some k from 0 to
// 32. A quarter of pi is 0.125 of a turn, and doubling that three times gives 1, so it passes; a
// tenth of a turn gives 0.2, 0.4, 0.8, 1.6 and so on without reaching a whole number.
bool dyadic(double theta) {
    double x = std::fmod(theta / 6.283185307179586, 1.0);
    // fmod keeps the sign of its argument, so a negative angle is moved up by one turn: -0.25
    // becomes 0.75.
    if (x < 0) x += 1.0;
    double scale = 1.0;
    for (int k = 0; k <= 32; ++k) {
        const double y = scale * x;
        // The rounding error in x is multiplied along with x, so the tolerance grows by the same
        // scale.
        if (std::fabs(y - std::round(y)) <= scale * 1e-14) return true;
        scale *= 2.0;
    }
    return false;
}

// Appends `written` once its qubit references fit the reader's total.
JeffStatus append_steps(JeffReadContext& context, std::vector<Statement> written, std::vector<Statement>& steps,
                        const JeffWhere& where) {
    std::uint64_t references = 0;
    for (const Statement& s : written) references += statement_qubit_references(s);
    // The total lives in the context and runs on across calls. It is raised before the test, and
    // on a refusal none of the new statements reach `steps`.
    context.qubit_references += references;
    if (context.qubit_references > jeff_qubit_reference_limit) {
        return jeff_refusal_at(where, "the module writes more than the " + std::to_string(jeff_qubit_reference_limit) +
                                          " qubit references the reader holds", "Q210");
    }
    for (Statement& s : written) steps.push_back(std::move(s));
    return {};
}

// Gives a gate's qubits back as its output values, targets first and then controls, the same order
// in which gate_arm reads them from its inputs.
std::vector<JeffValue> qubit_values(const std::vector<std::uint32_t>& targets, const std::vector<std::uint32_t>& controls) {
    // Every value starts as a copy of one qubit: each is given its index in place.
    std::vector<JeffValue> outputs(targets.size() + controls.size(), JeffValue{JeffValue::Qubit{}});
    std::size_t k = 0;
    for (const std::uint32_t q : targets) std::get<JeffValue::Qubit>(outputs[k++].v).index = q;
    for (const std::uint32_t q : controls) std::get<JeffValue::Qubit>(outputs[k++].v).index = q;
    return outputs;
}

// Turns one gate operation into statements. It finds how many qubits, controls and angles the
// gate's form needs, splits the inputs accordingly, refuses repeated qubits, charges one step, and
// only then writes statements for the form. They are collected in a local list and appended
// together at the end, so a refusal on the way leaves `steps` as it was.
JeffResult<std::vector<JeffValue>> gate_arm(JeffReadContext& context, const JeffGate* gate,
                                            std::vector<JeffValue> inputs, std::vector<Statement>& steps,
                                            const JeffWhere& where) {
    if (!gate) return jeff_refusal_at(where, "a gate with no gate", "Q700");
    std::uint32_t qubit_count = 0;
    std::uint32_t param_count = 0;
    if (const auto* w = std::get_if<JeffGate::WellKnown>(&gate->form)) {
        if (w->code >= well_known_rows.size()) {
            return jeff_refusal_at(where, "well-known gate " + std::to_string(w->code) + ", which the schema does not have", "Q700");
        }
        qubit_count = well_known_rows[w->code].qubits;
        param_count = well_known_rows[w->code].params;
    } else if (const auto* c = std::get_if<JeffGate::Custom>(&gate->form)) {
        qubit_count = c->qubits;
        param_count = c->params;
    } else {
        // A rotation acts on one qubit for each listed Pauli and has a single angle.
        qubit_count = static_cast<std::uint32_t>(std::get<JeffGate::PauliProductRotation>(gate->form).paulis.size());
        param_count = 1;
    }
    const std::uint32_t control_count = gate->control_qubits;
    // The sum starts from a 64-bit value, so large 32-bit counts taken from the module cannot wrap
    // around and match a short input list.
    if (inputs.size() != std::uint64_t{qubit_count} + control_count + param_count) {
        return jeff_refusal_at(where, "the gate takes " + std::to_string(qubit_count) + " qubits, " + std::to_string(control_count) +
                                          " controls and " + std::to_string(param_count) + " parameters, and is given " +
                                          std::to_string(inputs.size()) + " values", "Q713");
    }
    std::vector<std::uint32_t> targets;
    std::vector<std::uint32_t> controls;
    std::vector<double> params;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        // The inputs are ordered as targets, controls, then angles. The size test above has fixed
        // where each group ends.
        if (k < qubit_count + control_count) {
            const auto* q = std::get_if<JeffValue::Qubit>(&inputs[k].v);
            if (!q) return jeff_refusal_at(where, "a qubit is expected", "Q713");
            (k < qubit_count ? targets : controls).push_back(q->index);
        } else {
            const auto* f = std::get_if<JeffValue::Float>(&inputs[k].v);
            if (!f) return jeff_refusal_at(where, "a float is expected", "Q713");
            // Refused here because the dyadic test and the written angles below need a finite
            // number.
            if (!std::isfinite(f->value)) return jeff_refusal_at(where, "an angle that is not finite", "Q714");
            params.push_back(f->value);
        }
    }
    // Sorting a joined copy puts equal indices side by side, so a qubit that is both target and
    // control is found too: targets {3} with controls {1, 3} become {1, 3, 3}. The originals keep
    // their order, which the gate depends on.
    std::vector<std::uint32_t> sorted = targets;
    sorted.insert(sorted.end(), controls.begin(), controls.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return jeff_refusal_at(where, "one qubit given to a gate twice", "Q713");
    }
    // A stored power of 0 is taken as 1, so the code below can multiply by it or write it as it
    // stands.
    const std::uint32_t power = gate->power == 0 ? 1 : gate->power;
    // One step is charged for the operation, however many statements it becomes. The size of a
    // long Pauli rotation is bounded by the qubit references counted in append_steps.
    if (auto charged = jeff_charge_step(context, where); !charged) return std::move(charged).take_diagnostic();
    for (const double theta : params) {
        // Counts angles, not gates: a `U` with three such angles adds 3. The angle is tested as
        // given, before any power or adjoint is applied.
        if (!dyadic(theta)) ++context.arbitrary_angles;
    }

    std::vector<Statement> written;
    if (const auto* w = std::get_if<JeffGate::WellKnown>(&gate->form)) {
        // A controlled `U` is written as `cu`, which takes a fourth angle, set to 0 here, and has
        // its control among its own qubits. The last control therefore moves to the front of the
        // targets and the others stay controls: controls {4, 5} with target {2} become controls
        // {4} and targets {5, 2}.
        if (w->code == 10 && !controls.empty()) {
            std::vector<double> cu_params = params;
            cu_params.push_back(0.0);
            std::vector<std::uint32_t> cu_controls(controls.begin(), controls.end() - 1);
            std::vector<std::uint32_t> cu_targets{controls.back()};
            cu_targets.insert(cu_targets.end(), targets.begin(), targets.end());
            written.push_back(gate_statement("cu", std::move(cu_params), std::move(cu_controls), std::move(cu_targets),
                                             power, gate->adjoint));
        } else {
            written.push_back(gate_statement(well_known_rows[w->code].name, params, controls, targets, power, gate->adjoint));
        }
    } else if (const auto* c = std::get_if<JeffGate::Custom>(&gate->form)) {
        // The name is an index read from the module, so it is checked before the string table is
        // used.
        if (c->name >= context.module.strings.size()) {
            return jeff_refusal_at(where, "a custom gate named by string " + std::to_string(c->name) +
                                              ", which the module does not have", "Q700");
        }
        const std::string& written_name = context.module.strings[c->name];
        // The lookup ignores case for the letters A to Z only, independent of the locale. The
        // module's own spelling is kept for the messages and the count below.
        std::string lower = written_name;
        for (char& ch : lower) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        const auto found = std::find(standard_names.begin(), standard_names.end(), lower);
        std::optional<qasm::GateName> kind;
        if (found != standard_names.end()) kind = qasm::gate_kind_from_name(*found);
        // A name missing from the table leaves `kind` empty, and the first test then stops the
        // others from reading it. Past this point `found` is a real table entry, and the
        // statements take the name from there rather than from the local copy.
        if (!kind || qasm::gate_arity(kind->kind) != c->qubits || kind->params != c->params) {
            return jeff_refusal_at(where, "the custom gate `" + written_name + "` (" + std::to_string(c->qubits) + " qubits, " +
                                              std::to_string(c->params) + " parameters) is not a gate of the standard library "
                                              "with those qubits and parameters", "Q710");
        }
        // Counted under the spelling of the module, so `CX` and `cx` are separate entries.
        ++context.custom_gates[written_name];
        // Only a plain gate goes through gate_steps_from_name, whose call has no place for
        // controls or a power. With a control, an adjoint or a higher power the gate stays one
        // statement that carries them.
        if (controls.empty() && !gate->adjoint && power == 1) {
            written = gate_steps_from_name(*found, params, targets, false);
        } else {
            written.push_back(gate_statement(*found, params, controls, targets, power, gate->adjoint));
        }
    } else {
        ++context.pauli_product_rotations;
        const auto& paulis = std::get<JeffGate::PauliProductRotation>(gate->form).paulis;
        // Power and adjoint are folded into the angle, because repeating a rotation adds its
        // angles and inverting it changes the sign. The statements below are thus written with
        // power 1 and no inverse. An angle of 0.2 with power 3 and adjoint gives -0.6.
        double angle = static_cast<double>(power) * params[0];
        if (gate->adjoint) angle = -angle;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> entries;
        for (std::size_t k = 0; k < paulis.size(); ++k) {
            if (paulis[k] > 3) {
                return jeff_refusal_at(where, "Pauli " + std::to_string(paulis[k]) + ", which the schema does not have", "Q700");
            }
            // Identity factors do not affect the rotation, so their qubits get no gates, though
            // they are still returned as outputs.
            if (paulis[k] != 0) entries.emplace_back(targets[k], paulis[k]);
        }
        // With only identities left the rotation is a global phase of e^(i * angle), which under
        // controls becomes a relative one. The test also protects entries.back() below from an
        // empty list.
        if (entries.empty()) {
            written.push_back(gate_statement("gphase", {angle}, controls, {}, 1, false));
        } else {
            // The last qubit that takes part collects the parity of the others and is the one that
            // is rotated.
            const std::uint32_t last = entries.back().first;
            // Changes basis so that each factor acts as Z: `h` does it for code 1, `sdg` followed
            // by `h` for code 2, and code 3 needs nothing.
            for (const auto& [q, p] : entries) {
                if (p == 1) written.push_back(gate_statement("h", {}, {}, {q}, 1, false));
                if (p == 2) {
                    written.push_back(gate_statement("sdg", {}, {}, {q}, 1, false));
                    written.push_back(gate_statement("h", {}, {}, {q}, 1, false));
                }
            }
            // Written as k + 1 < size so that the last entry is left out. A single entry gets no
            // `cx` at all.
            for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
                written.push_back(gate_statement("cx", {}, {}, {entries[k].first, last}, 1, false));
            }
            // rz(t) is exp(-i t Z / 2), so -2 * angle gives exp(i * angle * Z), in line with the
            // phase written for the all-identity case. Only this gate needs the controls: when
            // they are off, the gates before and after it cancel out.
            written.push_back(gate_statement("rz", {-2.0 * angle}, controls, {last}, 1, false));
            // Runs from size - 2 down to 0. The decrement inside the test lets the unsigned
            // counter stop after 0; with three entries k is 1 and then 0.
            for (std::size_t k = entries.size() - 1; k-- > 0;) {
                written.push_back(gate_statement("cx", {}, {}, {entries[k].first, last}, 1, false));
            }
            std::vector<Statement> after;
            for (const auto& [q, p] : entries) {
                if (p == 1) after.push_back(gate_statement("h", {}, {}, {q}, 1, false));
                if (p == 2) {
                    after.push_back(gate_statement("s", {}, {}, {q}, 1, false));
                    after.push_back(gate_statement("h", {}, {}, {q}, 1, false));
                }
            }
            // The list is built forwards and written backwards, so `s`, `h` for code 2 comes out
            // as `h`, `s`, which undoes the earlier `sdg`, `h`. Writing it forwards would leave
            // those qubits in the wrong basis.
            for (auto it = after.rbegin(); it != after.rend(); ++it) written.push_back(std::move(*it));
        }
    }
    if (auto appended = append_steps(context, std::move(written), steps, where); !appended) {
        return std::move(appended).take_diagnostic();
    }
    // The outputs name the same qubit indices as the inputs: a gate gives new values, not new
    // qubits.
    return qubit_values(targets, controls);
}

// The pointer leads into `value` itself, so it holds only as long as that value is neither moved
// from nor destroyed.
JeffResult<const JeffValue::Qureg*> expect_register(const JeffValue& value, const JeffWhere& where) {
    const auto* reg = std::get_if<JeffValue::Qureg>(&value.v);
    if (!reg) return jeff_refusal_at(where, "a qubit register is expected", "Q713");
    return reg;
}

// Filled by push_back because a braced list can only copy its elements, while these are moved.
std::vector<JeffValue> values(JeffValue a) {
    std::vector<JeffValue> v;
    v.push_back(std::move(a));
    return v;
}
std::vector<JeffValue> values(JeffValue a, JeffValue b) {
    std::vector<JeffValue> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    return v;
}

}  // namespace

// Counts first and tests afterwards, so exactly jeff_step_limit steps are accepted and the next
// one is refused. The count belongs to the whole context. Gates, measurements and resets are
// charged; allocations, frees and register operations in this code are not.
JeffStatus jeff_charge_step(JeffReadContext& context, const JeffWhere& where) {
    ++context.steps_written;
    if (context.steps_written > jeff_step_limit) {
        return jeff_refusal_at(where, "the module runs to more than the " + std::to_string(jeff_step_limit) +
                                          " gates the reader writes", "Q210");
    }
    return {};
}

// Reads one qubit operation. Kind 6 goes to gate_arm before the input count is checked, since its
// count depends on the gate; the other kinds take no input for an allocation and exactly one qubit
// otherwise. Kinds 3, 4 and 5 also append a statement to `steps`, while 0, 1 and 2 only deal in
// values.
JeffResult<std::vector<JeffValue>> read_jeff_qubit_op(JeffReadContext& context, std::uint16_t kind, const JeffGate* gate,
                                                      std::vector<JeffValue> inputs, std::vector<Statement>& steps,
                                                      const JeffWhere& where) {
    if (kind == 6) return gate_arm(context, gate, std::move(inputs), steps, where);
    if (kind > 6) {
        return jeff_refusal_at(where, "a qubit operation of kind " + std::to_string(kind) + ", which the schema does not have", "Q700");
    }
    const std::size_t takes = kind == 0 ? 0 : 1;
    if (inputs.size() != takes) {
        return jeff_refusal_at(where, "the operation takes " + std::to_string(takes) + " values and is given " +
                                          std::to_string(inputs.size()), "Q713");
    }
    if (kind == 0) {
        // Refuses once the count has reached the limit, so the highest index given out is the
        // limit minus 1.
        if (context.qubits >= jeff_qubit_limit) {
            return jeff_refusal_at(where, "more qubits than the reader takes (" + std::to_string(jeff_qubit_limit) + ")", "Q111");
        }
        // The old count is the new qubit's index: the first is 0, the next 1.
        return values(JeffValue{JeffValue::Qubit{context.qubits++}});
    }
    const auto* qubit = std::get_if<JeffValue::Qubit>(&inputs[0].v);
    if (!qubit) return jeff_refusal_at(where, "a qubit is expected", "Q713");
    const std::uint32_t q = qubit->index;
    // The qubit value ends here and no statement is written. context.qubits is not lowered, so a
    // later allocation gets a fresh index and not this one.
    if (kind == 1 || kind == 2) return std::vector<JeffValue>{};
    if (kind == 5) {
        if (auto charged = jeff_charge_step(context, where); !charged) return std::move(charged).take_diagnostic();
        std::vector<Statement> written;
        written.push_back(reset_statement(q));
        if (auto appended = append_steps(context, std::move(written), steps, where); !appended) {
            return std::move(appended).take_diagnostic();
        }
        // The qubit lives on after a reset, under the same index.
        return values(JeffValue{JeffValue::Qubit{q}});
    }
    // Each measurement read takes a new classical bit, so an earlier result is not overwritten by
    // measuring the same qubit again.
    const std::uint32_t bit = context.bits++;
    if (auto charged = jeff_charge_step(context, where); !charged) return std::move(charged).take_diagnostic();
    std::vector<Statement> written;
    written.push_back(measure_statement(q, bit));
    if (auto appended = append_steps(context, std::move(written), steps, where); !appended) {
        return std::move(appended).take_diagnostic();
    }
    // The outcome is not known on reading, so the one-bit integer carries a condition on the
    // measured bit in place of a known value.
    JeffValue measured{JeffValue::Int{{0, std::make_shared<const Cond>(cond_measured(bit))}, 1}};
    // Kind 3 ends the qubit and returns only the outcome; kind 4 returns the qubit first and the
    // outcome second.
    if (kind == 3) return values(std::move(measured));
    return values(JeffValue{JeffValue::Qubit{q}}, std::move(measured));
}

// Reads one register operation. It has no list of steps to write to: the cases only rearrange
// which value holds which qubit. Those that change slots work on a copy of the input register and
// return that copy, so a refusal halfway leaves no half-changed register behind.
JeffResult<std::vector<JeffValue>> read_jeff_qureg_op(JeffReadContext& context, std::uint16_t kind,
                                                      std::vector<JeffValue> inputs, const JeffWhere& where) {
    if (kind > 10) {
        return jeff_refusal_at(where, "a register operation of kind " + std::to_string(kind) + ", which the schema does not have", "Q700");
    }
    // Input counts by kind. The range test above keeps the index inside the table, and the 0 for
    // kind 9 is not used, since that kind takes any number of qubits.
    static constexpr std::size_t takes[] = {1, 1, 2, 3, 3, 3, 1, 2, 2, 0, 1};
    if (kind != 9 && inputs.size() != takes[kind]) {
        return jeff_refusal_at(where, "the register operation takes " + std::to_string(takes[kind]) + " values and is given " +
                                          std::to_string(inputs.size()), "Q713");
    }
    // Sizes and indices go through jeff_known_integer, and each case passes its refusal on. It
    // refers to `inputs` directly, so it must be called before an input is moved away.
    const auto index_of = [&](std::size_t k, const char* what) { return jeff_known_integer(&inputs[k], where, what); };
    switch (kind) {
        case 0: {
            auto size = index_of(0, "a register's size");
            if (!size) return std::move(size).take_diagnostic();
            auto reg = jeff_alloc_register(context, *size, where);
            if (!reg) return std::move(reg).take_diagnostic();
            return values(std::move(*reg));
        }
        case 1:
        case 10: {
            // The register is fetched only to check its type. Nothing is returned, which ends the
            // value and the qubits in it.
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            return std::vector<JeffValue>{};
        }
        case 2: {
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            auto index = index_of(1, "an index");
            if (!index) return std::move(index).take_diagnostic();
            // The first star opens the result and the second follows the pointer, giving a copy to
            // work on.
            JeffValue::Qureg r = **reg;
            // The range is tested before the slot is read below. Index 4 of a register of 4 is
            // refused.
            if (*index >= r.slots.size()) {
                return jeff_refusal_at(where, "index " + std::to_string(*index) + " of a register of " + std::to_string(r.slots.size()), "Q107");
            }
            const QubitSlot slot = r.slots[*index];
            if (!slot.present) return jeff_refusal_at(where, "slot " + std::to_string(*index) + " of the register is empty", "Q713");
            // The slot is emptied as its qubit is handed out, so the returned register does not
            // hold a qubit that is also loose. The register keeps its size, and kind 3 can fill
            // the slot again.
            r.slots.set(*index, QubitSlot{});
            return values(JeffValue{std::move(r)}, JeffValue{JeffValue::Qubit{slot.qubit}});
        }
        case 3: {
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            auto index = index_of(1, "an index");
            if (!index) return std::move(index).take_diagnostic();
            const auto* qubit = std::get_if<JeffValue::Qubit>(&inputs[2].v);
            if (!qubit) return jeff_refusal_at(where, "a qubit is expected", "Q713");
            JeffValue::Qureg r = **reg;
            if (*index >= r.slots.size()) {
                return jeff_refusal_at(where, "index " + std::to_string(*index) + " of a register of " + std::to_string(r.slots.size()), "Q107");
            }
            // Filling an occupied slot would drop the qubit already there, so it is refused.
            if (r.slots[*index].present) {
                return jeff_refusal_at(where, "slot " + std::to_string(*index) + " of the register is filled already", "Q713");
            }
            r.slots.set(*index, QubitSlot{true, qubit->index});
            return values(JeffValue{std::move(r)});
        }
        case 4: {
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            auto start = index_of(1, "a slice's start");
            if (!start) return std::move(start).take_diagnostic();
            auto length = index_of(2, "a slice's length");
            if (!length) return std::move(length).take_diagnostic();
            JeffValue::Qureg r = **reg;
            const std::uint64_t n = r.slots.size();
            // Testing start first makes n - start valid, and comparing length with that difference
            // avoids a sum that could wrap. For n = 8, start 6 with length 3 is refused as 3 > 2,
            // while start 8 with length 0 passes and gives an empty slice.
            if (*start > n || *length > n - *start) {
                return jeff_refusal_at(where, "a slice [" + std::to_string(*start) + ", " + std::to_string(*start) + "+" + std::to_string(*length) +
                                                  ") of a register of " + std::to_string(n), "Q107");
            }
            // The slice has to be taken before the loop empties its slots. From 5 slots, start 1
            // and length 2 give a part of 2, and the rest still has 5 slots with 1 and 2 empty.
            JeffValue::Qureg part{r.slots.slice(*start, *length)};
            for (std::uint64_t i = 0; i < *length; ++i) r.slots.set(*start + i, QubitSlot{});
            return values(JeffValue{std::move(r)}, JeffValue{std::move(part)});
        }
        case 5: {
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            auto start = index_of(1, "a slice's start");
            if (!start) return std::move(start).take_diagnostic();
            auto slice = expect_register(inputs[2], where);
            if (!slice) return std::move(slice).take_diagnostic();
            JeffValue::Qureg r = **reg;
            const std::uint64_t n = r.slots.size();
            const std::uint64_t m = (*slice)->slots.size();
            if (*start > n || m > n - *start) {
                return jeff_refusal_at(where, "a slice of " + std::to_string(m) + " at " + std::to_string(*start) + " in a register of " +
                                                  std::to_string(n), "Q107");
            }
            // The reverse of kind 4. An empty slot in the slice leaves the target slot as it is,
            // and only a filled slot meeting a filled one is refused.
            for (std::uint64_t i = 0; i < m; ++i) {
                const QubitSlot slot = (*slice)->slots[i];
                if (!slot.present) continue;
                if (r.slots[*start + i].present) {
                    return jeff_refusal_at(where, "slot " + std::to_string(*start + i) + " of the register is filled already", "Q713");
                }
                r.slots.set(*start + i, slot);
            }
            return values(JeffValue{std::move(r)});
        }
        case 6: {
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            // Read before the return statement because `reg` points into inputs[0], which is moved
            // there, and the order in which the arguments are evaluated is not fixed.
            const std::uint64_t n = (*reg)->slots.size();
            return values(std::move(inputs[0]), JeffValue::constant(n, 32));
        }
        case 7: {
            auto reg = expect_register(inputs[0], where);
            if (!reg) return std::move(reg).take_diagnostic();
            auto index = index_of(1, "an index");
            if (!index) return std::move(index).take_diagnostic();
            const std::uint64_t n = (*reg)->slots.size();
            // A split at n itself is allowed and leaves the second part empty; at 0 the first part
            // is empty. Five slots split at 2 give parts of 2 and 3.
            if (*index > n) {
                return jeff_refusal_at(where, "a split at " + std::to_string(*index) + " of a register of " + std::to_string(n), "Q107");
            }
            JeffValue::Qureg before{(*reg)->slots.slice(0, *index)};
            JeffValue::Qureg after{(*reg)->slots.slice(*index, n - *index)};
            return values(JeffValue{std::move(before)}, JeffValue{std::move(after)});
        }
        case 8: {
            auto a = expect_register(inputs[0], where);
            if (!a) return std::move(a).take_diagnostic();
            auto b = expect_register(inputs[1], where);
            if (!b) return std::move(b).take_diagnostic();
            JeffValue::Qureg joined = **a;
            // Slots of the second register are added in order, empty ones included, so its slot i
            // ends up at the first register's size plus i.
            for (std::size_t i = 0; i < (*b)->slots.size(); ++i) joined.slots.push_back((*b)->slots[i]);
            return values(JeffValue{std::move(joined)});
        }
        // Only kind 9 arrives here, as the range test and the cases above take the rest. Slots
        // follow the order of the inputs, and with no inputs the result is an empty register.
        default: {
            JeffValue::Qureg made;
            for (const JeffValue& input : inputs) {
                const auto* qubit = std::get_if<JeffValue::Qubit>(&input.v);
                if (!qubit) return jeff_refusal_at(where, "a qubit is expected", "Q713");
                made.slots.push_back(QubitSlot{true, qubit->index});
            }
            return values(JeffValue{std::move(made)});
        }
    }
}

}  // namespace vop::jeff
