// A provider client for tests: answers set by the test, and every call recorded by name.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/provider_client.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu::testing {

// Most overrides note a name and then hand back the matching field. submit and result give fixed
// values instead, while submit_seeded and parse_result use submit_answer and result_answer. The
// noted name is not the method name everywhere: submit_seeded is noted as submit and qubit_names
// as device_detail, and describe_answer notes nothing.
class ScriptedClient : public ProviderClient {
public:
    std::vector<std::string> calls;
    // Starts as a failure, so a test that needs a description has to set one.
    ProviderOr<DeviceDescription> describe_answer_ = ProviderError::transport("no description set");
    ProviderOr<BillingStatement> billing_answer = BillingStatement{};
    ProviderOr<std::optional<ProviderEstimate>> estimate_answer = std::optional<ProviderEstimate>();
    ProviderOr<std::optional<QubitNames>> names_answer = std::optional<QubitNames>();
    std::optional<Json> execution_answer;
    bool cancels = false;
    ProviderOr<std::string> submit_answer = std::string("job-1");
    // Holds the seed of the latest submit_seeded call; it is empty before the first call and also
    // when the caller passed no seed.
    std::optional<std::uint64_t> submitted_seed;
    // Called when "submit" arrives, before it answers (to look at the ledger then).
    std::function<void()> on_submit;
    // Answered in turn; the last one again when they run out.
    std::vector<ProviderOr<JobStatus>> status_answers = {JobStatus{}};
    std::size_t status_asked = 0;
    ProviderStatus cancel_answer = ProviderStatus{};
    ProviderOr<ProviderResult> result_answer = ProviderResult{};

    // The comma operator runs the note first and then yields the answer, so the call is recorded
    // even when the answer is an error.
    ProviderOr<DeviceDescription> describe() override { return note("describe"), describe_answer_; }
    // The id j1 differs from the default job-1 of submit_answer, so a test can tell which of the
    // two submit methods was used.
    ProviderOr<std::string> submit(const NativeProgram&, std::uint64_t) override { return note("submit"), std::string("j1"); }
    ProviderOr<JobStatus> status(const std::string&) override {
        note("status");
        // With two answers set, the first three calls take indexes 0, 1 and 1. The list must hold
        // at least one answer, because size() - 1 is unsigned and wraps on an empty one.
        const std::size_t i = std::min(status_asked++, status_answers.size() - 1);
        return status_answers[i];
    }
    ProviderOr<ProviderResult> result(const std::string&, const NativeProgram&, std::uint64_t) override {
        return note("result"), ProviderResult{};
    }
    ProviderOr<BillingStatement> billing() override { return note("billing"), billing_answer; }
    ProviderOr<std::optional<ProviderEstimate>> estimate(const NativeProgram&, std::uint64_t) override {
        return note("estimate"), estimate_answer;
    }
    ProviderOr<std::string> submit_seeded(const NativeProgram&, std::uint64_t, std::optional<std::uint64_t> seed) override {
        note("submit");
        // The seed is stored before the hook runs, so the hook can read it. The answer is read
        // after the hook, so the hook may also still change submit_answer.
        submitted_seed = seed;
        if (on_submit) on_submit();
        return submit_answer;
    }
    ProviderStatus cancel(const std::string&) override { return note("cancel"), cancel_answer; }
    bool can_cancel() override { return note("can_cancel"), cancels; }
    std::optional<Json> execution(const NativeProgram&) override { return note("execution"), execution_answer; }
    ProviderOr<std::optional<QubitNames>> qubit_names(const NativeProgram&) override { return note("device_detail"), names_answer; }
    ProviderOr<ProviderResult> parse_result(const std::string&, const NativeProgram&, std::uint64_t,
                                            const std::optional<QubitNames>&) override {
        return note("parse_result"), result_answer;
    }
    std::optional<Json> describe_answer() override { return std::nullopt; }
    ProviderOr<Json> exchange(const std::string&, const Json&) override { return note("exchange"), Json(); }

private:
    void note(const char* name) { calls.emplace_back(name); }
};

// A provider "lab" whose one secret is "sekrit-key-9", answering through a scripted client.
inline ScriptedClient* give_scripted_lab(OpenedProvider& provider) {
    // The raw pointer is taken before the move, since c is null afterwards. The provider owns the
    // client, and the returned pointer is good only while provider.client still holds it.
    auto c = std::make_unique<ScriptedClient>();
    ScriptedClient* client = c.get();
    provider.name = "lab";
    provider.secrets = {"sekrit-key-9"};
    provider.client = std::move(c);
    return client;
}

// A fresh empty folder under the system's temporary folder; empty when none could be made.
inline std::filesystem::path fresh_test_folder(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and that same
    // string then names the folder. Nothing here removes the folder; that is left to the caller.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

}  // namespace vop::qpu::testing
