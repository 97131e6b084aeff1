// Provider jobs from estimate to sealed result through the desktop's command bodies, against an
// open provider faked on 127.0.0.1 by this test.
#include "main/provider_job_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

#include "job/documents.hpp"
#include "jobs/ledger.hpp"
#include "support/headless.hpp"
#include "support/local_server.hpp"
#include "support/process.hpp"
#include "secret_forms.hpp"

namespace vop::desktop {
namespace {

// A Bell pair measured 100 times. The fake's usual counts, 52 and 48, add up to the same 100
// shots.
const char* kBellRequest =
    R"({"qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;","shots":100,"provider":"lab"})";

// Answers the provider protocol at a single POST route, choosing the reply by the request's `op`.
// The members are the script: a test sets them between commands and afterwards reads what was
// asked. The handler runs on the server's threads, so it keeps its bookkeeping under the mutex.
class FakeOpenProvider {
public:
    std::mutex mutex;
    // Each op that got past the delays, in the order handled. The entry is made before the answer
    // is built, so a submit answered from submit_raw is counted too.
    std::vector<std::string> ops;
    // Steers both the billing in describe and the default estimate, so the two agree unless
    // estimate_answer is set.
    bool free = true;
    std::string amount = "3.20";
    // Replaces the estimate alone; describe still bills by `free` and `amount`, so a test that
    // sets this keeps those two in step where the planner compares them.
    std::optional<Json> estimate_answer;  // set: the estimate's own members, replacing the above
    std::vector<std::string> statuses = {"running", "done"};
    // Position in `statuses`. It keeps counting across commands, so a test that wants a list of
    // several words played from its start sets this back to 0.
    std::size_t status_asked = 0;
    // The state of the ledger's first record at the moment submit arrives, or "none". It shows
    // whether the job was written down before it was sent.
    std::string state_at_submit;
    // Has to point at the folder the commands write to before a submit arrives, as the handler
    // reads it.
    std::filesystem::path ledger;
    Json charged;  // what a result says was charged, when not null
    Json result_job;  // the job a result names, when not null
    std::size_t result_padding = 0;  // characters of padding a result carries
    std::optional<std::pair<int, std::string>> submit_raw;  // set: the status and body submit answers with
    Json result_counts = {{"00", 52}, {"11", 48}};
    std::string echo;  // when set: the device, its calibration and the job's id, as a provider echoing its credential
    std::chrono::milliseconds silent_on_status{0};
    std::chrono::milliseconds late_on_every{0};  // every answer this late
    // Counted before the delay, so it includes requests whose sender had given up by the time of
    // the answer.
    std::size_t late_asked = 0;                  // requests that reached the late provider

    void serve(testing::LocalServer& local) {
        local.server.Post("/x", [this](const httplib::Request& req, httplib::Response& res) {
            const Json m = Json::parse(req.body);
            const std::string op = m.value("op", "");
            // Both delays come before the lock is taken, so a slow answer holds up neither count()
            // nor another request.
            if (op == "status" && silent_on_status.count() > 0) std::this_thread::sleep_for(silent_on_status);
            if (late_on_every.count() > 0) {
                {
                    std::lock_guard lock(mutex);
                    ++late_asked;
                }
                std::this_thread::sleep_for(late_on_every);
            }
            // From here to the end of the handler requests are served one at a time, which keeps
            // `ops` and `status_asked` consistent when several calls arrive together.
            std::lock_guard lock(mutex);
            ops.push_back(op);
            // Most branches add members to this success; a busy status and an unsupported op
            // replace it whole.
            Json answer = {{"ok", true}};
            if (op == "describe") {
                answer.update(Json{{"qubits", 2}, {"native_gates", {"rz", "sx", "x", "cz"}}, {"connectivity", {{0, 1}}},
                                   {"provenance", "simulator"}, {"device", echo.empty() ? "pair" : echo}});
                if (!echo.empty()) answer["calibration"] = {{"id", echo}};
                answer["billing"] = free ? Json{{"free", true}} : Json{{"unit", "task"}, {"price", amount}, {"currency", "USD"}};
            } else if (op == "estimate") {
                if (estimate_answer) answer.update(*estimate_answer);
                else
                    answer.update(free ? Json{{"free", true}}
                                       : Json{{"free", false}, {"amount", amount}, {"currency", "USD"}, {"unit", "task"}});
            } else if (op == "submit") {
                // Read here, in the middle of the submit, because by the time the command has
                // answered the record has moved on to another state.
                auto listing = qpu::list_job_records(ledger);
                state_at_submit = listing.records.empty() ? "none" : listing.records[0].value("state", "");
                if (submit_raw) {
                    // Returns before the common answer at the end, so the raw text goes out
                    // untouched even when it is not JSON.
                    res.status = submit_raw->first;
                    res.set_content(submit_raw->second, "application/json");
                    return;
                }
                answer["job"] = echo.empty() ? "p-1" : echo;
            } else if (op == "status") {
                // The last word repeats once the list is used up. With {"running", "done"} the
                // first ask gets "running" and each later one "done"; a list of one word gives
                // that word whatever the position is.
                const std::string word = statuses[std::min(status_asked++, statuses.size() - 1)];
                if (word == "busy")
                    answer = {{"ok", false}, {"error", {{"code", "busy"}, {"message", "the queue is full"}}}};
                else
                    answer["status"] = word;
            } else if (op == "result") {
                answer["counts"] = result_counts;
                // The result names a job only when the test asks for it; otherwise it leaves the
                // job out, which the desktop accepts.
                if (!result_job.is_null()) answer["job"] = result_job;
                if (result_padding > 0) answer["padding"] = std::string(result_padding, 'x');
                answer["counts_source"] = "shots";
                if (!charged.is_null()) answer["charged"] = charged;
            } else {
                answer = {{"ok", false}, {"error", {{"code", "unsupported"}, {"message", "not here"}}}};
            }
            res.set_content(answer.dump(), "application/json");
        });
    }
    std::size_t count(const std::string& op) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), op));
    }
};

class ProviderJobs : public ::testing::Test {
protected:
    // Gives each test a configuration folder, a ledger and a provider of its own. The order
    // matters: the environment is saved before it is changed, and the server is started before its
    // address is written into the providers list.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-provider-jobs-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in `pattern` itself, so the folder is read
        // back from there.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        std::filesystem::create_directories(home / "vop");
        // Variables of whoever runs the tests could point the commands at real providers, jobs or
        // credentials. Each one is saved and then cleared, and only the configuration folder is
        // set again.
        for (const char* name : kPointed) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        // The same folder the commands derive from XDG_CONFIG_HOME, so the fake and the tests read
        // the very records that the commands write.
        fake.ledger = home / "vop" / "provider-jobs";
        fake.serve(local);
        local.start();
        // One provider, lab, whose endpoint carries the port the server was given when it started.
        std::ofstream(home / "vop" / "rodavar-providers.json")
            << R"({"version": 1, "providers": [{"name": "lab", "kind": "http", "endpoint": ")" << local.base() << R"(/x"}]})";
        // A fixed seed gives the same signing key on each run.
        std::array<std::uint8_t, 32> seed{};
        seed[0] = 5;
        context.key = UserKey(signing_key_from_seed(seed));
        context.shadow = qpu::run_shadow_here;
        // The wait between two status asks of the watch. At 1 ms a run that stays pending gets
        // through its six asks at once.
        context.pause = std::chrono::milliseconds(1);
    }
    void TearDown() override {
        // The rest of the suite finds the environment as it was.
        for (const auto& [name, value] : saved)
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        std::filesystem::remove_all(home);
    }
    static constexpr const char* kPointed[] = {"XDG_CONFIG_HOME", "VOP_RODAVAR_PROVIDERS", "VOP_RODAVAR_PROVIDER_JOBS",
                                               "VOP_RODAVAR_CREDENTIALS"};
    // An empty optional marks a variable that was not set, so TearDown removes it again instead of
    // leaving it set to an empty text.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    std::size_t ledger_size() { return qpu::list_job_records(fake.ledger).records.size(); }

    std::filesystem::path home;
    // Declared before the server and so destroyed after it: the route's handler keeps a pointer to
    // this object.
    FakeOpenProvider fake;
    testing::LocalServer local;
    ProviderCallContext context;
};

