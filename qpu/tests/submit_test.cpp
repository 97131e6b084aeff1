/*
 * Tests how a prepared job is handed to a provider and what the ledger says of it afterwards.
 * submit_to_provider first settles the question of cost, then writes a record, then calls the
 * client, and last brings the record up to date with the answer. A scripted client stands in for
 * the provider and a fresh temporary directory serves as the ledger, so each test can compare the
 * returned outcome, the calls made and the records on disk. The outcome is one of Submitted,
 * NeedsConfirmation or Refused.
 */
#include "jobs/submit.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "fake_client.hpp"
#include "jobs/ledger.hpp"
#include "jobs/status_reply.hpp"

namespace vop::qpu {
namespace {

using testing::ScriptedClient;

// SetUp prepares a job that is free and can be sent as it stands; each test then changes only the
// fields it is about.
class Submission : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-submit-XXXXXX").string();
        // mkdtemp writes the directory's real name over the X's in place, so it needs the writable
        // buffer, and pattern holds the final path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        ledger = pattern;
        auto c = std::make_unique<ScriptedClient>();
        // The plain pointer has to be taken before the unique_ptr is moved into the provider
        // below.
        client = c.get();
        provider.name = "lab";
        // Texts that must not show up in messages; FailuresOfTheSend puts this one into an error
        // and expects "…" in its place.
        provider.secrets = {"sekrit-key-9"};
        provider.client = std::move(c);
        job.member.description.device = "line";
        job.request.shots = 100;
        job.free = true;
        // The protocol is quoted in the record's "why" sentence, and "confirm" becomes the body of
        // the question in the cost gate.
        job.dry_run = Json{{"provider", {{"protocol", "lab/1"}}}, {"confirm", "not free: the provider estimates 3.20 USD"}};
        job.compiled.final_layout = {0, 1};
        job.compiled.layout = {0, 1};
        job.placement = Json{{"chosen", "own"}};
    }
    void TearDown() override { std::filesystem::remove_all(ledger); }
    std::filesystem::path ledger;
    OpenedProvider provider;
    // Not owned: provider.client owns the object, so this pointer is good only as long as that
    // member is not replaced.
    ScriptedClient* client = nullptr;
    PreparedJob job;
    Json request = Json{{"qasm", "x"}};
};

TEST_F(Submission, RecordedBeforeItIsSentThenSubmitted) {
    std::string state_when_sent;
    // Runs in the middle of the send and reads the ledger from disk at that moment. A failed
    // ASSERT leaves only this lambda; state_when_sent then stays empty and the check after the
    // send fails too.
    client->on_submit = [&] {
        auto listing = list_job_records(ledger);
        ASSERT_EQ(listing.records.size(), 1u);
        state_when_sent = listing.records[0]["state"];
    };
    auto outcome = submit_to_provider(provider, job, request, false, ledger);
    ASSERT_TRUE(std::holds_alternative<Submitted>(outcome));
    // With the record on disk before the call, a job that was sent leaves a trace even if the
    // program stops before the answer arrives.
    EXPECT_EQ(state_when_sent, "submitting");
    const Json& record = std::get<Submitted>(outcome).record;
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    // The order counts as well as the names. "id" stands last because it is known only once the
    // provider has answered.
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "handle", "provider", "state", "submitted_ms", "request", "program",
                                              "shots", "seed", "sealing", "polls", "id"}));
    EXPECT_EQ(record["state"], "submitted");
    EXPECT_EQ(record["id"], "job-1");
    // Without a seed the record still has the key, with null, while the client is handed no seed
    // at all.
    EXPECT_TRUE(record["seed"].is_null());
    EXPECT_FALSE(client->submitted_seed);
    EXPECT_EQ(record["sealing"]["free"], true);
    EXPECT_EQ(record["sealing"]["confirmed"], false);
    EXPECT_EQ(record["sealing"]["why"],
              "on lab, line (lab/1): compiled exactly to rzsxxcz on its qubits and checked by simulation here before it was sent");
    EXPECT_EQ(record["sealing"]["compiled"]["placement"], job.placement);
    EXPECT_EQ(record["program"]["format"], "vop.native/1");
    EXPECT_TRUE(record["program"].contains("residual"));
    // The record returned and the one on disk must be the same, so the final state was written
    // back and not just set in memory.
    EXPECT_EQ(read_job_record(ledger, record["handle"].get<std::string>()).value(), record);
}

