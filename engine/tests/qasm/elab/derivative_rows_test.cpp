/*
 * Checks the derivatives that accompany gate arguments when a gradient follows some of the
 * program's inputs. A row has one entry for each followed input, in the order they are listed,
 * here theta and then phi. The helpers prepare a context, bind both inputs and take the row of one
 * expression as text. Later tests take values and rows together, then pass rows into a gate call
 * and read them back from its steps. A followed name may be read only while a gate's argument is
 * being evaluated, which the context tracks with a counter.
 */
#include "qasm/elab/derivative_rows.hpp"

#include "qasm/elab/gate_calls.hpp"
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

// A context that follows θ (`theta`) and φ (`phi`), both global floats with the given values.
std::unique_ptr<value_test::Evaluation> following(std::string_view prelude, std::string_view expression,
                                                  double theta = 0.5, double phi = 3.0) {
    // The prelude is read before theta and phi are bound, so it cannot use them; only the
    // expression can. A failed preparation is returned as it is, and callers must look at
    // `failure` before they touch the context.
    auto e = value_test::prepare(prelude, expression);
    if (!e->failure.empty()) return e;
    ElabContext& context = *e->context;
    // This order fixes the columns of every row: entry 0 is the derivative by theta, entry 1 by
    // phi.
    context.followed_inputs = std::vector<std::string>{"theta", "phi"};
    scope_bind(context.scopes, "theta", Binding::variable(ValueType{}, ClassicalValue::real(theta), VariableRole::Input));
    scope_bind(context.scopes, "phi", Binding::variable(ValueType{}, ClassicalValue::real(phi), VariableRole::Input));
    return e;
}

// A negative zero prints as "-0", so the expected texts keep its sign: the row of -theta is "-1
// -0", because the zero for phi is negated too.
std::string row_text(const DerivativeRow& row) {
    std::string text;
    for (const double entry : row) text += qasm_message({text.empty() ? "" : " ", double_plain_text(entry)});
    return text;
}

// The row of the expression as a gate's argument, or "[code] message".
std::string row_of(std::string_view expression, double theta = 0.5, double phi = 3.0, std::string_view prelude = "") {
    auto e = following(prelude, expression, theta, phi);
    if (!e->failure.empty()) return e->failure;
    // Marks the read as part of a gate's argument, which `qasm_gate_arguments_with_rows` needs no
    // help with. At zero, reading theta or phi is refused. The counter is not lowered again
    // because the context ends with this function.
    ++e->context->gate_argument_evaluations;
    auto row = qasm_derivative_row(*e->context, *e->expression);
    if (!row) return value_test::diagnostic_short(row.diagnostic());
    return row_text(*row);
}

// Only the name of the construct differs between these refusals, so the tables list just that
// part.
std::string refusal_through(std::string_view construct) {
    return qasm_message({"[Q129] a gate's argument that depends on a parameter through ", construct,
                         ", which a gradient does not follow; write it with arithmetic and the functions sin, cos, "
                         "tan, exp, ln, sqrt, arcsin, arccos and arctan"});
}