// Follows one job down the whole road. The estimate neither submits nor records, the run records
// first and then sends, the watch gives up while the job is pending, and a later ask fetches,
// seals and stores the result.
TEST_F(ProviderJobs, EstimateRunPollAndSeal) {
    const Json estimate = Json::parse(provider_estimate_work("lab", kBellRequest));
    ASSERT_FALSE(estimate.contains("error")) << estimate.dump() << "\n" << fake.ops.size();
    EXPECT_EQ(fake.count("submit"), 0u);
    EXPECT_EQ(ledger_size(), 0u);

    fake.statuses = {"running"};
    // The provider never gets past "running", so the command makes its six status asks and answers
    // with the handle of a job that is still open.
    const Json running = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    ASSERT_FALSE(running.contains("error")) << running.dump();
    EXPECT_EQ(fake.state_at_submit, "submitting");
    EXPECT_EQ(fake.count("status"), 6u);
    const std::string handle = running["id"];
    // "pj-" and 16 hex digits make 19 characters.
    EXPECT_EQ(handle.size(), 19u);

    // Six asks have gone by, but the position is capped at the end of this one-word list, so the
    // next ask gets "done".
    fake.statuses = {"done"};
    const Json done = Json::parse(provider_job_work(handle, false, context));
    ASSERT_EQ(done["status"], "done") << done.dump();
    // The sealed document is read from the ledger rather than from the answer, which shows that
    // the result was kept.
    const Json record = qpu::read_job_record(fake.ledger, handle).value();
    EXPECT_EQ(record["state"], "done");
    const Json& sealed = record["sealed"];
    EXPECT_TRUE(classify_job_document(sealed).problems.empty()) << sealed.dump();
    EXPECT_EQ(sealed["result"]["counts"].dump(), R"({"00":52,"11":48})");

    // Final: asked again, the provider hears nothing.
    const auto asked = fake.count("status") + fake.count("result");
    // The final answer comes from the record; the number of status and result requests stays where
    // it was.
    EXPECT_EQ(Json::parse(provider_job_work(handle, false, context))["status"], "done");
    EXPECT_EQ(fake.count("status") + fake.count("result"), asked);

    const Json listing = Json::parse(provider_jobs_answer());
    ASSERT_EQ(listing["jobs"].size(), 1u);
    EXPECT_EQ(listing["jobs"][0]["id"], handle);
    EXPECT_EQ(listing["jobs"][0]["provider"], "lab");
    EXPECT_EQ(listing["jobs"][0]["status"], "done");
    EXPECT_EQ(listing["ledger"], fake.ledger.string());
}

TEST_F(ProviderJobs, AFreeRunGoesWhateverTheConfirmation) {
    for (bool confirm : {false, true}) {
        // A free job needs no consent, so the flag makes no difference: each of the two rounds
        // submits once.
        fake.statuses = {"done"};
        fake.status_asked = 0;
        const Json answer = Json::parse(run_on_provider_work("lab", kBellRequest, confirm, context));
        EXPECT_EQ(answer["status"], "done") << answer.dump();
    }
    EXPECT_EQ(fake.count("submit"), 2u);
}

// Under a contract the planner's route and the result's cost state the same money, so the job
// is sealed whether its estimate is free with a unit, free with an amount of 0, or priced.
TEST_F(ProviderJobs, UnderAContractEveryEstimateIsSealed) {
    Json request = Json::parse(kBellRequest);
    // With a contract in the request the job goes through the planner, and its route ends up in
    // the sealed result under "planner".
    request["contract"] = Json{{"exactness", "simulated"}, {"providers", "allowed"}};
    const std::string text = request.dump();
    const Json estimates[] = {
        Json::parse(R"({"free": true, "unit": "job", "seconds": 1})"),
        Json::parse(R"({"free": true, "amount": "0", "currency": "USD", "seconds": 1})"),
        Json::parse(R"({"free": false, "amount": "0.40", "currency": "USD", "unit": "job", "seconds": 1})"),
    };
    for (const Json& estimate : estimates) {
        fake.estimate_answer = estimate;
        // Keeps the billing in describe in line with the estimate given, so both tell the planner
        // the same price.
        fake.free = estimate["free"] == true;
        fake.amount = "0.40";
        fake.statuses = {"done"};
        fake.status_asked = 0;
        Json answer = Json::parse(run_on_provider_work("lab", text, false, context));
        // The priced estimate is answered by a question first. That answer showed the price, so
        // the confirmed call right after it is the one that sends.
        if (answer.contains("needs_confirmation")) answer = Json::parse(run_on_provider_work("lab", text, true, context));
        ASSERT_EQ(answer["status"], "done") << estimate.dump() << " " << answer.dump();
        const std::string handle = answer["id"];
        // Asking after a finished job must still answer "done" and leave the sealed document in
        // place.
        const Json asked = Json::parse(provider_job_work(handle, false, context));
        EXPECT_EQ(asked["status"], "done") << estimate.dump() << " " << asked.dump();
        const Json record = qpu::read_job_record(fake.ledger, handle).value();
        ASSERT_TRUE(record.contains("sealed")) << estimate.dump() << " " << record.dump();
        const Json& sealed = record["sealed"];
        EXPECT_TRUE(classify_job_document(sealed).problems.empty()) << estimate.dump() << " " << sealed.dump();
        ASSERT_TRUE(sealed["result"].contains("planner")) << sealed.dump();
    }
}

// An estimate the reader refuses is no priced route: the planner rejects the provider as one that
// cannot take the job, with the failure as its sentence, and nothing is sent.
TEST_F(ProviderJobs, AFailedEstimateIsNotARoute) {
    Json request = Json::parse(kBellRequest);
    request["contract"] = Json{{"exactness", "any"}, {"providers", "allowed"}};
    // The provider is a priced one whose amount, 31 nines, is refused by the reader although every
    // character in it is a digit.
    fake.free = false;
    fake.estimate_answer = Json{{"free", false}, {"amount", std::string(31, '9')}, {"currency", "USD"}, {"unit", "job"}};
    // Called with the confirmation given, so what stops the job is the estimate and not a missing
    // consent.
    const Json answer = Json::parse(run_on_provider_work("lab", request.dump(), true, context));
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_NE(answer["error"].get<std::string>().find("the provider's estimate failed: "), std::string::npos) << answer.dump();
    EXPECT_EQ(fake.count("submit"), 0u);
    EXPECT_EQ(ledger_size(), 0u);
}

