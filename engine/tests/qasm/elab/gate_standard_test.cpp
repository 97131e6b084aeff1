/*
 * Calls the gate-expansion functions directly, with a small hand-made context, and compares the
 * steps or diagnostics they return. This reaches details that program text would hide, such as
 * separate phase steps, the order in which errors are chosen and the matrix of an expanded body.
 * The language version in the context matters, because the same written gate can carry a different
 * phase in OpenQASM 2 and 3.
 */
#include "qasm/elab/gate_standard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

// One fixed source position serves for the calls below; the tests here compare codes and messages,
// not positions.
const Span span{1, 1, 0, 0};

// The context starts with one open scope and a version; the rest stays at its defaults, so a test
// adds just the declarations it needs.
ElabContext context_of(QasmVersion version) {
    ElabContext context;
    context.scopes.emplace_back();
    context.openqasm_version = version;
    return context;
}

// Builds an expected step with no controls and no derivative rows, so equality also checks that
// the expansion added neither.
BodyStep gate(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params) {
    return BodyStep{{}, std::nullopt, Op{kind, std::move(qubits), std::move(params)}};
}

BodyStep phase(double angle) { return BodyStep{{}, std::nullopt, GlobalPhase{angle}}; }

// The name is passed along with the kind because `u`, `U`, `u2` and `u3` all end in a `U` gate and
// differ in their phase. The name must be one that `gate_kind_from_name` knows, since its result
// is dereferenced. A refusal is recorded as a failure and yields an empty list, so the remaining
// cases still run.
std::vector<BodyStep> steps_of(const ElabContext& context, std::string_view name, std::vector<double> params,
                               std::vector<std::uint32_t> qubits) {
    const auto expected = gate_kind_from_name(name);
    EXPECT_TRUE(expected.has_value()) << name;
    auto steps = standard_gate_steps(context, name, *expected, params, qubits, span);
    EXPECT_TRUE(steps.ok()) << name << ": " << (steps.ok() ? "" : steps.diagnostic().message);
    return steps.ok() ? *steps : std::vector<BodyStep>{};
}

TEST(StandardGateSteps, PhaseConventionsOfTheWrittenForms) {
    const double half_pi = 1.5707963267948966;
    const ElabContext three = context_of(QasmVersion::Three);
    const ElabContext two = context_of(QasmVersion::Two);
    const ElabContext none = context_of(QasmVersion::Unstated);
    // The context is held by reference, so the contexts above have to outlive the table.
    struct Case {
        const char* what;
        const ElabContext& context;
        const char* name;
        std::vector<double> params;
        std::vector<std::uint32_t> qubits;
        std::vector<BodyStep> expected;
    };
    // `u2` and `u3` add a phase of minus half the sum of the last two angles: for 0.25 and 0.5
    // that is -0.375. `U` does the same in OpenQASM 2, but in version 3, or with no version
    // stated, it adds half of the first angle, so 0.5 gives 0.25. A phase of zero adds no step.
    // The expected phases are written as arithmetic because 0.1 + 0.2 is 0.30000000000000004 in
    // doubles, and half of it is not the double nearest 0.15.
    const Case cases[] = {
        {"u2", three, "u2", {0.25, 0.5}, {3}, {gate(GateKind::U, {3}, {half_pi, 0.25, 0.5}), phase((0.25 + 0.5) * -0.5)}},
        {"u2 without a phase", three, "u2", {0.5, -0.5}, {0}, {gate(GateKind::U, {0}, {half_pi, 0.5, -0.5})}},
        {"U in OpenQASM 3", three, "U", {0.5, 0.1, 0.2}, {0}, {gate(GateKind::U, {0}, {0.5, 0.1, 0.2}), phase(0.25)}},
        {"U without a version", none, "U", {0.5, 0.1, 0.2}, {0}, {gate(GateKind::U, {0}, {0.5, 0.1, 0.2}), phase(0.25)}},
        {"U with theta 0", three, "U", {0.0, 0.1, 0.2}, {0}, {gate(GateKind::U, {0}, {0.0, 0.1, 0.2})}},
        {"U in OpenQASM 2", two, "U", {0.5, 0.1, 0.2}, {0},
         {gate(GateKind::U, {0}, {0.5, 0.1, 0.2}), phase((0.1 + 0.2) * -0.5)}},
        {"u", three, "u", {0.5, 0.1, 0.2}, {0}, {gate(GateKind::U, {0}, {0.5, 0.1, 0.2})}},
        {"u3", three, "u3", {0.5, 0.1, 0.2}, {0}, {gate(GateKind::U, {0}, {0.5, 0.1, 0.2}), phase((0.1 + 0.2) * -0.5)}},
        {"cu3", three, "cu3", {1, 2, 3}, {0, 1}, {gate(GateKind::Cu, {0, 1}, {1, 2, 3, 0})}},
        {"cu", three, "cu", {1, 2, 3, 4}, {0, 1}, {gate(GateKind::Cu, {0, 1}, {1, 2, 3, 4})}},
        {"cu1", three, "cu1", {0.3}, {1, 0}, {gate(GateKind::Cp, {1, 0}, {0.3})}},
    };
    for (const auto& c : cases) EXPECT_EQ(steps_of(c.context, c.name, c.params, c.qubits), c.expected) << c.what;
}

