/*
 * Tests the documents exchanged for a cloud task, in both directions. On the way out,
 * write_task_program turns native gates into OpenQASM text and task_request_body wraps that text
 * with device, bucket, shots and token. On the way back, read_task_result turns measured rows or
 * probabilities into counts per program outcome. Both directions depend on where each program bit
 * ended: the final layout picks the qubits to measure, and the matching labels pick the columns to
 * read. The last test compares the two result forms with a count made by hand over random shots.
 */
#include "cloud_tasks/task_documents.hpp"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace vop::qpu {
namespace {

using targets::NativeBasis;
using targets::NativeGateKind;

// One-qubit gates leave b at 0, and it does not appear in their text. An angle left at its default
// is written as "0", as the gpi2 row below shows.
NativeGate gate_of(NativeGateKind kind, std::uint16_t a, std::uint16_t b = 0, Dyadic first = {}, Dyadic second = {}) {
    NativeGate g;
    g.kind = kind;
    g.a = a;
    g.b = b;
    g.first = first;
    g.second = second;
    return g;
}

// Entry i of measured is the index of the qubit on which program bit i ended. The same list is
// copied into both layouts.
NativeProgram task_program(std::vector<NativeGate> gates, std::vector<std::uint16_t> measured, NativeBasis basis) {
    NativeProgram p;
    p.gates = std::move(gates);
    p.final_layout = measured;
    p.layout = measured;
    p.basis = basis;
    return p;
}

CloudDevice simulator_device() {
    CloudDevice d;
    d.name = "SV1";
    d.simulator = true;
    return d;
}

// Gates carry indices and labels turns them into the device's own numbers: index 0 is written $1,
// and index 3 has no label, which Refusals uses. rx_form selects the spelling of the sx and x
// gates.
CloudDevice processor_device(bool rx_form = false) {
    CloudDevice d;
    d.name = "Ankaa";
    d.labels = {1, 2, 3};
    d.rx_form = rx_form;
    return d;
}

// A pair {n, k} stands for n*pi/2^(k-1): {3, 3} gives 3*pi/4 and {1, 1} gives 1*pi/1, with the
// denominator written even when it is 1. Zero is plain "0".
TEST(TaskProgram, AngleTexts) {
    EXPECT_EQ(angle_text({0, 0}), "0");
    EXPECT_EQ(angle_text({1, 1}), "1*pi/1");
    EXPECT_EQ(angle_text({1, 2}), "1*pi/2");
    EXPECT_EQ(angle_text({3, 3}), "3*pi/4");
}

TEST(TaskProgram, SimulatorAndProcessorTexts) {
    struct Case {
        const char* what;
        NativeProgram program;
        CloudDevice device;
        const char* text;
    };
    // On the simulator the register reaches the highest index used, idle qubits get an "i", and
    // q[n] is measured into b[n] for each of them. On a processor the gates sit in a verbatim box
    // and only the final layout is measured, in the order of the program's bits: layout {1, 0}
    // gives b[0] from $2 and b[1] from $1.
    const Case cases[] = {
        {"simulator", task_program({gate_of(NativeGateKind::Rz, 0, 0, {1, 2}), gate_of(NativeGateKind::Cz, 0, 1)}, {1}, NativeBasis::rzsxxcz),
         simulator_device(),
         "OPENQASM 3.0;\nbit[2] b;\nqubit[2] q;\nrz(1*pi/2) q[0];\ncz q[0], q[1];\nb[0] = measure q[0];\nb[1] = measure q[1];\n"},
        {"identities", task_program({gate_of(NativeGateKind::X, 0)}, {2}, NativeBasis::rzsxxcz), simulator_device(),
         "OPENQASM 3.0;\nbit[3] b;\nqubit[3] q;\nx q[0];\ni q[1];\ni q[2];\nb[0] = measure q[0];\nb[1] = measure q[1];\n"
         "b[2] = measure q[2];\n"},
        {"prx", task_program({gate_of(NativeGateKind::Prx, 0, 0, {1, 1}, {3, 2})}, {0}, NativeBasis::prxcz), simulator_device(),
         "OPENQASM 3.0;\nbit[1] b;\nqubit[1] q;\nprx(1*pi/1, 3*pi/2) q[0];\nb[0] = measure q[0];\n"},
        {"processor", task_program({gate_of(NativeGateKind::Sx, 0), gate_of(NativeGateKind::Cz, 0, 1)}, {1, 0}, NativeBasis::rzsxxcz),
         processor_device(),
         "OPENQASM 3.0;\nbit[2] b;\n#pragma braket verbatim\nbox {\nv $1;\ncz $1, $2;\n}\nb[0] = measure $2;\nb[1] = measure $1;\n"},
        {"rx form", task_program({gate_of(NativeGateKind::Sx, 0), gate_of(NativeGateKind::X, 0)}, {0}, NativeBasis::rzsxxcz),
         processor_device(true),
         "OPENQASM 3.0;\nbit[1] b;\n#pragma braket verbatim\nbox {\nrx(pi/2) $1;\nrx(pi) $1;\n}\nb[0] = measure $1;\n"},
        {"no gates", task_program({}, {0}, NativeBasis::rzsxxcz), processor_device(),
         "OPENQASM 3.0;\nbit[1] b;\n#pragma braket verbatim\nbox {\n\n}\nb[0] = measure $1;\n"},
        {"ion gates", task_program({gate_of(NativeGateKind::Gpi, 0, 0, {1, 2}), gate_of(NativeGateKind::Gpi2, 1),
                                    gate_of(NativeGateKind::Zz, 0, 1, {1, 3})},
                                   {0, 1}, NativeBasis::gpizz),
         simulator_device(),
         "OPENQASM 3.0;\nbit[2] b;\nqubit[2] q;\ngpi(1*pi/2) q[0];\ngpi2(0) q[1];\nzz(1*pi/4) q[0], q[1];\nb[0] = measure q[0];\n"
         "b[1] = measure q[1];\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = write_task_program(c.program, c.device);
        // Fatal, because value() is read next; it ends the whole test, so the rows after a failing
        // one are not tried.
        ASSERT_TRUE(text) << text.error().display();
        EXPECT_EQ(text.value(), c.text);
    }
}

TEST(TaskProgram, Refusals) {
    // Index 3 is past the three labels. The message names the index, since there is no label to
    // give.
    auto far = write_task_program(task_program({gate_of(NativeGateKind::X, 3)}, {0}, NativeBasis::rzsxxcz), processor_device());
    ASSERT_FALSE(far);
    EXPECT_EQ(far.error().display(), "configuration: qubit 3 is not on Ankaa");
    auto move = write_task_program(task_program({gate_of(NativeGateKind::Move, 0, 1)}, {0}, NativeBasis::prxcz), simulator_device());
    ASSERT_FALSE(move);
    EXPECT_EQ(move.error().display(), "configuration: SV1 has no computational resonator to move a state into");
    // The program has no gates, so the basis alone causes the refusal. The check belongs to
    // task_request_body: write_task_program writes gpizz gates for this same simulator in the test
    // above.
    auto wrong = task_request_body(simulator_device(), {"arn", "b", "p"}, task_program({}, {0}, NativeBasis::gpizz), 1);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().display(), "configuration: SV1 does not run this program's gates");
}

TEST(TaskProgram, RequestBodyAndClientToken) {
    auto body = task_request_body(simulator_device(), {"arn:dev", "my-results", "vop-quantum"},
                                  task_program({gate_of(NativeGateKind::X, 0)}, {0}, NativeBasis::rzsxxcz), 100);
    ASSERT_TRUE(body) << body.error().display();
    std::vector<std::string> names;
    for (const auto& [k, v] : body.value().body.items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"action", "clientToken", "deviceArn", "outputS3Bucket", "outputS3KeyPrefix", "shots"}));
    EXPECT_EQ(body.value().body["shots"], 100);
    EXPECT_FALSE(body.value().verbatim);
    std::string action = body.value().body["action"].get<std::string>();
    // The action is itself JSON text held in a string. The line break in the program is therefore
    // a backslash and an n here, two characters, as the raw literal has them.
    EXPECT_EQ(action.rfind(R"({"braketSchemaHeader":{"name":"braket.ir.openqasm.program","version":"1"},"source":"OPENQASM 3.0;\nbit)", 0), 0u)
        << action;
    std::string compact = body.value().body.dump();
    // The search also covers the nested action text, so neither level may have a space after its
    // colons.
    EXPECT_EQ(compact.find(": "), std::string::npos);

    // verbatim follows the device, not the gates: an empty program for a processor still sets it.
    auto verbatim = task_request_body(processor_device(), {"arn:dev", "b.x", "p"}, task_program({}, {0}, NativeBasis::rzsxxcz), 1);
    ASSERT_TRUE(verbatim);
    EXPECT_TRUE(verbatim.value().verbatim);

    // The same input must give two tokens. The service takes clientToken as its idempotency token,
    // so submitting one program twice on purpose has to make two tasks.
    std::string t1 = client_token("same"), t2 = client_token("same");
    EXPECT_NE(t1, t2);
    ASSERT_EQ(t1.size(), 36u);
    // The layout of a UUID: groups of 8, 4, 4, 4 and 12 lower-case hex digits, with hyphens at 8,
    // 13, 18 and 23, make 36 characters.
    for (std::size_t i = 0; i < t1.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(t1[i], '-');
        else EXPECT_NE(std::string("0123456789abcdef").find(t1[i]), std::string::npos) << t1;
    }
}

