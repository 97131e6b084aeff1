/*
 * Compares the writer's whole output, character by character, for small circuits built by hand.
 * The text runs in a fixed order: header, gate definitions, bit declaration, gates, measurements.
 * Nothing is simulated here, so the gates need not make a useful program. Where no measurements
 * are passed, qubit i is measured into bit i at the place where it ends.
 */
#include "targets/native/writer.hpp"

#include <gtest/gtest.h>

#include "native_support.hpp"

namespace vop::targets {
namespace {

using NativeWriterG = NativeGateKind;

// Leaves out the final layout, so the qubits end where they start and the measured places can be
// read off `layout`.
NativeCircuit native_writer_native(NativeBasis basis, std::vector<NativeGate> gates, std::vector<std::uint16_t> layout) {
    return test::native_circuit(basis, std::move(gates), std::move(layout));
}

constexpr const char* header = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
// Angles in this definition are in radians, so the calls carry multiples of pi.
constexpr const char* prx = "gate prx(theta, phi) a { rz(-phi) a; rx(theta) a; rz(phi) a; }\n";

TEST(NativeWriter, RzSxXCzNeedsNoDefinition) {
    NativeCircuit c = native_writer_native(NativeBasis::rzsxxcz,
                             {{NativeWriterG::Rz, 0, 0, {1, 2}, {}}, {NativeWriterG::Rz, 0, 0, {3, 2}, {}}, {NativeWriterG::Sx, 1, 0, {}, {}},
                              {NativeWriterG::X, 0, 0, {}, {}}, {NativeWriterG::Cz, 0, 1, {}, {}}},
                             {1, 0});
    c.residual = {{0, {1, 3}}};  // never written
    // The layout {1, 0} crosses the measurements: qubit 0 sits on place 1, so bit 0 reads $1. The
    // angle {3, 2} comes out as -pi/2.
    EXPECT_EQ(write_native_qasm(c), std::string(header) +
                                        "bit[2] c;\nrz(pi/2) $0;\nrz(-pi/2) $0;\nsx $1;\nx $0;\ncz $0, $1;\n"
                                        "c[0] = measure $1;\nc[1] = measure $0;\n");
}

TEST(NativeWriter, DefinitionsByBasisAndOneMoveDefinition) {
    NativeCircuit moves = native_writer_native(NativeBasis::prxcz,
                                 {{NativeWriterG::Move, 0, 5, {}, {}}, {NativeWriterG::Cz, 1, 5, {}, {}}, {NativeWriterG::Move, 0, 5, {}, {}},
                                  {NativeWriterG::Prx, 5, 0, {1, 2}, {0, 0}}},
                                 {0, 1, 5});
    // Two moves share one definition, which follows the one for prx. The cz gate has none, as in
    // the basis above.
    EXPECT_EQ(write_native_qasm(moves), std::string(header) + prx + "gate move a, r { swap a, r; }\nbit[3] c;\n" +
                                            "move $0, $5;\ncz $1, $5;\nmove $0, $5;\nprx(pi/2, 0) $5;\n"
                                            "c[0] = measure $0;\nc[1] = measure $1;\nc[2] = measure $5;\n");
    // This basis writes its angles as decimal turns, {3, 3} as 0.375, and its definitions multiply
    // by 2*pi to make up for it.
    NativeCircuit ions = native_writer_native(NativeBasis::gpizz,
                                {{NativeWriterG::Gpi2, 3, 0, {1, 2}, {}}, {NativeWriterG::Gpi, 3, 0, {3, 3}, {}}, {NativeWriterG::Zz, 3, 4, {1, 2}, {}}},
                                {3, 4});
    EXPECT_EQ(write_native_qasm(ions), std::string(header) +
                                           "gate gpi(phi) a { rz(-2*pi*phi) a; x a; rz(2*pi*phi) a; }\n"
                                           "gate gpi2(phi) a { rz(-2*pi*phi) a; rx(pi/2) a; rz(2*pi*phi) a; }\n"
                                           "gate zz(theta) a, b { cx a, b; rz(2*pi*theta) b; cx a, b; }\n"
                                           "bit[2] c;\ngpi2(0.25) $3;\ngpi(0.375) $3;\nzz(0.25) $3, $4;\n"
                                           "c[0] = measure $3;\nc[1] = measure $4;\n");
    NativeCircuit xx = native_writer_native(NativeBasis::prxrzxx, {{NativeWriterG::Xx, 0, 1, {1, 2}, {}}, {NativeWriterG::Rz, 1, 0, {1, 3}, {}}}, {0, 1});
    // The definition of prx appears although the circuit has no prx gate, so it follows from the
    // basis and not from the gates used.
    EXPECT_EQ(write_native_qasm(xx),
              std::string(header) + prx +
                  "gate xx(theta) a, b { h a; h b; cx a, b; rz(theta) b; cx a, b; h a; h b; }\n"
                  "bit[2] c;\nxx(pi/2) $0, $1;\nrz(pi/4) $1;\nc[0] = measure $0;\nc[1] = measure $1;\n");
}

TEST(NativeWriter, MeasuresEachClassicalBitFromWhereItsQubitEnds) {
    // A two-qubit program that measures only q[1] into c[0].
    const NativeCircuit c = native_writer_native(NativeBasis::rzsxxcz, {{NativeWriterG::X, 4, 0, {}, {}}}, {3, 4});
    // A measurement is the qubit and then the bit, so this reads qubit 1, which ends on place 4,
    // into bit 0.
    const NativeMeasurement only[] = {{1, 0}};
    EXPECT_EQ(write_native_qasm(c, 1, only), std::string(header) + "bit[1] c;\nx $4;\nc[0] = measure $4;\n");
    // A bit no measurement writes has no line; the last measurement into a bit stands.
    const NativeMeasurement twice[] = {{0, 2}, {1, 2}, {0, 0}};
    // Lines come in order of the bits, not of the measurements: bit 0 is given last but written
    // first. Bit 2 keeps qubit 1, whose measurement replaced that of qubit 0.
    EXPECT_EQ(write_native_qasm(c, 3, twice),
              std::string(header) + "bit[3] c;\nx $4;\nc[0] = measure $3;\nc[2] = measure $4;\n");
}

TEST(NativeWriter, TurnsTexts) {
    // Turns are written exactly, without rounding or exponent: 1/2^32 takes all 32 decimals. Nor
    // are they wrapped, so five quarters stay 1.25.
    const std::pair<Dyadic, const char*> cases[] = {
        {{0, 0}, "0"},     {{1, 1}, "0.5"},  {{1, 2}, "0.25"}, {{3, 3}, "0.375"},
        {{5, 2}, "1.25"},  {{1, 32}, "0.00000000023283064365386962890625"},
    };
    for (const auto& [angle, text] : cases) EXPECT_EQ(dyadic_turns_text(angle.m, angle.k), text);
}

}  // namespace
}  // namespace vop::targets