TEST_F(ProviderJobs, ConsentIsBoundToThePriceShown) {
    fake.free = false;
    // The first call on a priced provider only shows the price. Its answer carries both
    // needs_confirmation and a sentence under "error", and nothing is recorded or sent.
    const Json consent = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    EXPECT_EQ(consent["needs_confirmation"], true) << consent.dump();
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(consent["error"].get<std::string>().rfind("this run is on lab: ", 0), 0u) << consent.dump();
    EXPECT_EQ(ledger_size(), 0u);

    // The price rose after the dialog: the confirmed call asks again and sends nothing.
    fake.amount = "9.99";
    // The consent was for 3.20 and the provider now asks 9.99. The call answers with the new
    // price, which becomes the one that can be confirmed.
    const Json again = Json::parse(run_on_provider_work("lab", kBellRequest, true, context));
    EXPECT_EQ(again["needs_confirmation"], true) << again.dump();
    EXPECT_NE(again["error"].get<std::string>().find("9.99"), std::string::npos);
    EXPECT_EQ(fake.count("submit"), 0u);
    EXPECT_EQ(ledger_size(), 0u);

    // Confirmed at the price now shown: sent.
    fake.statuses = {"done"};
    const Json sent = Json::parse(run_on_provider_work("lab", kBellRequest, true, context));
    EXPECT_EQ(sent["status"], "done") << sent.dump();
    EXPECT_EQ(fake.count("submit"), 1u);
    // The sealed cost records that the user agreed, so the document itself tells a confirmed job
    // from a free one.
    EXPECT_EQ(qpu::read_job_record(fake.ledger, sent["id"].get<std::string>()).value()["sealed"]["result"]["cost"]["confirmed"],
              true);
}

TEST_F(ProviderJobs, OneConsentOneJob) {
    fake.free = false;
    fake.statuses = {"done"};
    // Each call asks the provider for its price again, so what `confirm` means depends on the
    // price shown before it.
    auto run = [&](bool confirm) { return Json::parse(run_on_provider_work("lab", kBellRequest, confirm, context)); };
    EXPECT_EQ(run(false)["needs_confirmation"], true);
    EXPECT_EQ(run(true)["status"], "done");
    // The consent bought that job: the same call again asks again, and sends nothing.
    EXPECT_EQ(run(true)["needs_confirmation"], true);
    EXPECT_EQ(fake.count("submit"), 1u);

    // A price that rose and fell back is the price last shown only when shown again.
    fake.amount = "9.99";
    // The price last shown was 3.20, so the confirmation does not cover 9.99. This call shows 9.99
    // and sends nothing.
    EXPECT_EQ(run(true)["needs_confirmation"], true);
    fake.amount = "3.20";
    // Back at 3.20, but the price last shown is 9.99, so the call asks once more. An old consent
    // does not come back to life with the old price.
    EXPECT_EQ(run(true)["needs_confirmation"], true);
    EXPECT_EQ(fake.count("submit"), 1u);

    // Three calls at once after one estimate: one job.
    ASSERT_FALSE(Json::parse(provider_estimate_work("lab", kBellRequest)).contains("error"));
    // The estimate above counts as showing the price, so a confirmed call may send without a
    // question of its own in between.
    std::vector<Json> answers(3);
    std::vector<std::thread> calls;
    // Each thread writes only its own element of `answers`, and they are read after the joins, so
    // no lock is needed.
    for (std::size_t i = 0; i < answers.size(); ++i) calls.emplace_back([&, i] { answers[i] = run(true); });
    for (auto& t : calls) t.join();
    EXPECT_EQ(fake.count("submit"), 2u);
    // One call uses up the consent and submits, bringing the total from 1 to 2; the other two find
    // it spent and ask again.
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const Json& a) { return a.contains("needs_confirmation"); }), 2);
}

// A charge on a free job is said; one that does not read as money is carried as written and
// said too, never taken for none.
TEST_F(ProviderJobs, AChargeOnAFreeJobIsSaid) {
    fake.statuses = {"done"};
    // The sentence quotes the charge as JSON, cut to 200 characters. Of the cases below, the cut
    // changes only the one with 401 nines.
    auto unread = [](const Json& charged) {
        return "the provider's result says it charged " + charged.dump().substr(0, 200) +
               " for this job, which could not be read as a decimal amount and a currency; nobody confirmed a cost: it "
               "was sent as free";
    };
    // Only the first reads as money. The others are a number where text is expected, a negative
    // amount, one far too long, a text that is no number, an amount with no currency, and a bare
    // number in place of the object.
    const Json charges[] = {
        Json{{"amount", "250.00"}, {"currency", "USD"}},
        Json{{"amount", 12.5}, {"currency", "USD"}},
        Json{{"amount", "-9.99"}, {"currency", "USD"}},
        Json{{"amount", std::string(401, '9')}, {"currency", "USD"}},
        Json{{"amount", "NaN"}, {"currency", "USD"}},
        Json{{"amount", "5"}},
        Json(12.5),
    };
    for (const auto& charged : charges) {
        SCOPED_TRACE(charged.dump());
        fake.charged = charged;
        fake.status_asked = 0;
        const Json done = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
        ASSERT_EQ(done["status"], "done") << done.dump();
        const Json record = qpu::read_job_record(fake.ledger, done["id"].get<std::string>()).value();
        const Json& cost = record["sealed"]["result"]["cost"];
        EXPECT_EQ(cost["free"], true);
        EXPECT_EQ(cost["confirmed"], false);
        // The charge is kept exactly as the provider wrote it, even when it cannot be read.
        EXPECT_EQ(cost["charged"], charged);
        // `charged` refers into the array, so comparing addresses picks out the first case.
        const std::string said = &charged == &charges[0]
                                     ? "the provider charged 250.00 USD for this job, whose cost nobody confirmed: it was "
                                       "sent as free"
                                     : unread(charged);
        // The same sentence has to stand in three places: the sealed cost, the ledger's record and
        // the answer's `why`.
        EXPECT_EQ(cost["unconfirmed_charge"], said);
        EXPECT_EQ(record["unconfirmed_charge"], said);
        EXPECT_NE(done["why"].get<std::string>().find(said), std::string::npos) << done.dump();
        EXPECT_TRUE(classify_job_document(record["sealed"]).problems.empty());
    }

    // Nothing charged, or a zero charge: nothing said.
    fake.charged = {{"amount", "0.00"}, {"currency", "USD"}};
    // A charge of "0.00" reads as money and comes to nothing, so neither the record nor the sealed
    // cost gets a sentence.
    fake.status_asked = 0;
    const Json zero = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    const Json zero_record = qpu::read_job_record(fake.ledger, zero["id"].get<std::string>()).value();
    EXPECT_FALSE(zero_record.contains("unconfirmed_charge"));
    EXPECT_FALSE(zero_record["sealed"]["result"]["cost"].contains("unconfirmed_charge"));
}

