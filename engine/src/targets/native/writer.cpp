/*
 * Renders a compiled circuit as OpenQASM 3 text, with angles exact. The shorter write_native_qasm
 * builds one measurement per logical qubit and hands over to the longer one, which appends to a
 * single string in the order the language needs: gate definitions before the gates that use them,
 * and the bit register before the measurements. Angles of rz, prx and xx are written in radians by
 * dyadic_angle_text, those of gpi, gpi2 and zz as decimal turns by dyadic_turns_text, and the
 * definitions' factors of 2*pi match that split.
 */
#include "targets/native/writer.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace vop::targets {

namespace {

std::string native_writer_num(std::uint64_t v) { return std::to_string(v); }

// std::to_string has no 128-bit overload, so digits are peeled off lowest first and reversed. Zero
// needs its own return because the loop would leave the text empty.
std::string u128_text(unsigned __int128 v) {
    if (v == 0) return "0";
    std::string out;
    while (v > 0) {
        out.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string place_text(std::uint16_t place) {
    std::string text(1, '$');
    text += native_writer_num(place);
    return text;
}

std::string native_writer_radians(Dyadic a) { return dyadic_angle_text(a); }
std::string turns(Dyadic a) { return dyadic_turns_text(a.m, a.k); }

}  // namespace

// m/2^k equals m*5^k/10^k, so the digits of m*5^k with the point k places from the right are the
// exact decimal. For (3, 3) that is 3*125 = 375, giving "0.375".
std::string dyadic_turns_text(std::uint64_t m, std::uint8_t k) {
    if (k == 0) return "0";
    unsigned __int128 value = m;
    // For m below 2^k the product stays below 10^k, and 10^38 is the largest power of ten that
    // fits 128 bits, which sets the limit on k.
    for (unsigned i = 0; i < k; ++i) value *= 5;
    std::string digits = u128_text(value);
    // Leading zeros are restored so that k digits follow the point: (1, 4) gives 625, padded to
    // 0625 and written "0.0625".
    if (digits.size() < k) digits.insert(0, k - digits.size(), '0');
    std::string fraction = digits.substr(digits.size() - k);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = digits.size() > k ? digits.substr(0, digits.size() - k) : std::string(1, '0');
    text += '.';
    text += fraction;
    return text;
}

std::string write_native_qasm(const NativeCircuit& circuit) {
    std::vector<NativeMeasurement> each;
    for (std::uint32_t i = 0; i < circuit.final_layout.size(); ++i) each.push_back({i, i});
    return write_native_qasm(circuit, static_cast<std::uint32_t>(circuit.final_layout.size()), each);
}

std::string write_native_qasm(const NativeCircuit& circuit, std::uint32_t bits,
                              std::span<const NativeMeasurement> measurements) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
    const char* prx = "gate prx(theta, phi) a { rz(-phi) a; rx(theta) a; rz(phi) a; }\n";
    switch (circuit.basis) {
        case NativeBasis::rzsxxcz: break;
        case NativeBasis::prxcz: text += prx; break;
        case NativeBasis::gpizz:
            text += "gate gpi(phi) a { rz(-2*pi*phi) a; x a; rz(2*pi*phi) a; }\n";
            text += "gate gpi2(phi) a { rz(-2*pi*phi) a; rx(pi/2) a; rz(2*pi*phi) a; }\n";
            // zz takes turns and multiplies by 2*pi itself, whereas xx below takes radians; the
            // loop over the gates must write each in its own unit.
            text += "gate zz(theta) a, b { cx a, b; rz(2*pi*theta) b; cx a, b; }\n";
            break;
        case NativeBasis::prxrzxx:
            text += prx;
            text += "gate xx(theta) a, b { h a; h b; cx a, b; rz(theta) b; cx a, b; h a; h b; }\n";
            break;
    }
    // The definition of move is added only when the program uses it, whatever the basis.
    if (std::any_of(circuit.gates.begin(), circuit.gates.end(),
                    [](const NativeGate& g) { return g.kind == NativeGateKind::Move; })) {
        text += "gate move a, r { swap a, r; }\n";
    }
    text += "bit[" + native_writer_num(bits) + "] c;\n";
    for (const NativeGate& g : circuit.gates) {
        const std::string a = place_text(g.a);
        const std::string b = place_text(g.b);
        switch (g.kind) {
            case NativeGateKind::Rz: text += "rz(" + native_writer_radians(g.first) + ") " + a + ";\n"; break;
            case NativeGateKind::Sx: text += "sx " + a + ";\n"; break;
            case NativeGateKind::X: text += "x " + a + ";\n"; break;
            case NativeGateKind::Prx: text += "prx(" + native_writer_radians(g.first) + ", " + native_writer_radians(g.second) + ") " + a + ";\n"; break;
            case NativeGateKind::Cz: text += "cz " + a + ", " + b + ";\n"; break;
            case NativeGateKind::Gpi: text += "gpi(" + turns(g.first) + ") " + a + ";\n"; break;
            case NativeGateKind::Gpi2: text += "gpi2(" + turns(g.first) + ") " + a + ";\n"; break;
            case NativeGateKind::Zz: text += "zz(" + turns(g.first) + ") " + a + ", " + b + ";\n"; break;
            case NativeGateKind::Xx: text += "xx(" + native_writer_radians(g.first) + ") " + a + ", " + b + ";\n"; break;
            case NativeGateKind::Move: text += "move " + a + ", " + b + ";\n"; break;
        }
    }
    // A later measurement into the same bit overwrites an earlier one, and a bit outside the
    // register is dropped before it can index past the end.
    std::vector<std::optional<std::uint32_t>> last(bits);
    for (const NativeMeasurement& m : measurements) {
        if (m.bit < bits) last[m.bit] = m.qubit;
    }
    for (std::uint32_t bit = 0; bit < bits; ++bit) {
        // A bit nobody measured into, or one whose qubit has no final place, gets no line.
        if (!last[bit] || *last[bit] >= circuit.final_layout.size()) continue;
        // Routing may have moved the qubit, so its final place is read: with final places 4, 1, 7,
        // measuring qubit 2 into bit 0 writes "c[0] = measure $7;".
        text += "c[" + native_writer_num(bit) + "] = measure $" + native_writer_num(circuit.final_layout[*last[bit]]) + ";\n";
    }
    return text;
}

}  // namespace vop::targets
