/*
 * Polls and cancels one submitted job against a scripted client, then checks the answer, the
 * record in memory and the record on disk. The fixture builds that job in a fresh temporary ledger
 * with a sealer that only counts its calls and keeps what it was given; tests swap the client's
 * answers between polls. A status of done leads to fetching the result and then to the sealer,
 * while an ended job, an unreadable result or a refused seal closes the record as cancelled or
 * failed. A final record on disk is not written over, so a test that starts the same job again
 * removes the file first.
 */
#include "jobs/poll.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_client.hpp"
#include "secret_forms.hpp"
#include "jobs/submit.hpp"
#include "transport/child_process.hpp"
#include "targets/native/compile.hpp"

namespace vop::qpu {
namespace {

using testing::ScriptedClient;

// A default JobStatus is the waiting one, with no word or reason from the provider.
JobStatus pending() { return JobStatus{}; }
JobStatus done() { return JobStatus{JobStatus::Kind::Done, "", ""}; }
JobStatus ended(std::string word, std::string why) { return JobStatus{JobStatus::Kind::Ended, std::move(word), std::move(why)}; }

class Polling : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-poll-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the string itself, so the ledger path is
        // taken from `pattern` only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        ledger = pattern;
        auto c = std::make_unique<ScriptedClient>();
        // Taken before the unique_ptr moves into `provider`, which owns the client from then on.
        // The pointer stays good because moving the owner does not move the object.
        client = c.get();
        provider.name = "lab";
        provider.secrets = {"sekrit-key-9"};
        provider.client = std::move(c);

