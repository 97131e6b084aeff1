// One instruction line at a time: calls, classical values, operands and the text functions.
#include <gtest/gtest.h>

#include <random>

#include "formats/qir/read/instruction.hpp"
#include "formats/qir/read/read.hpp"
#include "formats/qir/read/text.hpp"
#include "formats/qir/read/values.hpp"

namespace vop::formats::qir {
namespace {

// Feeds single lines to read_qir_instruction and keeps the three things a line can change: reader
// holds the capabilities, notes, outputs and counters, body holds named values and result
// generations, and steps holds the statements read so far. Lines given to one Reader build on each
// other, so a test that needs independent lines makes a new one.
struct Reader {
    QirReaderState reader;
    ReadState body;
    std::vector<Statement> steps;

    // Declares i64, i8, double and float under both profiles; i32 or half is therefore refused as
    // undeclared, and a base-profile refusal of `add i64` comes from the profile and not from the
    // type.
    explicit Reader(bool adaptive = true) {
        reader.caps.profile = adaptive ? QirProfile::Adaptive : QirProfile::Base;
        reader.caps.int_computations = {"i64", "i8"};
        reader.caps.float_computations = {"double", "float"};
    }
    // "" when read, else the refusal as text.
    std::string line(std::string_view text) {
        auto refused = read_qir_instruction(reader, text, 7, body, steps);
        return refused ? qasm::diagnostic_text(*refused) : std::string();
    }
    std::string written() const {
        std::string out;
        write_statements(out, steps, 0);
        return out;
    }
    // at() throws for a name that no line has defined, so callers first assert that the defining
    // line read. Names keep their leading `%`.
    const QirValue& value(const std::string& name) const { return body.values().at(name); }
    // A register holding the measured bit of a result.
    void measured(const std::string& name, std::uint32_t result) {
        // Stores the register directly, with a read of generation 0, so no measurement has to run
        // first.
        body.set_value(name, QirValue{QirValue::Bool{Cond::bit_of(result), {{result, 0}}}});
    }
};

std::string cond_text(const QirValue& v) {
    std::string out;
    write_condition(std::get<QirValue::Bool>(v.payload).cond, out);
    return out;
}

Int128 int_of(const QirValue& v) { return std::get<QirValue::Int>(v.payload).value; }
double float_of(const QirValue& v) { return std::get<QirValue::Float>(v.payload).value; }

// Ends a refusal of something legal in the module that the reader has no support for, Q705. The
// tests keep it apart from Q704, what the profile or the module flags forbid, and Q706, names and
// instructions not known. It carries the code, so it has to come last in a message.
constexpr const char* taken = ": the module may use it, and this reader does not take it [Q705]";

TEST(QirInstructions, CallsAndForms) {
    struct Case {
        std::string line;
        std::string steps;  // statements written, when read
        std::string refusal;
    };
    // The message for an unknown intrinsic spells out the accepted gates in this order, so a gate
    // added to that message has to be added here too.
    const std::string known = "x, y, z, h, s, t, sx, rx, ry, rz, r1, cnot, cx, cy, cz, swap, ccx, ccz, rxx, ryy, rzz";
    // The adjoint of a self-inverse gate (h, cnot, swap) is written as the plain gate, while s, t,
    // sx, r1 and rz gain `inv @`. r1 comes out as p, and ccz as a z with two controls. An angle
    // may be an integer, 1 giving rz(1.0), or the hexadecimal bits of a double. The form after the
    // gate name may be left out, as in `__rodavar__qis__h`, but an unknown one is refused.
    // Argument counts are checked, and cx may not name one qubit twice.
    const Case cases[] = {
        {"tail call void @__rodavar__qis__h__body(ptr null)", "h q[0];\n", ""},
        {"notail call void @__rodavar__qis__h(%Qubit* null)", "h q[0];\n", ""},
        {"call void @__rodavar__qis__h__adj(ptr null)", "h q[0];\n", ""},
        {"call void @__rodavar__qis__cnot__adj(ptr null, ptr inttoptr (i64 1 to ptr))", "cx q[0], q[1];\n", ""},
        {"call void @__rodavar__qis__swap__adj(ptr null, ptr inttoptr (i64 1 to ptr))", "swap q[0], q[1];\n", ""},
        {"call void @__rodavar__qis__s__adj(ptr null)", "inv @ s q[0];\n", ""},
        {"call void @__rodavar__qis__t__adj(ptr null)", "inv @ t q[0];\n", ""},
        {"call void @__rodavar__qis__sx__adj(ptr null)", "inv @ sx q[0];\n", ""},
        {"call void @__rodavar__qis__r1__adj(double 0.5, ptr null)", "inv @ p(0.5) q[0];\n", ""},
        {"call void @__rodavar__qis__rz__adj(double 0.5, ptr null)", "inv @ rz(0.5) q[0];\n", ""},
        {"call void @__rodavar__qis__rz__body(double 1, ptr null)", "rz(1.0) q[0];\n", ""},
        {"call void @__rodavar__qis__rz__body(double 0x3FF921FB54442D18, ptr null)", "rz(1.5707963267948966) q[0];\n", ""},
        {"call void @__rodavar__qis__ccz__body(ptr null, ptr inttoptr (i64 1 to ptr), ptr inttoptr (i64 2 to ptr))",
         "ctrl(2) @ z q[0], q[1], q[2];\n", ""},
        {"call void @__rodavar__qis__x__ctl(ptr null, ptr null)", "",
         "line 7: __rodavar__qis__x__ctl: a controlled form, whose controls come in an array" + std::string(taken)},
        {"call void @__rodavar__qis__x__ctladj(ptr null, ptr null)", "",
         "line 7: __rodavar__qis__x__ctladj: a controlled form, whose controls come in an array" + std::string(taken)},
        {"call void @__rodavar__qis__x__bad(ptr null)", "",
         "line 7: __rodavar__qis__x__bad: the form `bad` is not one the reader knows [Q706]"},
        {"call void @__rodavar__qis__h__body(ptr null, ptr null)", "",
         "line 7: __rodavar__qis__h__body takes 1 arguments, not 2 [Q700]"},
        {"call void @__rodavar__qis__cx__body(ptr null, ptr null)", "",
         "line 7: __rodavar__qis__cx__body: qubit 0 named twice [Q707]"},
        {"call void @__rodavar__qis__u3__body(ptr null)", "",
         "line 7: __rodavar__qis__u3__body: a quantum intrinsic the reader does not know; it reads " + known + " [Q706]"},
        {"call void @__rodavar__qis__rz__body(double %big, ptr null)", "",
         "line 7: %big is not defined on every path that reaches this line, or holds what the reader does not keep (a "
         "pointer) [Q707]"},
        {"call void @__rodavar__qis__rz__body(double 1e999, ptr null)", "", "line 7: 1e999: not a value the reader reads [Q707]"},
        {"call void @__rodavar__qis__rz__body(double true, ptr null)", "",
         "line 7: the angle true is not a finite number known on reading [Q707]"},
        {"call void @__rodavar__qis__mz__body(ptr null)", "", "line 7: __rodavar__qis__mz__body takes a qubit and a result [Q700]"},
        {"call void @__rodavar__qis__mresetz__body(ptr null, ptr null)", "c[0] = measure q[0];\nreset q[0];\n", ""},
        {"call void @__rodavar__qis__barrier__body()", "", ""},
        {"call void @__rodavar__rt__int_record_output(i64 3, ptr null)", "", ""},
        {"call void @__rodavar__rt__initialize(ptr null)", "", ""},
        {"call void @__rodavar__rt__frobnicate()", "", "line 7: __rodavar__rt__frobnicate: a runtime function the reader does not take [Q706]"},
        {"call void @__rodavar__rt__initialize__body(ptr null)", "",
         "line 7: __rodavar__rt__initialize__body: a runtime function the reader does not take [Q706]"},
        {"call void @__rodavar__rt__result_get_zero()", "", "line 7: __rodavar__rt__result_get_zero" + std::string(taken)},
        {"call ptr @__rodavar__rt__qubit_allocate()", "",
         "line 7: the adaptive profile forbids __rodavar__rt__qubit_allocate (its module flags do not declare dynamic "
         "management) [Q704]"},
        {"call void @other(ptr null)", "", "line 7: @other: a function the reader does not know [Q706]"},
        {"call void @__rodavar__qis__h__body(ptr null", "",
         "line 7: `call void @__rodavar__qis__h__body(ptr null`: an instruction the reader does not know [Q706]"},
        {"call void @__rodavar__qis__h__body", "",
         "line 7: `call void @__rodavar__qis__h__body`: an instruction the reader does not know [Q706]"},
        {"ret void", "", "line 7: `ret void`: an instruction the reader does not know [Q706]"},
    };
    for (const Case& c : cases) {
        // A fresh Reader for each line keeps a qubit measured in one case from affecting the next.
        Reader r;
        EXPECT_EQ(r.line(c.line), c.refusal) << c.line;
        if (c.refusal.empty()) { EXPECT_EQ(r.written(), c.steps) << c.line; }
    }
}

TEST(QirInstructions, NotesOutputsAndCounters) {
    Reader r;
    EXPECT_EQ(r.line("call void @__rodavar__qis__barrier__body(ptr null)"), "");
    EXPECT_EQ(r.line("call void @__rodavar__rt__int_record_output(i64 3, ptr null)"), "");
    EXPECT_EQ(r.line("call void @__rodavar__rt__result_record_output(ptr inttoptr (i64 2 to %Result*), ptr null)"), "");
    EXPECT_EQ(r.line("call void @__rodavar__qis__rz__body(double 0.1, ptr null)"), "");
    EXPECT_EQ(r.line("call void @__rodavar__qis__rz__body(double 1.5707963267948966, ptr null)"), "");
    EXPECT_EQ(r.line("call void @__rodavar__qis__mresetz__body(ptr null, ptr null)"), "");
    // Has to stop the test on a mismatch, because the next checks index notes[0] and notes[1].
    ASSERT_EQ(r.reader.notes.size(), 2u);
    EXPECT_EQ(qasm::diagnostic_text(r.reader.notes[0]), "line 7: a barrier changes nothing computed: left out [Q721]");
    EXPECT_EQ(qasm::diagnostic_text(r.reader.notes[1]),
              "line 7: __rodavar__rt__int_record_output: a classical value recorded as output is not carried; the "
              "program's bits are its results [Q721]");
    EXPECT_EQ(r.reader.outputs, (std::vector<std::uint32_t>{2}));
    // Only 0.1 counts: 1.5707963267948966 is pi / 2, a multiple of pi by a fraction whose
    // denominator is a power of two.
    EXPECT_EQ(r.reader.non_dyadic_angles, 1u);
    // mresetz counts once although it writes two steps, a measurement and a reset; the barrier and
    // the output calls count nothing.
    EXPECT_EQ(r.reader.statements, 3u);  // two rotations and one mresetz
}

TEST(QirInstructions, BaseProfileRules) {
    struct Case {
        // Each line before the last must read; those lines only bring the qubit into the state in
        // which the last one is forbidden.
        std::vector<std::string> lines;
        std::string refusal;  // of the last line
    };
    // Gates, measurements and plain resets are refused by the history of the qubit they touch: a
    // reset is turned down once the qubit has seen a gate or a measurement. Reading or comparing
    // results, mresetz, classical instructions and phi need no such history and are refused as the
    // first line.
    const Case cases[] = {
        {{"call void @__rodavar__qis__mz__body(ptr null, ptr null)", "call void @__rodavar__qis__h__body(ptr null)"},
         "line 7: the base profile forbids a gate on qubit 0 after its measurement [Q704]"},
        {{"call void @__rodavar__qis__mz__body(ptr null, ptr null)", "call void @__rodavar__qis__mz__body(ptr null, ptr null)"},
         "line 7: the base profile forbids measuring qubit 0 twice [Q704]"},
        {{"call void @__rodavar__qis__mresetz__body(ptr null, ptr null)"},
         "line 7: the base profile forbids a reset after a measurement (`mresetz`) [Q704]"},
        {{"call void @__rodavar__qis__h__body(ptr null)", "call void @__rodavar__qis__reset__body(ptr null)"},
         "line 7: the base profile forbids a reset of qubit 0 after a gate or a measurement [Q704]"},
        {{"%r = call i1 @__rodavar__rt__read_result(ptr null)"}, "line 7: the base profile forbids reading a result [Q704]"},
        {{"%r = call i1 @__rodavar__qis__read_result__body(ptr null)"}, "line 7: the base profile forbids reading a result [Q704]"},
        {{"%o = call ptr @__rodavar__rt__result_get_one()"}, "line 7: the base profile forbids reading a result [Q704]"},
        {{"%e = call i1 @__rodavar__rt__result_equal(ptr null, ptr null)"}, "line 7: the base profile forbids comparing results [Q704]"},
        {{"%x = add i64 1, 2"}, "line 7: the base profile forbids the classical instruction `add` [Q704]"},
        {{"%p = phi i64 [0, %a], [1, %b]"}, "line 7: the base profile forbids a `phi` [Q704]"},
    };
    for (const Case& c : cases) {
        Reader r(false);
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) ASSERT_EQ(r.line(c.lines[i]), "") << c.lines[i];
        EXPECT_EQ(r.line(c.lines.back()), c.refusal) << c.lines.back();
    }
    // A reset of an untouched qubit writes no step but counts one statement.
    Reader untouched(false);
    EXPECT_EQ(untouched.line("call void @__rodavar__qis__reset__body(ptr null)"), "");
    EXPECT_TRUE(untouched.steps.empty());
    EXPECT_EQ(untouched.reader.statements, 1u);
    // Under the adaptive profile a gate after a measurement reads.
    Reader adaptive;
    EXPECT_EQ(adaptive.line("call void @__rodavar__qis__mz__body(ptr null, ptr null)"), "");
    EXPECT_EQ(adaptive.line("call void @__rodavar__qis__h__body(ptr null)"), "");
}

TEST(QirInstructions, ResultReadsAndComparisons) {
    Reader r;
    ASSERT_EQ(r.line("call void @__rodavar__qis__mz__body(ptr null, ptr inttoptr (i64 2 to ptr))"), "");
    // Measuring result 2 again raises its generation from 1 to 2, so the read below, recorded as
    // {2, 2}, tells which measurement it saw.
    ASSERT_EQ(r.line("call void @__rodavar__qis__mz__body(ptr null, ptr inttoptr (i64 2 to ptr))"), "");
    ASSERT_EQ(r.line("%b = call i1 @__rodavar__qis__read_result__body(ptr inttoptr (i64 2 to ptr))"), "");
    const auto& b = std::get<QirValue::Bool>(r.value("%b").payload);
    EXPECT_EQ(b.cond, Cond::bit_of(2));
    EXPECT_EQ(b.reads, (std::vector<ResultRead>{{2, 2}}));
    // Result 9 was never measured, yet reading it works and extends generations, which is indexed
    // by result, to at least 10 entries. The call also needs no `%name =`.
    ASSERT_EQ(r.line("call i1 @__rodavar__rt__read_result(ptr inttoptr (i64 9 to ptr))"), "");
    EXPECT_GE(r.body.generations.size(), 10u);
    ASSERT_EQ(r.line("%one = call ptr @__rodavar__rt__result_get_one()"), "");
    // Comparing with the constant one reduces to the bit itself, so `c[0]` stands alone without an
    // equality. Between two measured results the call is refused instead.
    ASSERT_EQ(r.line("%e = call i1 @__rodavar__rt__result_equal(ptr null, ptr %one)"), "");
    EXPECT_EQ(cond_text(r.value("%e")), "c[0]");
    EXPECT_EQ(r.line("%f = call i1 @__rodavar__rt__result_equal(ptr null, ptr null)"),
              "line 7: __rodavar__rt__result_equal between two measured results" + std::string(taken));
    Reader declared;
    declared.reader.defined_functions.insert("helper");
    EXPECT_EQ(declared.line("call void @helper()"),
              "line 7: the adaptive profile forbids a call of the IR-defined function @helper (its module flags do not "
              "declare IR functions) [Q704]");
    // With the capability declared the call is legal in the module, so the refusal moves from Q704
    // to Q705.
    declared.reader.caps.ir_functions = true;
    EXPECT_EQ(declared.line("call void @helper()"), "line 7: a call of the IR-defined function @helper" + std::string(taken));
}

TEST(QirClassical, IntegerArithmetic) {
    struct Case {
        std::string line;
        std::string value;  // decimal of the Int, when read
    };
    // Arithmetic is carried out on signed 128-bit values whatever integer type the line names:
    // 2^127 - 1 plus 1 wraps to -2^127, and 300 truncated to i8 stays 300. Shift counts outside 0
    // to 127 give 0. Conversion from a float drops the fraction, -2.7 giving -2, clamps at the
    // ends of the 128-bit range and turns NaN into 0. Words such as nuw, nsw, exact and disjoint
    // are accepted and leave these results unchanged.
    const Case cases[] = {
        {"%x = add nuw nsw i64 2, 3", "5"},
        {"%x = sub i64 0, 1", "-1"},
        {"%x = udiv i64 -7, 2", "-3"},
        {"%x = urem i64 -7, 2", "-1"},
        {"%x = sdiv exact i64 -8, 2", "-4"},
        {"%x = shl i64 1, 127", "-170141183460469231731687303715884105728"},
        {"%x = shl i64 1, 128", "0"},
        {"%x = shl i64 1, -1", "0"},
        {"%x = ashr i64 -8, 1", "-4"},
        {"%x = lshr i64 -1, 127", "-1"},
        {"%x = lshr i64 5, 200", "0"},
        {"%x = trunc i64 300 to i8", "300"},
        {"%x = zext i1 true to i64", "1"},
        {"%x = mul i64 170141183460469231731687303715884105727, 2", "-2"},
        {"%x = add i64 170141183460469231731687303715884105727, 1", "-170141183460469231731687303715884105728"},
        {"%x = xor i64 12, 10", "6"},
        {"%x = and i64 12, 10", "8"},
        {"%x = or disjoint i64 12, 1", "13"},
        {"%x = fptosi double 1e300 to i64", "170141183460469231731687303715884105727"},
        {"%x = fptosi double -1e300 to i64", "-170141183460469231731687303715884105728"},
        {"%x = fptosi double -2.7 to i64", "-2"},
        {"%x = fptoui double 0x7FF8000000000000 to i64", "0"},
    };
    for (const Case& c : cases) {
        Reader r;
        ASSERT_EQ(r.line(c.line), "") << c.line;
        EXPECT_EQ(int128_text(int_of(r.value("%x"))), c.value) << c.line;
    }
    Reader chained;
    ASSERT_EQ(chained.line("%x = add nuw nsw i64 2, 3"), "");
    // %x is looked up from the line before, 5 * 4 = 20, so a result has to reach the table that
    // later operands are read from.
    ASSERT_EQ(chained.line("%y = mul i64 %x, 4"), "");
    EXPECT_EQ(int128_text(int_of(chained.value("%y"))), "20");
}

// The 128-bit arithmetic against the compiler's own __int128 on random operands.
TEST(QirClassical, AgainstInt128Reference) {
    // A fixed seed makes each run draw the same operands, so a failure can be repeated.
    std::mt19937_64 random(11);
    auto operand = [&]() -> Int128 {
        const int kind = static_cast<int>(random() % 4);
        // About one operand in four is small, from -999 to 999, which gives divisors of zero or
        // near it a chance; % keeps the sign of the dividend.
        if (kind == 0) return static_cast<Int128>(static_cast<std::int64_t>(random()) % 1000);
        // Draws the high half in its own statement, because the order of two calls inside one
        // expression is not fixed and the operands could then depend on the compiler.
        const unsigned __int128 high = random();
        return static_cast<Int128>((high << 64) | random());
    };
    const char* ops[] = {"add", "sub", "mul", "and", "or", "xor", "sdiv", "srem", "shl", "ashr"};
    for (int round = 0; round < 4000; ++round) {
        const std::string op = ops[round % 10];
        Int128 a = operand();
        Int128 b = operand();
        // Counts from -6 to 133 reach past both ends of the valid 0 to 127.
        if (op == "shl" || op == "ashr") b = static_cast<Int128>(random() % 140) - 6;
        using U = unsigned __int128;
        // Left empty, it means that the line has to be refused.
        std::optional<Int128> expected;
        // Signed overflow is undefined in C++, so add, sub and mul go through the unsigned type,
        // which wraps modulo 2^128, and are cast back.
        if (op == "add") expected = static_cast<Int128>(static_cast<U>(a) + static_cast<U>(b));
        if (op == "sub") expected = static_cast<Int128>(static_cast<U>(a) - static_cast<U>(b));
        if (op == "mul") expected = static_cast<Int128>(static_cast<U>(a) * static_cast<U>(b));
        if (op == "and") expected = a & b;
        if (op == "or") expected = a | b;
        if (op == "xor") expected = a ^ b;
        // Division by zero and -2^127 / -1, whose quotient 2^127 does not fit, are undefined in
        // C++; skipping them leaves expected empty.
        if ((op == "sdiv" || op == "srem") && b != 0 && !(b == -1 && a == (static_cast<Int128>(1) << 127))) {
            expected = op == "sdiv" ? a / b : a % b;
        }
        // The range test has to guard the shift, which is undefined for a count below 0 or above
        // 127.
        if (op == "shl") expected = b >= 0 && b <= 127 ? static_cast<Int128>(static_cast<U>(a) << static_cast<int>(b)) : 0;
        if (op == "ashr") expected = b >= 0 && b <= 127 ? a >> static_cast<int>(b) : 0;  // GCC shifts signed values arithmetically
        Reader r;
        const std::string line = "%x = " + op + " i64 " + int128_text(a) + ", " + int128_text(b);
        const std::string refused = r.line(line);
        if (!expected) {
            // Any refusal will do here; the exact wording is held by the Booleans test. There is
            // no %x to compare, hence the continue.
            EXPECT_NE(refused, "") << line;
            continue;
        }
        ASSERT_EQ(refused, "") << line;
        EXPECT_EQ(int128_text(int_of(r.value("%x"))), int128_text(*expected)) << line;
    }
}

TEST(QirClassical, FloatsAndComparisons) {
    Reader r;
    ASSERT_EQ(r.line("%f = fadd double 1, 0.5"), "");
    EXPECT_EQ(float_of(r.value("%f")), 1.5);
    // Dividing by zero is no error and gives infinity; the refusal comes only when %g is used as
    // an angle, which must be finite.
    ASSERT_EQ(r.line("%g = fdiv double 1.0, 0.0"), "");
    EXPECT_EQ(float_of(r.value("%g")), HUGE_VAL);
    EXPECT_EQ(r.line("call void @__rodavar__qis__rz__body(double %g, ptr null)"),
              "line 7: the angle %g is not a finite number known on reading [Q707]");
    // The result is rounded to float precision and held as a double again, so it equals 0.1f
    // widened and not 0.1.
    ASSERT_EQ(r.line("%t = fptrunc double 0.1 to float"), "");
    EXPECT_EQ(float_of(r.value("%t")), static_cast<double>(0.1f));
    // 1e300 lies beyond the largest float, about 3.4e38, so narrowing gives infinity.
    ASSERT_EQ(r.line("%big = fptrunc double 1e300 to float"), "");
    EXPECT_EQ(float_of(r.value("%big")), HUGE_VAL);
    ASSERT_EQ(r.line("%n = fneg double 2.0"), "");
    EXPECT_EQ(float_of(r.value("%n")), -2.0);
    ASSERT_EQ(r.line("%i = sitofp i64 3 to double"), "");
    EXPECT_EQ(float_of(r.value("%i")), 3.0);
    ASSERT_EQ(r.line("%c = icmp ult i64 -1, 0"), "");
    EXPECT_EQ(cond_text(r.value("%c")), "true");
    ASSERT_EQ(r.line("%d = icmp sge i64 2, 3"), "");
    EXPECT_EQ(cond_text(r.value("%d")), "false");
    ASSERT_EQ(r.line("call void @__rodavar__qis__rz__body(double %i, ptr null)"), "");
}

TEST(QirClassical, Booleans) {
    Reader r;
    r.measured("%m0", 0);
    r.measured("%m1", 1);
    ASSERT_EQ(r.line("%a = and i1 %m0, %m1"), "");
    EXPECT_EQ(cond_text(r.value("%a")), "(c[0] && c[1])");
    EXPECT_EQ(std::get<QirValue::Bool>(r.value("%a").payload).reads, (std::vector<ResultRead>{{0, 0}, {1, 0}}));
    // A constant operand folds away: true leaves the other side, and no `&& true` is written.
    ASSERT_EQ(r.line("%b = and i1 %m0, true"), "");
    EXPECT_EQ(cond_text(r.value("%b")), "c[0]");
    ASSERT_EQ(r.line("%e = icmp eq i1 %m0, %m1"), "");
    // Equality of two bits is the negation of their exclusive or, which is itself spelled out with
    // and, or and not.
    EXPECT_EQ(cond_text(r.value("%e")), "!(((c[0] && !(c[1])) || (!(c[0]) && c[1])))");
    ASSERT_EQ(r.line("%s = select i1 %m0, i1 true, i1 false"), "");
    EXPECT_EQ(cond_text(r.value("%s")), "c[0]");
    ASSERT_EQ(r.line("%z = zext i1 true to i64"), "");
    struct Case {
        std::string line;
        std::string refusal;
    };
    // A measured bit may feed only conditions, so using it as an integer is refused. `load` and
    // undeclared types such as i32 or half break the profile, Q704; select on integers and unknown
    // words are Q706; missing operands are Q700. Divisions by zero or beyond 128 bits are Q707,
    // srem included, although the remainder of -2^127 by -1 would mathematically be 0.
    const Case cases[] = {
        {"%x = select i1 %m0, i64 1, i64 2", "line 7: `select`: an instruction the adaptive profile does not list [Q706]"},
        {"%x = icmp slt i1 %m0, %m1", "line 7: `icmp slt` on booleans" + std::string(taken)},
        {"%x = and i1 %m0", "line 7: `and` with 1 operands [Q700]"},
        {"%x = select i1 %m0, i1 true", "line 7: a `select` that does not read [Q700]"},
        {"%x = zext i1 %m0 to i64", "line 7: `zext` on a value not known on reading" + std::string(taken)},
        {"%x = add i64 %m0, 1", "line 7: `add` on a value not known on reading" + std::string(taken)},
        {"%x = add i64 %nothing, 1",
         "line 7: a classical value computed from a measurement, used anywhere but a condition" + std::string(taken)},
        {"%x = fcmp oeq double 1.0, 1.0", "line 7: `fcmp` on a value not known on reading" + std::string(taken)},
        {"%x = phi i1 [true, %a], [false, %b]", "line 7: a `phi` (a value that depends on the path taken)" + std::string(taken)},
        {"%v = load i64, ptr %p", "line 7: the adaptive profile forbids `load` [Q704]"},
        {"%x = add i32 1, 2", "line 7: the adaptive profile forbids computation on integers of type i32 (its module "
                              "flags do not declare it) [Q704]"},
        {"%x = fadd half 1.0, 2.0", "line 7: the adaptive profile forbids computation on floats of type half (its module "
                                    "flags do not declare it) [Q704]"},
        {"%x = sdiv i64 5, 0", "line 7: division by zero [Q707]"},
        {"%x = srem i64 5, 0", "line 7: division by zero [Q707]"},
        {"%x = sdiv i64 -170141183460469231731687303715884105728, -1", "line 7: a division that does not fit 128 bits [Q707]"},
        {"%x = srem i64 -170141183460469231731687303715884105728, -1", "line 7: a division that does not fit 128 bits [Q707]"},
        {"%x = icmp foo i64 1, 2", "line 7: `icmp foo` [Q700]"},
        {"%x = frobnicate i64 1", "line 7: `frobnicate`: an instruction the adaptive profile does not list [Q706]"},
    };
    for (const Case& c : cases) EXPECT_EQ(r.line(c.line), c.refusal) << c.line;
    Reader arrays;
    // Declaring arrays makes `load` legal in the module, so it changes from forbidden to not
    // supported.
    arrays.reader.caps.arrays = true;
    EXPECT_EQ(arrays.line("%v = load i64, ptr %p"), "line 7: `load` (arrays)" + std::string(taken));
}

TEST(QirClassical, ConditionBound) {
    // An And run over 512 bits fits; one over 513 does not.
    for (std::uint32_t bits : {512u, 513u}) {
        Reader r;
        for (std::uint32_t i = 0; i < bits; ++i) r.measured("%m" + std::to_string(i), i);
        std::string refused;
        ASSERT_EQ(r.line("%a1 = and i1 %m0, %m1"), "");
        // Each step joins the previous result with one more bit. Counting the bits and the joins,
        // 512 bits make 512 + 511 = 1023 terms and 513 make 1025, one past the limit of 1024. The
        // longer chains still pass up to there, so a run of Ands does not add a nesting level with
        // each join. The loop stops at the first refusal, since the next line would name a
        // register that was not stored.
        for (std::uint32_t i = 2; i < bits && refused.empty(); ++i) {
            refused = r.line("%a" + std::to_string(i) + " = and i1 %a" + std::to_string(i - 1) + ", %m" + std::to_string(i));
        }
        if (bits == 512) {
            EXPECT_EQ(refused, "");
        } else {
            EXPECT_EQ(refused, "line 7: a condition of more than 1024 terms or nested deeper than 30" + std::string(taken));
        }
    }
}

TEST(QirOperands, ConstantPointersAndIndices) {
    // An index is either null, meaning 0, or inttoptr of a non-negative i64 that fits 64 bits;
    // 18446744073709551616 is 2^64, one too many. Surrounding spaces, a doubled pair of
    // parentheses and a plus sign are accepted, but `Null` with a capital, an i32 and a bare
    // number are not.
    const std::pair<std::string_view, std::optional<std::uint64_t>> pointers[] = {
        {"null", 0},
        {"  null  ", 0},
        {"nul", std::nullopt},
        {"Null", std::nullopt},
        {"inttoptr (i64 5 to %Qubit*)", 5},
        {"inttoptr ((i64 +7 to %Result*))", 7},
        {"inttoptr (i32 5 to %Qubit*)", std::nullopt},
        {"inttoptr (i64 -1 to %Qubit*)", std::nullopt},
        {"5", std::nullopt},
        {"inttoptr (i64 18446744073709551616 to ptr)", std::nullopt},
    };
    for (const auto& [text, index] : pointers) EXPECT_EQ(constant_pointer(text), index) << text;
    QirReaderState reader;
    // 65535 is the highest index taken, and qubits_used becomes the index plus one.
    auto q = qubit_operand(reader, "inttoptr (i64 65535 to ptr)", 3);
    ASSERT_TRUE(q);
    EXPECT_EQ(reader.qubits_used, 65536u);
    EXPECT_EQ(qasm::diagnostic_text(qubit_operand(reader, "inttoptr (i64 65536 to ptr)", 3).diagnostic()),
              "line 3: qubit 65536: more qubits than the reader takes [Q707]");
    // A declared count tightens the bound: with 4, indices 0 to 3 remain.
    reader.caps.required_num_qubits = 4;
    EXPECT_TRUE(qubit_operand(reader, "inttoptr (i64 3 to ptr)", 3));
    EXPECT_EQ(qasm::diagnostic_text(qubit_operand(reader, "inttoptr (i64 4 to ptr)", 3).diagnostic()),
              "line 3: qubit 4 is past required_num_qubits=4 [Q707]");
    EXPECT_EQ(qasm::diagnostic_text(qubit_operand(reader, "%q", 3).diagnostic()), "line 3: the qubit %q is not a constant index [Q707]");
    EXPECT_EQ(qasm::diagnostic_text(qubit_operand(reader, "", 0).diagnostic()), "the qubit  is not a constant index [Q707]");
    reader.caps.dynamic_qubit_management = true;
    EXPECT_EQ(qasm::diagnostic_text(qubit_operand(reader, "%q", 3).diagnostic()),
              "line 3: a qubit that is not a constant index (dynamic qubit management)" + std::string(taken));
    reader.caps.required_num_results = 1;
    EXPECT_EQ(qasm::diagnostic_text(result_operand(reader, "inttoptr (i64 1 to ptr)", 3).diagnostic()),
              "line 3: result 1 is past required_num_results=1 [Q707]");
}

TEST(QirOperands, Values) {
    const ValueTable none;
    auto kind = [&](std::string_view text) -> std::string {
        auto v = read_qir_value(text, none, 2);
        if (!v) return qasm::diagnostic_text(v.diagnostic());
        if (const auto* i = std::get_if<QirValue::Int>(&v.value().payload)) return "Int " + int128_text(i->value);
        if (const auto* f = std::get_if<QirValue::Float>(&v.value().payload)) return "Float " + std::to_string(f->value);
        return "Bool";
    };
    EXPECT_EQ(kind("-0"), "Int 0");
    EXPECT_EQ(kind("+12"), "Int 12");
    // 2^127 is one more than the largest signed 128-bit integer, so it is read as a Float instead
    // of being refused.
    EXPECT_EQ(kind("170141183460469231731687303715884105728"), "Float 170141183460469231731687303715884105728.000000");
    EXPECT_EQ(kind("0x3FF0000000000000"), "Float 1.000000");
    EXPECT_EQ(kind("0x3ff0000000000000"), "Float 1.000000");
    // A hexadecimal double needs its 16 digits, in upper or lower case; a shorter one is not
    // filled up with zeros.
    EXPECT_EQ(kind("0x3FF"), "line 2: 0x3FF: not a value the reader reads [Q707]");
    EXPECT_EQ(kind("1e999"), "line 2: 1e999: not a value the reader reads [Q707]");
    EXPECT_EQ(kind("nan"), "line 2: nan: not a value the reader reads [Q707]");
    EXPECT_EQ(kind(""), "line 2: : not a value the reader reads [Q707]");
    EXPECT_EQ(kind("5.0e-1"), "Float 0.500000");
    EXPECT_EQ(kind("true"), "Bool");
    ValueTable table;
    table["%two"] = QirValue{QirValue::Int{2}};
    table["%three"] = QirValue{QirValue::Int{3}};
    table["%f"] = QirValue{QirValue::Float{0.5}};
    // Only the lowest bit of an integer decides: 2 gives false and 3 gives true.
    EXPECT_EQ(bool_operand("i1 %two", table, 1).value().cond, Cond::constant(false));
    EXPECT_EQ(bool_operand("%three", table, 1).value().cond, Cond::constant(true));
    EXPECT_EQ(qasm::diagnostic_text(bool_operand("i1 %f", table, 1).diagnostic()), "line 1: %f: not a boolean [Q707]");
    const QirValue nan{QirValue::Float{std::nan("")}};
    // Equality of Float values follows the usual floating-point rules: NaN differs from itself,
    // while 0.0 equals -0.0.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE((QirValue{QirValue::Float{0.0}} == QirValue{QirValue::Float{-0.0}}));
}

TEST(QirText, Functions) {
    const auto pieces = split_top_level("i64 1, %Qubit* null, i8* getelementptr (i8, i8* @x, i64 0)");
    // Commas inside parentheses belong to their piece, so the getelementptr stays whole as the
    // third.
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_EQ(split_top_level("a,,b"), (std::vector<std::string_view>{"a", "", "b"}));
    EXPECT_EQ(split_top_level("a, b,"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(split_top_level("").empty());
    EXPECT_EQ(split_top_level("\"a,b\", c").size(), 2u);
    // After an unmatched closing parenthesis the later commas no longer count as top level.
    EXPECT_EQ(split_top_level("a), b, c").size(), 1u);
    EXPECT_EQ(label_target("label %\"my block\""), "my block");
    EXPECT_EQ(label_target("label %b2"), "b2");
    const auto tokens = attribute_tokens("\"entry_point\" \"qir_profiles\"=\"adaptive_profile\" nounwind");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].key, "entry_point");
    EXPECT_FALSE(tokens[0].value);
    EXPECT_EQ(tokens[1].key, "qir_profiles");
    EXPECT_EQ(tokens[1].value, "adaptive_profile");
    EXPECT_EQ(tokens[2].key, "nounwind");
    // A quote that is not closed runs to the end of the text, its space included.
    const auto open = attribute_tokens("\"runs on");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].key, "runs on");
    // Only # followed by digits is a reference, so #x is passed over.
    EXPECT_EQ(attribute_refs("define void @main() #0 #x #12"), (std::vector<std::string>{"#0", "#12"}));
    EXPECT_EQ(metadata_refs("!llvm.module.flags = !{!0, !1}"), (std::vector<std::string>{"!llvm.module.flags", "!0", "!1"}));
    EXPECT_EQ(metadata_refs("! , !2"), (std::vector<std::string>{"!2"}));
    EXPECT_EQ(metadata_strings("!\"i64\", !\"i32\", "), (std::vector<std::string>{"i64", "i32"}));
    EXPECT_EQ(first_operand("%Qubit* null"), "null");
    EXPECT_EQ(first_operand("%Qubit* inttoptr (i64 1 to %Qubit*)"), "inttoptr (i64 1 to %Qubit*)");
    EXPECT_EQ(first_operand("i64 -3"), "-3");
    // The type, the attributes and the number belonging to `align` are skipped to reach the
    // operand.
    EXPECT_EQ(first_operand("ptr noundef align 8 %x"), "%x");
    EXPECT_EQ(first_operand("%Qubit*"), "");
}

