/*
 * Takes native programs as a job record holds them, in JSON, and checks what the reader accepts,
 * how it words each refusal and how it reduces turns. One record comes from the real path of
 * check, compile and submission; the others are written by hand and wrapped under the same program
 * member. The reader ends by writing the program out again and comparing that with the recorded
 * text. The hand-written records for refusals carry an empty text, so a program that passes the
 * member checks still stops at that comparison, and its message stands for "the members were
 * accepted".
 */
#include "jobs/readback.hpp"

#include <gtest/gtest.h>

#include "jobs/submit.hpp"
#include "open_provider/native_program.hpp"
#include "planner/provider_request.hpp"
#include "targets/native/compile.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {
namespace {

// A record's program written as the submission writes it, for a compiled Bell pair.
Json sent_program() {
    auto request = planner::check_provider_request(
        Json{{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"}}, std::string("lab"));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a Json.
    EXPECT_TRUE(request) << request.error();
    // Three places in a line, 0-1-2, for a circuit of two qubits: the device is larger than the
    // program.
    auto map = targets::coupling_map(3, {{0, 1}, {1, 2}}).value();
    auto compiled = targets::compile_native(request->dyadic, targets::NativeBasis::rzsxxcz, map);
    EXPECT_TRUE(compiled);
    PreparedJob job;
    job.compiled = compiled.value();
    OpenedProvider provider;
    provider.name = "lab";
    // The rest of the record is dropped here; with_program puts the program back under the one key
    // these tests give the reader.
    return new_job_record(provider, job, Json::object(), false, "pj-0000000000000000")["program"];
}

Json with_program(Json program) { return Json{{"program", std::move(program)}}; }

TEST(ReadNativeProgram, WhatWasSentReadsBack) {
    Json p = sent_program();
    auto read = read_native_program(with_program(p));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(targets::write_native_qasm(read.value()), p["qasm3"].get<std::string>());
    // The comparison is of exact text, not of meaning: one newline at the end changes no gate and
    // is still refused.
    p["qasm3"] = p["qasm3"].get<std::string>() + "\n";
    EXPECT_EQ(read_native_program(with_program(p)).error(), "the recorded program does not read back as the program that was sent");
}

// Turns success into the word "accepted", so a program that should have been refused shows up as a
// plain string mismatch.
std::string refusal(const Json& program) {
    auto read = read_native_program(with_program(program));
    return read ? std::string("accepted") : read.error();
}

// Builds a record whose members agree with each other: one bit, measured from qubit 0. A caller
// that raises bits has to pass measurements for each of them, or the program is refused for an
// unmeasured bit before the read-back is reached.
Json program_of(const char* basis, Json gates, unsigned bits = 1, Json measure = Json::parse(R"([{"qubit": 0, "bit": 0}])")) {
    Json p = {{"format", "vop.native/1"}, {"basis", basis}, {"bits", bits}, {"gates", std::move(gates)},
              {"measure", std::move(measure)}, {"residual", Json::array()}, {"layout", Json::array({0})}, {"swaps", 0}};
    // No text: a program that reads to the end is refused only by the read-back.
    p["qasm3"] = "";
    return p;
}

TEST(ReadNativeProgram, Refusals) {
    // A null program and a record without one get the same message, since the format is the first
    // thing asked for.
    EXPECT_EQ(refusal(nullptr), "a program's format is vop.native/1");
    EXPECT_EQ(read_native_program(Json::object()).error(), "a program's format is vop.native/1");
    struct Case {
        const char* basis;
        const char* gates;
        const char* expected;
    } cases[] = {
        {"RZSXXCZ", "[]", "a program's basis is rzsxxcz, prxcz, gpizz or prxrzxx"},
        {"rzsxxcz", R"({})", "a program's gates are a list"},
        {"rzsxxcz", R"([{"name": "x", "qubits": [0]}])", "a gate has a name"},
        {"gpizz", R"([{"gate": "move", "qubits": [3, 4]}])", "move is not a gate of the basis gpizz"},
        {"prxrzxx", R"([{"gate": "move", "qubits": [3, 4]}])", "move is not a gate of the basis prxrzxx"},
        {"rzsxxcz", R"([{"gate": "x", "qubits": 0}])", "a gate names its qubits"},
        {"rzsxxcz", R"([{"gate": "x", "qubits": [-1]}])", "-1 is not a qubit"},
        {"rzsxxcz", R"([{"gate": "rz", "qubits": [0], "turns": 5}])", "a gate's turns are a list"},
        {"rzsxxcz", R"([{"gate": "rz", "qubits": [0], "turns": [[1, 0]]}])", "[1, 0] is not m/2^k of a turn with m < 2^k, k ≤ 32"},
        {"rzsxxcz", R"([{"gate": "cz", "qubits": [2, 2]}])", R"({"gate":"cz","qubits":[2,2]}: the wrong qubits or turns for cz)"},
        {"rzsxxcz", R"([{"gate": "rz", "qubits": [0]}])", R"({"gate":"rz","qubits":[0]}: the wrong qubits or turns for rz)"},
        {"prxrzxx", R"([{"gate": "xx", "qubits": [0, 1], "turns": [[3, 3]]}])",
         R"({"gate":"xx","qubits":[0,1],"turns":[[3,3]]}: xx takes 0 to a quarter turn, [1, 2])"},
        {"prxrzxx", R"([{"gate": "prx", "qubits": [0], "turns": [[3, 2], [1, 2]]}])",
         R"({"gate":"prx","qubits":[0],"turns":[[3,2],[1,2]]}: in prxrzxx, prx turns 0 to half a turn, [1, 1])"},
    };
    // Each row breaks one rule of one gate or of the basis, so the expected message belongs to
    // that rule alone. Messages about a gate's qubits or turns quote the gate as compact JSON,
    // which is why the input's spaces are gone in them.
    for (const auto& c : cases) EXPECT_EQ(refusal(program_of(c.basis, Json::parse(c.gates))), c.expected) << c.gates;

    // From here on this message means that the members passed: the text is empty, so the
    // comparison at the end is what fails.
    const char* read_back = "the recorded program does not read back as the program that was sent";
    // The same move gate that gpizz and prxrzxx refuse above passes in rzsxxcz and prxcz.
    for (const char* accepted : {R"([{"gate": "move", "qubits": [3, 4]}])"}) {
        EXPECT_EQ(refusal(program_of("rzsxxcz", Json::parse(accepted))), read_back);
        EXPECT_EQ(refusal(program_of("prxcz", Json::parse(accepted))), read_back);
    }
    // A turn [m, k] is m/2^k of a full turn. [1, 2] is 1/4 and [2, 3] is 2/8, the same angle
    // unreduced, so the limit of xx includes the quarter turn and is judged by value; [3, 3], 3/8,
    // is refused above.
    for (const char* turns : {"[[1, 2]]", "[[2, 3]]"})
        EXPECT_EQ(refusal(program_of("prxrzxx", Json::parse(std::string(R"([{"gate": "xx", "qubits": [0, 1], "turns": )") + turns + "}]"))),
                  read_back);
    // [1, 1] is exactly half a turn, the largest prx that prxrzxx takes.
    EXPECT_EQ(refusal(program_of("prxrzxx", Json::parse(R"([{"gate": "prx", "qubits": [0], "turns": [[1, 1], [1, 2]]}])"))), read_back);
    // [3, 2], three quarters of a turn, is refused in prxrzxx and passes in prxcz: the half-turn
    // limit belongs to the basis, not to the gate.
    EXPECT_EQ(refusal(program_of("prxcz", Json::parse(R"([{"gate": "prx", "qubits": [0], "turns": [[3, 2], [1, 2]]}])"))), read_back);

    // Replaces one member of an otherwise consistent program without gates, so the refusal can be
    // traced to that member.
    auto with = [](const char* name, Json value) {
        Json p = program_of("rzsxxcz", Json::array());
        p[name] = std::move(value);
        return refusal(p);
    };
    EXPECT_EQ(with("bits", 0), "a program's bits count its classical bits, 1 to 64");
    EXPECT_EQ(with("bits", 65), "a program's bits count its classical bits, 1 to 64");
    // 1.0 lies within the range but is a floating-point number in JSON; the count has to be an
    // integer.
    EXPECT_EQ(with("bits", 1.0), "a program's bits count its classical bits, 1 to 64");
    EXPECT_EQ(with("measure", Json::object()), "a program's measurements are a list");
    EXPECT_EQ(with("measure", Json::parse(R"([{"qubit": 0, "bit": 1}])")), R"({"qubit":0,"bit":1}: a measurement's bit is one of the program's)");
    // A missing qubit is read as null and reported that way, not as a missing member.
    EXPECT_EQ(with("measure", Json::parse(R"([{"bit": 0}])")), "null is not a qubit");
    EXPECT_EQ(with("residual", nullptr), "a recorded program's residual is a list");
    // 70000 does not fit in 16 bits, whose largest value is 65535.
    EXPECT_EQ(with("residual", Json::parse(R"([{"qubit": 70000, "turns": [1, 1]}])")), "a residual names its qubit");
    // k stops at 32 for residual turns as it does for gate turns; 33 is the first one refused.
    EXPECT_EQ(with("residual", Json::parse(R"([{"qubit": 0, "turns": [1, 33]}])")), "a residual's turns are [m, k]");
    EXPECT_EQ(with("layout", 3), "a recorded program's layout is a list");
    EXPECT_EQ(with("layout", Json::parse("[70000]")), "a recorded program's layout holds qubits");
    EXPECT_EQ(with("swaps", -1), "a recorded program counts its swaps");

    // Bits 0 and 1 are covered and bit 2 is not: each bit up to the count needs a measurement.
    Json three = program_of("rzsxxcz", Json::array(), 3, Json::parse(R"([{"qubit": 0, "bit": 0}, {"qubit": 1, "bit": 1}])"));
    EXPECT_EQ(refusal(three), "bit 2 measures no qubit");
    Json twice = program_of("rzsxxcz", Json::array(), 2, Json::parse(R"([{"qubit": 0, "bit": 0}, {"qubit": 0, "bit": 1}])"));
    EXPECT_EQ(refusal(twice), "a qubit is measured into two bits");
    // Bit 1 goes unmeasured here as well, yet the message names the repeated bit 0, so repeats are
    // reported ahead of gaps.
    Json same_bit = program_of("rzsxxcz", Json::array(), 2, Json::parse(R"([{"qubit": 0, "bit": 0}, {"qubit": 1, "bit": 0}])"));
    EXPECT_EQ(refusal(same_bit), "bit 0 is measured twice");
}

TEST(ReadNativeProgram, TurnsAreReduced) {
    // A gate turn [0, 5] reads as [0, 0]; residual turns wrap: [1, 0] as [0, 0], [5, 2] as [1, 2].
    Json p = program_of("rzsxxcz", Json::parse(R"([{"gate": "rz", "qubits": [0], "turns": [[0, 5]]}])"));
    // A residual is wrapped by whole turns where a gate's turn would be refused: [5, 2] is 5/4,
    // which leaves 1/4, or [1, 2]. What follows m and k in the list, here "more", is ignored.
    p["residual"] = Json::parse(R"([{"qubit": 0, "turns": [1, 0]}, {"qubit": 1, "turns": [5, 2, "more"]}])");
    // The program as it should look after reduction. Its text becomes the recorded one, so the
    // read succeeds only if the reduced gates write out exactly the same.
    NativeProgram expect;
    expect.basis = targets::NativeBasis::rzsxxcz;
    expect.gates = {{targets::NativeGateKind::Rz, 0, 0, {0, 0}, {}}};
    expect.residual = {{0, {0, 0}}, {1, {1, 2}}};
    expect.final_layout = {0};
    expect.layout = {0};
    p["qasm3"] = targets::write_native_qasm(expect);
    auto read = read_native_program(with_program(p));
    ASSERT_TRUE(read) << read.error();
    // Compared member by member, because matching text alone would not show how the residual was
    // read.
    EXPECT_EQ(read->gates, expect.gates);
    EXPECT_EQ(read->residual, expect.residual);
}

}  // namespace
}  // namespace vop::qpu
