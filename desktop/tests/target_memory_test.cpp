// The memory a headless program keeps after a large target document it refused: what its
// reading took goes back to the system once the answer is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "main/json_text.hpp"
#include "support/headless.hpp"
#include "support/raw_http.hpp"

namespace vop::desktop {
namespace {

using testing::HeadlessProgram;

// A document of `gates` one-qubit gate entries on one qubit, past the 262144 entries a target
// may list when `gates` is larger.
std::string many_gates(std::size_t gates) {
    std::string text = R"({"format": "vop.rodavar.target/1", "name": "wide", "source": {"format": "test"},)"
                       R"( "qubits": [{"qubit": 0}], "coupling": [], "gates": [)";
    for (std::size_t i = 0; i < gates; ++i) {
        text += i ? ", " : "";
        text += R"({"gate": "g)" + std::to_string(i) + R"(", "qubits": [0], "error": 0.001})";
    }
    return text + "]}";
}

// Check: a refused 49 MB document left the program at 1.1 GB resident.
TEST(TargetMemory, ARefusedLargeDocumentIsGivenBack) {
    HeadlessProgram program;
    const std::string document = many_gates(1000000);
    ASSERT_GT(document.size(), std::size_t{45} << 20);
    const std::string body = Json{{"spec", document}}.dump();
    const std::uint64_t before = testing::proc_status_kb(program.pid(), "VmRSS");
    const auto answer = program.invoke("target", body);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"error":"a target lists at most 262144 gate entries"})");
    const std::uint64_t after = testing::proc_status_kb(program.pid(), "VmRSS");
    const std::uint64_t peak = testing::proc_status_kb(program.pid(), "VmHWM");
    std::printf("a refused %zu MB document: resident %llu KiB before, %llu KiB after, peak %llu KiB\n",
                document.size() >> 20, static_cast<unsigned long long>(before), static_cast<unsigned long long>(after),
                static_cast<unsigned long long>(peak));
    // The call's text alone is 49 MB; what is left after is the program's own, and a little.
    EXPECT_LT(after, before + 64 * 1024) << after << " KiB after, " << before << " KiB before";
    // The program still answers.
    EXPECT_EQ(Json::parse(program.invoke("target", Json{{"spec", "synthetic-line-5"}}.dump()).body)["summary"]["name"],
              "synthetic-line-5");
}

}  // namespace
}  // namespace vop::desktop