TEST(DerivativeRows, ArithmeticAndFunctions) {
    struct Case {
        const char* expression;
        double theta;
        double phi;
        const char* expected;
    };
    const Case cases[] = {
        {"theta", 0.5, 3, "1 0"},
        {"2 * theta", 0.5, 3, "2 0"},
        {"theta * phi", 0.5, 3, "3 0.5"},
        {"theta / 2", 0.5, 3, "0.5 0"},
        {"-theta", 0.5, 3, "-1 -0"},
        {"theta + 1", 0.5, 3, "1 0"},
        {"1 + theta", 0.5, 3, "1 0"},
        {"theta - phi", 0.5, 3, "1 -1"},
        {"sin(theta)", 0, 3, "1 0"},
        {"cos(theta)", 0, 3, "-0 -0"},
        {"theta ** 2", 3, 3, "6 0"},
        {"float(theta)", 0.5, 3, "1 0"},
        {"float[64](theta)", 0.5, 3, "1 0"},
        {"angle(theta)", 0.5, 3, "1 0"},
        {"1.5", 0.5, 3, "0 0"},
        {"pi / 2", 0.5, 3, "0 0"},
        // Runs of one precedence level.
        {"theta + phi - 1", 0.5, 3, "1 1"},
        {"theta * phi / 2", 0.5, 3, "1.5 0.25"},
        {"theta / phi * 3", 0.5, 2, "1.5 -0.375"},
        {"exp(2 * theta)", 0, 3, "2 0"},
        {"sqrt(theta)", 4, 3, "0.25 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(row_of(c.expression, c.theta, c.phi), c.expected) << c.expression;
}

// Position and width decide, not only the operator: theta ** 2 has a row but 2 ** theta does not,
// and `float[64]` passes while `float[32]` rounds. In theta * 2 % 3 the product could be followed,
// yet the `%` later in the same run refuses the whole.
TEST(DerivativeRows, ConstructsAGradientDoesNotFollow) {
    const struct {
        const char* expression;
        const char* construct;
    } cases[] = {
        {"2 ** theta", "an exponent (`**`)"},
        {"theta % 2", "`%`"},
        {"abs(theta)", "`abs`"},
        {"sin(theta, phi)", "`sin`"},
        {"!theta", "`!`"},
        {"float[32](theta)", "a cast to `float` that rounds it"},
        {"angle[8](theta)", "a cast to `angle` that rounds it"},
        {"int(theta)", "a cast to `int` that rounds it"},
        {"b[theta]", "an index, a set or a range"},
        {"theta * 2 % 3", "`%`"},
    };
    // The prelude declares b so that b[theta] is refused for its index and not for an unknown
    // name.
    for (const auto& c : cases) {
        EXPECT_EQ(row_of(c.expression, 0.5, 3.0, "bit[2] b;"), refusal_through(c.construct)) << c.expression;
    }
    // An argument that fails to evaluate is reported before the function's name.
    EXPECT_EQ(row_of("abs(nothing + theta)"), "[Q102] unknown name nothing");
}

TEST(DerivativeRows, ArgumentsOfACall) {
    auto e = following("def f(float x) -> float { return x; }", "f(theta) + 1");
    ASSERT_TRUE(e->failure.empty()) << e->failure;
    // The span covers the single prepared expression, as if it were the whole argument list of a
    // gate.
    auto refused = qasm_gate_arguments_with_rows(*e->context, std::span<const Expression>(&*e->expression, 1));
    ASSERT_FALSE(refused);
    EXPECT_EQ(value_test::diagnostic_short(refused.diagnostic()),
              "[Q129] a parameter passed through a subroutine into a gate's argument: write the subroutine's "
              "expression in the argument itself");

    auto plain = following("", "theta * phi");
    auto arguments = qasm_gate_arguments_with_rows(*plain->context, std::span<const Expression>(&*plain->expression, 1));
    ASSERT_TRUE(arguments) << arguments.diagnostic().message;
    EXPECT_EQ(arguments->params, (std::vector<double>{1.5}));
    // The rows are optional, so this must hold before they are dereferenced. They run parallel to
    // the values: one row for the one argument, 3.0 by theta and 0.5 by phi.
    ASSERT_TRUE(arguments->rows.has_value());
    EXPECT_EQ(*arguments->rows, (DerivativeRows{{3.0, 0.5}}));
    // The call could read theta without the test raising the counter, and it leaves the counter at
    // zero, so reads after it are refused again.
    EXPECT_EQ(plain->context->gate_argument_evaluations, 0u);
}

TEST(DerivativeRows, AFollowedNameIsReadOnlyInGateArguments) {
    auto e = following("", "theta + 1");
    // The counter is still zero here, so the plain evaluation refuses theta even though it has a
    // value.
    auto read = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_FALSE(read);
    EXPECT_EQ(value_test::diagnostic_short(read.diagnostic()),
              "[Q129] `theta` depends on a parameter and is read here outside a gate's arguments (a classical "
              "variable, a condition, an index, a size, a loop's range, a modifier or a subroutine's argument), where "
              "a gradient does not follow it");
    // Without followed inputs nothing has a row.
    auto plain = value_test::prepare("float theta = 0.5;", "theta + 1");
    // The name exists and has a value, but this context lists no followed inputs.
    EXPECT_FALSE(qasm_name_row(*plain->context, "theta").has_value());
}

// `call_rows` holds one row for each parameter of the call and is set before each one, beside the
// values in `params`.
TEST(DerivativeRows, RowsTravelWithTheGatesSteps) {
    auto e = following("qubit q; gate g(t) a { rx(2 * t) a; } gate zero(t) a { rx(t) a; }", "0");
    ASSERT_TRUE(e->failure.empty()) << e->failure;
    ElabContext& context = *e->context;
    const double params[] = {0.25};
    const std::uint32_t qubits[] = {0};

    context.call_rows = DerivativeRows{{1.0, 0.0}};
    auto g = qasm_elab_gate_call(context, {}, "g", params, qubits, Span{}, 0);
    ASSERT_TRUE(g) << g.diagnostic().message;
    ASSERT_EQ(g->size(), 1u);
    // The chain rule inside the body: t arrives with the row {1, 0}, and the argument 2 * t
    // doubles it.
    EXPECT_EQ((*g)[0].rows, (DerivativeRows{{2.0, 0.0}}));

    // A parameter whose row is all zeros names no parameter.
    context.call_rows = DerivativeRows{{0.0, 0.0}};
    auto zero = qasm_elab_gate_call(context, {}, "zero", params, qubits, Span{}, 0);
    ASSERT_TRUE(zero) << zero.diagnostic().message;
    EXPECT_EQ((*zero)[0].rows, (DerivativeRows{{0.0, 0.0}}));

    // `u2` widens its rows as its parameters: a zero row for θ first.
    const double u2_params[] = {0.1, 0.2};
    // The two rows differ so that a swapped or shifted order would be seen after the zero row is
    // put in front.
    context.call_rows = DerivativeRows{{1.0, 0.0}, {0.0, 1.0}};
    auto u2 = qasm_elab_gate_call(context, {}, "u2", u2_params, qubits, Span{}, 0);
    ASSERT_TRUE(u2) << u2.diagnostic().message;
    EXPECT_EQ((*u2)[0].rows, (DerivativeRows{{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}));
}

}  // namespace
}  // namespace vop::qasm
