// A streamed reading hands on every gate the whole reading makes, in its order, the plain
// calls' gates as they are; and it charges the request's budget as the whole reading does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/elab.hpp"
#include "qasm/elab/request_steps.hpp"

namespace {

using namespace vop::qasm;

// Parameters are left out of the text, so comparisons built on it cover gate kind, qubits and
// order, not angles.
std::string streamed_calls_gate_text(GateKind kind, std::span<const std::uint32_t> qubits) {
    std::string text(gate_kind_name(kind));
    for (const std::uint32_t q : qubits) text += " " + std::to_string(q);
    return text;
}

// Plain calls between gates the walker makes the general way (parameters, a whole register,
// a modifier), on two registers, long enough for several stretches; `plain` counts the calls.
std::string streamed_calls_mixed(int lines, std::size_t& plain) {
    // The flag says whether the line's gate is expected through the plain-gate callback.
    struct Line {
        const char* text;
        bool plain;
    };
    const Line lines_of[] = {{"cx a[0], b[2];\n", true},        {"h a[3];\n", true},
                             {"rz(pi/2) a[1];\n", false},       {"swap b[0], a[4];\n", true},
                             {"x b;\n", false},                 {"id a[2];\n", true},
                             {"ccx a[0], a[1], b[1];\n", true}, {"ctrl @ z a[2], b[0];\n", false},
                             {"iswap a[4], b[1];\n", true},     {"sdg b[2];\n", true},
                             {"t a[0];\n", true}};
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[5] a;\nqubit[3] b;\nbit[5] c;\n";
    plain = 0;
    for (int i = 0; i < lines; ++i) {
        // Since 7 and 11 share no factor, any 11 consecutive lines use each row once, in a
        // scattered order (0, 7, 3, 10 and so on). Eleven lines therefore give 8 plain calls.
        const Line& line = lines_of[(i * 7) % 11];
        text += line.text;
        plain += line.plain;
    }
    return text + "c = measure a;\n";
}

struct StreamedCallsGates {
    std::vector<std::string> gates;
    std::size_t plain = 0;
    bool streamed = false;
};

// Both callbacks append to the same list, so the list records the order in which plain and general
// gates were handed over relative to each other. A refused reading leaves streamed false, along
// with whatever gates had already arrived.
StreamedCallsGates streamed_calls_read(const std::string& text) {
    StreamedCallsGates read;
    const auto streamed = qasm_stream_program(
        text, {},
        [&](std::span<const Op> ops, std::uint32_t declared) {
            // Registers a and b declare 5 + 3 qubits, and both callbacks must be told that total.
            EXPECT_EQ(declared, 8u);
            for (const Op& op : ops) read.gates.push_back(streamed_calls_gate_text(op.kind, op.qubits));
            return true;
        },
        [&](std::span<const PlainGate> gates, std::uint32_t declared) {
            EXPECT_EQ(declared, 8u);
            for (const PlainGate& gate : gates) {
                // The arity cuts the qubit list to the entries this kind of gate uses; the rest
                // must not enter the text.
                read.gates.push_back(streamed_calls_gate_text(
                    gate.kind, std::span<const std::uint32_t>(gate.qubits).first(gate_arity(gate.kind))));
            }
            read.plain += gates.size();
            return true;
        });
    read.streamed = streamed.has_value();
    if (streamed) { EXPECT_EQ(streamed->gates, read.gates.size()); }
    return read;
}

TEST(StreamedCalls, HandsOnTheWholeReadingsGatesInItsOrder) {
    // Eleven lines cover every row once; 3000 are meant to cross from one stretch to the next.
    for (const int lines : {11, 3000}) {
        std::size_t plain = 0;
        const std::string text = streamed_calls_mixed(lines, plain);
        auto whole = qasm_front_end(text, {});
        ASSERT_TRUE(whole) << whole.diagnostic().message;
        std::vector<std::string> expected;
        for (const Op& op : whole->ops) expected.push_back(streamed_calls_gate_text(op.kind, op.qubits));
        const StreamedCallsGates read = streamed_calls_read(text);
        ASSERT_TRUE(read.streamed);
        EXPECT_EQ(read.gates, expected);
        // Without this count, a reading that sent every gate through the general callback would
        // still pass the order check.
        EXPECT_EQ(read.plain, plain);
    }
}

// The steps the front end leaves of a budget, and whether it read the text within it.
struct StreamedCallsSteps {
    bool read = false;
    std::uint64_t left = 0;
};

TEST(StreamedCalls, ChargesTheRequestsBudgetAsTheWholeReading) {
    std::size_t plain = 0;
    const std::string text = streamed_calls_mixed(3000, plain);
    std::uint64_t used = 0;
    {
        // A first reading under an ample budget measures the exact cost, from which the budgets
        // below are derived.
        RequestSteps scope(100'000'000);
        ASSERT_TRUE(qasm_front_end(text, {}));
        used = 100'000'000 - scope.steps_left();
    }
    ASSERT_GT(used, 3000u);
    // These budgets leave one step over, leave none, fall one short, and run out about halfway.
    for (const std::uint64_t budget : {used + 1, used, used - 1, used / 2}) {
        StreamedCallsSteps whole;
        {
            // Each reading gets its own scope, closed before the next opens; nested scopes would
            // share one budget and spoil the comparison.
            RequestSteps scope(budget);
            whole.read = static_cast<bool>(qasm_front_end(text, {}));
            whole.left = scope.steps_left();
        }
        StreamedCallsSteps streamed;
        {
            RequestSteps scope(budget);
            streamed.read = qasm_stream_program(text, {}, [](std::span<const Op>, std::uint32_t) { return true; },
                                                [](std::span<const PlainGate>, std::uint32_t) { return true; })
                                .has_value();
            streamed.left = scope.steps_left();
        }
        EXPECT_EQ(whole.read, budget >= used) << budget;
        EXPECT_EQ(streamed.read, whole.read) << budget;
        // The remainder must agree after a refusal too, so a streamed reading cannot stop with
        // more or fewer steps left than the whole reading.
        EXPECT_EQ(streamed.left, whole.left) << budget;
    }
}

TEST(StreamedCalls, ManyStepsChargedAtOnceAsOneByOne) {
    for (const std::uint64_t count : {0u, 1u, 4u, 5u, 6u}) {
        std::uint64_t one_by_one = 0;
        bool each = true;
        {
            RequestSteps scope(5);
            // The charge stands before && so that it is made even after an earlier one failed; the
            // other way round, the loop would stop charging.
            for (std::uint64_t i = 0; i < count; ++i) each = charge_request_step() && each;
            one_by_one = scope.steps_left();
        }
        RequestSteps scope(5);
        // Counts around the budget of 5 matter most: 5 succeeds and leaves 0, while 6 fails and
        // must leave what six single charges leave.
        EXPECT_EQ(charge_request_steps(count), each) << count;
        EXPECT_EQ(scope.steps_left(), one_by_one) << count;
    }
    EXPECT_TRUE(charge_request_steps(1'000'000));  // no scope: nothing is charged
}

}  // namespace