TEST(TaskResult, RowsAndProbabilities) {
    // Label i feeds program bit i, and bit 0 is the lowest: qubit 3 gives bit 0 and qubit 1 gives
    // bit 1. Qubit 2 is measured but ignored.
    const std::vector<std::uint64_t> labels = {3, 1};
    auto rows = read_task_result(Json::parse(R"({"measuredQubits": [1, 2, 3], "measurements": [[0, 1, 1], [1, 0, 0], [1, 0, 0]]})"),
                                 labels, 2, 3);
    ASSERT_TRUE(rows) << rows.error().display();
    // Row 0,1,1 has qubit 3 set and qubit 1 clear, so it is value 1. The two rows 1,0,0 are the
    // reverse, value 2.
    EXPECT_EQ(rows.value().counts, (std::vector<std::uint64_t>{0, 1, 2, 0}));
    EXPECT_EQ(rows.value().source, "shots");
    // An empty measurements list does not count as a result, and the probabilities are used
    // instead.
    auto probs = read_task_result(
        Json::parse(R"({"measuredQubits": [1, 2, 3], "measurements": [], "measurementProbabilities": {"011": 0.5, "110": 0.5}})"),
        labels, 2, 3);
    ASSERT_TRUE(probs) << probs.error().display();
    // Half of 3 shots is 1.5 for each outcome. The counts must still be whole and add up to 3, and
    // the odd shot goes to the lower value.
    EXPECT_EQ(probs.value().counts, (std::vector<std::uint64_t>{0, 2, 1, 0}));
    EXPECT_EQ(probs.value().source, "probabilities");
}

