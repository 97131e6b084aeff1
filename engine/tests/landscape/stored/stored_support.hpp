// Helpers of the stored landscape check tests: sealed documents the engine writes for a
// program and an operation, on the CPU reference member, as the desktop command seals them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../../job/job_test_support.hpp"
#include "json/json_write.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/runner.hpp"
#include "landscape/program/examples.hpp"
#include "landscape/stored/hooks.hpp"
#include "registry/stamp.hpp"

namespace vop::landscape::stored_testing {

// {"request", "result"} for the request run under `op`, stamped and sealed.
inline Json sealed_landscape_job(const std::string& op, const Json& request) {
    // An in-memory store: the process's own store is left for the tests that fork to make it.
    static DemotionStore store(std::nullopt, [](const std::string&) {});
    auto handle = MemberHandle::cpu_reference(store);
    auto answer = run_landscape_job(handle, op, request);
    if (!answer) {
        ADD_FAILURE() << op << ": " << program_error_text(answer.error());
        return Json::object();
    }
    Json result = std::move(answer).value();
    stamp_engine(result, "vop.rodavar.landscape/1");
    result["receipt"] = sign_receipt(job_test::key(), request, result);
    Json job = Json::object();
    job["request"] = request;
    job["result"] = std::move(result);
    return job;
}

inline Json program_request(const std::string& program, int seeds = 4) {
    Json request = Json::object();
    request["program"] = program;
    request["seeds"] = seeds;
    return request;
}

inline const std::string& example_program(const std::string& name) {
    for (const auto& example : landscape_examples())
        if (example.name == name) return example.program;
    ADD_FAILURE() << "no example " << name;
    static const std::string none;
    return none;
}

// Installs the landscape hooks for every test of a suite.
class StoredLandscapeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_landscape_checks(); }
};

}  // namespace vop::landscape::stored_testing
