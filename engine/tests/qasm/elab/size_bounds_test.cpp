/*
 * Checks the size estimates for classical values and the limits they are charged against.
 * Estimates come either from a type, before a value exists, or from a value itself. A charge then
 * tests the size against a per-value limit and a running total in the context, and adds statements
 * for large values.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

// An empty width stands for a bit declared without a size, estimated as one bit.
ValueType bit_type(std::optional<std::uint32_t> width) {
    ValueType type;
    type.kind = ValueTypeKind::Bit;
    type.width = width;
    return type;
}

ValueType array_of(ValueType element, std::vector<std::uint64_t> sizes) {
    ValueType type;
    type.kind = ValueTypeKind::Array;
    type.element = Owned<ValueType>(std::move(element));
    type.sizes = std::move(sizes);
    return type;
}

TEST(SizeBounds, Estimates) {
    EXPECT_EQ(qasm_type_bytes(ValueType{}).bytes, 32u);
    EXPECT_EQ(qasm_type_bytes(bit_type(std::nullopt)).bytes, 33u);
    EXPECT_EQ(qasm_type_bytes(bit_type(10)).bytes, 42u);
    // The sizes are applied in the order listed: 32 * 2 + 32 is 96, then 96 * 3 + 32 is 320. The
    // opposite order would give 288.
    EXPECT_EQ(qasm_type_bytes(array_of(ValueType{}, {2, 3})).bytes, (32u * 2 + 32) * 3 + 32);
    const TypeBytes huge = qasm_type_bytes(array_of(ValueType{}, {4294967295u, 4294967295u, 4294967295u}));
    // The product is near 2 to the 96th, too large for 64 bits, so the estimate reports itself
    // unknown instead of wrapping to a small number.
    EXPECT_FALSE(huge.known);
    EXPECT_EQ(qasm_value_bytes(ClassicalValue::bits(std::vector<std::uint8_t>(100))), 132u);
    EXPECT_EQ(qasm_value_bytes(ClassicalValue::array({ClassicalValue::integer(1), ClassicalValue::integer(2)})), 96u);
    EXPECT_EQ(qasm_value_bytes(ClassicalValue::array({ClassicalValue::bits({1, 0}), ClassicalValue::array({})})),
              34u + 32u + 32u);
}

struct Charge {
    std::string outcome;
    std::uint64_t statements;
    std::uint64_t held;
};

// Runs one charge in a fresh context, with held_before standing for memory already counted, and
// returns the outcome with both counters.
Charge charge(bool known, std::uint64_t bytes, std::uint64_t held_before = 0) {
    ElabContext context;
    context.held_bytes = held_before;
    auto status = qasm_charge_value_memory(context, known, bytes, Span{});
    return Charge{status ? "ok" : value_test::diagnostic_short(status.diagnostic()), context.statement_count,
                  context.held_bytes};
}

TEST(SizeBounds, Charges) {
    const std::string too_large =
        "[Q130] this value would take more than 64 MiB (each element counted at its width); the reader holds no "
        "classical value larger";
    const std::string too_much =
        "[Q130] reading the program would hold more than 512 MiB (its classical values, gates, steps and timing "
        "together); read it where it can, on your own machine, or make it smaller";
    // Both limits are inclusive: exactly 64 MiB passes, as does a total of exactly 512 MiB. An
    // unknown size is refused whatever byte count comes with it.
    EXPECT_EQ(charge(true, 64u << 20).outcome, "ok");
    EXPECT_EQ(charge(true, (64u << 20) + 1).outcome, too_large);
    EXPECT_EQ(charge(false, 0).outcome, too_large);
    EXPECT_EQ(charge(true, 100, (512u << 20) - 100).outcome, "ok");
    EXPECT_EQ(charge(true, 101, (512u << 20) - 100).outcome, too_much);
    // Statements grow by one per full 128 bytes, so small values cost memory but no steps.
    EXPECT_EQ(charge(true, 127).statements, 0u);
    EXPECT_EQ(charge(true, 128).statements, 1u);
    EXPECT_EQ(charge(true, 256).statements, 2u);
    const Charge reg = charge(true, 4 * 4 + 32);
    EXPECT_EQ(reg.held, 48u);
    EXPECT_EQ(reg.statements, 0u);
}

}  // namespace
}  // namespace vop::qasm
