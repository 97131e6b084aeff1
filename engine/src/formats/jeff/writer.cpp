/*
 * Writes a program without branches as a jeff module holding one function. Every qubit, bit,
 * register and parameter is a numbered value, and an operation on a qubit takes its present value
 * and defines a new one, so `JeffBuilder` tracks which value stands for each qubit. `write_jeff`
 * refuses jumps, allocates the qubits and a bit register, emits the steps in order, and releases
 * the qubits that no measurement consumed. The structs are then nested from the inside out and
 * serialised, after the last value has been defined.
 */
#include "formats/jeff/writer.hpp"

#include <numbers>
#include <optional>
#include <string>

#include "formats/capnp/builder.hpp"
#include "formats/dropped_statements.hpp"
#include "formats/jeff/layout.hpp"

namespace vop::jeff {

using capnp::new_struct_value;
using capnp::PointerValue;
using capnp::StructValue;
using qasm::GateKind;

namespace {

constexpr std::string_view refusal_text =
    "this program branches on what it measured: the jeff writer writes programs whose steps are gates, "
    "measurements and resets, without conditions";

PointerValue jeff_writer_id_list(std::vector<std::uint32_t> ids) {
    PointerValue p;
    p.content = PointerValue::U32List{std::move(ids)};
    return p;
}

PointerValue text_value(std::string text) {
    PointerValue p;
    p.content = PointerValue::Text{std::move(text)};
    return p;
}

// Takes the section sizes from the shared layout; the offsets and pointer numbers set afterwards
// must fit inside them.
StructValue sized(JeffSizes sizes) { return new_struct_value(sizes.data_words, sizes.pointers); }

// The gate a `jeff_push_gate` writes: a well-known code or the Pauli codes of a rotation.
struct GateForm {
    // When set it decides the form, and `paulis` is ignored.
    std::optional<WellKnownGate> well_known;
    std::vector<std::uint16_t> paulis;
};

// Collects the value types and operations of the function being written. Value ids are indexes
// into `types`, while the gate methods take program qubit numbers and translate them through
// `current`.
class JeffBuilder {
public:
    // Entry i declares value i, so entries are only appended, never reordered or removed.
    std::vector<JeffType> types;
    // In execution order: an operation must be pushed after those that define its inputs.
    std::vector<StructValue> operations;
    std::vector<std::uint32_t> current;  // each qubit's value now

    // The new id is the old size, so a fresh builder hands out 0, 1, 2 and so on. `write_jeff`
    // relies on this for the first qubits.
    std::uint32_t define(JeffType type) {
        types.push_back(type);
        return static_cast<std::uint32_t>(types.size() - 1);
    }
    std::uint32_t define_qubit() { return define(JeffType{JeffTypeKind::Qubit, 0, 0, std::nullopt}); }

    // Takes value ids, not qubit numbers, and the outputs must already have been defined. Pointers
    // 0 and 1 hold inputs and outputs, 3 holds the instruction, and 2 is left unset.
    void push_operation(JeffInstructionKind instruction, std::vector<std::uint32_t> inputs,
                        std::vector<std::uint32_t> outputs, StructValue instruction_struct) {
        StructValue op = sized(operation_sizes);
        op.set_u16(0, static_cast<std::uint16_t>(instruction));
        op.pointers[0] = jeff_writer_id_list(std::move(inputs));
        op.pointers[1] = jeff_writer_id_list(std::move(outputs));
        op.pointers[3] = capnp::pointer_to(std::move(instruction_struct));
        operations.push_back(std::move(op));
    }

    void push_qubit_op(std::uint16_t kind, std::optional<StructValue> gate, std::vector<std::uint32_t> inputs,
                       std::vector<std::uint32_t> outputs) {
        StructValue op = sized(qubit_op_sizes);
        op.set_u16(0, kind);
        if (gate) op.pointers[0] = capnp::pointer_to(std::move(*gate));
        push_operation(JeffInstructionKind::Qubit, std::move(inputs), std::move(outputs), std::move(op));
    }