        const Json request = {{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"}};
        auto checked = planner::check_provider_request(request, std::string("lab"));
        ASSERT_TRUE(checked);
        PreparedJob job;
        job.request = checked.value();
        job.compiled = targets::compile_native(checked->dyadic, targets::NativeBasis::rzsxxcz,
                                               targets::coupling_map(2, {{0, 1}}).value())
                           .value();
        record = new_job_record(provider, job, request, false, "pj-00000000000000aa");
        // The two fields that mark a job as sent are set by hand, so no submit call appears in the
        // client's list. Nothing is written either: a file in the ledger can only come from the
        // call under test.
        record["state"] = "submitted";
        record["id"] = "job-1";
        // Stands in for the real sealer and always succeeds. It captures the fixture, so `seals`
        // tells whether sealing was reached and the other two fields show what it was handed;
        // tests that need a refusal replace it.
        seal = [this](const SealingInput& in) -> Result<Json> {
            ++seals;
            last_polls = in.polls;
            last_sealing = in.sealing;
            return Json{{"status", "done"}, {"method", "provider"}, {"result", {{"counts", {{"00", 1}}}}}};
        };
    }
    void TearDown() override { std::filesystem::remove_all(ledger); }
    bool on_disk() const { return std::filesystem::exists(ledger / "pj-00000000000000aa.json"); }
    Json disk() const { return read_job_record(ledger, "pj-00000000000000aa").value(); }

    std::filesystem::path ledger;
    OpenedProvider provider;
    ScriptedClient* client = nullptr;
    Json record;
    SealJob seal;
    int seals = 0;
    std::uint32_t last_polls = 0;
    Json last_sealing;
};

TEST_F(Polling, FinalStatesAskNothing) {
    // "unknown" and "submitting" are not ends of a job, but they are treated like the three that
    // are: both polling and cancelling succeed without one call to the provider.
    for (const char* state : {"done", "failed", "cancelled", "unknown", "submitting"}) {
        record["state"] = state;
        auto answer = poll_provider_job(provider, record, seal, ledger);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(client->calls.empty()) << state;
        EXPECT_FALSE(on_disk());
        auto cancelled = cancel_provider_job(provider, record, seal, ledger);
        ASSERT_TRUE(cancelled);
        EXPECT_TRUE(client->calls.empty()) << state;
    }
}

TEST_F(Polling, WaitingCountsThePollAndWritesOnlyThroughPollAndRecord) {
    // A record without the count is read as zero polls, so the first poll makes it 1. That poll
    // changes only the record in memory; the second, through poll_and_record, makes it 2 and
    // writes the file.
    record.erase("polls");
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->progress, PollAnswer::Progress::Submitted);
    EXPECT_EQ(record["polls"], 1);
    EXPECT_FALSE(on_disk());
    ASSERT_TRUE(poll_and_record(provider, record, seal, ledger));
    EXPECT_EQ(disk()["polls"], 2);
    EXPECT_EQ(answer->reply["status"], "running");
}

TEST_F(Polling, WhatTheProviderReportsIsRecorded) {
    // An error of `not_found` closes the job, although it arrives as an error and not as a status.
    // The provider's word is matched exactly: "cancelled" gives the state cancelled, while
    // "Cancelled" gives failed and is only quoted. The provider's reason goes into the record with
    // the credential replaced by "…".
    struct Case {
        ProviderOr<JobStatus> status;
        std::string state, error;
    } cases[] = {
        {ProviderError::provider("not_found", "gone"), "failed", "lab no longer knows this job: gone"},
        {ended("cancelled", "by the operator"), "cancelled", "cancelled at lab: by the operator"},
        {ended("Cancelled", "by the operator"), "failed", "Cancelled at lab: by the operator"},
        {ended("failed", "key sekrit-key-9 expired"), "failed", "failed at lab: key … expired"},
        {ended("cancelled", ""), "cancelled", "cancelled at lab"},  // no reason, no dangling colon
    };
    for (auto& c : cases) {
        // Each case is a job of its own: a final record is never written over.
        std::filesystem::remove(ledger / "pj-00000000000000aa.json");
        Json r = record;
        client->status_answers = {c.status};
        // The count of status calls goes back to zero along with the new script, so that the poll
        // starts from the script's first answer.
        client->status_asked = 0;
        auto answer = poll_provider_job(provider, r, seal, ledger);
        ASSERT_TRUE(answer) << c.error;
        EXPECT_EQ(disk()["state"], c.state);
        EXPECT_EQ(disk()["error"], c.error);
        EXPECT_TRUE(disk().contains("finished_ms"));
        EXPECT_EQ(answer->progress, PollAnswer::Progress::Other);
    }
}

TEST_F(Polling, OtherErrorsChangeNothingOnDisk) {
    // Unlike `not_found`, a busy provider says nothing about the job itself. The poll returns the
    // error, redacted, and leaves no file, so the job can be asked about again.
    client->status_answers = {ProviderError::provider("busy", "try later, sekrit-key-9")};
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "the provider answered busy: try later, …");
    EXPECT_FALSE(on_disk());
    record.erase("id");
    EXPECT_EQ(poll_provider_job(provider, record, seal, ledger).error(), "the record of pj-00000000000000aa has no provider's id");
}

TEST_F(Polling, TheDeadline) {
    record["request"]["contract"] = Json{{"deadline_seconds", 60}};
    // One second inside the 60 s deadline: the poll must not cancel. The next part sets the start
    // 61 s back, one second past it.
    record["submitted_ms"] = clock_ms() - 59000;
    ASSERT_TRUE(poll_provider_job(provider, record, seal, ledger));
    EXPECT_EQ(std::count(client->calls.begin(), client->calls.end(), "cancel"), 0);

    record["submitted_ms"] = clock_ms() - 61000;
    // Past the deadline a poll asks twice: the first answer says the job still waits, which leads
    // to the cancel, and the second says how the job stands afterwards. Here it has ended, so the
    // record closes and its error names the deadline.
    client->status_answers = {pending(), ended("cancelled", "")};
    client->status_asked = 0;
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer);
    EXPECT_EQ(disk()["state"], "cancelled");
    EXPECT_EQ(disk()["error"], "cancelled at lab: it ran past its contract's deadline of 60 s, and nothing was sealed [J074]");

    Json unsupported = record;
    unsupported["state"] = "submitted";
    unsupported["request"]["contract"]["deadline_seconds"] = 0.5;
    client->status_answers = {pending()};
    client->status_asked = 0;
    // A client that cannot cancel does not turn the deadline into an error. The poll succeeds and
    // the job stays submitted.
    client->cancel_answer = ProviderError::unsupported("this client cannot cancel a job");
    auto kept = poll_provider_job(provider, unsupported, seal, ledger);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->progress, PollAnswer::Progress::Submitted);
}