// Confirmed at an estimate that is not a lower bound: a charge above it is said as the free
// job's is; the estimate's own figure, or a lower bound, says nothing.
TEST_F(ProviderJobs, AChargeAboveTheConfirmedEstimateIsSaid) {
    fake.free = false;
    fake.statuses = {"done"};
    struct Case {
        Json estimate;
        const char* charged;
        const char* said;  // none: nothing said
    };
    // Amounts are compared as numbers: "3.2" equals "3.20" and "3.19" lies below it, so both pass
    // in silence, while "9.99" is above. With at_least the estimate promised no ceiling, so 9.99
    // is silent there too. A charge that cannot be read is said even then, since nobody can tell
    // how it compares.
    const Case cases[] = {
        {Json{{"free", false}, {"amount", "3.20"}, {"currency", "USD"}, {"unit", "task"}}, "9.99",
         "the provider charged 9.99 USD for this job, above the estimate of 3.20 USD that was confirmed: the difference "
         "nobody agreed to"},
        {Json{{"free", false}, {"amount", "3.20"}, {"currency", "USD"}, {"unit", "task"}}, "3.2", nullptr},
        {Json{{"free", false}, {"amount", "3.20"}, {"currency", "USD"}, {"unit", "task"}}, "3.19", nullptr},
        {Json{{"free", false}, {"amount", "3.20"}, {"currency", "USD"}, {"unit", "task"}, {"at_least", true}}, "9.99", nullptr},
        {Json{{"free", false}, {"amount", "3.20"}, {"currency", "USD"}, {"unit", "task"}, {"at_least", true}}, "NaN",
         "the provider's result says it charged {\"amount\":\"NaN\",\"currency\":\"USD\"} for this job, which could not "
         "be read as a decimal amount and a currency; what it charged may be above what was agreed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charged);
        fake.estimate_answer = c.estimate;
        fake.charged = {{"amount", c.charged}, {"currency", "USD"}};
        fake.status_asked = 0;
        // Asks for the estimate first so that the price has been shown; the confirmed call below
        // then sends at once.
        ASSERT_FALSE(Json::parse(provider_estimate_work("lab", kBellRequest)).contains("error"));
        const Json done = Json::parse(run_on_provider_work("lab", kBellRequest, true, context));
        ASSERT_EQ(done["status"], "done") << done.dump();
        const Json record = qpu::read_job_record(fake.ledger, done["id"].get<std::string>()).value();
        const Json& cost = record["sealed"]["result"]["cost"];
        EXPECT_EQ(cost["confirmed"], true);
        EXPECT_TRUE(classify_job_document(record["sealed"]).problems.empty());
        // A null `said` means that the member must be absent altogether, not present and empty.
        if (c.said) {
            EXPECT_EQ(cost["unconfirmed_charge"], c.said);
            EXPECT_EQ(record["unconfirmed_charge"], c.said);
            EXPECT_NE(done["why"].get<std::string>().find(c.said), std::string::npos) << done.dump();
        } else {
            EXPECT_FALSE(cost.contains("unconfirmed_charge")) << cost.dump();
            EXPECT_FALSE(record.contains("unconfirmed_charge"));
        }
    }
}

// Every file the desktop wrote under the configuration folder, but the providers list this test
// writes, with its text; a job record without the provider's id, which is kept as it was sent
// (asking again needs it) in a file of the user's alone.
std::vector<std::pair<std::filesystem::path, std::string>> files_written(const std::filesystem::path& home,
                                                                        const std::string& echo) {
    // Collects path and text in pairs, so that a failed check can name the file the secret was
    // found in.
    std::vector<std::pair<std::filesystem::path, std::string>> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file() || entry.path() == home / "vop" / "rodavar-providers.json") continue;
        std::ifstream in(entry.path());
        // The parentheses around the first argument keep this from being parsed as the declaration
        // of a function.
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The record's id is checked against what the provider sent and then removed. Otherwise
        // the search for the credential would find it there, in the one place it may stand.
        if (entry.path().parent_path().filename() == "provider-jobs") {
            Json record = Json::parse(text);
            EXPECT_EQ(record["id"], echo) << entry.path();
            record.erase("id");
            text = record.dump();
        }
        out.emplace_back(entry.path(), std::move(text));
    }
    return out;
}

// The providers list of one http provider, lab, its credential from `source` (as JSON).
void list_lab(const std::filesystem::path& home, const testing::LocalServer& local, const char* source) {
    // Opening the stream empties the file, so this replaces the list that SetUp wrote. `source`
    // goes in as raw JSON: an object stands as it is, and a plain word has to bring its own
    // quotes.
    std::ofstream(home / "vop" / "rodavar-providers.json")
        << R"({"version": 1, "providers": [{"name": "lab", "kind": "http", "endpoint": ")" << local.base()
        << R"(/x", "credential": )" << source << "}]}";
}

// A provider that echoes its credential, whole or as its first 19 bytes (past a character that
// holds the 16th), as its device, its calibration and the job's id: no answer, sealed document
// or file the desktop writes shows any written form of it, and what is sealed verifies.
TEST_F(ProviderJobs, ACredentialTheProviderEchoesIsNeverShownOrSealed) {
    // Fifteen k's, then a letter of two bytes (C3 A9) in places 16 and 17. The first 19 bytes are
    // therefore the k's, that letter and "ta", which puts the 16th byte in the middle of a
    // character.
    const std::string wide = "kkkkkkkkkkkkkkk\xC3\xA9tail-secret-xyz";
    const std::pair<std::string, std::size_t> cases[] = {
        {"tok-4f1c9a7e2b6d8035-secret", std::string::npos}, {wide, std::string::npos}, {wide, 19}};
    list_lab(home, local, R"({"env": "VOP_TEST_LAB_TOKEN"})");
    for (const auto& [credential, echoed] : cases) {
        // With npos the whole credential is taken.
        const std::string echo = credential.substr(0, echoed);
        SCOPED_TRACE(echo);
        // Starts each case with an empty ledger, so the count of two records below belongs to this
        // case alone.
        std::filesystem::remove_all(fake.ledger);
        ::setenv("VOP_TEST_LAB_TOKEN", credential.c_str(), 1);
        fake.echo = echo;
        fake.statuses = {"running", "done"};
        fake.status_asked = 0;
        std::vector<std::string> answers;
        answers.push_back(provider_estimate_work("lab", kBellRequest));
        // The run is kept pending so that sealing happens in a separate command, which has to read
        // the credential again to take it out of the result.
        fake.statuses = {"running"};
        answers.push_back(run_on_provider_work("lab", kBellRequest, false, context));
        const Json running = Json::parse(answers.back());
        ASSERT_EQ(running["status"], "running") << running.dump();
        fake.statuses = {"done"};
        answers.push_back(provider_job_work(running["id"].get<std::string>(), false, context));
        const Json done = Json::parse(answers.back());
        ASSERT_EQ(done["status"], "done") << done.dump();
        answers.push_back(provider_jobs_answer());
        fake.status_asked = 0;
        // A second full run, now that records of the first lie in the ledger; it finishes at once
        // because the status is "done".
        answers.push_back(run_on_provider_work("lab", kBellRequest, false, context));
        ::unsetenv("VOP_TEST_LAB_TOKEN");

        // Covers each kind of answer collected above: the estimate, the pending run, the finished
        // job, the listing and the second run.
        for (const auto& answer : answers) qpu::testing::expect_no_secret_form(answer, {credential}, "an answer");
        // The document must verify as it stands, so the echoed text has to be taken out before it
        // is signed and not afterwards.
        EXPECT_TRUE(classify_job_document(done).problems.empty()) << done.dump();
        EXPECT_NE(done["why"].get<std::string>().find("\xE2\x80\xA6"), std::string::npos) << done["why"];
        // The bytes E2 80 A6 are an ellipsis, which takes the place of the credential. The
        // calibration was nothing but the echo, so nothing else is left of it.
        EXPECT_EQ(done["result"]["calibration"], "\xE2\x80\xA6");

        struct stat folder {};
        ASSERT_EQ(::stat(fake.ledger.c_str(), &folder), 0);
        // The folder and the records in it are closed to other users, because a record keeps the
        // provider's id as it was sent and that id may contain the credential.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        std::size_t records = 0;
        for (const auto& [path, text] : files_written(home, echo)) {
            qpu::testing::expect_no_secret_form(text, {credential}, path.string());
            // Files outside the ledger are searched for the credential as well, but only job
            // records are held to the mode and counted.
            if (path.parent_path() != fake.ledger) continue;
            ++records;
            struct stat file {};
            ASSERT_EQ(::stat(path.c_str(), &file), 0);
            EXPECT_EQ(file.st_mode & 0777, 0600u) << path;
        }
        // One record for each of the two runs; the estimate, the ask and the listing add none.
        EXPECT_EQ(records, 2u);
    }
}

