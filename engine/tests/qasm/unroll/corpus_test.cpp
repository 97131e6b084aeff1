// The example programs written out again: what is written still parses, and writing it out
// once more changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "qasm/elab/request_steps.hpp"
#include "qasm/parse.hpp"
#include "qasm/unroll.hpp"
#include "test_support.hpp"

namespace {

using namespace vop::qasm;

std::vector<std::filesystem::path> corpus() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {VOP_TEST_PROGRAMS_DIR, VOP_VECTORS_DIR "/openqasm-examples"}) {
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".qasm") files.push_back(entry.path());
        }
    }
    return files;
}

TEST(QasmUnrollCorpus, WrittenProgramsStillParse) {
    const std::vector<std::filesystem::path> files = corpus();
    if (files.empty()) GTEST_SKIP() << "no example programs found";
    for (const auto& path : files) {
        const std::string text = vop_test::read_file(path);
        // A budget keeps the test quick: the programs that unroll into hundreds of thousands
        // of tokens stop with Q312.
        RequestSteps budget(4000);
        auto written = qasm_instantiate(text, {});
        if (!written) {
            EXPECT_EQ(written.error().back(), ']') << path << ": " << written.error();
            continue;
        }
        auto tokens = qasm_lex(*written);
        ASSERT_TRUE(tokens) << path << ": " << tokens.diagnostic().message << "\n" << *written;
        auto parsed = qasm_parse_program(*written, *tokens);
        EXPECT_TRUE(parsed) << path << ": " << parsed.diagnostic().message << "\n" << *written;
        auto again = qasm_instantiate(*written, {});
        ASSERT_TRUE(again) << path << ": " << again.error();
        EXPECT_EQ(*again, *written) << path;
    }
}

}  // namespace
