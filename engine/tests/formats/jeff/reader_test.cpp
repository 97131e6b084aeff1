/*
 * Checks the jeff reader from both sides: modules produced by the jeff writer must read back as
 * the same OpenQASM statements, and damaged or hand-built byte buffers must be turned down with an
 * exact message. Source text passes through the qasm front end and write_jeff before read_jeff
 * sees it, so several tests also depend on where the writer places its bytes. The helpers share no
 * state, and each test builds its own buffers.
 */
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

namespace vop::jeff {
namespace {

std::string refusal(std::span<const std::uint8_t> bytes) {
    auto read = read_jeff(bytes);
    return read ? std::string("read") : qasm::diagnostic_text(read.diagnostic());
}

// Lays out each value as four little-endian bytes, then pads with zeros up to pad_to; taking the
// larger of the two sizes keeps a short pad_to from cutting values off.
std::vector<std::uint8_t> jeff_reader_u32s(std::initializer_list<std::uint32_t> values, std::size_t pad_to = 0) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t v : values) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    bytes.resize(std::max(bytes.size(), pad_to), 0);
    return bytes;
}

TEST(JeffReaderEntry, OpeningTheMessage) {
    const auto h = write_jeff(program_of("qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"))->bytes;
    EXPECT_EQ(refusal(std::vector<std::uint8_t>(16777217, 0)),
              "a module of 16777217 bytes, larger than the 16777216 the reader takes [Q700]");
    // Exactly 16 MiB passes the size test and fails on what it holds.
    auto full = jeff_reader_u32s({0, 2097151}, 16777216);
    // The first word holds the segment count less one and the second the size of segment 0 in
    // words: 8 + 2097151 * 8 = 16777216, so the lengths agree and only the zero root pointer is
    // left to object to.
    EXPECT_EQ(refusal(full), "not a jeff module: the root pointer is null [Q700]");
    EXPECT_EQ(refusal(std::vector<std::uint8_t>(5, 0)), "not a jeff module: 5 bytes: shorter than a segment table [Q700]");
    // 4294967295 plus one needs more than 32 bits; in 32 bits the count would wrap to 0 and slip
    // under the limit.
    EXPECT_EQ(refusal(jeff_reader_u32s({4294967295u, 0})),
              "not a jeff module: 4294967296 segments: more than the 512 a message may have here [Q700]");
    EXPECT_EQ(refusal(jeff_reader_u32s({512, 0})), "not a jeff module: 513 segments: more than the 512 a message may have here [Q700]");
    // 512 segments: a table of 4 + 2048 bytes, padded to 2056; segment 0 one null word.
    auto many = jeff_reader_u32s({511, 1}, 2056 + 8);
    EXPECT_EQ(refusal(many), "not a jeff module: the root pointer is null [Q700]");
    // Two segments need a count and two sizes, 12 bytes, but only 8 are there.
    EXPECT_EQ(refusal(jeff_reader_u32s({1, 1})), "not a jeff module: the segment table runs past the end of the file [Q700]");
    auto two = jeff_reader_u32s({1, 1, 0, 0}, 24);
    EXPECT_EQ(refusal(two), "not a jeff module: the root pointer is null [Q700]");
    auto claims = h;
    // Byte 4 is the low byte of segment 0's size in words. The module is 848 bytes, 8 of them
    // table, so 105 becomes 106 with no carry into byte 5.
    claims[4] += 1;
    EXPECT_EQ(refusal(claims), "not a jeff module: segment 0 (" + std::to_string(claims[4]) +
                                   " words) runs past the end of the file [Q700]");
    auto surplus = h;
    surplus.push_back(0);
    EXPECT_EQ(refusal(surplus), "not a jeff module: 1 bytes after the last segment [Q700]");
    EXPECT_EQ(refusal(jeff_reader_u32s({0, 0})), "not a jeff module: the first segment holds no root pointer [Q700]");
}

// The h-and-measure module with its version fields rewritten.
std::vector<std::uint8_t> versioned(std::uint32_t major, std::uint32_t minor, std::uint32_t patch) {
    auto bytes = write_jeff(program_of("qubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"))->bytes;
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // The root struct starts at word 1 of the segment: byte 16 of the file.
    put(16, major);
    put(24, minor);
    put(28, patch);
    return bytes;
}

TEST(JeffReaderEntry, Versions) {
    for (const auto& [major, minor, patch] : std::vector<std::array<std::uint32_t, 3>>{{0, 4, 0}, {1, 3, 0}, {0, 1, 9}}) {
        const std::string v = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
        EXPECT_EQ(refusal(versioned(major, minor, patch)), "jeff " + v + ": the reader takes 0.2 and 0.3 [Q701]");
    }
    // Patch numbers 7 and 0 both pass, so here only major and minor decide.
    EXPECT_EQ(refusal(versioned(0, 2, 7)), "read");
    EXPECT_EQ(refusal(versioned(0, 3, 0)), "read");
    // A function of kind 2 is refused as malformed before the version is looked at.
    auto kind2 = versioned(9, 9, 9);
    // The function list's tag is the first word after the module's 7 words; its element follows.
    const std::size_t function = 8 + 8 * (1 + 7 + 1);
    // The sum above is 80: 8 bytes of segment table, then the root pointer, seven module words and
    // the list tag. Version 9.9.9 alone would bring Q701, so a Q700 here shows which check comes
    // first.
    kind2[function + 2] = 2;
    EXPECT_EQ(refusal(kind2), "not a jeff module: a function of kind 2, which the schema does not have [Q700]");
}

}  // namespace
}  // namespace vop::jeff