// A credential too short to be taken out of texts, in the environment or in a file an earlier
// build kept, is refused with its place and size before anything is sent: no answer and no
// file the desktop writes holds it, and a job already sent is left as it was.
TEST_F(ProviderJobs, ACredentialTooShortToRedactIsRefusedAndNothingHoldsIt) {
    list_lab(home, local, R"({"env": "VOP_TEST_LAB_TOKEN"})");
    ::setenv("VOP_TEST_LAB_TOKEN", "k9xY-long-enough", 1);
    // A job is sent first, with a credential that is long enough, so that asking after it and
    // cancelling it can be tried later with one that is too short.
    fake.statuses = {"running"};
    const std::string handle = Json::parse(run_on_provider_work("lab", kBellRequest, false, context))["id"];
    const Json before = qpu::read_job_record(fake.ledger, handle).value();
    // Taken once the command has answered. Any request after this would make the list longer,
    // which the check below would notice.
    const auto sent = fake.ops.size();

    const std::filesystem::path stored = home / "vop" / "rodavar-provider-credentials" / "lab";
    std::filesystem::create_directories(stored.parent_path());
    std::ofstream(stored) << "k9x";
    ::chmod(stored.c_str(), 0600);
    // Should a request get through after all, the provider would echo the short credential and the
    // search of the files could find it.
    fake.echo = "k9x";
    const std::string rule = ", is 3 bytes; a credential of at least 4 bytes is needed";
    // The message names where the credential came from, so each source has its own opening and
    // both share the rule at the end.
    const std::pair<const char*, std::string> sources[] = {
        {R"({"env": "VOP_TEST_LAB_TOKEN"})", "the credential for lab, kept in environment ($VOP_TEST_LAB_TOKEN)" + rule},
        {R"("file")", "the credential for lab, kept in file (readable by you only; there is no keychain here)" + rule},
    };
    ::setenv("VOP_TEST_LAB_TOKEN", "k9x", 1);
    for (const auto& [source, said] : sources) {
        SCOPED_TRACE(source);
        list_lab(home, local, source);
        // An estimate, a run without and with confirmation, an ask and a cancel must all give the
        // same refusal, since each would need the credential to speak to the provider.
        const std::string answers[] = {provider_estimate_work("lab", kBellRequest),
                                       run_on_provider_work("lab", kBellRequest, false, context),
                                       run_on_provider_work("lab", kBellRequest, true, context),
                                       provider_job_work(handle, false, context), provider_job_work(handle, true, context)};
        for (const auto& answer : answers) EXPECT_EQ(answer, error_reply(said));
    }
    ::unsetenv("VOP_TEST_LAB_TOKEN");
    EXPECT_EQ(fake.ops.size(), sent);
    EXPECT_EQ(qpu::read_job_record(fake.ledger, handle).value(), before);
    // The provider had no echo set when the job was sent, so the id in its record is the fake's
    // usual "p-1".
    for (const auto& [path, text] : files_written(home, "p-1"))
        if (path != stored) {
            EXPECT_EQ(text.find("k9x"), std::string::npos) << path << ": " << text;
        }
    // The refusal leaves the user's stored credential alone, too short as it is.
    std::ifstream kept(stored);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "k9x");
}

TEST_F(ProviderJobs, ARequestThatNamesNoProviderIsSealedAndVerifies) {
    fake.statuses = {"done"};
    const char* unnamed = R"({"qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;","shots":100})";
    const Json done = Json::parse(run_on_provider_work("lab", unnamed, false, context));
    ASSERT_EQ(done["status"], "done") << done.dump();
    const Json record = qpu::read_job_record(fake.ledger, done["id"].get<std::string>()).value();
    // The request went in without a provider. The one it was run on is written into the recorded
    // request, so the request and the result agree when the document is checked.
    EXPECT_EQ(record["request"]["provider"], "lab");
    EXPECT_TRUE(classify_job_document(record["sealed"]).problems.empty()) << record["sealed"].dump();
}

// Job p-1's result answered with another job's counts, naming that job: nothing is sealed, and
// the job waits until its own result comes.
TEST_F(ProviderJobs, AnotherJobsResultIsNeverSealedAsThisOnes) {
    // The provider says the job is done, yet its result names "p-2" and carries counts that do not
    // belong to this job.
    fake.statuses = {"done"};
    fake.result_job = "p-2";
    fake.result_counts = {{"01", 100}};
    const Json refused = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    // A refused result leaves the job pending and puts the reason in `why`; it is not an error
    // that ends the job.
    ASSERT_EQ(refused["status"], "running") << refused.dump();
    const std::string handle = refused["id"];
    EXPECT_NE(refused["why"].get<std::string>().find("the answer's `job` is \"p-2\", and the job asked after is \"p-1\""),
              std::string::npos)
        << refused.dump();
    Json record = qpu::read_job_record(fake.ledger, handle).value();
    // Staying "submitted" is what lets a later ask fetch the right result.
    EXPECT_EQ(record["state"], "submitted");
    EXPECT_FALSE(record.contains("sealed"));

    fake.result_job = "p-1";
    fake.result_counts = {{"00", 52}, {"11", 48}};
    const Json done = Json::parse(provider_job_work(handle, false, context));
    ASSERT_EQ(done["status"], "done") << done.dump();
    record = qpu::read_job_record(fake.ledger, handle).value();
    EXPECT_EQ(record["sealed"]["result"]["counts"].dump(), R"({"00":52,"11":48})");
    EXPECT_TRUE(classify_job_document(record["sealed"]).problems.empty());
}