// What counts at the join is the value and not the instruction that made it: 0 + 1 and 1 + 0 agree
// on 1, so %a can be used afterwards, while %b is 0.5 on one path and 0.25 on the other and is
// lost.
TEST(QirJoin, AgreeingValuesThroughABranch) {
    // {a: 1, b: 0.5, c: One} against {a: 1, b: 0.25, d: One}: only a is defined after.
    const std::string module =
        "define i64 @main() #0 {\nentry:\n  call void @__rodavar__qis__mz__body(ptr null, ptr writeonly null)\n"
        "  %r = call i1 @__rodavar__rt__read_result(ptr null)\n  br i1 %r, label %x, label %y\n"
        "x:\n  %a = add i64 0, 1\n  %b = fadd double 0.25, 0.25\n  %c = call ptr @__rodavar__rt__result_get_one()\n"
        "  br label %j\ny:\n  %a = add i64 1, 0\n  %b = fadd double 0.25, 0.0\n  %d = call ptr @__rodavar__rt__result_get_one()\n"
        "  br label %j\nj:\n  call void @__rodavar__qis__rx__body(double %a, ptr null)\n  BODY\n  ret i64 0\n}\n"
        "attributes #0 = { \"entry_point\" \"qir_profiles\"=\"adaptive_profile\" \"required_num_qubits\"=\"1\" "
        "\"required_num_results\"=\"1\" }\n!llvm.module.flags = !{!0, !1}\n!0 = !{i32 1, !\"int_computations\", !{!\"i64\"}}\n"
        "!1 = !{i32 1, !\"float_computations\", !{!\"double\"}}\n";
    auto with = [&](const std::string& line) {
        std::string m = module;
        m.replace(m.find("  BODY"), 6, line);
        return m;
    };
    auto ok = read_qir(with("  call void @__rodavar__qis__h__body(ptr null)"));
    ASSERT_TRUE(ok) << qasm::diagnostic_text(ok.diagnostic());
    EXPECT_NE(ok.value().text.find("rx(1.0) q[0];"), std::string::npos) << ok.value().text;
    auto b = read_qir(with("  call void @__rodavar__qis__rx__body(double %b, ptr null)"));
    ASSERT_FALSE(b);
    EXPECT_EQ(qasm::diagnostic_text(b.diagnostic()),
              "line 18: %b is not defined on every path that reaches this line, or holds what the reader does not keep (a "
              "pointer) [Q707]");
}

}  // namespace
}  // namespace vop::formats::qir