TEST_F(Polling, ACancelAtTheDeadlineThenStillWaitingOrDone) {
    record["request"]["contract"] = Json{{"deadline_seconds", 0.5}};
    record["submitted_ms"] = clock_ms() - 10000;
    // The cancel was accepted, but the job still waits when asked again, so it stays submitted
    // after one cancel. A copy of the record is polled, which leaves the fixture's own for the
    // second half.
    client->status_answers = {pending(), pending()};
    Json waiting = record;
    auto still = poll_provider_job(provider, waiting, seal, ledger);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->progress, PollAnswer::Progress::Submitted);
    EXPECT_EQ(std::count(client->calls.begin(), client->calls.end(), "cancel"), 1);

    // The job finished before the cancel could stop it. Its result is sealed and the state is
    // done, even though the deadline has passed.
    client->status_answers = {pending(), done()};
    client->status_asked = 0;
    auto sealed = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(sealed->progress, PollAnswer::Progress::Done);
    EXPECT_EQ(disk()["state"], "done");
}

TEST_F(Polling, SealingGivesTheSealerWhatItNeeds) {
    // The stored record lacks the compiled program's text. The sealer must still receive it, while
    // the file on disk must stay without it: the poll fills it in for sealing only.
    record["sealing"]["compiled"].erase("qasm3");
    client->status_answers = {done()};
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(seals, 1);
    // The poll that seals counts itself, so a job found done on its first poll is sealed with 1
    // and not 0.
    EXPECT_EQ(last_polls, 1u);
    EXPECT_TRUE(last_sealing["compiled"].contains("qasm3"));
    EXPECT_FALSE(disk()["sealing"]["compiled"].contains("qasm3"));
    EXPECT_EQ(disk()["state"], "done");
    EXPECT_EQ(answer->reply["status"], "done");
    // The reply carries the ledger's own id for the job, not "job-1", the id the provider gave.
    EXPECT_EQ(answer->reply["id"], "pj-00000000000000aa");

    Json bad_names = record;
    bad_names["state"] = "submitted";
    // A null is not the same as leaving the names out: it is refused with an error. The check
    // below only compares the start of the text, since rfind with position 0 matches nowhere else.
    bad_names["qubit_names"] = nullptr;
    auto refused = poll_provider_job(provider, bad_names, seal, ledger);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("the record's qubit names: ", 0), 0u);
}

TEST_F(Polling, CancellingOnTheUsersWord) {
    // When the user asks for the cancel, a client that cannot do it gives an error, unlike at the
    // deadline, and the job stays submitted.
    client->cancel_answer = ProviderError::unsupported("this client cannot cancel a job");
    auto refused = cancel_provider_job(provider, record, seal, ledger);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "unsupported: this client cannot cancel a job");
    EXPECT_EQ(record["state"], "submitted");

    client->cancel_answer = ProviderStatus{};
    // The cancel is accepted but the status asked for afterwards fails. The job is still closed as
    // cancelled, and the error text says that it had not been seen to stop.
    client->status_answers = {ProviderError::provider("busy", "later")};
    auto cancelled = cancel_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(disk()["state"], "cancelled");
    EXPECT_EQ(disk()["error"], "lab was asked to cancel the job and accepted; the job had not stopped when last seen");

    std::filesystem::remove(ledger / "pj-00000000000000aa.json");
    Json finished = record;
    finished["state"] = "submitted";
    // A cancel that comes too late: the provider already has the result, so it is sealed and the
    // answer is done, not cancelled.
    client->status_answers = {done()};
    client->status_asked = 0;
    auto sealed = cancel_provider_job(provider, finished, seal, ledger);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->progress, PollAnswer::Progress::Done);
}