// A submit the provider answered with something that does not read, or a gateway answered,
// leaves open whether the provider holds the job: recorded "unknown", and said so.
TEST_F(ProviderJobs, ASubmitAnswerThatDoesNotReadIsRecordedUnknown) {
    // In turn: JSON cut short, a success without a job, a job that is a number and not text, a
    // plain word, and a gateway's error page. None gives an id that could be asked after, and none
    // proves that the job was not taken.
    const std::pair<int, std::string> answers[] = {
        {200, R"({"ok":true,"jo)"}, {200, R"({"ok":true})"}, {200, R"({"ok":true,"job":5})"},
        {200, "accepted"},          {502, "<html>Bad Gateway</html>"},
    };
    const std::string tail = ". It may have reached lab, and it was not sent again: look in the provider's own list";
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.second);
        // Clears the record of the case before, so that exactly one is expected below.
        std::filesystem::remove_all(fake.ledger);
        fake.submit_raw = answer;
        const Json refused = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
        const std::string said = refused["error"];
        // Compares the end of the sentence. The length is tested first because the subtraction is
        // unsigned and would wrap around on a shorter text.
        EXPECT_EQ(said.size() > tail.size() ? said.substr(said.size() - tail.size()) : said, tail);
        const auto listing = qpu::list_job_records(fake.ledger);
        ASSERT_EQ(listing.records.size(), 1u);
        EXPECT_EQ(listing.records[0]["state"], "unknown");
        const std::string handle = listing.records[0]["handle"];
        // Asking later gives the same sentence again, so the advice is not lost with the first
        // answer.
        EXPECT_EQ(Json::parse(provider_job_work(handle, false, context))["error"], said);
    }
}

// A result refused under this desktop's memory budget is read by a desktop with a larger one.
TEST_F(ProviderJobs, AResultPastTheMemoryBudgetWaitsForALargerOne) {
    // The job is sent and left pending under the usual budget; only the fetching of its result
    // meets the small one.
    fake.statuses = {"running"};
    const std::string handle = Json::parse(run_on_provider_work("lab", kBellRequest, false, context))["id"];
    fake.statuses = {"done"};
    // 65 shifted left by 20 is 65 MiB, or 68157440 characters of padding around a small set of
    // counts.
    fake.result_padding = std::size_t{65} << 20;
    ::setenv("VOP_RODAVAR_MEMORY_GB", "1", 1);
    const Json asked = Json::parse(provider_job_work(handle, false, context));
    const std::string said = asked["error"];
    EXPECT_NE(said.find("could not be read within this desktop's memory budget"), std::string::npos) << said;
    EXPECT_NE(said.find("a desktop with a larger budget (VOP_RODAVAR_MEMORY_GB) can read it"), std::string::npos) << said;
    // The refusal must not close the job: its result still lies with the provider and can be
    // fetched again.
    EXPECT_EQ(qpu::read_job_record(fake.ledger, handle).value()["state"], "submitted");

    ::setenv("VOP_RODAVAR_MEMORY_GB", "64", 1);
    // The same handle in the same ledger, with only the budget changed, now goes through to the
    // sealed result.
    const Json done = Json::parse(provider_job_work(handle, false, context));
    ::unsetenv("VOP_RODAVAR_MEMORY_GB");
    ASSERT_EQ(done["status"], "done") << done.dump().substr(0, 2000);
    const Json record = qpu::read_job_record(fake.ledger, handle).value();
    EXPECT_EQ(record["sealed"]["result"]["counts"].dump(), R"({"00":52,"11":48})");
    EXPECT_TRUE(classify_job_document(record["sealed"]).problems.empty());
}

TEST_F(ProviderJobs, ARecordWithoutTheProvidersIdSaysSoPlainly) {
    fake.statuses = {"running"};
    const std::string handle = Json::parse(run_on_provider_work("lab", kBellRequest, false, context))["id"];
    // Builds a record that has a handle but not the provider's id, by editing a real one and
    // writing it back under the same handle.
    Json record = qpu::read_job_record(fake.ledger, handle).value();
    record.erase("id");
    std::filesystem::remove(fake.ledger / (handle + ".json"));
    ASSERT_TRUE(qpu::write_job_record(fake.ledger, record));
    // The second argument asks for a cancel, which is why the sentence opens with "cannot cancel".
    // With no id to name, no cancel is sent.
    const std::string said = Json::parse(provider_job_work(handle, true, context))["error"];
    EXPECT_EQ(said, "cannot cancel " + handle + ": the record of " + handle +
                        " has no provider's id, so lab cannot be asked about it; look for the job in the provider's own list");
    EXPECT_EQ(fake.count("cancel"), 0u);
}

TEST_F(ProviderJobs, AFailedAskLeavesTheJobAsItWas) {
    fake.statuses = {"running"};
    const Json running = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    ASSERT_TRUE(running.contains("id")) << running.dump();
    // The provider stops answering: every check fails.
    local.server.stop();
    // With its server stopped the provider cannot be reached at all, which differs from a provider
    // that answers with an error.
    const Json stopped = Json::parse(provider_job_work(running["id"], false, context));
    // Only the opening is compared, as the cause that follows it comes from the transport. It
    // promises that asking again is safe, which the unchanged state below bears out.
    EXPECT_EQ(stopped["error"].get<std::string>().rfind("could not ask after " + running["id"].get<std::string>() +
                                                            ", and nothing about the job has changed; asking again is safe: ",
                                                        0),
              0u)
        << stopped.dump();
    EXPECT_EQ(qpu::read_job_record(fake.ledger, running["id"].get<std::string>()).value()["state"], "submitted");
}

TEST_F(ProviderJobs, TheWatchAnswersTheStatusWithItsLastFailure) {
    // Each status ask is answered with an error, so the watch spends all six of its asks on
    // failures. The job was submitted all the same, so its status is "running" and the last
    // failure is added to `why`.
    fake.statuses = {"busy"};
    const Json failing = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    EXPECT_EQ(fake.count("status"), 6u);
    ASSERT_EQ(failing["status"], "running") << failing.dump();
    const std::string why = failing["why"];
    const std::string tail = " The last check failed: ";
    ASSERT_NE(why.find(tail), std::string::npos) << why;
    // The search starts where the tail begins, so the provider's message has to come after it and
    // not somewhere earlier in the text.
    EXPECT_NE(why.find("the queue is full", why.find(tail)), std::string::npos) << why;

    // A failing fifth poll and a pending sixth: the pending document as it is.
    fake.statuses = {"running", "running", "running", "running", "busy", "running"};
    // The six words match the six asks, so the position has to start at 0. Left at 6 it would be
    // capped at the last word, and the busy answer would never be given.
    fake.status_asked = 0;
    const Json pending = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    EXPECT_EQ(pending["why"].dump().find("The last check failed"), std::string::npos) << pending.dump();
}

TEST_F(ProviderJobs, TheWatchKeepsToItsBudget) {
    // A provider silent on status for longer than the whole watch may take: the watch's requests
    // wait no longer than what is left of it, and the pending status answers.
    fake.silent_on_status = std::chrono::milliseconds(4000);
    // The provider stays silent for 4 s and the whole watch has 2 s, so its first status request
    // can only end by running out of time.
    context.watch_budget = std::chrono::milliseconds(2000);
    const Json pending = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    ASSERT_EQ(pending["status"], "running") << pending.dump();
    EXPECT_NE(pending["why"].get<std::string>().find("The last check failed: transport: curl: "), std::string::npos)
        << pending.dump();
    // Running out of time while watching must not send the job a second time.
    EXPECT_EQ(fake.count("submit"), 1u);
    EXPECT_EQ(qpu::read_job_record(fake.ledger, pending["id"].get<std::string>()).value()["state"], "submitted");
}

