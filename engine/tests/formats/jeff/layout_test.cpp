/*
 * Writes Cap'n Proto structs by hand, encodes them, reads them back and checks how the jeff layout
 * readers decode operations and value types. `Built` carries a struct through the encoder and the
 * message reader; the small builders and the tests put kinds, flags and pointers at raw positions,
 * which must match those the readers use. `set_u16` and `set_u32` count in bytes, `set_bits` in
 * bits. Several structs are shorter than a full one, because a field past the end has to read as
 * its default.
 */
#include "formats/jeff/layout.hpp"

#include <utility>

#include <gtest/gtest.h>

#include "formats/capnp/builder.hpp"

namespace vop::jeff {
namespace {

using capnp::new_struct_value;
using capnp::PointerValue;
using capnp::StructValue;

// Builds a message whose root is `root`, and reads the root back.
struct Built {
    // Kept as a member because the segment is made from a pointer into this buffer, which has to
    // live as long as `message` and `root` are in use.
    std::vector<std::uint8_t> bytes;
    capnp::CapnpMessage message;
    capnp::CapnpStruct root;

    explicit Built(const StructValue& value) : bytes(capnp::capnp_build_message(value)) {
        // A one-segment Cap'n Proto stream starts with 8 bytes of framing, the segment count and
        // size; the segment's words follow.
        message.segments.emplace_back(bytes.data() + 8, bytes.size() - 8);
        auto read = capnp::capnp_read_struct(message, 0, 0, 0);
        // The result has two layers: the read can fail, or succeed without giving a struct. Either
        // one ends the test, as there is no root to check.
        if (!read || !*read) throw std::logic_error("the test's message does not read");
        root = **read;
    }
};

PointerValue u32s(std::vector<std::uint32_t> values) {
    PointerValue p;
    p.content = PointerValue::U32List{std::move(values)};
    return p;
}

// Puts the kind at byte 0 and the instruction at pointer 3. With fewer than four pointers the
// instruction is dropped, which gives a struct too short to have that field.
StructValue operation(std::uint16_t kind, std::optional<StructValue> instruction, std::uint16_t pointers = 4) {
    StructValue op = new_struct_value(1, pointers);
    op.set_u16(0, kind);
    if (instruction && pointers > 3) op.pointers[3] = capnp::pointer_to(std::move(*instruction));
    return op;
}

// Success comes back as the string `read`, so an operation that decodes unexpectedly shows up as a
// plain mismatch.
std::string operation_error(const StructValue& op) {
    Built b(op);
    auto read = jeff_read_operation(b.root);
    return read ? std::string("read") : read.error();
}

// Kind 6 is the qubit operation that carries a gate, at pointer 0. Without a gate the struct has
// no pointer section.
StructValue qubit_gate(std::optional<StructValue> gate) {
    StructValue q = new_struct_value(1, gate ? 1 : 0);
    q.set_u16(0, 6);
    if (gate) q.pointers[0] = capnp::pointer_to(std::move(*gate));
    return q;
}

TEST(JeffLayout, OperationFailuresInTheirOrder) {
    // This operation lacks an instruction too, so the message shows that the kind is checked
    // first.
    EXPECT_EQ(operation_error(operation(9, std::nullopt)), "an instruction of kind 9, which the schema does not have");
    EXPECT_EQ(operation_error(operation(0, new_struct_value(1, 0), 3)), "an operation with no instruction");
    EXPECT_EQ(operation_error(operation(0, qubit_gate(std::nullopt))), "a gate with no gate");
    // A gate's kind lies at byte 2, unlike the kind of an operation, which is at byte 0.
    StructValue bad_form = new_struct_value(1, 0);
    bad_form.set_u16(2, 3);
    EXPECT_EQ(operation_error(operation(0, qubit_gate(std::move(bad_form)))),
              "a gate of kind 3, which the schema does not have");
    StructValue flow = new_struct_value(1, 2);
    flow.set_u16(0, 3);
    EXPECT_EQ(operation_error(operation(6, std::move(flow))),
              "a control-flow operation of kind 3, which the schema does not have");
    StructValue no_body = new_struct_value(1, 0);
    no_body.set_u16(0, 1);
    EXPECT_EQ(operation_error(operation(6, std::move(no_body))), "a `for` with no body");
    // One pointer has room for the `before` region only; the `after` pointer lies past the end and
    // counts as missing.
    StructValue half_while = new_struct_value(1, 1);
    half_while.set_u16(0, 2);
    half_while.pointers[0] = capnp::pointer_to(new_struct_value(0, 4));
    EXPECT_EQ(operation_error(operation(6, std::move(half_while))), "a `while` with no `after` region");
    // A 32-bit list has element size code 4 in Cap'n Proto. It is refused where 16-bit elements
    // are expected, not narrowed.
    StructValue int16 = new_struct_value(1, 1);
    int16.set_u16(0, 2);
    int16.pointers[0] = u32s({1});
    EXPECT_EQ(operation_error(operation(3, std::move(int16))),
              "a list of element size 4 where a list of 16-bit values is expected");
    StructValue set_index = new_struct_value(1, 1);
    set_index.set_u16(0, 7);
    set_index.pointers[0] = capnp::pointer_to(new_struct_value(0, 1));
    EXPECT_EQ(operation_error(operation(3, std::move(set_index))), "a struct where a list is expected");
}

TEST(JeffLayout, GateAndConstantDefaults) {
    // The gate has no data section, so its kind, code, controls, adjoint flag and power all read
    // as zero.
    Built plain(operation(0, qubit_gate(new_struct_value(0, 1))));
    auto gate = jeff_read_operation(plain.root);
    ASSERT_TRUE(gate);
    const auto& g = std::get<JeffInstruction::GateOp>(gate->instruction.op).gate;
    EXPECT_EQ(std::get<JeffGate::WellKnown>(g.form).code, 0);
    EXPECT_EQ(g.control_qubits, 0);
    EXPECT_FALSE(g.adjoint);
    EXPECT_EQ(g.power, 0);

    // Two data words are needed because the power starts at bit 64. In the first word the controls
    // fill byte 6 (bit 48) and the adjoint flag is the lowest bit of byte 7 (bit 56).
    StructValue rotation = new_struct_value(2, 1);
    rotation.set_u16(2, 2);
    rotation.set_bits(56, 1, 1);
    rotation.set_bits(48, 8, 2);
    rotation.set_bits(64, 8, 3);
    Built ppr(operation(0, qubit_gate(std::move(rotation))));
    auto read = jeff_read_operation(ppr.root);
    ASSERT_TRUE(read);
    const auto& r = std::get<JeffInstruction::GateOp>(read->instruction.op).gate;
    // The Pauli list's pointer was left null, which reads as an empty list, not as an error.
    EXPECT_TRUE(std::get<JeffGate::PauliProductRotation>(r.form).paulis.empty());
    EXPECT_TRUE(r.adjoint);
    EXPECT_EQ(r.control_qubits, 2);
    EXPECT_EQ(r.power, 3);

    // An int64 constant with its value field absent reads 0; an int32 constant reads its value.
    for (const auto& [kind, value] : {std::pair<std::uint16_t, std::uint32_t>{4, 0}, {3, 77}}) {
        // The single data word holds the kind at byte 2 and a 32-bit value at byte 4, which leaves
        // no room for a 64-bit value.
        StructValue constant = new_struct_value(1, 0);
        constant.set_u16(2, kind);
        if (value != 0) constant.set_u32(4, value);
        Built built(operation(2, std::move(constant)));
        auto read_constant = jeff_read_operation(built.root);
        ASSERT_TRUE(read_constant);
        EXPECT_EQ(std::get<JeffInstruction::IntOp>(read_constant->instruction.op).value, value);
    }

    StructValue branch_switch = new_struct_value(1, 1);
    PointerValue branches;
    std::vector<StructValue> regions;
    regions.push_back(new_struct_value(0, 4));
    // The 0 and 4 are the data words and pointers of each element and agree with the region struct
    // above.
    branches.content = PointerValue::CompositeList{std::move(regions), 0, 4};
    branch_switch.pointers[0] = std::move(branches);
    Built sw(operation(6, std::move(branch_switch)));
    auto s = jeff_read_operation(sw.root);
    ASSERT_TRUE(s);
    const auto& switched = std::get<JeffInstruction::Switch>(s->instruction.op);
    EXPECT_EQ(switched.branches.size(), 1u);
    // The switch has one pointer, taken by the branches, so the default lies past the end and
    // reads as absent.
    EXPECT_FALSE(switched.fallback);
}

TEST(JeffLayout, ValueTypes) {
    const auto decl = [](std::optional<StructValue> type, std::uint16_t pointers = 2) {
        // Without pointers the struct gets one data word, so it is never of size zero.
        StructValue d = new_struct_value(pointers == 0 ? 1 : 0, pointers);
        if (type && pointers > 0) d.pointers[0] = capnp::pointer_to(std::move(*type));
        return d;
    };
    const auto read = [](const StructValue& d) {
        Built b(d);
        return jeff_value_types_next(b.root);
    };
    auto qubit = read(decl(new_struct_value(0, 1)));
    ASSERT_TRUE(qubit);
    EXPECT_EQ(qubit->kind, JeffTypeKind::Qubit);
    auto none = read(decl(std::nullopt, 0));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "a value with no type");
    // The array's length tag at byte 4 says that a length is present, but the number would lie
    // past the only data word. It reads as 0, which differs from having no length.
    StructValue array = new_struct_value(1, 0);
    array.set_u16(0, 3);
    array.set_u16(4, 1);
    auto short_length = read(decl(std::move(array)));
    ASSERT_TRUE(short_length);
    EXPECT_EQ(short_length->length, std::optional<std::uint32_t>(0));
    StructValue bad = new_struct_value(2, 0);
    bad.set_u16(0, 3);
    bad.set_u16(4, 2);
    auto bad_length = read(decl(std::move(bad)));
    ASSERT_FALSE(bad_length);
    EXPECT_EQ(bad_length.error(), "a length of kind 2, which the schema does not have");
    StructValue kind6 = new_struct_value(1, 0);
    kind6.set_u16(0, 6);
    auto unknown = read(decl(std::move(kind6)));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "a type of kind 6, which the schema does not have");
    // A register keeps its length tag at byte 2 and the length at byte 4, so one word holds both.
    StructValue reg = new_struct_value(1, 0);
    reg.set_u16(0, 1);
    reg.set_u16(2, 1);
    reg.set_u32(4, 4);
    auto qureg = read(decl(std::move(reg)));
    ASSERT_TRUE(qureg);
    EXPECT_EQ(jeff_type_text(*qureg), "Qureg(Some(4))");
    EXPECT_EQ(jeff_type_text(JeffType{JeffTypeKind::Int, 8, 0, std::nullopt}), "Int(8)");
    EXPECT_EQ(jeff_type_text(JeffType{JeffTypeKind::IntArray, 1, 0, std::nullopt}), "IntArray(1, None)");
}

}  // namespace
}  // namespace vop::jeff