TEST_F(Submission, TheCostGate) {
    job.free = false;
    job.estimate = ProviderEstimate{};
    // The fourth argument is the user's confirmation. Without it a job that is not free yields a
    // question, and neither the client nor the ledger is touched.
    auto asked = submit_to_provider(provider, job, request, false, ledger);
    ASSERT_TRUE(std::holds_alternative<NeedsConfirmation>(asked));
    EXPECT_EQ(std::get<NeedsConfirmation>(asked).message, "this run is on lab: not free: the provider estimates 3.20 USD");
    EXPECT_TRUE(client->calls.empty());
    EXPECT_TRUE(list_job_records(ledger).records.empty());

    // No estimate at all is treated like a cost: the run still needs confirming, under another
    // wording. With "confirm" erased, nothing follows the colon.
    job.estimate = std::monostate{};
    job.dry_run.erase("confirm");
    auto unknown = submit_to_provider(provider, job, request, false, ledger);
    EXPECT_EQ(std::get<NeedsConfirmation>(unknown).message, "this run's cost is not known to be free, and it is on lab: ");

    // The job is unchanged and still not free; the confirmation alone lets it pass, and the record
    // keeps that fact.
    auto confirmed = submit_to_provider(provider, job, request, true, ledger);
    ASSERT_TRUE(std::holds_alternative<Submitted>(confirmed));
    EXPECT_EQ(std::get<Submitted>(confirmed).record["sealing"]["confirmed"], true);
}

TEST_F(Submission, FailuresOfTheSend) {
    client->submit_answer = ProviderError::transport("reset while sending sekrit-key-9");
    auto lost = submit_to_provider(provider, job, request, false, ledger);
    ASSERT_TRUE(std::holds_alternative<Refused>(lost));
    EXPECT_EQ(std::get<Refused>(lost).message, "transport: reset while sending …. It may have reached lab, and it was not "
                                               "sent again: look in the provider's own list");
    // Whether the provider holds the job is not known once the sending broke off.
    EXPECT_EQ(std::get<Refused>(lost).sent, std::nullopt);
    // Here the provider did answer, and with a refusal, so sent is a definite false instead of
    // unset.
    client->submit_answer = ProviderError::provider("quota", "no more jobs today");
    auto refused = submit_to_provider(provider, job, request, false, ledger);
    EXPECT_EQ(std::get<Refused>(refused).message, "the provider answered quota: no more jobs today");
    EXPECT_EQ(std::get<Refused>(refused).sent, std::optional<bool>(false));
    auto listing = list_job_records(ledger);
    // A multiset, so that the order of the listing does not matter while two equal states would
    // still show. Both sends left a record, the second one not replacing the first.
    std::multiset<std::string> states;
    for (const auto& r : listing.records) {
        states.insert(r["state"].get<std::string>());
        EXPECT_TRUE(r.contains("error"));
        EXPECT_TRUE(r.contains("finished_ms"));
    }
    EXPECT_EQ(states, (std::multiset<std::string>{"unknown", "failed"}));
}

