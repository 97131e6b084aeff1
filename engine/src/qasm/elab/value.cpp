/*
 * Builds the classical values the elaborator computes with, names their kinds for messages and
 * compares them for equality. A value is a variant whose position doubles as its kind, so each
 * factory picks its alternative by number. Arrays share their elements between copies and are
 * separated on the first request for write access, and the comparison uses that sharing as a
 * shortcut.
 */
#include "qasm/elab/value.hpp"

#include "core/bits.hpp"

namespace vop::qasm {

// The number in each factory must equal the ValueKind enumerator, because `kind()` casts the
// variant index; reordering either list alone would mislabel values.
ClassicalValue ClassicalValue::integer(Int128 v) { return ClassicalValue(Payload(std::in_place_index<0>, v)); }
ClassicalValue ClassicalValue::real(double v) { return ClassicalValue(Payload(std::in_place_index<1>, v)); }
ClassicalValue ClassicalValue::boolean(bool v) {
    return ClassicalValue(Payload(std::in_place_index<3>, BoolValue{v}));
}
ClassicalValue ClassicalValue::complex(double re, double im) {
    return ClassicalValue(Payload(std::in_place_index<4>, ComplexValue{re, im}));
}
ClassicalValue ClassicalValue::angle(double radians) {
    return ClassicalValue(Payload(std::in_place_index<2>, AngleValue{std::nullopt, 0, radians}));
}
ClassicalValue ClassicalValue::sized_angle(std::uint32_t width, std::uint64_t raw) {
    // Drops whole turns: width 3 with raw 9 keeps 1. At width 64 every bit counts, and a shift by
    // 64 would be undefined.
    if (width < 64) raw &= (std::uint64_t(1) << width) - 1;
    // The divisor is 2^width, made by writing 1023 + width into a double's exponent field. Width 3
    // gives 8, so raw 1 is an eighth of a turn, about 0.785 radians.
    const double turns = static_cast<double>(raw) / bits_double(std::uint64_t(1023 + width) << 52);
    return ClassicalValue(Payload(std::in_place_index<2>, AngleValue{width, raw, turns * qasm_two_pi}));
}
ClassicalValue ClassicalValue::bits(std::vector<std::uint8_t> bits) {
    return ClassicalValue(Payload(std::in_place_index<5>, BitsValue{std::move(bits)}));
}
ClassicalValue ClassicalValue::duration(DurationValue d) {
    return ClassicalValue(Payload(std::in_place_index<6>, std::move(d)));
}
ClassicalValue ClassicalValue::array(std::vector<ClassicalValue> items) {
    return ClassicalValue(
        Payload(std::in_place_index<7>, ArrayValue{std::make_shared<std::vector<ClassicalValue>>(std::move(items))}));
}

std::vector<ClassicalValue>& ClassicalValue::as_array() {
    std::shared_ptr<std::vector<ClassicalValue>>& items = std::get<ArrayValue>(payload).items;
    // The copy is one level deep: nested arrays stay shared until write access to them is
    // requested in turn. Do not keep the returned reference across a copy of this value, since
    // writing through it would then change both.
    if (items.use_count() > 1) items = std::make_shared<std::vector<ClassicalValue>>(*items);
    return *items;
}

RegisterList make_register_list(std::vector<std::uint32_t> entries) {
    return std::make_shared<const std::vector<std::uint32_t>>(std::move(entries));
}

std::string_view value_kind_word(ValueKind kind) {
    switch (kind) {
    case ValueKind::Integer: return "an integer";
    case ValueKind::Float: return "a float";
    case ValueKind::Angle: return "an angle";
    case ValueKind::Bool: return "a bool";
    case ValueKind::Complex: return "a complex number";
    case ValueKind::Bits: return "bits";
    case ValueKind::Duration: return "a duration";
    case ValueKind::Array: return "an array";
    }
    return "a value";
}

std::string_view value_kind_word(const ClassicalValue& value) { return value_kind_word(value.kind()); }

bool classical_values_equal(const ClassicalValue& a, const ClassicalValue& b) {
    // No conversion takes place: integer 1 and float 1.0 are unequal.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case ValueKind::Integer: return a.as_integer() == b.as_integer();
    case ValueKind::Float: return a.as_float() == b.as_float();
    case ValueKind::Angle: {
        const AngleValue& x = a.as_angle();
        const AngleValue& y = b.as_angle();
        // Width counts as well as direction: raw 1 of width 2 and raw 2 of width 3 are both a
        // quarter turn, yet unequal.
        return x.width == y.width && x.raw == y.raw && x.radians == y.radians;
    }
    case ValueKind::Bool: return a.as_bool() == b.as_bool();
    case ValueKind::Complex: return a.as_complex().re == b.as_complex().re && a.as_complex().im == b.as_complex().im;
    case ValueKind::Bits: return a.as_bits() == b.as_bits();
    case ValueKind::Duration: {
        const DurationValue& x = a.as_duration();
        const DurationValue& y = b.as_duration();
        // Amounts in different units are not converted, so even zero nanoseconds and zero dt
        // differ.
        if (x.form != y.form) return false;
        return x.form == DurationForm::Symbolic ? x.symbol == y.symbol : x.amount == y.amount;
    }
    // The sharing test also decides the result for NaN: an array holding one equals a copy that
    // shares its elements, but not a separately built array.
    case ValueKind::Array: {
        // One array shared by both paths was not assigned differently on them.
        if (a.same_array(b)) return true;
        const auto& x = a.as_array();
        const auto& y = b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!classical_values_equal(x[i], y[i])) return false;
        return true;
    }
    }
    return false;
}

}  // namespace vop::qasm