TEST_F(Polling, AResultItsCheckRefusesClosesTheJob) {
    client->status_answers = {done()};
    ProviderResult answered;
    // Each position is an outcome of the two bits: index 1 is "01" with 5 and index 3 is "11" with
    // 7. The zero entries at 0 and 2 are left out of the recorded result.
    answered.counts = {0, 5, 0, 7};
    answered.counts_source = "shots";
    client->result_answer = answered;
    seal = [](const SealingInput&) -> Result<Json> {
        return Error{"no receipt is given: this host's verifier would refuse it (request_provider)"};
    };
    auto answer = poll_provider_job(provider, record, seal, ledger);
    // The sealer's refusal does not come back as an error of the poll. The poll succeeds and the
    // refusal becomes the failed job's recorded reason.
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->progress, PollAnswer::Progress::Other);
    EXPECT_EQ(disk()["state"], "failed");
    EXPECT_EQ(disk()["error"], "the job finished at lab, and its result was not sealed: no receipt is given: this host's "
                               "verifier would refuse it (request_provider)");
    EXPECT_EQ(answer->reply["status"], "failed");
    // What the provider answered stays for the user to see, outcome by outcome.
    ASSERT_TRUE(disk().contains("provider_result")) << disk().dump();
    EXPECT_EQ(disk()["provider_result"].dump(), R"({"counts":{"01":5,"11":7},"counts_source":"shots"})");

    // A recorded request that no longer checks is closed the same way, not left running.
    std::filesystem::remove(ledger / "pj-00000000000000aa.json");
    Json broken = record;
    broken["state"] = "submitted";
    // The program is a number here, so the recorded request fails its check before anything can be
    // sealed.
    broken["request"] = Json{{"qasm", 7}};
    client->status_answers = {done()};
    client->status_asked = 0;
    auto closed = poll_provider_job(provider, broken, seal, ledger);
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_EQ(disk()["state"], "failed");
    EXPECT_EQ(disk()["error"].get<std::string>().rfind("the job finished at lab, and its recorded request does not check: ", 0), 0u)
        << disk().dump();
}

TEST_F(Polling, CountsThatDoNotReadCloseTheJobOnceAndOtherFailuresLeaveItWaiting) {
    client->status_answers = {done()};
    // Counts that cannot be read would read no better next time, so one poll closes the job,
    // without calling the sealer.
    client->result_answer = ProviderError::counts("outcome \"000\" for 2 bits, sekrit-key-9");
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->progress, PollAnswer::Progress::Other);
    EXPECT_EQ(seals, 0);
    EXPECT_EQ(disk()["state"], "failed");
    EXPECT_EQ(disk()["error"], "the job finished at lab, and its result does not read here: counts: outcome \"000\" for 2 "
                               "bits, …");
    EXPECT_EQ(answer->reply["status"], "failed");
    // Closed: the next poll asks the provider nothing.
    const std::size_t asked = client->status_asked;
    ASSERT_TRUE(poll_provider_job(provider, record, seal, ledger));
    EXPECT_EQ(client->status_asked, asked);

    // A result that could not be fetched may come next time: the job stays waiting.
    std::filesystem::remove(ledger / "pj-00000000000000aa.json");
    Json waiting = record;
    waiting["state"] = "submitted";
    client->status_answers = {done()};
    client->result_answer = ProviderError::transport("connection reset");
    auto failed = poll_provider_job(provider, waiting, seal, ledger);
    ASSERT_FALSE(failed);
    // A failed fetch is an error to the caller, yet the poll still writes the file. The fault
    // count has to outlive this call, or the limit of five would never be reached by separate
    // polls.
    EXPECT_EQ(failed.error(), "transport: connection reset (the result was asked for 1 of at most 5 times)");
    EXPECT_EQ(waiting["state"], "submitted");
    EXPECT_EQ(disk()["state"], "submitted");
    EXPECT_EQ(disk()["result_faults"], 1);
}