    // Emits the parameters as constants, then the gate, and moves every qubit involved to a new
    // value. With two qubits as values 0 and 1 and a bit register as value 2, a cx from qubit 0 to
    // qubit 1 has inputs 1, 0 (target first) and outputs 3, 4; `current` becomes 4, 3.
    void push_gate(const GateForm& form, const std::vector<std::uint32_t>& targets,
                   const std::vector<std::uint32_t>& controls, const std::vector<double>& parameters, bool adjoint) {
        StructValue gate = sized(gate_sizes);
        if (form.well_known) {
            gate.set_u16(0, static_cast<std::uint16_t>(*form.well_known));
        } else {
            gate.set_u16(2, 2);
            PointerValue paulis;
            paulis.content = PointerValue::U16List{form.paulis};
            gate.pointers[0] = std::move(paulis);
        }
        // `set_bits` counts in bits where `set_u16` counts in bytes: the control count fills bits
        // 48 to 55 and the adjoint flag is bit 56, just above it.
        gate.set_bits(48, 8, controls.size());
        gate.set_bits(56, 1, adjoint ? 1 : 0);

        std::vector<std::uint32_t> parameter_values;
        // A gate takes its angles as values, so each one needs its own constant operation, pushed
        // before the gate that reads it.
        for (const double parameter : parameters) {
            const std::uint32_t value = define(JeffType{JeffTypeKind::Float, 0, 1, std::nullopt});
            StructValue constant = sized(float_op_sizes);
            constant.set_u16(4, 1);
            constant.set_f64(8, parameter);
            push_operation(JeffInstructionKind::Float, {}, {value}, std::move(constant));
            parameter_values.push_back(value);
        }
        // Targets come before controls in both inputs and outputs; the control count in the gate
        // struct is what tells them apart.
        std::vector<std::uint32_t> qubits = targets;
        qubits.insert(qubits.end(), controls.begin(), controls.end());
        std::vector<std::uint32_t> inputs;
        inputs.reserve(qubits.size() + parameter_values.size());
        // Must read `current` before the loop below replaces its entries, or the gate would take
        // its own outputs as inputs.
        for (const std::uint32_t q : qubits) inputs.push_back(current[q]);
        // Parameters follow the qubits among the inputs and have no output.
        inputs.insert(inputs.end(), parameter_values.begin(), parameter_values.end());
        std::vector<std::uint32_t> outputs;
        outputs.reserve(qubits.size());
        for (const std::uint32_t q : qubits) {
            const std::uint32_t value = define_qubit();
            outputs.push_back(value);
            current[q] = value;
        }
        push_qubit_op(6, std::move(gate), std::move(inputs), std::move(outputs));
    }

