// The jeff writer and reader over the OpenQASM examples that jeff can hold: the capnp tool
// decodes every message and encodes its text back to the same bytes; the same text encoded in
// 8-word segments (far pointers throughout) reads to the same OpenQASM; and `convert` writes
// jeff with an "equivalent" check and reads the program back.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/base64.hpp"
#include "formats/convert/request.hpp"
#include "formats/front_end.hpp"
#include "formats/jeff/capnp_tool.hpp"
#include "formats/jeff/reader.hpp"
#include "qasm/elab.hpp"
#include "test_support.hpp"

namespace vop::jeff {
namespace {

// One example that survived both the front end and the jeff writer. `qasm` keeps the source text
// as read, so that it can go through `convert` again, and `bytes` holds the binary jeff message,
// which may contain zero bytes.
struct Written {
    std::string name;
    std::string qasm;
    std::string bytes;
};

// Every example that elaborates and that jeff holds (no branch on a measured bit).
std::vector<Written> corpus() {
    std::vector<Written> out;
    const auto folder = vop_test::vectors_path("openqasm-examples");
    // An absent folder gives an empty list and no failure, so each caller asks for the folder
    // itself first and skips; otherwise its loop would pass over nothing.
    if (!folder) return out;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        if (entry.path().extension() == ".qasm") paths.push_back(entry.path());
    }
    // A directory iterator gives its entries in no specified order; sorting keeps the order of the
    // programs, and so of the failures, the same from run to run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        const std::string text = vop_test::read_file(path);
        auto program = qasm::qasm_front_end(text, {});
        if (!program) continue;
        auto written = formats::write_program_as(formats::Format::Jeff, *program, std::nullopt);
        // A program the writer refuses is left out without a word, like one that does not
        // elaborate. The least count of 5 in the tool's test is what notices a corpus that has
        // shrunk.
        if (!written) continue;
        out.push_back({path.filename().string(), text, written->bytes});
    }
    return out;
}

// The span borrows the string's storage, so the string must outlive it and stay unchanged while it
// is read.
std::span<const std::uint8_t> span_of(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TEST(JeffCorpus, TheCapnpToolDecodesAndEncodesEveryMessage) {
    if (!vop_test::vectors_path("openqasm-examples")) GTEST_SKIP() << "the openqasm-examples folder is absent";
    if (!test::capnp_tool_present()) GTEST_SKIP() << test::capnp_tool_absent;
    const auto programs = corpus();
    ASSERT_GE(programs.size(), 5u);
    for (const Written& w : programs) {
        auto text = test::capnp_tool("decode", w.bytes);
        ASSERT_TRUE(text) << w.name;
        auto again = test::capnp_tool("encode", *text);
        ASSERT_TRUE(again) << w.name;
        EXPECT_EQ(*again, w.bytes) << w.name;

        auto segmented = test::capnp_tool("encode", *text, "--segment-size=8");
        ASSERT_TRUE(segmented) << w.name;
        // The Cap'n Proto stream framing starts with the number of segments less one,
        // little-endian, and this takes its lowest byte: a first byte of 2 means 3 segments. More
        // than one segment is needed here, or the second read would not cross between segments.
        const std::uint32_t segments = static_cast<std::uint8_t>((*segmented)[0]) + 1;
        EXPECT_GT(segments, 1u) << w.name;
        auto one = read_jeff(span_of(w.bytes));
        ASSERT_TRUE(one) << w.name << ": " << qasm::diagnostic_text(one.diagnostic());
        auto many = read_jeff(span_of(*segmented));
        ASSERT_TRUE(many) << w.name << ": " << qasm::diagnostic_text(many.diagnostic());
        EXPECT_EQ(many->text, one->text) << w.name;
    }
}

TEST(JeffCorpus, ConvertWritesJeffAndReadsItBack) {
    if (!vop_test::vectors_path("openqasm-examples")) GTEST_SKIP() << "the openqasm-examples folder is absent";
    for (const Written& w : corpus()) {
        const nlohmann::ordered_json request{{"to", "jeff"}, {"program", w.qasm}, {"check", true}};
        const auto answer = nlohmann::ordered_json::parse(formats::convert_request(request.dump()));
        ASSERT_FALSE(answer.contains("error")) << w.name << ": " << answer.dump();
        EXPECT_EQ(answer["check"]["verdict"]["verdict"], "equivalent") << w.name << ": " << answer["check"].dump();
        // The request must give the very bytes that `corpus()` got by calling the writer directly,
        // so both routes have to agree and the writer has to be deterministic.
        EXPECT_EQ(answer["program_base64"], formats::base64_encode(w.bytes)) << w.name;

        const nlohmann::ordered_json back{{"from", "jeff"}, {"to", "qasm"}, {"program_base64", answer["program_base64"]}};
        const auto read = nlohmann::ordered_json::parse(formats::convert_request(back.dump()));
        ASSERT_FALSE(read.contains("error")) << w.name << ": " << read.dump();
        auto original = qasm::qasm_front_end(w.qasm, {});
        auto again = qasm::qasm_front_end(read["program"].get<std::string>(), {});
        ASSERT_TRUE(original && again) << w.name;
        EXPECT_EQ(again->num_qubits, original->num_qubits) << w.name;
        auto lowered = original->lowered();
        ASSERT_TRUE(lowered);
    }
}

}  // namespace
}  // namespace vop::jeff