// An answer that reached the provider and does not read, or a gateway's status, leaves open
// whether the provider holds the job: "unknown", as a connection cut is; a plain refusal "failed".
TEST_F(Submission, WhatIsKnownOfAFailedSend) {
    const std::string open_tail = ". It may have reached lab, and it was not sent again: look in the provider's own list";
    // For HTTP statuses the line runs between client and server errors: 400 and 401 are "failed",
    // 500 and 502 "unknown". An error found in the configuration is "failed" too.
    struct Case {
        ProviderError error;
        const char* state;
    } cases[] = {
        {ProviderError::transport("the connection was cut"), "unknown"},
        {ProviderError::answer("not JSON: unexpected end of input"), "unknown"},
        {ProviderError::answer("submit: the answer names the `job`"), "unknown"},
        {ProviderError::http(502, "Bad Gateway"), "unknown"},
        {ProviderError::http(500, "{}"), "unknown"},
        {ProviderError::http(400, "bad program"), "failed"},
        {ProviderError::http(401, "{}"), "failed"},
        {ProviderError::provider("quota", "no more jobs today"), "failed"},
        {ProviderError::configuration("this service runs gpi, gpi2 and zz"), "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.display());
        // Empties the ledger for each case, so that records[0] is the record of this send and not
        // of an earlier one.
        std::filesystem::remove_all(ledger);
        std::filesystem::create_directories(ledger);
        client->submit_answer = c.error;
        auto outcome = submit_to_provider(provider, job, request, false, ledger);
        ASSERT_TRUE(std::holds_alternative<Refused>(outcome));
        auto listing = list_job_records(ledger);
        ASSERT_EQ(listing.records.size(), 1u);
        EXPECT_EQ(listing.records[0]["state"], c.state);
        // The record holds the bare error, without the advice to look in the provider's list.
        EXPECT_EQ(listing.records[0]["error"], c.error.display());
        const std::string said = std::get<Refused>(outcome).message;
        EXPECT_EQ(said, std::string(c.state) == "unknown" ? c.error.display() + open_tail : c.error.display());
        // job_record_status adds that advice again from the stored state, so a later status query
        // says the same as the submission did.
        EXPECT_EQ(job_record_status(listing.records[0])["error"], said);
    }
}

TEST_F(Submission, NothingIsSentWhenTheRecordCannotBeWritten) {
    // A regular file is then passed as the ledger directory, so no record can be created inside
    // it. The temporary stream closes at the end of the statement, which leaves the file in place.
    std::ofstream(ledger / "file") << "x";
    auto outcome = submit_to_provider(provider, job, request, false, ledger / "file");
    ASSERT_TRUE(std::holds_alternative<Refused>(outcome));
    // Only the beginning is compared, since the reason in the brackets is not fixed by this test.
    EXPECT_EQ(std::get<Refused>(outcome).message.rfind("nothing was sent: the job could not be recorded first (", 0), 0u);
    EXPECT_EQ(std::get<Refused>(outcome).sent, std::optional<bool>(false));
    EXPECT_TRUE(client->calls.empty());
}

TEST_F(Submission, SeedsNamesAndApproximate) {
    job.request.seed = 7;
    // The number 1 becomes the text key "1" in the record, as JSON has only text keys.
    job.qubit_names = QubitNames{{1, "QB2"}};
    job.member.description.provenance = Provenance{Provenance::Kind::Simulator, "s"};
    job.described.device = Json{{"approximate", true}};
    auto outcome = submit_to_provider(provider, job, request, false, ledger);
    const Json& record = std::get<Submitted>(outcome).record;
    EXPECT_EQ(record["seed"], 7);
    EXPECT_EQ(client->submitted_seed, 7u);
    EXPECT_EQ(record["qubit_names"].dump(), R"({"1":"QB2"})");
    EXPECT_EQ(record["sealing"]["approximate"], true);
    job.member.description.provenance = Provenance{};
    // The device still says "approximate", but without the simulator provenance the record says
    // false: both are needed. new_job_record is called directly, so nothing is sent.
    EXPECT_EQ(new_job_record(provider, job, request, false, "pj-0000000000000000")["sealing"]["approximate"], false);
}

TEST(JobHandles, FormAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string h = new_job_handle();
        EXPECT_TRUE(is_job_handle(h)) << h;
        seen.insert(h);
    }
    // The set drops repeats, so a single repeated handle among the thousand would make it smaller.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(FinishJobRecord, SetsInPlaceOrAppends) {
    Json record = {{"state", "submitted"}, {"id", "x"}, {"error", "old"}};
    finish_job_record(record, "failed", "new");
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    // "error" is overwritten where it stood and "finished_ms", which was missing, goes to the end;
    // the other keys keep their places.
    EXPECT_EQ(keys, (std::vector<std::string>{"state", "id", "error", "finished_ms"}));
    EXPECT_EQ(record["state"], "failed");
    EXPECT_EQ(record["error"], "new");
    EXPECT_GT(record["finished_ms"].get<std::uint64_t>(), 0u);
}

}  // namespace
}  // namespace vop::qpu
