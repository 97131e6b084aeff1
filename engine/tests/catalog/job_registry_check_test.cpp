/*
 * Checks that run_request gives the same verdict as check_job_request called directly with the
 * built-in services. One test reads an accepted job's fields, one compares refusals word for word,
 * and one calls from two threads.
 */
#include "catalog/job_registry_check.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vop::Json;

// The \n and \" here are JSON escapes inside a raw string; Json::parse turns them into the
// program's line breaks and quotes.
const char* kBell = R"({"qasm":"OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];","shots":10})";

TEST(RunRequest, AcceptsWhatTheJobCheckAccepts) {
    const auto job = vop::run_request(Json::parse(kBell));
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->program.num_qubits, 2u);
    EXPECT_EQ(job->shots, 10u);
    EXPECT_TRUE(job->noise_channel_uses.empty());
}

TEST(RunRequest, RefusalsPassUnchanged) {
    ASSERT_FALSE(vop::run_request(Json::object()));
    for (const char* text : {R"({})", R"({"qasm":"qubit q; h q"})", R"([1])", R"({"qasm":"qubit q;","shots":-1})"}) {
        const Json request = Json::parse(text);
        const auto direct = vop::run::check_job_request(request, vop::run::builtin_job_services(), false);
        const auto checked = vop::run_request(request);
        ASSERT_EQ(checked.ok(), direct.ok()) << text;
        // error() is read only on a refusal; the assert above has already made both results agree.
        if (!direct) { EXPECT_EQ(checked.error(), direct.error()); }
    }
}

TEST(RunRequest, ThreadsAtOnceGetTheSameChecks) {
    std::string first, second;
    const Json request = Json::parse(kBell);
    std::thread a([&] { first = vop::run_request(request) ? "ok" : "refused"; });
    std::thread b([&] { second = vop::run_request(request) ? "ok" : "refused"; });
    // Both joins must come before the strings are read, since the threads write them without a
    // lock.
    a.join();
    b.join();
    EXPECT_EQ(first, "ok");
    EXPECT_EQ(second, "ok");
}

}  // namespace
