/*
 * Checks that a program read for drawing holds just the measurements its text states, both as a
 * flat gate list and as a step list, and that the text drawing shows the same.
 */
#include <gtest/gtest.h>

#include "compile/written_program.hpp"
#include "draw/text_drawing.hpp"

namespace {

using vop::written_program;

TEST(DrawnProgram, LeavesOutTheMeasurementTheReaderAdds) {
    struct Case {
        const char* text;
        std::size_t measurements;
        std::uint32_t bits;
    };
    // Declared bits and measurements are counted apart: bit[5] with no measure gives 0 and 5, and
    // a lone measure into c[1] gives 1 and 2.
    const Case cases[] = {
        {"OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n", 0, 0},
        {"OPENQASM 3.0;\nqubit[2] q;\nbit[5] c;\nh q[0];\n", 0, 5},
        {"OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc = measure q;\n", 2, 2},
        {"OPENQASM 2.0;\nqreg q[2];\ncreg c[2];\nmeasure q -> c;\n", 2, 2},
        {"OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[1] = measure q[0];\n", 1, 2},
    };
    for (const auto& c : cases) {
        const auto p = written_program(c.text);
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_EQ(p->measurements.size(), c.measurements) << c.text;
        EXPECT_EQ(p->num_bits, c.bits) << c.text;
    }
    // A step list loses the measurement steps the reader appended, and nothing else.
    const auto reset = written_program("OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nreset q[0];\nh q[0];\n");
    ASSERT_TRUE(reset.ok());
    ASSERT_TRUE(reset->steps.has_value());
    // The reset makes this a step list; h, reset and h remain.
    EXPECT_EQ(reset->steps->size(), 3u);
    EXPECT_EQ(vop::draw::draw_text(*reset, 80), "q0: ──H──|0⟩──H──\n");
    const auto idle = written_program("OPENQASM 3.0;\nqubit[2] q;\n");
    ASSERT_TRUE(idle.ok());
    // Qubits without gates still get a bare wire each.
    EXPECT_EQ(vop::draw::draw_text(*idle, 80), "q0: ──\n\nq1: ──\n");
    EXPECT_FALSE(written_program("OPENQASM 3.0;").ok());
}

}  // namespace
