/*
 * Checks one intent at a time against a program that has already been read, without a job around
 * it. Each test reads a program through the QASM front end, builds the intent as JSON and looks at
 * the record that comes back: its outcome, how it was reached, and the name and note carried over
 * from the intent. An intent that cannot be judged this way gives an error instead of a failing
 * record.
 */
#include "verdict/on_program.hpp"

#include <string>

#include <gtest/gtest.h>

#include "qasm/elab.hpp"

namespace vop::verdict {
namespace {

constexpr std::uint64_t on_program_roomy = std::uint64_t{1} << 40;

// A program that does not read is reported by the expectation and replaced by an empty one. The
// fatal ASSERT macros cannot be used here, because they return without a value.
qasm::Program on_program_read(const std::string& text) {
    auto program = qasm::qasm_front_end(text, {});
    EXPECT_TRUE(program);
    return program ? std::move(program).value() : qasm::Program{};
}

const std::string on_program_bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

// The extra members are parsed first and the reference is set last, so it would win over a member
// of the same kind in extra.
Json intent_with(const char* kind, const std::string& reference, const char* extra = nullptr) {
    Json intent = extra == nullptr ? Json::object() : Json::parse(extra);
    intent[kind] = reference;
    return intent;
}

TEST(CheckIntentOnProgram, EquivalentAndPrepares) {
    const qasm::Program program = on_program_read(on_program_bell);
    auto same = check_intent_on_program(intent_with("equivalent", on_program_bell), program, nullptr, on_program_roomy);
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ((*same)["kind"], "equivalent");
    EXPECT_EQ((*same)["outcome"], "holds");
    EXPECT_EQ((*same)["strength"], "proof");

    // Without the cx the second qubit stays 0, so the outcomes are 00 and 01 instead of 00 and 11.
    const std::string other = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc = measure q;\n";
    auto differs = check_intent_on_program(intent_with("equivalent", other), program, nullptr, on_program_roomy);
    ASSERT_TRUE(differs);
    EXPECT_EQ((*differs)["outcome"], "fails");

    auto prepares = check_intent_on_program(intent_with("prepares", on_program_bell), program, nullptr, on_program_roomy);
    ASSERT_TRUE(prepares);
    EXPECT_EQ((*prepares)["outcome"], "holds");

    // Other bits for the same qubits: refused by shape without a state comparison.
    const std::string swapped = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc[1] = measure "
                                "q[0];\nc[0] = measure q[1];\n";
    auto shape = check_intent_on_program(intent_with("prepares", swapped, R"({"name": "n", "note": [1]})"), program,
                                         nullptr, on_program_roomy);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->dump(),
              R"({"kind":"prepares","outcome":"fails","strength":"proof","how":"shape","why":"they write different qubits to the bits, so their outcomes are not alike","name":"n","note":[1]})");

    // A later measurement into one bit replaces the earlier: the maps are equal and the states compared.
    const qasm::Program twice =
        on_program_read("OPENQASM 3.0;\nqubit[2] q;\nbit c;\nx q[1];\nc = measure q[0];\nc = measure q[1];\n");
    // In the checked program c ends with the value of q[1], its second measurement, and the
    // reference measures q[1] alone. Reading the first measurement instead would pair c with q[0]
    // and fail by shape.
    auto later = check_intent_on_program(
        intent_with("prepares", "OPENQASM 3.0;\nqubit[2] q;\nbit c;\nx q[1];\nc = measure q[1];\n"), twice, nullptr,
        on_program_roomy);
    ASSERT_TRUE(later);
    EXPECT_NE((*later)["how"], "shape") << later->dump();
}

TEST(CheckIntentOnProgram, DistributionKeepsNameAndNote) {
    // The note comes before the name here, yet the record must end with name and then note, so
    // their order does not follow the intent. The number 2 as a name is accepted.
    auto record = check_intent_on_program(Json::parse(R"({"distribution": {"00": 0.5, "11": 0.5}, "note": "n", "name": 2})"),
                                          on_program_read(on_program_bell), nullptr, on_program_roomy);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["outcome"], "holds");
    // Stepping back from the end reads the last member first, so note is expected before name.
    auto end = record->end();
    EXPECT_EQ((--end).key(), "note");
    EXPECT_EQ((--end).key(), "name");
}

TEST(CheckIntentOnProgram, Messages) {
    const qasm::Program program = on_program_read(on_program_bell);
    // An empty distribution is refused by its sum, 0, and not as missing. A sampled intent needs
    // the job for its run, so it is turned away here although its members are all given. When a
    // reference does not read, the reader's message and code are kept inside the intent's own,
    // which is why two codes follow each other.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"distribution": {}})", "distribution: its probabilities sum to 0, not 1 [J020]"},
        {R"({"sampled": {"00": 1}, "test": "g_test", "alpha": 0.1, "shots": 10})",
         "a sampled intent runs the job's program: check it with its job (verdict::check_intent_for) [J020]"},
        {R"({"distribution": {"001": 1}})",
         "distribution: 001 is not an outcome of the program's 2 bits (the highest bit first) [J020]"},
        {R"({"equivalent": "OPENQASM 3.0;\nqubit q;\nh q"})",
         "the reference does not read: line 3: expected `;` [Q004] [J020]"},
    };
    for (const auto& [intent, message] : cases) {
        SCOPED_TRACE(intent);
        auto record = check_intent_on_program(Json::parse(intent), program, nullptr, on_program_roomy);
        ASSERT_FALSE(record);
        EXPECT_EQ(record.error(), message);
    }
}

}  // namespace
}  // namespace vop::verdict