// The page's cancel while the job is watched after its sending: the watch ends within a slice of
// its pause, no further status is asked, and the job stands submitted for the page's cancel.
TEST_F(ProviderJobs, ACancelEndsTheWatchBeforeAnyFurtherStatusAsk) {
    // The job never finishes by itself, so apart from the cancel the watch would go on through its
    // pauses to the sixth ask.
    fake.statuses = {"running"};
    // Longer than the 1500 ms allowed below, so a watch that slept its whole pause before noticing
    // the cancel would fail the test.
    context.pause = std::chrono::milliseconds(2000);
    context.board = std::make_shared<RunBoard>();
    // Waits until the provider has seen the first status ask, so that the cancel falls into the
    // watch and not into the sending.
    std::thread cancel([&] {
        while (fake.count("status") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        context.board->cancel_all();
    });
    const auto began = std::chrono::steady_clock::now();
    const Json pending = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    const auto took = std::chrono::steady_clock::now() - began;
    cancel.join();
    ASSERT_EQ(pending["status"], "running") << pending.dump();
    EXPECT_EQ(fake.count("status"), 1u);
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // The run has to take itself off the board when it ends, cancelled or not; otherwise it would
    // still count as in flight.
    EXPECT_EQ(context.board->in_flight(), 0u);
    EXPECT_EQ(qpu::read_job_record(fake.ledger, pending["id"].get<std::string>()).value()["state"], "submitted");

    // A cancel of another run before this one began does not reach it: the watch runs its six asks.
    context.pause = std::chrono::milliseconds(1);
    // Starts the counts afresh for the second run, which uses the same board that has just been
    // cancelled.
    fake.ops.clear();
    const Json watched = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    EXPECT_EQ(watched["status"], "running") << watched.dump();
    EXPECT_EQ(fake.count("status"), 6u);
}

// A provider late on every answer: the command's requests share one deadline, so only the few
// that fit in it reach the provider, and the command answers, nothing sent, when it passes.
TEST_F(ProviderJobs, OneDeadlineForAllOfACommandsRequests) {
    // Each answer takes 700 ms and the command has 1000 ms for all of them. After the first about
    // 300 ms are left, which are spent during the second, so a third request is not sent.
    fake.late_on_every = std::chrono::milliseconds(700);
    context.command_time = std::chrono::milliseconds(1000);
    const Json answer = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_NE(answer["error"].get<std::string>().find(
                  "this command's time for its provider requests ran out, and this request was not sent"),
              std::string::npos)
        << answer.dump();
    // Each request waits at most what is left (curl counts whole seconds): two fit in the
    // command's time, and none starts after it.
    EXPECT_LE(fake.late_asked, 2u);
    EXPECT_EQ(fake.count("submit"), 0u);
    // Stopped at the send: the job recorded first is closed as failed, nothing having left.
    for (const auto& record : qpu::list_job_records(fake.ledger).records) {
        // The ledger may also be empty, if time ran out before the job was recorded; then there is
        // nothing to check. A record that does exist must not stay open for a job that never left.
        EXPECT_EQ(record["state"], "failed") << record.dump();
        EXPECT_NE(record["error"].get<std::string>().find("this request was not sent"), std::string::npos);
    }
}

TEST_F(ProviderJobs, OnePollAtATimePerHandle) {
    // Leaves one job pending, so that the calls below all compete for the same unfinished handle.
    fake.statuses = {"running"};
    const std::string handle = Json::parse(run_on_provider_work("lab", kBellRequest, false, context))["id"];
    fake.statuses = {"done"};
    fake.status_asked = 0;
    std::vector<std::thread> pages;
    std::vector<Json> answers(4);
    // Four callers ask after the one handle together. The first to get through seals the job and
    // the others find it final, so all answer "done" although the result was fetched once.
    for (std::size_t i = 0; i < answers.size(); ++i)
        pages.emplace_back([&, i] { answers[i] = Json::parse(provider_job_work(handle, false, context)); });
    for (auto& t : pages) t.join();
    for (const auto& a : answers) EXPECT_EQ(a["status"], "done") << a.dump();
    // The job's result was fetched and sealed once.
    EXPECT_EQ(fake.count("result"), 1u);
}

TEST_F(ProviderJobs, OpeningANamedProvider) {
    EXPECT_EQ(open_named_provider("nobody").error(), "no provider nobody; `vop-quantum providers list` lists yours");
    // Makes an environment in which only VOP_RODAVAR_CREDENTIALS is set, so the choice of store
    // can be tested without touching the process's own variables.
    auto env = [](const char* value) {
        return [value](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "VOP_RODAVAR_CREDENTIALS") return std::string(value);
            return std::nullopt;
        };
    };
    EXPECT_EQ(open_named_provider("lab", env("keychain")).error(),
              "VOP_RODAVAR_CREDENTIALS=keychain, and this system has no keychain this build reaches");
    EXPECT_EQ(open_named_provider("lab", env("/tmp/creds")).error(),
              "VOP_RODAVAR_CREDENTIALS=/tmp/creds: it is file, keychain or auto");
    // The word is compared with case, so "Keychain" is an unknown word and not the keychain that
    // cannot be reached.
    EXPECT_EQ(open_named_provider("lab", env("Keychain")).error(), "VOP_RODAVAR_CREDENTIALS=Keychain: it is file, keychain or auto");
    for (const char* fine : {"", "file", "auto"}) EXPECT_TRUE(open_named_provider("lab", env(fine))) << fine;
}

TEST_F(ProviderJobs, UnknownHandlesAndMissingRecords) {
    // Upper case does not fit the form of a handle, so this is refused for its form and not looked
    // up as a file.
    EXPECT_EQ(Json::parse(provider_job_work("PJ-0123456789ABCDEF", false, context))["error"],
              qpu::job_handle_message("PJ-0123456789ABCDEF"));
    // Well formed but not recorded: the message names the file it looked for.
    const std::string missing = Json::parse(provider_job_work("pj-0123456789abcdef", false, context))["error"];
    EXPECT_EQ(missing, "no job pj-0123456789abcdef is recorded here (" + (fake.ledger / "pj-0123456789abcdef.json").string() + ")");
}