// Each message a transport writes from the provider's text, with a credential echoed in it,
// whole or as its first 19 bytes, and quoted there: neither the answer nor the job's record
// shows any written form of it.
TEST_F(Polling, ACredentialQuotedIntoAMessageIsInNoAnswerAndNoRecord) {
    const std::vector<std::string> secrets = testing::quoting_secrets();
    provider.secrets = secrets;
    std::vector<std::string> echoes;
    // The shortened form matters because a message may cut the credential off, and a search for
    // the whole text would then miss what is left.
    for (const auto& secret : secrets) echoes.insert(echoes.end(), {secret, secret.substr(0, 19)});
    for (const auto& secret : echoes) {
        // The four rows put the credential where different text is built: bare, inside a JSON
        // string, or inside JSON that is itself carried as the failure's reason. Escaping can
        // change how it is spelled in each.
        struct Case {
            const char* where;
            ProviderOr<JobStatus> status;
            ProviderOr<ProviderResult> result;
        } cases[] = {
            {"an outcome key", done(), ProviderError::counts("outcome " + Json(secret).dump() + " for 2 bits")},
            {"a failure object", ended("failed", Json{{"failure", {{"message", "key " + secret}}}}.dump()), ProviderResult{}},
            {"a failed job's errors", ended("failed", Json::array({"token " + secret + " refused"}).dump()), ProviderResult{}},
            {"a measurement key", done(),
             ProviderError::answer("measurement keys [" + json_quoted(secret) + "] for 2 classical bits")},
        };
        for (auto& c : cases) {
            std::filesystem::remove(ledger / "pj-00000000000000aa.json");
            Json r = record;
            client->status_answers = {c.status};
            client->status_asked = 0;
            client->result_answer = c.result;
            auto answer = poll_provider_job(provider, r, seal, ledger);
            ASSERT_TRUE(answer) << c.where;
            EXPECT_EQ(disk()["state"], "failed") << c.where;
            // The file is read as raw bytes, not through the record reader, because parsing would
            // undo the escapes and hide a credential written in escaped form.
            std::ifstream file(ledger / "pj-00000000000000aa.json");
            const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            testing::expect_no_secret_form(written, secrets, std::string(c.where) + " in the record");
            testing::expect_no_secret_form(answer->reply.dump(), secrets, std::string(c.where) + " in the answer");
            testing::expect_no_secret_form(r.dump(), secrets, std::string(c.where) + " in the record kept");
        }
    }
}

