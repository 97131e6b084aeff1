#include "main/worker.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "main/job_request.hpp"
#include "main/modes.hpp"

namespace vop::desktop {
namespace {

Json answer_of(std::string_view input) {
    const std::string text = worker_answer(input);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    return Json::parse(text);
}

TEST(WorkerProtocol, JobThatDidNotArrive) {
    for (std::string_view input : {std::string_view(""), std::string_view("{"), std::string_view("{} x"),
                                   std::string_view("\"\xff\"")}) {
        Json a = answer_of(input);
        ASSERT_TRUE(a.contains("error")) << input;
        EXPECT_TRUE(a["error"].get<std::string>().starts_with("the job did not arrive: ")) << a.dump();
    }
}

TEST(WorkerProtocol, ArrayDocumentIsANullRequest) {
    Json a = answer_of("[1, 2]");
    ASSERT_TRUE(a.contains("error"));
    EXPECT_FALSE(a["error"].get<std::string>().starts_with("the job did not arrive"));
}

TEST(JobRequest, Reading) {
    EXPECT_TRUE(parse_job_request("").error().starts_with("the job is not JSON: "));
    auto number = parse_job_request("3");
    ASSERT_TRUE(number);
    EXPECT_EQ(*number, 3);
    auto with_object = parse_job_request(R"({"target": {"anything": 1}})");
    ASSERT_TRUE(with_object);
    EXPECT_EQ((*with_object)["target"]["anything"], 1);
    EXPECT_FALSE(parse_job_request(R"({"target": "somewhere"})"));
}

TEST(Modes, ChosenByTheFirstWordAlone) {
    using S = std::vector<std::string>;
    EXPECT_EQ(choose_mode(S{}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"WORKER"}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"Check"}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"--worker"}), Mode::Window);
    EXPECT_EQ(choose_mode(S{"worker", "x"}), Mode::Worker);
    EXPECT_EQ(choose_mode(S{"check", "x"}), Mode::Check);
    EXPECT_EQ(choose_mode(S{"update-status"}), Mode::UpdateStatus);
    EXPECT_EQ(choose_mode(S{"verify-update"}), Mode::VerifyUpdate);
}

TEST(Modes, VerifyUpdateUsage) {
    for (std::size_t operands : {2u, 4u}) {
        std::vector<std::string> args{"verify-update"};
        for (std::size_t i = 0; i < operands; ++i) args.push_back("x");
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(run_desktop(args, in, out, err), 1);
        EXPECT_EQ(err.str(), "verify-update failed: usage: vop-quantum-desktop verify-update FILE SIG VERSION\n");
        EXPECT_EQ(out.str(), "");
    }
}

// The built executable, given a job through a pipe, answers one line on its standard output
// and exits with status 0.
std::string run_executable(const std::string& input_file) {
    const std::string command = std::string("'") + VOP_DESKTOP_EXE + "' worker < '" + input_file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return "";
    std::string text;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(text.empty());
    if (!text.empty()) {
        EXPECT_EQ(text.find('\n'), text.size() - 1);
    }
    return text;
}

TEST(WorkerExecutable, AnswersTheExampleThroughAPipe) {
    Json answer = Json::parse(run_executable(std::string(VOP_EXAMPLES_DIR) + "/bell.json"));
    ASSERT_TRUE(answer.is_object());
    EXPECT_TRUE(answer.contains("error") || (answer.contains("plan") && answer.contains("result"))) << answer.dump();
}

TEST(WorkerExecutable, EmptyInputStillExitsZero) {
    const std::string text = run_executable("/dev/null");
    EXPECT_TRUE(text.starts_with("{\"error\":\"the job did not arrive: ")) << text;
}

}  // namespace
}  // namespace vop::desktop