// The same road through a process provider: a shell script that reads the ledger when the job
// arrives.
TEST_F(ProviderJobs, ThroughAProcessProvider) {
    const std::filesystem::path script = home / "provider.sh";
    const std::filesystem::path seen = home / "seen-at-submit";
    // The script reads one request per line and prints one line for each. Its patterns look for
    // "op" without a blank after the colon, so they depend on requests being written compactly. On
    // submit it copies the state lines of the ledger into a file before it answers, which does the
    // work of the fake's state_at_submit.
    std::ofstream(script) << "#!/bin/sh\nwhile IFS= read -r line; do\n  case \"$line\" in\n"
                          << "    *'\"op\":\"describe\"'*) printf '%s\\n' '{\"ok\":true,\"qubits\":2,\"native_gates\":[\"rz\",\"sx\",\"x\",\"cz\"],"
                             "\"connectivity\":[[0,1]],\"provenance\":\"simulator\",\"device\":\"pair\",\"billing\":{\"free\":true}}' ;;\n"
                          << "    *'\"op\":\"estimate\"'*) printf '%s\\n' '{\"ok\":true,\"free\":true}' ;;\n"
                          << "    *'\"op\":\"submit\"'*) grep -h '\"state\"' " << fake.ledger.string() << "/*.json > " << seen.string()
                          << "; printf '%s\\n' '{\"ok\":true,\"job\":\"p-9\"}' ;;\n"
                          << "    *'\"op\":\"status\"'*) printf '%s\\n' '{\"ok\":true,\"status\":\"done\"}' ;;\n"
                          << "    *'\"op\":\"result\"'*) printf '%s\\n' '{\"ok\":true,\"calibration\":\"c1\",\"counts\":{\"00\":60,\"11\":40}}' ;;\n"
                          << "    *) printf '%s\\n' '{\"ok\":false,\"error\":{\"code\":\"unsupported\",\"message\":\"no\"}}' ;;\n"
                          << "  esac\ndone\n";
    // The script is started directly as a command, so it needs the right to execute.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Replaces the list that SetUp wrote: lab is now a program to start, given as a command of one
    // word, instead of an address.
    std::ofstream(home / "vop" / "rodavar-providers.json")
        << R"({"version": 1, "providers": [{"name": "lab", "kind": "process", "command": [")" << script.string() << R"("]}]})";
    const Json done = Json::parse(run_on_provider_work("lab", kBellRequest, false, context));
    ASSERT_EQ(done["status"], "done") << done.dump();
    std::ifstream in(seen);
    const std::string states((std::istreambuf_iterator<char>(in)), {});
    // The record already stood in the ledger as "submitting" when the job reached the script.
    EXPECT_NE(states.find("\"submitting\""), std::string::npos) << states;
    const auto listing = qpu::list_job_records(fake.ledger);
    ASSERT_EQ(listing.records.size(), 1u);
    const Json& sealed = listing.records[0]["sealed"];
    EXPECT_TRUE(classify_job_document(sealed).problems.empty()) << sealed.dump();
    // 60 and 40 are the script's own counts; the fake server would have given 52 and 48.
    EXPECT_EQ(sealed["result"]["counts"].dump(), R"({"00":60,"11":40})");
    EXPECT_EQ(sealed["result"]["calibration"], "c1");
}

// The whole road through a running program's loopback bridge, as the page takes it.
TEST(ProviderJobsThroughTheBridge, EstimateRunAskVerify) {
    // Declared before the server, which keeps a pointer to it in its handler and is therefore
    // destroyed first.
    FakeOpenProvider fake;
    fake.statuses = {"done"};
    testing::LocalServer local;
    fake.serve(local);
    local.start();
    testing::HeadlessProgram program;
    // The program has a home of its own, so its files are found below that folder and not through
    // the variables that the fixture sets.
    const std::filesystem::path config = std::filesystem::path(program.home()) / ".config" / "vop";
    fake.ledger = config / "provider-jobs";
    std::filesystem::create_directories(config);
    std::ofstream(config / "rodavar-providers.json")
        << R"({"version": 1, "providers": [{"name": "lab", "kind": "http", "endpoint": ")" << local.base() << R"(/x"}]})";

    // The request is passed as a text that itself holds JSON, not as a nested object.
    const Json args = {{"name", "lab"}, {"request", kBellRequest}};
    const auto estimate = program.invoke("provider_estimate", args.dump());
    ASSERT_EQ(estimate.status, 200) << estimate.body;
    EXPECT_FALSE(Json::parse(estimate.body).contains("error")) << estimate.body;

    Json run_args = args;
    run_args["confirmCost"] = false;
    const auto run = program.invoke("run_on_provider", run_args.dump());
    ASSERT_EQ(run.status, 200) << run.body;
    const Json done = Json::parse(run.body);
    ASSERT_EQ(done["status"], "done") << run.body;
    EXPECT_EQ(fake.state_at_submit, "submitting");

    const auto jobs = program.invoke("provider_jobs", "{}");
    const Json listing = Json::parse(jobs.body);
    ASSERT_EQ(listing["jobs"].size(), 1u) << jobs.body;
    const std::string handle = listing["jobs"][0]["id"];
    // The run above already sealed the job, so this is answered from the record and the provider's
    // result is still asked for just once.
    const auto again = program.invoke("provider_job", Json{{"id", handle}, {"cancel", false}}.dump());
    EXPECT_EQ(Json::parse(again.body)["status"], "done") << again.body;
    EXPECT_EQ(fake.count("result"), 1u);

    const Json sealed = qpu::read_job_record(fake.ledger, handle).value()["sealed"];
    // The sealed document goes back in as text and has to verify in the program that made it.
    const auto verdict = program.invoke("verify", Json{{"job", sealed.dump()}}.dump());
    EXPECT_NE(verdict.body.find("\"valid\":true"), std::string::npos) << verdict.body;
}

// The shadow goes to a worker child within the smaller budget: 27 qubits do not fit in 1 GiB.
TEST(ProviderShadow, AWorkerRefusalIsRecordedAsFailed) {
    // A full state of 27 qubits has 2^27, or 134217728, amplitudes; held as pairs of doubles they
    // take 2 GiB, twice the budget set below.
    std::string qasm = "OPENQASM 3.0; qubit[27] q; bit[27] c;";
    for (int i = 0; i < 27; ++i) qasm += " h q[" + std::to_string(i) + "]; t q[" + std::to_string(i) + "];";
    qasm += " c = measure q;";
    // The planner's document claims 8 GiB for a job, so by its figures the shadow fits. The worker
    // is given 1 GiB, and the smaller of the two has to decide.
    const Json planner_doc = {{"host", {{"job_bytes", std::uint64_t{8} << 30}}},
                              {"shadow", {{"route", "statevector"}, {"request", {{"qasm", qasm}, {"shots", 10}, {"seed", 1}, {"method", "statevector"}}}}}};
    const Json document = {{"shots", 10}, {"counts", {{std::string(27, '0'), 10}}}, {"omitted_shots", 0}};
    std::array<std::uint8_t, 32> seed{};
    // The budget is read through a lookup that sets only this one variable, so the process's own
    // environment plays no part.
    const std::uint64_t one_gib = read_memory_budget([](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "VOP_RODAVAR_MEMORY_GB") return std::string("1");
        return std::nullopt;
    });
    auto shadow = worker_shadow(testing::desktop_exe(), one_gib, UserKey(signing_key_from_seed(seed)), std::make_shared<RunBoard>());
    // The refusal comes back as a record that says the shadow did not run and why, so a shadow
    // that fails does not take the provider's result with it.
    const Json record = qpu::provider_shadow_record(planner_doc, document, shadow);
    EXPECT_EQ(record["ran"], false) << record.dump();
    EXPECT_EQ(record["code"], "failed");
    EXPECT_NE(record["why"].get<std::string>().find("in a job's memory"), std::string::npos) << record.dump();
}

}  // namespace
}  // namespace vop::desktop