// Once the provider has said done, every answer ends the job within the stated polls: an answer
// of the wrong kind at once, a passing fault at the fifth poll in a row.
TEST_F(Polling, AJobTheProviderFinishedNeverStaysRunning) {
    struct Case {
        ProviderError fault;
        std::uint64_t polls_to_close;
        const char* error;
    };
    // An answer of the wrong kind closes the job on the first poll. HTTP and transport faults get
    // kMostResultFaults polls, five by the expected text, and a 404 for the result is one of
    // these: it is not read as the provider having lost the job.
    const Case cases[] = {
        {ProviderError::answer("no `counts` in {\"note\":\"sekrit-key-9\"}"), 1,
         "the job finished at lab, and its result does not read here: unexpected answer: no `counts` in "
         "{\"note\":\"…\"}"},
        {ProviderError::http(500, "busy"), kMostResultFaults,
         "the job finished at lab, and its result could not be fetched in 5 polls: HTTP 500: busy"},
        {ProviderError::http(404, "{}"), kMostResultFaults,
         "the job finished at lab, and its result could not be fetched in 5 polls: HTTP 404: {}"},
        {ProviderError::transport("no response"), kMostResultFaults,
         "the job finished at lab, and its result could not be fetched in 5 polls: transport: no response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::filesystem::remove(ledger / "pj-00000000000000aa.json");
        Json job = record;
        client->status_answers = {done()};
        client->result_answer = c.fault;
        std::uint64_t polls = 0;
        // The bound of 20 only keeps a job that never closes from looping for ever; the count is
        // then compared with the number expected.
        while (job["state"] == "submitted" && polls < 20) {
            ++polls;
            (void)poll_and_record(provider, job, seal, ledger);
            // Each fault counted on disk, so another desktop's poll goes on from it.
            if (job["state"] == "submitted") { EXPECT_EQ(disk()["result_faults"], polls); }
        }
        EXPECT_EQ(polls, c.polls_to_close);
        EXPECT_EQ(disk()["state"], "failed");
        EXPECT_EQ(disk()["error"], c.error);
        EXPECT_EQ(seals, 0);
    }
}

// A result answer for another job says nothing of this one: not sealed, not closed, not counted.
TEST_F(Polling, AResultForAnotherJobLeavesTheJobOpen) {
    client->status_answers = {done()};
    // The scripted error comes from the real check, given an answer that names job-2 when job-1
    // was asked for, so the text tested is the one that check writes.
    client->result_answer = answer_for_job(Json{{"job", "job-2"}}, "job", "job-1").error();
    // Seven polls go past the limit of five faults. The job is still open after them, which shows
    // that these answers are not counted.
    for (int poll = 0; poll < 7; ++poll) {
        auto answer = poll_and_record(provider, record, seal, ledger);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "the job finished at lab, and its result was not read: unexpected answer: the answer's "
                                  "`job` is \"job-2\", and the job asked after is \"job-1\": another job's result is not "
                                  "read as this one's; the job stays open and is asked again");
    }
    EXPECT_EQ(seals, 0);
    EXPECT_EQ(record["state"], "submitted");
    EXPECT_FALSE(record.contains("result_faults"));
    EXPECT_FALSE(on_disk());
}

// A result refused under this desktop's memory budget keeps the job open for a larger budget.
TEST_F(Polling, AResultPastTheMemoryBudgetLeavesTheJobOpen) {
    client->status_answers = {done()};
    // 64 shifted left by 20 is 67108864 bytes, the 64 MiB that the message states.
    client->result_answer = answer_too_long(std::size_t{64} << 20);
    for (int poll = 0; poll < 7; ++poll) {
        auto answer = poll_and_record(provider, record, seal, ledger);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "the job finished at lab, and its result could not be read within this desktop's memory "
                                  "budget: transport: the provider's answer passed 64 MiB, and was not read: a read answer "
                                  "takes up to 5 times that, and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) "
                                  "admits no more; the job stays open, and a desktop with a larger budget "
                                  "(VOP_RODAVAR_MEMORY_GB) can read it");
    }
    EXPECT_EQ(record["state"], "submitted");
    EXPECT_FALSE(record.contains("result_faults"));
    EXPECT_FALSE(on_disk());
    // Once the answer fits, the same record is sealed at the next poll: the seven refusals before
    // it left no trace that could close the job.
    client->result_answer = ProviderResult{};
    ASSERT_TRUE(poll_provider_job(provider, record, seal, ledger));
    EXPECT_EQ(seals, 1);
    EXPECT_EQ(disk()["state"], "done");
}

TEST(QubitNames, Reading) {
    // No names at all is a valid reading and gives an empty optional.
    EXPECT_FALSE(read_qubit_names(Json::object()).value());
    // The names are read into a map ordered by place, so place 1 comes first although the record
    // lists 3 before it.
    EXPECT_EQ(read_qubit_names(Json{{"qubit_names", {{"3", "QB4"}, {"1", "QB2"}}}}).value()->begin()->second, "QB2");
    // Refused in turn: null, an array, a key that is no number, a place that does not fit in 16
    // bits, and a name that is not a string.
    for (Json bad : {Json(nullptr), Json::array(), Json{{"x", "a"}}, Json{{"70000", "a"}}, Json{{"1", 2}}})
        EXPECT_EQ(read_qubit_names(Json{{"qubit_names", bad}}).error().rfind("the record's qubit names: ", 0), 0u) << bad.dump();
}

}  // namespace
}  // namespace vop::qpu