TEST(StandardGateSteps, ArityBeforeFiniteness) {
    const ElabContext context = context_of(QasmVersion::Three);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> params;
        std::vector<std::uint32_t> qubits;
        const char* code;
        const char* message;
    };
    // `rx` with an infinite angle and two qubits breaks both rules and must report Q104; with one
    // qubit the same angle reaches the finiteness check and reports Q117. `cu3` shows that the
    // count comes from the written name: four parameters are refused although the `Cu` it expands
    // to has four.
    const Case cases[] = {
        {"cx", {0.5}, {0, 1}, "Q104", "cx takes 0 parameters and 2 qubits"},
        {"h", {}, {0, 1}, "Q104", "h takes 0 parameters and 1 qubits"},
        {"cu3", {1, 2, 3, 4}, {0, 1}, "Q104", "cu3 takes 3 parameters and 2 qubits"},
        {"rx", {inf}, {0, 1}, "Q104", "rx takes 1 parameters and 1 qubits"},
        {"rx", {inf}, {0}, "Q117", "rx has a parameter that is not finite"},
        {"u3", {0, nan, 0}, {0}, "Q117", "u3 has a parameter that is not finite"},
    };
    for (const auto& c : cases) {
        auto steps = standard_gate_steps(context, c.name, *gate_kind_from_name(c.name), c.params, c.qubits, span);
        // Stops here on success, because the diagnostic read next exists only for a refusal.
        ASSERT_FALSE(steps.ok()) << c.name;
        EXPECT_EQ(steps.diagnostic().code, c.code) << c.name;
        EXPECT_EQ(steps.diagnostic().message, c.message) << c.name;
    }
}

