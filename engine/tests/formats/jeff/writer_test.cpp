/*
 * Checks the bytes the jeff writer makes, mostly by handing them to the capnp tool, whose decoded
 * text shows which operations were written. Programs come from OpenQASM through the front end, or
 * from a default-built qasm::Program for the empty case, and then go through write_jeff. Checks
 * that need the tool are skipped when it is absent, while those on size and refusal run without
 * it.
 */
#include "formats/jeff/writer.hpp"

#include <gtest/gtest.h>

#include "formats/jeff/capnp_tool.hpp"
#include "qasm/elab.hpp"

namespace vop::jeff {
namespace {

using test::as_text;
using test::capnp_tool;

qasm::Program jeff_writer_program_of(const std::string& body) {
    auto program = qasm::qasm_front_end("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body, {});
    if (!program) throw std::logic_error(qasm::diagnostic_text(program.diagnostic()));
    return std::move(*program);
}

// Throws on a refusal, so a test that expects one has to call write_jeff itself.
std::vector<std::uint8_t> bytes_of(const qasm::Program& program) {
    auto written = write_jeff(program);
    if (!written) throw std::logic_error(qasm::diagnostic_text(written.diagnostic()));
    return written->bytes;
}

// A failed decode yields a fixed marker text, so the empty result is not dereferenced.
std::string decoded(const std::vector<std::uint8_t>& bytes) {
    auto text = capnp_tool("decode", as_text(bytes));
    return text ? *text : "(capnp decode failed)";
}

TEST(JeffWriter, EmptyProgramIs200BytesAndHAndMeasureIs848) {
    const auto empty = bytes_of(qasm::Program{});
    EXPECT_EQ(empty.size(), 200u);
    const auto h = bytes_of(jeff_writer_program_of("qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"));
    EXPECT_EQ(h.size(), 848u);
    // The sizes, 25 and 106 whole 8-byte words, are checked before the skip returns from the test,
    // so they count even without the tool.
    if (!test::capnp_tool_present()) GTEST_SKIP() << test::capnp_tool_absent;
    EXPECT_EQ(decoded(empty),
              "( version = 0,\n"
              "  functions = [\n"
              "    ( name = 0,\n"
              "      definition = (\n"
              "        body = (sources = [], targets = [], operations = []),\n"
              "        values = [] ) ) ],\n"
              "  strings = [\"main\"],\n"
              "  tool = \"vop-quantum\",\n"
              "  toolVersion = \"0.9.0\",\n"
              "  entrypoint = 0,\n"
              "  versionMinor = 3,\n"
              "  versionPatch = 1 )\n");
    const std::string text = decoded(h);
    // The values in id order, and the operations in the order pushed.
    for (const char* part : {"qubit = (alloc = void)", "intArray = (const1 = [false], width = 0)",
                             "gate = (wellKnown = 9", "qubit = (measure = void)", "int = (const32 = 0)",
                             "intArray = (setIndex = void, width = 0)", "targets = [5]"}) {
        // Six operations yield one value each, numbered from 0: qubit 0, bit array 1, gate 2,
        // measurement 3, index 4, updated array 5, hence `targets = [5]`.
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    // The measurement is the qubit's last use and consumes it, leaving nothing to free.
    EXPECT_EQ(text.find("free = void"), std::string::npos);
}

TEST(JeffWriter, DecodedMessagesEncodeToTheSameBytes) {
    if (!test::capnp_tool_present()) GTEST_SKIP() << test::capnp_tool_absent;
    const std::vector<std::string> programs{
        "",
        "qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n",
        "qubit[3] q;\nbit[8] c;\nrx(0.5) q[0];\nsx q[1];\ncu(0.1, 0.2, 0.3, 0.4) q[0], q[2];\niswap q[1], q[2];\n"
        "rzz(0.7) q[0], q[1];\nc[7] = measure q[0];\nx q[0];\nreset q[1];\nc[0] = measure q[0];\ncswap q[0], q[1], q[2];\n",
    };
    for (const std::string& body : programs) {
        const auto bytes = bytes_of(body.empty() ? qasm::Program{} : jeff_writer_program_of(body));
        auto text = capnp_tool("decode", as_text(bytes));
        ASSERT_TRUE(text) << body;
        auto again = capnp_tool("encode", *text);
        ASSERT_TRUE(again) << *text;
        // The bytes can only be equal if the writer places objects and padding just as the tool's
        // encoder does.
        EXPECT_EQ(*again, as_text(bytes)) << body;
    }
}

TEST(JeffWriter, MeasurementsKeepOrConsumeTheirQubit) {
    if (!test::capnp_tool_present()) GTEST_SKIP() << test::capnp_tool_absent;
    // The later x still needs the qubit, so the measurement must not consume it, and it is freed
    // at the end.
    const std::string kept = decoded(bytes_of(jeff_writer_program_of("qubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nx q[0];\n")));
    EXPECT_NE(kept.find("measureNd = void"), std::string::npos) << kept;
    EXPECT_NE(kept.find("free = void"), std::string::npos) << kept;
    // The declared bits share one array, unused ones included: 2 + 8 = 10.
    const std::string wide = decoded(bytes_of(jeff_writer_program_of("qubit[1] q;\nbit[2] c;\nbit[8] d;\nd[7] = measure q[0];\n")));
    EXPECT_NE(wide.find("length = (known = 10)"), std::string::npos) << wide;
    // q[1] is not measured by anything, so it has to be freed.
    const std::string idle = decoded(bytes_of(jeff_writer_program_of("qubit[2] q;\nbit[1] c;\nx q[0];\nc[0] = measure q[0];\n")));
    EXPECT_NE(idle.find("free = void"), std::string::npos) << idle;
    const std::string angle = decoded(bytes_of(jeff_writer_program_of("qubit[1] q;\nbit[1] c;\nrx(0.5) q[0];\nc[0] = measure q[0];\n")));
    // Value 0 is the qubit and value 1 the bit array, which puts the angle at 2.
    EXPECT_NE(angle.find("inputs = [0, 2]"), std::string::npos) << angle;
    EXPECT_NE(angle.find("float = (const64 = 0.5)"), std::string::npos) << angle;
}

TEST(JeffWriter, BranchesAreRefusedWithoutBytes) {
    auto refused = write_jeff(jeff_writer_program_of("qubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0]) x q[0];\n"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(qasm::diagnostic_text(refused.diagnostic()),
              "this program branches on what it measured: the jeff writer writes programs whose steps are gates, "
              "measurements and resets, without conditions [Q720]");
}

}  // namespace
}  // namespace vop::jeff