TEST(TaskResult, Failures) {
    struct Case {
        const char* document;
        std::vector<std::uint64_t> labels;
        unsigned bits;
        const char* display;
    };
    // Besides malformed rows and keys, these cover a label that was not measured, a number of
    // labels that differs from the program's bits, and probabilities that do not add up to 1. The
    // allowance named in that last message is not constant: 0.0001 with two entries, 0.000001 with
    // none.
    const Case cases[] = {
        {R"({"measurements": [[0]]})", {1}, 1, "unexpected answer: no `measuredQubits`"},
        {R"({"measuredQubits": [1, -2]})", {1}, 1, "unexpected answer: measuredQubits"},
        {R"({"measuredQubits": [1, 2, 3]})", {1}, 1, "counts: neither measurements nor measurementProbabilities"},
        {R"({"measuredQubits": [1, 2, 3], "measurements": [[0, 2, 1]]})", {1}, 1, "counts: a shot's row holds something other than bits"},
        {R"({"measuredQubits": [1, 2, 3], "measurements": [[0, 1]]})", {1}, 1, "counts: a shot's row is not one bit per measured qubit"},
        {R"({"measuredQubits": [1, 2, 3], "measurements": [7]})", {1}, 1, "counts: a shot's row is not one bit per measured qubit"},
        {R"({"measuredQubits": [1, 2, 3], "measurementProbabilities": {"011": -0.1}})", {1}, 1, "counts: probability of \"011\""},
        {R"({"measuredQubits": [1, 2, 3], "measurementProbabilities": {"011": "0.5"}})", {1}, 1, "counts: probability of \"011\""},
        {R"({"measuredQubits": [1, 2, 3], "measurementProbabilities": {"01": 0.5}})", {1}, 1,
         "counts: outcome \"01\" is not one bit per measured qubit"},
        {R"({"measuredQubits": [1, 2, 3], "measurements": [[0, 0, 0]]})", {7}, 1,
         "counts: qubit 7, which the program ended on, is not among those measured"},
        {R"({"measuredQubits": [1, 2, 3], "measurements": [[0, 0, 0]]})", {1, 2}, 3, "counts: 2 qubits ended on, of a program of 3"},
        {R"({"measuredQubits": [1, 2, 3], "measurementProbabilities": {"011": 1.0, "110": 1.0}})", {1}, 1,
         "counts: the probabilities sum to 2, further from 1 than 0.0001 that rounding allows: they are not one job's "
         "distribution"},
        {R"({"measuredQubits": [1, 2, 3], "measurementProbabilities": {}})", {1}, 1,
         "counts: the probabilities sum to 0, further from 1 than 0.000001 that rounding allows: they are not one job's "
         "distribution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        auto r = read_task_result(Json::parse(c.document), c.labels, c.bits, 10);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().display(), c.display);
    }
    // Negative zero is not less than zero, so it passes where -0.1 is refused above. The whole
    // number 1 is accepted as a probability, and all 4 shots go to value 1.
    auto minus_zero = read_task_result(Json::parse(R"({"measuredQubits": [0], "measurementProbabilities": {"0": -0.0, "1": 1}})"),
                                       std::vector<std::uint64_t>{0}, 1, 4);
    ASSERT_TRUE(minus_zero);
    EXPECT_EQ(minus_zero.value().counts, (std::vector<std::uint64_t>{0, 4}));
}

// Rows and the probabilities made from their frequencies must give the same counts.
TEST(TaskResult, RowsAgreeWithTheirFrequencies) {
    // A fixed seed, so that a failing round, named by the trace, can be run again.
    std::mt19937_64 rng(20261105);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint64_t> measured(1 + rng() % 12);
        // At most as many bits as measured qubits, so that labels can be drawn from them without
        // repeats.
        const auto bits = static_cast<unsigned>(1 + rng() % measured.size());
        // The labels 10, 13, 16 and so on start away from zero and leave gaps, so that a reader
        // taking a label for a column number gets caught.
        for (std::size_t i = 0; i < measured.size(); ++i) measured[i] = 10 + 3 * i;
        std::shuffle(measured.begin(), measured.end(), rng);
        std::vector<std::uint64_t> labels(measured.begin(), measured.end());
        std::shuffle(labels.begin(), labels.end(), rng);
        // Cutting the shuffled copy leaves a random choice of the measured qubits in random order,
        // so the program's bits need not follow the columns.
        labels.resize(bits);
        std::size_t shots = 1 + rng() % 300;
        Json rows = Json::array();
        std::map<std::string, std::uint64_t> freq;
        // The reference count, one slot per value of the program's bits, filled without
        // read_task_result.
        std::vector<std::uint64_t> brute(std::size_t{1} << bits, 0);
        for (std::size_t s = 0; s < shots; ++s) {
            Json row = Json::array();
            std::string outcome;
            for (std::size_t c = 0; c < measured.size(); ++c) {
                // One drawn bit goes into both the row and the outcome text, so the two documents
                // describe the same shots.
                int bit = static_cast<int>(rng() % 2);
                row.push_back(bit);
                outcome += static_cast<char>('0' + bit);
            }
            rows.push_back(row);
            ++freq[outcome];
            std::uint64_t v = 0;
            for (unsigned i = 0; i < bits; ++i) {
                // Finds the column of the qubit that bit i ended on; the search cannot miss,
                // because the labels were taken from measured.
                auto col = std::find(measured.begin(), measured.end(), labels[i]) - measured.begin();
                // With measured 13, 10 and the single label 10, the outcome "01" is read at column
                // 1, which sets bit 0 and gives value 1.
                if (outcome[static_cast<std::size_t>(col)] == '1') v |= std::uint64_t{1} << i;
            }
            ++brute[v];
        }
        Json probabilities = Json::object();
        // The reader gets only the fractions and the number of shots, so it has to recover whole
        // counts from rounded quotients. Several outcomes may fall on one value when some measured
        // qubits are not in labels.
        for (const auto& [outcome, n] : freq) probabilities[outcome] = static_cast<double>(n) / static_cast<double>(shots);
        Json by_rows = Json::object(), by_probs = Json::object();
        by_rows["measuredQubits"] = measured;
        by_rows["measurements"] = rows;
        by_probs["measuredQubits"] = measured;
        by_probs["measurementProbabilities"] = probabilities;
        auto a = read_task_result(by_rows, labels, bits, shots);
        auto b = read_task_result(by_probs, labels, bits, shots);
        ASSERT_TRUE(a) << a.error().display();
        ASSERT_TRUE(b) << b.error().display();
        // Both results are held against the reference and not just against each other, so a
        // mistake common to both forms would show as well.
        EXPECT_EQ(a.value().counts, brute);
        EXPECT_EQ(b.value().counts, brute);
    }
}

}  // namespace
}  // namespace vop::qpu
