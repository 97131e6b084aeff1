#include "formats/jeff/reader.hpp"

#include <gtest/gtest.h>

#include "formats/jeff/writer.hpp"
#include "qasm/elab.hpp"

namespace vop::jeff {
namespace {

qasm::Program program_of(const std::string& body) {
    auto program = qasm::qasm_front_end("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body, {});
    if (!program) throw std::logic_error(qasm::diagnostic_text(program.diagnostic()));
    return std::move(*program);
}

std::string read_text(const std::vector<std::uint8_t>& bytes) {
    auto read = read_jeff(bytes);
    return read ? read->text : qasm::diagnostic_text(read.diagnostic());
}

TEST(JeffReader, WrittenProgramsReadBack) {
    auto written = write_jeff(program_of("qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"));
    ASSERT_TRUE(written);
    auto read = read_jeff(written->bytes);
    ASSERT_TRUE(read) << qasm::diagnostic_text(read.diagnostic());
    EXPECT_EQ(read->text,
              "// Read from jeff 0.3.1, written by vop-quantum 0.9.0, entry point `main`: the bits are those the entry "
              "point returns, in its order.\n"
              "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n");
    EXPECT_EQ(read->record.dump(),
              R"({"format":"jeff","version":"0.3.1","tool":"vop-quantum","tool_version":"0.9.0","entry_point":"main",)"
              R"("functions":1,"qubits":1,"bits":1,"bits_returned":true,"pauli_product_rotations":0,"custom_gates":{},)"
              R"("arbitrary_angles":0})");
}

}  // namespace
}  // namespace vop::jeff
