/*
 * Exact angle arithmetic and the text forms of angles, gates and errors. Sums and negations come
 * out in normal form, so equal angles have equal fields and the defaulted comparison in the types
 * is enough. Errors are built by the static factories through made, which leaves the fields a kind
 * does not use at their defaults; display then branches on kind and reads the fields that kind
 * fills. The texts nest: a device error shows its CircuitError, which may in turn quote a
 * CompactCircuitError.
 */
#include "targets/native/types.hpp"

#include <stdexcept>

namespace vop::targets {

namespace {

std::string native_types_num(std::uint64_t v) { return std::to_string(v); }

}  // namespace

// Bytes other than the five escaped ones pass through unchanged, so UTF-8 text survives and other
// control characters stay raw.
std::string quoted_debug(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Masking with 2^k - 1 drops whole turns, then halving removes common factors of two. For example
// (20, 4) masks to 4/16 and halves twice to (1, 2), a quarter turn.
Dyadic dyadic(std::uint64_t m, std::uint8_t k) {
    if (k > 63) throw std::logic_error("a dyadic angle finer than 2^-63 of a turn");
    if (k > 0) m &= (std::uint64_t{1} << k) - 1;
    else m = 0;
    // Zero has to leave here: its low bit is never set, so the loop below would not end. For any
    // other m below 2^k the loop stops before k reaches zero.
    if (m == 0) return {0, 0};
    while ((m & 1) == 0) {
        m >>= 1;
        --k;
    }
    return {m, k};
}

// Both angles are scaled to the finer denominator before adding. With normal-form inputs each term
// is below 2^63, so the sum fits 64 bits. For 3/4 + 1/2 the sum is 3 + 2 = 5 quarters, which
// dyadic reduces to (1, 2).
Dyadic dyadic_add(Dyadic a, Dyadic b) {
    const std::uint8_t k = a.k > b.k ? a.k : b.k;
    const std::uint64_t m = (a.m << (k - a.k)) + (b.m << (k - b.k));
    return dyadic(m, k);
}

// The negative is the rest of the turn, 2^k - m, which relies on m being below 2^k. A quarter (1,
// 2) becomes (3, 2), and a half turn is its own negative.
Dyadic dyadic_neg(Dyadic a) {
    if (a.m == 0) return {0, 0};
    return dyadic((std::uint64_t{1} << a.k) - a.m, a.k);
}

// m/2^k of a turn is m*pi/2^(k-1) radians, hence the half as denominator. The input must already
// be in normal form, since k of 0 or 1 decides the text without reading m. In 128 bits the whole
// still fits at k = 64, while the half fits 64 bits.
std::string dyadic_angle_text(std::uint64_t m, std::uint8_t k) {
    if (k == 0) return "0";
    if (k == 1) return "pi";
    const unsigned __int128 whole = static_cast<unsigned __int128>(1) << k;
    const unsigned __int128 half = whole >> 1;
    std::string sign;
    unsigned __int128 d = m;
    // Past half a turn the shorter negative angle is written: (7, 3) gives d = 8 - 7 = 1 and so
    // "-pi/4", while (3, 3) stays "3*pi/4".
    if (d > half) {
        sign = "-";
        d = whole - d;
    }
    const std::string denominator = native_types_num(static_cast<std::uint64_t>(half));
    if (d == 1) return sign + "pi/" + denominator;
    return sign + native_types_num(static_cast<std::uint64_t>(d)) + "*pi/" + denominator;
}

// The table is indexed by the enum's value, so its order must follow NativeGateKind and a new kind
// needs its name at the matching index.
const char* native_gate_name(NativeGateKind kind) {
    static constexpr const char* names[] = {"rz", "sx", "x", "prx", "cz", "gpi", "gpi2", "zz", "xx", "move"};
    return names[static_cast<unsigned>(kind)];
}

std::string compact_error_debug(const CompactCircuitError& e) {
    switch (e.kind) {
        case CompactCircuitError::Kind::Malformed: return "Malformed(" + quoted_debug(e.text) + ")";
        case CompactCircuitError::Kind::Invalid: return "Invalid(" + quoted_debug(e.text) + ")";
        case CompactCircuitError::Kind::Contract: return "Contract(" + quoted_debug(e.text) + ")";
        case CompactCircuitError::Kind::TooManyQubits: return "TooManyQubits(" + native_types_num(e.qubits) + ")";
    }
    return quoted_debug(e.text);
}

std::string CircuitError::display() const {
    switch (kind) {
        case Kind::Invalid: return "invalid circuit: " + compact_error_debug(invalid);
        case Kind::TooManyControls:
            return "op " + native_types_num(op) + " has " + native_types_num(controls) + " controls; at most " + native_types_num(kMostControls) +
                   " are lowered";
        case Kind::TooFine:
            return "op " + native_types_num(op) + " would need a turn finer than 2\u03c0/2^" + native_types_num(kFinestTurnBits) +
                   " to lower exactly";
        case Kind::Outcome: return "outcome " + text;
    }
    return text;
}

namespace {

// An error of one kind with its number (a need, a gate or a count of qubits) and its text.
NativeCheckError made(NativeCheckError::Kind kind, std::uint64_t number = 0, std::string text = {}) {
    NativeCheckError out;
    out.kind = kind;
    out.number = number;
    out.text = std::move(text);
    return out;
}

}  // namespace

// The whole device error is kept, not its text, so callers can still read its kind and its fields.
NativeCheckError NativeCheckError::of_device(CircuitError e) {
    NativeCheckError out = made(Kind::Device);
    out.device = std::move(e);
    return out;
}

NativeCheckError NativeCheckError::coupling(std::string text) { return made(Kind::Coupling, 0, std::move(text)); }

// The need travels in number and the size of the largest connected part in largest; display reads
// both.
NativeCheckError NativeCheckError::too_few_qubits(std::uint64_t need, std::uint64_t largest) {
    NativeCheckError out = made(Kind::TooFewQubits, need);
    out.largest = largest;
    return out;
}

NativeCheckError NativeCheckError::too_fine() { return made(Kind::TooFine); }
NativeCheckError NativeCheckError::not_native(std::uint64_t gate) { return made(Kind::NotNative, gate); }
NativeCheckError NativeCheckError::angle(std::uint64_t gate) { return made(Kind::Angle, gate); }

NativeCheckError NativeCheckError::resonator(std::uint64_t gate, std::string why) {
    return made(Kind::Resonator, gate, std::move(why));
}

NativeCheckError NativeCheckError::too_wide(std::uint64_t qubits) { return made(Kind::TooWideToVerify, qubits); }

NativeCheckError NativeCheckError::mismatch(std::int64_t fidelity) {
    NativeCheckError out = made(Kind::Mismatch);
    out.fidelity = fidelity;
    return out;
}

std::string NativeCheckError::display() const {
    switch (kind) {
        case Kind::Device: return device.display();
        case Kind::Coupling: return "coupling map: " + text;
        case Kind::TooFewQubits:
            return "the circuit needs " + native_types_num(number) + " connected qubits; the largest connected part has " +
                   native_types_num(largest);
        case Kind::TooFine: return "a controlled phase would need a turn finer than 2\u03c0/2^" + native_types_num(kFinestTurnBits);
        case Kind::NotNative: return "gate " + native_types_num(number) + " is not native to the program's processor";
        case Kind::TooWideToVerify:
            return "the program touches " + native_types_num(number) + " qubits; at most " + native_types_num(kMostVerifiedPlaces) +
                   " are simulated";
        case Kind::Mismatch:
            // The fidelity is an integer counted in parts of 2^30 = 1073741824, so 536870912 reads
            // as one half and no floating point enters the text.
            return "the program's state differs from the circuit's (fidelity " + std::to_string(fidelity) + " of " +
                   native_types_num(std::uint64_t{1} << 30) + ")";
        case Kind::Resonator: return "gate " + native_types_num(number) + ": " + text;
        case Kind::Angle:
            return "gate " + native_types_num(number) +
                   " has an angle its basis does not take (in prx rz xx, xx takes 0 to \u00bc turn and prx 0 to "
                   "\u00bd turn)";
    }
    return text;
}

}  // namespace vop::targets
