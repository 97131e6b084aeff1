/*
 * Turns the Cap'n Proto structs of a jeff module into plain records of regions, operations and
 * value types. A region reads its operations, each operation picks a reader by its kind number,
 * and control flow reads further regions, so decoding recurses along the nesting. The first error
 * met is handed up unchanged and ends the whole decode. Value ids are copied without being
 * compared with a function's value list; that happens when the values are taken or defined during
 * evaluation. Types are decoded separately from a value declaration, together with their optional
 * lengths.
 */
#include "formats/jeff/layout.hpp"

#include <bit>

namespace vop::jeff {

using capnp::CapnpList;
using capnp::CapnpStruct;

namespace {

const char* type_name(JeffTypeKind kind) {
    // The order must follow the numbering of JeffTypeKind, since the enumerator is the index. A
    // kind decoded by jeff_value_types_next is at most 5 and so stays inside these six names.
    static constexpr const char* names[] = {"Qubit", "Qureg", "Int", "IntArray", "Float", "FloatArray"};
    return names[static_cast<int>(kind)];
}

std::string length_text(const std::optional<std::uint32_t>& length) {
    return length ? "Some(" + std::to_string(*length) + ")" : "None";
}

Result<std::vector<std::uint32_t>> id_list(const CapnpStruct& s, std::uint16_t i) {
    auto list = capnp::capnp_list_field(s, i);
    if (!list) return fail(list.error());
    // An absent list means no ids and is not an error; only a pointer that cannot be read fails.
    if (!*list) return std::vector<std::uint32_t>{};
    return capnp::capnp_read_u32_list(**list);
}

// A region pointed at by field i of `s`, decoded; absent when the field is absent.
Result<std::shared_ptr<JeffRegion>> region_field(const CapnpStruct& s, std::uint16_t i) {
    auto region = capnp::capnp_struct_field(s, i);
    if (!region) return fail(region.error());
    // Absence is returned as a null pointer, so the caller decides: a switch may lack its default
    // region, while loops refuse to go without theirs.
    if (!*region) return std::shared_ptr<JeffRegion>{};
    auto decoded = jeff_read_region(**region);
    if (!decoded) return fail(decoded.error());
    return std::make_shared<JeffRegion>(std::move(*decoded));
}

// Reads the gate of a qubit operation. The number at byte 2 has to be read first, because the
// forms share storage: the 16 bits at byte 0 belong to a well-known or a custom gate, and pointer
// 0 is the Pauli list of a rotation.
Result<JeffInstruction> read_gate_op(const CapnpStruct& qubit) {
    auto gate_struct = capnp::capnp_struct_field(qubit, 0);
    if (!gate_struct) return fail(gate_struct.error());
    if (!*gate_struct) return fail("a gate with no gate");
    const CapnpStruct& g = **gate_struct;
    JeffGate gate;
    const std::uint16_t form = capnp::capnp_u16_field(g, 2);
    if (form == 0) {
        gate.form = JeffGate::WellKnown{capnp::capnp_u16_field(g, 0)};
    } else if (form == 1) {
        gate.form = JeffGate::Custom{capnp::capnp_u16_field(g, 0), capnp::capnp_u8_field(g, 4),
                                     capnp::capnp_u8_field(g, 5)};
    } else if (form == 2) {
        auto list = capnp::capnp_list_field(g, 0);
        if (!list) return fail(list.error());
        JeffGate::PauliProductRotation rotation;
        // A missing Pauli list leaves the rotation with an empty one instead of failing.
        if (*list) {
            auto paulis = capnp::capnp_read_u16_list(**list);
            if (!paulis) return fail(paulis.error());
            rotation.paulis = std::move(*paulis);
        }
        gate.form = std::move(rotation);
    } else {
        return fail("a gate of kind " + std::to_string(form) + ", which the schema does not have");
    }
    gate.control_qubits = capnp::capnp_u8_field(g, 6);
    // These three fields apply to whichever form was read. The flag's offset counts bits, not
    // bytes: 56 is 7 * 8, the first bit of byte 7, between the byte fields at 6 and 8.
    gate.adjoint = capnp::capnp_bool_field(g, 56);
    gate.power = capnp::capnp_u8_field(g, 8);
    return JeffInstruction{JeffInstruction::GateOp{std::move(gate)}};
}

// Kinds 0 to 4 are constant arrays stored with elements of 1, 8, 16, 32 and 64 bits. Each needs
// the list reader of its own element size, and the results are widened into one 64-bit vector so
// that later code handles a single form. For a higher kind the list is left unread and values
// stays empty.
Result<JeffInstruction> read_int_array_op(const CapnpStruct& s) {
    JeffInstruction::IntArrayOp op;
    op.kind = capnp::capnp_u16_field(s, 0);
    op.width = capnp::capnp_u8_field(s, 2);
    auto list = capnp::capnp_list_field(s, 0);
    if (!list) return fail(list.error());
    // A constant array whose list is absent is an empty array.
    if (op.kind <= 4 && *list) {
        const CapnpList& l = **list;
        if (op.kind == 0) {
            auto bits = capnp::capnp_read_bits(l);
            if (!bits) return fail(bits.error());
            op.values.assign(bits->begin(), bits->end());
        } else if (op.kind == 1) {
            auto bytes = capnp::capnp_read_bytes(l);
            if (!bytes) return fail(bytes.error());
            op.values.assign(bytes->begin(), bytes->end());
        } else if (op.kind == 2) {
            auto values = capnp::capnp_read_u16_list(l);
            if (!values) return fail(values.error());
            op.values.assign(values->begin(), values->end());
        } else if (op.kind == 3) {
            auto values = capnp::capnp_read_u32_list(l);
            if (!values) return fail(values.error());
            op.values.assign(values->begin(), values->end());
        } else {
            auto values = capnp::capnp_read_u64_list(l);
            if (!values) return fail(values.error());
            // The elements already have the final type, so the vector is moved instead of copied
            // element by element.
            op.values = std::move(*values);
        }
    }
    return JeffInstruction{std::move(op)};
}

Result<JeffInstruction> read_float_array_op(const CapnpStruct& s) {
    JeffInstruction::FloatArrayOp op;
    op.kind = capnp::capnp_u16_field(s, 0);
    auto list = capnp::capnp_list_field(s, 0);
    if (!list) return fail(list.error());
    if (op.kind == 0 && *list) {
        auto values = capnp::capnp_read_u32_list(**list);
        if (!values) return fail(values.error());
        op.values.reserve(values->size());
        // The list is read as raw 32-bit patterns, which must be reinterpreted, not converted:
        // 0x3FC00000 becomes 1.5, where a numeric conversion would give 1069547520. Widening a
        // float to a double then keeps its value exactly.
        for (const std::uint32_t bits : *values) op.values.push_back(static_cast<double>(std::bit_cast<float>(bits)));
    } else if (op.kind == 1 && *list) {
        auto values = capnp::capnp_read_u64_list(**list);
        if (!values) return fail(values.error());
        op.values.reserve(values->size());
        // The same reinterpretation for 64-bit patterns, which need no widening. Kinds above 1
        // skip both branches and leave values empty.
        for (const std::uint64_t bits : *values) op.values.push_back(std::bit_cast<double>(bits));
    }
    return JeffInstruction{std::move(op)};
}

// Decodes a switch, a for or a while, calling jeff_read_region for each region inside. Pointer
// fields 0 and 1 change meaning with the kind, so the kind is read first.
Result<JeffInstruction> read_control_flow(const CapnpStruct& s) {
    const std::uint16_t kind = capnp::capnp_u16_field(s, 0);
    if (kind == 0) {
        JeffInstruction::Switch op;
        auto branches = capnp::capnp_read_struct_list(s, 0);
        if (!branches) return fail(branches.error());
        op.branches.reserve(branches->size());
        for (const CapnpStruct& branch : *branches) {
            auto region = jeff_read_region(branch);
            if (!region) return fail(region.error());
            // Branches keep the order of the list, so a branch's position remains its index.
            op.branches.push_back(std::move(*region));
        }
        auto fallback = region_field(s, 1);
        if (!fallback) return fail(fallback.error());
        // This may be null, so code that runs the switch has to test it before use.
        op.fallback = std::move(*fallback);
        return JeffInstruction{std::move(op)};
    }
    if (kind == 1) {
        auto body = region_field(s, 0);
        if (!body) return fail(body.error());
        // A body is demanded here, so a For made by this reader holds a non-null region; the same
        // goes for both regions of a While.
        if (!*body) return fail("a `for` with no body");
        return JeffInstruction{JeffInstruction::For{std::move(*body)}};
    }
    if (kind == 2) {
        auto before = region_field(s, 0);
        if (!before) return fail(before.error());
        if (!*before) return fail("a `while` with no `before` region");
        auto after = region_field(s, 1);
        if (!after) return fail(after.error());
        if (!*after) return fail("a `while` with no `after` region");
        return JeffInstruction{JeffInstruction::While{std::move(*before), std::move(*after)}};
    }
    return fail("a control-flow operation of kind " + std::to_string(kind) + ", which the schema does not have");
}

}  // namespace

// Gives the declared type as it appears in messages, such as the mismatch reported by
// jeff_define_value. Width 32 gives "Int(32)", an 8-bit array without a declared length gives
// "IntArray(8, None)", and a 64-bit float array of length 3 gives "FloatArray(64, Some(3))". A
// declared length of zero reads "Some(0)" and so stays distinct from none.
std::string jeff_type_text(const JeffType& type) {
    std::string text = type_name(type.kind);
    switch (type.kind) {
        case JeffTypeKind::Qubit: break;
        case JeffTypeKind::Qureg: text += "(" + length_text(type.length) + ")"; break;
        case JeffTypeKind::Int: text += "(" + std::to_string(type.width) + ")"; break;
        case JeffTypeKind::IntArray:
            text += "(" + std::to_string(type.width) + ", " + length_text(type.length) + ")";
            break;
        case JeffTypeKind::Float: text += "(" + std::to_string(type.precision) + ")"; break;
        case JeffTypeKind::FloatArray:
            text += "(" + std::to_string(type.precision) + ", " + length_text(type.length) + ")";
            break;
    }
    return text;
}

// Sources and targets are the ids through which values enter and leave the region. Operations stay
// in the order they are stored in; the order they run in is kept apart, in JeffReadContext.
Result<JeffRegion> jeff_read_region(const CapnpStruct& region) {
    JeffRegion decoded;
    auto sources = id_list(region, 0);
    if (!sources) return fail(sources.error());
    decoded.sources = std::move(*sources);
    auto targets = id_list(region, 1);
    if (!targets) return fail(targets.error());
    decoded.targets = std::move(*targets);
    auto operations = capnp::capnp_read_struct_list(region, 2);
    if (!operations) return fail(operations.error());
    decoded.operations.reserve(operations->size());
    for (const CapnpStruct& operation : *operations) {
        auto op = jeff_read_operation(operation);
        if (!op) return fail(op.error());
        decoded.operations.push_back(std::move(*op));
    }
    return decoded;
}

Result<JeffOperation> jeff_read_operation(const CapnpStruct& operation) {
    JeffOperation decoded;
    auto inputs = id_list(operation, 0);
    if (!inputs) return fail(inputs.error());
    decoded.inputs = std::move(*inputs);
    auto outputs = id_list(operation, 1);
    if (!outputs) return fail(outputs.error());
    decoded.outputs = std::move(*outputs);
    // The same pointer field serves all eight instruction kinds, and the kind number in the
    // operation's own data tells how to read the struct behind it.
    auto instruction = capnp::capnp_struct_field(operation, 3);
    if (!instruction) return fail(instruction.error());
    const std::uint16_t kind = capnp::capnp_u16_field(operation, 0);
    // The test precedes the cast to the enum, so the switch below meets only kinds it has a case
    // for.
    if (kind > 7) return fail("an instruction of kind " + std::to_string(kind) + ", which the schema does not have");
    if (!*instruction) return fail("an operation with no instruction");
    const CapnpStruct& s = **instruction;

    // The starting value counts as a success, so each case must assign to it. A case that forgot
    // would pass on a default instruction without an error.
    Result<JeffInstruction> read = JeffInstruction{};
    switch (static_cast<JeffInstructionKind>(kind)) {
        case JeffInstructionKind::Qubit: {
            const std::uint16_t qubit_kind = capnp::capnp_u16_field(s, 0);
            // Only kind 6 carries a gate struct to decode. Other numbers are kept as read and left
            // for the operation reader to interpret.
            read = qubit_kind == 6 ? read_gate_op(s) : Result<JeffInstruction>(JeffInstruction{JeffInstruction::QubitOp{qubit_kind}});
            break;
        }
        case JeffInstructionKind::Qureg:
            read = JeffInstruction{JeffInstruction::QuregOp{capnp::capnp_u16_field(s, 0)}};
            break;
        case JeffInstructionKind::Int: {
            JeffInstruction::IntOp op;
            op.kind = capnp::capnp_u16_field(s, 2);
            // The kind sits at byte 2, so constants of up to 16 bits fit before it at byte 0,
            // while the 32-bit and 64-bit ones lie at bytes 4 and 8, aligned to their size. Kinds
            // above 4 have no constant and leave value at its default.
            switch (op.kind) {
                case 0: op.value = capnp::capnp_bool_field(s, 0) ? 1 : 0; break;
                case 1: op.value = capnp::capnp_u8_field(s, 0); break;
                case 2: op.value = capnp::capnp_u16_field(s, 0); break;
                case 3: op.value = capnp::capnp_u32_field(s, 4); break;
                case 4: op.value = capnp::capnp_u64_field(s, 8); break;
                default: break;
            }
            read = JeffInstruction{op};
            break;
        }
        case JeffInstructionKind::IntArray: read = read_int_array_op(s); break;
        case JeffInstructionKind::Float: {
            JeffInstruction::FloatOp op;
            // The kind follows the 32-bit constant in bytes 0 to 3, and the 64-bit constant starts
            // at the next word, byte 8. Both end up as a double, and other kinds keep the default
            // value.
            op.kind = capnp::capnp_u16_field(s, 4);
            if (op.kind == 0) op.value = static_cast<double>(capnp::capnp_f32_field(s, 0));
            if (op.kind == 1) op.value = capnp::capnp_f64_field(s, 8);
            read = JeffInstruction{op};
            break;
        }
        case JeffInstructionKind::FloatArray: read = read_float_array_op(s); break;
        case JeffInstructionKind::ControlFlow: read = read_control_flow(s); break;
        case JeffInstructionKind::Call:
            // The number of the called function is stored unchecked, since the module's function
            // list is not at hand here.
            read = JeffInstruction{JeffInstruction::Call{capnp::capnp_u16_field(s, 0)}};
            break;
    }
    if (!read) return fail(read.error());
    decoded.instruction = std::move(*read);
    return decoded;
}

// Reads an optional length, where kind 0 is none and kind 1 is a number. Slots count in units of
// the field's own size, 2 bytes for the kind and 4 for the value: slots 1 and 1 of a register mean
// bytes 2 to 3 and 4 to 7, slots 2 and 2 of an array mean bytes 4 to 5 and 8 to 11.
Result<std::optional<std::uint32_t>> jeff_read_length(const CapnpStruct& s, std::uint32_t kind_slot,
                                                      std::uint32_t value_slot) {
    const std::uint32_t kind_byte = kind_slot * 2;
    // Cap'n Proto lets a struct be shorter than its schema, with missing fields taking their
    // defaults. A data section that ends before the kind therefore means no length, not an error.
    if (kind_byte + 2 > 8u * s.data_words) return std::optional<std::uint32_t>{};
    const std::uint16_t kind = capnp::capnp_u16_field(s, kind_byte);
    if (kind == 0) return std::optional<std::uint32_t>{};
    if (kind == 1) return std::optional<std::uint32_t>{capnp::capnp_u32_field(s, value_slot * 4)};
    return fail("a length of kind " + std::to_string(kind) + ", which the schema does not have");
}

// Decodes the type of one declared value. Members that the kind does not use keep their defaults.
Result<JeffType> jeff_value_types_next(const CapnpStruct& value_decl) {
    auto type_struct = capnp::capnp_struct_field(value_decl, 0);
    if (!type_struct) return fail(type_struct.error());
    if (!*type_struct) return fail("a value with no type");
    const CapnpStruct& t = **type_struct;
    const std::uint16_t kind = capnp::capnp_u16_field(t, 0);
    // This bound makes the cast below valid and also keeps type_name inside its table.
    if (kind > 5) return fail("a type of kind " + std::to_string(kind) + ", which the schema does not have");
    JeffType type;
    type.kind = static_cast<JeffTypeKind>(kind);
    // It starts as a successful "no length", so kinds that have none pass the error test after the
    // switch.
    Result<std::optional<std::uint32_t>> length = std::optional<std::uint32_t>{};
    switch (type.kind) {
        case JeffTypeKind::Qubit: break;
        case JeffTypeKind::Qureg: length = jeff_read_length(t, 1, 1); break;
        case JeffTypeKind::Int: type.width = capnp::capnp_u8_field(t, 2); break;
        case JeffTypeKind::IntArray:
            type.width = capnp::capnp_u8_field(t, 2);
            // An array keeps its element width or precision from byte 2, where a register has its
            // length kind, so the length moves one slot further on.
            length = jeff_read_length(t, 2, 2);
            break;
        case JeffTypeKind::Float: type.precision = capnp::capnp_u16_field(t, 2); break;
        case JeffTypeKind::FloatArray:
            type.precision = capnp::capnp_u16_field(t, 2);
            length = jeff_read_length(t, 2, 2);
            break;
    }
    if (!length) return fail(length.error());
    type.length = *length;
    return type;
}

}  // namespace vop::jeff