TEST(LibraryBodies, ControlledAndFurtherNames) {
    const std::vector<std::uint32_t> five = {4, 3, 2, 1, 0};
    // The first four qubits become controls in the order given, and the last one is the target.
    // The descending list makes a sorted or reversed order visible.
    const auto c4x = controlled_library_body(five, GateKind::X, 4);
    ASSERT_EQ(c4x.size(), 1u);
    EXPECT_EQ(c4x[0].controls, (std::vector<ControlPair>{{4, true}, {3, true}, {2, true}, {1, true}}));
    EXPECT_EQ(std::get<Op>(c4x[0].action), (Op{GateKind::X, {0}, {}}));
    EXPECT_FALSE(c4x[0].rows.has_value());

    const ElabContext context = context_of(QasmVersion::Two);
    const std::vector<std::uint32_t> three = {0, 1, 2};
    const std::vector<std::uint32_t> two = {0, 1};
    auto rccx = extra_gate_steps(context, "rccx", {}, three, span);
    ASSERT_TRUE(rccx.ok());
    EXPECT_EQ(rccx->size(), 9u);
    // rccx is a Toffoli up to a relative phase: its matrix maps |110> to |111> exactly.
    const auto unitary = body_unitary(*rccx, three);
    ASSERT_TRUE(unitary.has_value());
    // Row 7, column 6 of the 8 by 8 matrix is the amplitude from |110> to |111>, with the first
    // listed qubit as the high bit. Adding the absolute real and imaginary parts accepts 1, -1, i
    // and -i alike, so the entry's phase is left open.
    EXPECT_NEAR(std::abs(unitary->entries[7 * 8 + 6].re) + std::abs(unitary->entries[7 * 8 + 6].im), 1.0, 1e-12);
    const std::vector<std::uint32_t> four = {0, 1, 2, 3};
    auto rc3x = extra_gate_steps(context, "rc3x", {}, four, span);
    ASSERT_TRUE(rc3x.ok());
    EXPECT_EQ(rc3x->size(), 18u);
    auto u0 = extra_gate_steps(context, "u0", std::vector<double>{1.0}, std::vector<std::uint32_t>{0}, span);
    ASSERT_TRUE(u0.ok());
    // `u0` is accepted with its parameter but expands to no steps, which is a success and not a
    // refusal.
    EXPECT_TRUE(u0->empty());
    auto wrong = extra_gate_steps(context, "rccx", {}, two, span);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.diagnostic().code, "Q104");
    EXPECT_EQ(wrong.diagnostic().message, "rccx takes 0 parameters and 3 qubits");
    EXPECT_FALSE(qasm_extra_gate_shape("ecr").has_value());
    EXPECT_EQ(qasm_extra_gate_shape("c4x")->qubits, 5u);
}

TEST(UnresolvedGates, OrderOfTheRefusals) {
    ElabContext context = context_of(QasmVersion::Three);
    // Names are put in two tables on purpose, so the message shows which table wins: opaque comes
    // before calibrated and before subroutines. A name found in none of them is an unknown gate.
    context.opaque_gates = {"both", "opaque_only"};
    context.calibrated_gates = {"both", "calibrated"};
    const Statement::SubroutineDefinition subroutine;
    // The table stores pointers, so an empty definition is enough here: the refusal needs just the
    // name to be present.
    context.subroutines = {{"sub", &subroutine}, {"opaque_only", &subroutine}};
    struct Case {
        const char* name;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"both", "Q126", "both is declared `opaque`: its matrix is not known, so it cannot run"},
        {"opaque_only", "Q126", "opaque_only is declared `opaque`: its matrix is not known, so it cannot run"},
        {"calibrated", "Q126",
         "calibrated has a calibration but no `gate` definition: its matrix is not known, so it cannot run"},
        {"sub", "Q211", "sub is a subroutine, not a gate"},
        {"foo", "Q103", "unknown gate foo"},
    };
    for (const auto& c : cases) {
        const Diagnostic d = unresolved_gate_diagnostic(context, c.name, span);
        EXPECT_EQ(d.code, c.code) << c.name;
        EXPECT_EQ(d.message, c.message) << c.name;
    }
    EXPECT_EQ(gphase_not_finite_diagnostic(context, span).message, "gphase has a parameter that is not finite");
}

TEST(CxReference, ControlledIX) {
    const DenseUnitary reference = cx_reference_unitary();
    DenseUnitary expected = identity_unitary(2);
    // The lower right block, where the control is 1, becomes i times `X`: its diagonal is cleared
    // and both off-diagonal entries are set to i.
    expected.entries[2 * 4 + 2] = {0, 0};
    expected.entries[3 * 4 + 3] = {0, 0};
    expected.entries[2 * 4 + 3] = {0, 1};
    expected.entries[3 * 4 + 2] = {0, 1};
    EXPECT_TRUE(unitaries_equal(reference, expected));
    DenseUnitary cx = identity_unitary(2);
    const std::uint64_t positions[] = {0, 1};
    // Applying a gate to the identity gives the gate's own matrix.
    apply_gate_to_unitary(cx, GateKind::Cx, {}, positions, {});
    // The factor i sits on just the half where the control is 1, so it is a relative phase and not
    // a global one, and the two matrices must compare as different.
    EXPECT_FALSE(unitaries_equal(reference, cx));
}

}  // namespace
}  // namespace vop::qasm