    void push_well_known(WellKnownGate gate, std::vector<std::uint32_t> targets, std::vector<std::uint32_t> controls = {},
                         std::vector<double> parameters = {}, bool adjoint = false) {
        push_gate(GateForm{gate, {}}, targets, controls, parameters, adjoint);
    }
};

// Clips to the parameters present, so a shorter list is returned as it is and never read past its
// end.
std::vector<double> first_params(const qasm::Op& op, std::size_t n) {
    return std::vector<double>(op.params.begin(), op.params.begin() + static_cast<std::ptrdiff_t>(std::min(n, op.params.size())));
}

// Maps each gate kind to one or more well-known gates or a Pauli rotation. Operand order is the
// program's, with controls first, while the builder takes targets first, hence the swapped indexes
// in the controlled cases.
void write_gate(JeffBuilder& b, const qasm::Op& op) {
    using W = WellKnownGate;
    const auto& q = op.qubits;
    const auto& params = op.params;
    switch (op.kind) {
        case GateKind::Id: b.push_well_known(W::I, {q[0]}); break;
        case GateKind::X: b.push_well_known(W::X, {q[0]}); break;
        case GateKind::Y: b.push_well_known(W::Y, {q[0]}); break;
        case GateKind::Z: b.push_well_known(W::Z, {q[0]}); break;
        case GateKind::H: b.push_well_known(W::H, {q[0]}); break;
        case GateKind::S: b.push_well_known(W::S, {q[0]}); break;
        // There is no separate code for the inverse: S or T is written with the adjoint flag, here
        // and for Tdg.
        case GateKind::Sdg: b.push_well_known(W::S, {q[0]}, {}, {}, true); break;
        case GateKind::T: b.push_well_known(W::T, {q[0]}); break;
        case GateKind::Tdg: b.push_well_known(W::T, {q[0]}, {}, {}, true); break;
        // The square root of X equals Rx(π/2) times the phase e^(iπ/4). The second gate acts on no
        // qubit and carries only that phase; dropping it would change the operation by a global
        // factor.
        case GateKind::Sx:
            b.push_well_known(W::Rx, {q[0]}, {}, {std::numbers::pi / 2});
            b.push_well_known(W::Gphase, {}, {}, {std::numbers::pi / 4});
            break;
        // The inverse of the case above, so both angles change sign.
        case GateKind::Sxdg:
            b.push_well_known(W::Rx, {q[0]}, {}, {-std::numbers::pi / 2});
            b.push_well_known(W::Gphase, {}, {}, {-std::numbers::pi / 4});
            break;
        case GateKind::Rx: b.push_well_known(W::Rx, {q[0]}, {}, params); break;
        case GateKind::Ry: b.push_well_known(W::Ry, {q[0]}, {}, params); break;
        case GateKind::Rz: b.push_well_known(W::Rz, {q[0]}, {}, params); break;
        case GateKind::P: b.push_well_known(W::R1, {q[0]}, {}, params); break;
        case GateKind::U: b.push_well_known(W::U, {q[0]}, {}, params); break;
        case GateKind::Cx: b.push_well_known(W::X, {q[1]}, {q[0]}); break;
        case GateKind::Cy: b.push_well_known(W::Y, {q[1]}, {q[0]}); break;
        case GateKind::Cz: b.push_well_known(W::Z, {q[1]}, {q[0]}); break;
        case GateKind::Ch: b.push_well_known(W::H, {q[1]}, {q[0]}); break;
        case GateKind::Cp: b.push_well_known(W::R1, {q[1]}, {q[0]}, params); break;
        case GateKind::Crx: b.push_well_known(W::Rx, {q[1]}, {q[0]}, params); break;
        case GateKind::Cry: b.push_well_known(W::Ry, {q[1]}, {q[0]}, params); break;
        case GateKind::Crz: b.push_well_known(W::Rz, {q[1]}, {q[0]}, params); break;
        // The fourth parameter is a phase that applies only when the control is 1, which is the
        // same as a phase gate on the control itself. The op must therefore carry four parameters.
        case GateKind::Cu:
            b.push_well_known(W::U, {q[1]}, {q[0]}, first_params(op, 3));
            b.push_well_known(W::R1, {q[0]}, {}, {params[3]});
            break;
        case GateKind::Swap: b.push_well_known(W::Swap, {q[0], q[1]}); break;
        // Built from six gates whose order matters. Starting from qubit 0 in 1 and qubit 1 in 0, S
        // gives a factor i, and H, the two cx and the last H move the 1 to qubit 1: the result is
        // i times the swapped state.
        case GateKind::Iswap:
            b.push_well_known(W::S, {q[0]});
            b.push_well_known(W::S, {q[1]});
            b.push_well_known(W::H, {q[0]});
            b.push_well_known(W::X, {q[1]}, {q[0]});
            b.push_well_known(W::X, {q[0]}, {q[1]});
            b.push_well_known(W::H, {q[1]});
            break;
        case GateKind::Rxx:
        case GateKind::Ryy:
        case GateKind::Rzz: {
            // X, Y and Z have the codes 1, 2 and 3, given once for each of the two qubits.
            const std::uint16_t pauli = op.kind == GateKind::Rxx ? 1 : (op.kind == GateKind::Ryy ? 2 : 3);
            // The rotation is exp(iθP) while these gates are exp(-iθP/2), so the angle is
            // multiplied by -0.5: an rzz of π/2 is written with -π/4.
            b.push_gate(GateForm{std::nullopt, {pauli, pauli}}, {q[0], q[1]}, {}, {params[0] * -0.5}, false);
            break;
        }
        case GateKind::Ccx: b.push_well_known(W::X, {q[2]}, {q[0], q[1]}); break;
        case GateKind::Ccz: b.push_well_known(W::Z, {q[2]}, {q[0], q[1]}); break;
        case GateKind::Cswap: b.push_well_known(W::Swap, {q[1], q[2]}, {q[0]}); break;
    }
}

// The steps the writer walks: the step list, or the gates followed by the final measurements.
std::vector<qasm::Step> steps_of(const qasm::Program& program) {
    // An explicit step list wins, and `ops` then serves only as the table its gate steps index.
    if (program.steps) return *program.steps;
    std::vector<qasm::Step> steps;
    steps.reserve(program.ops.size() + program.measurements.size());
    for (std::uint64_t i = 0; i < program.ops.size(); ++i) steps.push_back(qasm::Step{qasm::Step::Gate{i}});
    for (const auto& m : program.measurements) steps.push_back(qasm::Step{qasm::Step::Measure{m.qubit, m.bit}});
    return steps;
}

// Produces one declaration per type in the same order, which ties each declaration to its value
// id.
std::vector<StructValue> value_declarations(const std::vector<JeffType>& types) {
    std::vector<StructValue> values;
    values.reserve(types.size());
    for (const JeffType& type : types) {
        StructValue t = sized(type_sizes);
        t.set_u16(0, static_cast<std::uint16_t>(type.kind));
        // Width (bits 16 to 23) and precision (bytes 2 and 3) share storage, so only the field
        // that belongs to the kind may be written.
        if (type.kind == JeffTypeKind::Int || type.kind == JeffTypeKind::IntArray) t.set_bits(16, 8, type.width);
        if (type.kind == JeffTypeKind::Float) t.set_u16(2, type.precision);
        if (type.kind == JeffTypeKind::IntArray && type.length) {
            // Marks the length as given; without it the number at byte 8 would not be read as one.
            t.set_u16(4, 1);
            t.set_u32(8, *type.length);
        }
        StructValue decl = sized(value_decl_sizes);
        decl.pointers[0] = capnp::pointer_to(std::move(t));
        values.push_back(std::move(decl));
    }
    return values;
}

// A composite list states one element size for all its structs, so `sizes` must be the sizes the
// elements were made with.
PointerValue composite(std::vector<StructValue> elements, JeffSizes sizes) {
    PointerValue p;
    p.content = PointerValue::CompositeList{std::move(elements), sizes.data_words, sizes.pointers};
    return p;
}

}  // namespace

qasm::QasmResult<JeffWritten> write_jeff(const qasm::Program& program) {
    JeffWritten written;
    // Runs before the refusals below and fills only the notes, leaving the program as it is.
    formats::note_dropped_statements(program, written.notes);

    const std::vector<qasm::Step> steps = steps_of(program);
    std::uint64_t bit_count = program.num_bits;
    for (const qasm::Step& step : steps) {
        if (step.kind() == qasm::Step::Kind::JumpIf || step.kind() == qasm::Step::Kind::Goto) {
            return qasm::Diagnostic{std::string(refusal_text), std::nullopt, "Q720"};
        }
        if (const auto* m = std::get_if<qasm::Step::Measure>(&step.payload)) {
            // The register must reach the highest bit measured even when fewer are declared: 2
            // declared bits and a measurement into bit 4 give 5. The addition is done in 64 bits
            // so that it cannot wrap.
            bit_count = std::max<std::uint64_t>(bit_count, std::uint64_t{m->bit} + 1);
        }
    }
    const auto k = static_cast<std::uint32_t>(bit_count);

    JeffBuilder b;
    b.current.resize(program.num_qubits);
    for (std::uint32_t q = 0; q < program.num_qubits; ++q) {
        b.current[q] = b.define_qubit();
        // `q` stands for the output value id, which equals the qubit number only because these are
        // the builder's first definitions. Defining anything before this loop would break that.
        b.push_qubit_op(0, std::nullopt, {}, {q});
    }
    const JeffType register_type{JeffTypeKind::IntArray, 1, 0, k};
    // The value id of the register as it is now; it stays empty when the program has no bits.
    std::optional<std::uint32_t> bits;
    if (k > 0) {
        bits = b.define(register_type);
        StructValue constant = sized(int_array_op_sizes);
        PointerValue falses;
        // Starting from all false makes a bit that is never measured come out as 0.
        falses.content = PointerValue::BitList{std::vector<bool>(k, false)};
        constant.pointers[0] = std::move(falses);
        b.push_operation(JeffInstructionKind::IntArray, {}, {*bits}, std::move(constant));
    }

    // The index of the last step that touches each qubit. The initial 0 also stands for an unused
    // qubit, which does no harm because the entry is consulted only for a qubit being measured,
    // and by then it has been set.
    std::vector<std::uint64_t> last_use(program.num_qubits, 0);
    for (std::uint64_t i = 0; i < steps.size(); ++i) {
        const auto& payload = steps[i].payload;
        if (const auto* g = std::get_if<qasm::Step::Gate>(&payload)) {
            // Controls count as uses too, since a gate gives new values to all its qubits.
            for (const std::uint32_t q : program.ops[g->op].qubits) last_use[q] = i;
        } else if (const auto* m = std::get_if<qasm::Step::Measure>(&payload)) {
            last_use[m->qubit] = i;
        } else if (const auto* r = std::get_if<qasm::Step::Reset>(&payload)) {
            last_use[r->qubit] = i;
        }
    }

    std::vector<bool> consumed(program.num_qubits, false);
    for (std::uint64_t i = 0; i < steps.size(); ++i) {
        const auto& payload = steps[i].payload;
        if (const auto* g = std::get_if<qasm::Step::Gate>(&payload)) {
            write_gate(b, program.ops[g->op]);
        } else if (const auto* m = std::get_if<qasm::Step::Measure>(&payload)) {
            const std::uint32_t bit = b.define(JeffType{JeffTypeKind::Int, 1, 0, std::nullopt});
            // A qubit's last use can be a measurement that ends it and yields only the bit. An
            // earlier one must also yield the qubit for later steps. For measure, x, measure on
            // one qubit, the last use is step 2, so the first measurement keeps the qubit and the
            // second consumes it.
            if (last_use[m->qubit] == i) {
                b.push_qubit_op(3, std::nullopt, {b.current[m->qubit]}, {bit});
                consumed[m->qubit] = true;
            } else {
                const std::uint32_t kept = b.define_qubit();
                b.push_qubit_op(4, std::nullopt, {b.current[m->qubit]}, {kept, bit});
                // Later steps must take the qubit as it is after the measurement, since the old
                // value has been used.
                b.current[m->qubit] = kept;
            }
            // The position in the register is itself an input value, so it needs a constant before
            // the store.
            const std::uint32_t index = b.define(JeffType{JeffTypeKind::Int, 32, 0, std::nullopt});
            StructValue constant = sized(int_op_sizes);
            constant.set_u16(2, 3);
            constant.set_u32(4, m->bit);
            b.push_operation(JeffInstructionKind::Int, {}, {index}, std::move(constant));
            // Storing a bit defines a new register instead of changing the old one. `bits` must
            // move on to it, or the next measurement would start from a register without this bit.
            const std::uint32_t next = b.define(register_type);
            StructValue set = sized(int_array_op_sizes);
            set.set_u16(0, 7);
            b.push_operation(JeffInstructionKind::IntArray, {*bits, index, bit}, {next}, std::move(set));
            bits = next;
        } else if (const auto* r = std::get_if<qasm::Step::Reset>(&payload)) {
            const std::uint32_t value = b.define_qubit();
            b.push_qubit_op(5, std::nullopt, {b.current[r->qubit]}, {value});
            // A reset also replaces the value, so later steps must not refer to the old one.
            b.current[r->qubit] = value;
        }
    }
    for (std::uint32_t q = 0; q < program.num_qubits; ++q) {
        // Releases the qubits still held, including those no step touched. A consumed qubit has no
        // value left to release, so it must be skipped.
        if (!consumed[q]) b.push_qubit_op(1, std::nullopt, {b.current[q]}, {});
    }

    StructValue body = sized(region_sizes);
    // No sources: the entry point takes no arguments and allocates its own qubits.
    body.pointers[0] = jeff_writer_id_list({});
    // Returning the last register value is what exposes the measurements, in the program's own bit
    // order; without bits the function returns nothing.
    body.pointers[1] = jeff_writer_id_list(bits ? std::vector<std::uint32_t>{*bits} : std::vector<std::uint32_t>{});
    body.pointers[2] = composite(std::move(b.operations), operation_sizes);

    // The data word stays zero, which makes this a function with a body whose name is string 0.
    StructValue function = sized(function_sizes);
    function.pointers[0] = capnp::pointer_to(std::move(body));
    // Must follow the last `define`, since a value without a declaration would be outside the
    // function's values.
    function.pointers[1] = composite(value_declarations(b.types), value_decl_sizes);

    StructValue module = sized(module_sizes);
    // With the major number left at 0 this makes version 0.3.1, a 0.3 that `read_jeff_module`
    // accepts. The entry point also stays 0, the only function.
    module.set_u32(8, 3);
    module.set_u32(12, 1);
    std::vector<StructValue> functions;
    functions.push_back(std::move(function));
    module.pointers[0] = composite(std::move(functions), function_sizes);
    PointerValue strings;
    // The function's zero name index points at this entry, so it has to stay first.
    strings.content = PointerValue::TextList{{"main"}};
    module.pointers[1] = std::move(strings);
    module.pointers[3] = text_value("vop-quantum");
    module.pointers[4] = text_value("0.9.0");

    written.bytes = capnp::capnp_build_message(module);
    return written;
}

}  // namespace vop::jeff
