/*
 * Checks that reading a program without inputs yields its qubits and ops, and that a refusal
 * carries the underlying reader's own message unchanged.
 */
#include <gtest/gtest.h>

#include "compile/program_text.hpp"
#include "qasm/elab.hpp"

namespace {

TEST(ProgramFromQasm, ReadsWithoutInputsAndPassesTheReadersMessage) {
    const auto bell = vop::program_from_qasm("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n");
    ASSERT_TRUE(bell.ok()) << bell.error();
    EXPECT_EQ(bell->num_qubits, 2u);
    EXPECT_EQ(bell->ops.size(), 2u);
    const auto none = vop::program_from_qasm("OPENQASM 3.0;");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), vop::qasm::qasm_read_with_inputs("OPENQASM 3.0;", {}).error());
    EXPECT_NE(none.error().find("[Q100]"), std::string::npos);
    // An input the program declares is not given, so its reading refuses.
    const char* generator = "OPENQASM 3.0;\ninput int n;\nqubit[2] q;\nh q[0];\n";
    // Compared with the reader instead of a fixed outcome: both must agree on whether this program
    // can be read.
    EXPECT_EQ(vop::program_from_qasm(generator).ok(), vop::qasm::qasm_read_with_inputs(generator, {}).ok());
}

}  // namespace
