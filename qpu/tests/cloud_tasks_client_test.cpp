#include "cloud_tasks/cloud_tasks_client.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "sigv4_oracle.hpp"
#include "tls_authority.hpp"

namespace vop::qpu {
namespace {

using targets::NativeBasis;
using targets::NativeGateKind;

constexpr const char* kTasksKeyId = "AKIDTASKS";
constexpr const char* kTasksSecret = "tasks/secret+key";
constexpr const char* kDeviceArn = "arn:aws:braket:eu-north-1::device/qpu/x/y";
constexpr const char* kTaskArn = "arn:aws:braket:eu-north-1:42:rodavar-task/t1";

// One request as the server received it. An empty `verdict` means the request was accepted;
// otherwise it holds the reasons for refusal.
struct SeenRequest {
    std::string method, host, target, body, verdict;
};

// The task service and the results bucket on one TLS port of 127.0.0.1, told apart by Host.
// Every request is checked by the independent signer before it is answered.
class FakeCloudTasks : public ::testing::Test {
protected:
    // The authority is made once for the suite and shared by its tests. A wildcard in a
    // certificate covers a single label, so `*.s3.eu-north-1` fits my-results but not my.results;
    // the plain `s3.` name is there for buckets with a dot, which are addressed in the path.
    static void SetUpTestSuite() {
        folder_ = new testing::TempFolder();
        authority_ = new testing::TestAuthority(testing::make_test_authority(
            folder_->path(), {"braket.eu-north-1.amazonaws.com", "braket.us-west-1.amazonaws.com", "*.s3.eu-north-1.amazonaws.com",
                              "s3.eu-north-1.amazonaws.com"}));
    }
    static void TearDownTestSuite() {
        // The authority goes first, as its files lie in the folder.
        delete authority_;
        delete folder_;
    }

    void SetUp() override {
        // A skip leaves SetUp() here with `server_` still null and `thread_` not started.
        // TearDown() runs all the same, which is why it tests `server_` before touching either.
        if (!authority_->made) GTEST_SKIP() << "the openssl program made no test authority";
        server_ = std::make_unique<httplib::SSLServer>(authority_->cert.c_str(), authority_->key.c_str());
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
        // One handler takes every path of the three methods; answer() decides by method and
        // target, so an unexpected request is still checked and recorded.
        server_->Get(".*", handler);
        server_->Post(".*", handler);
        server_->Put(".*", handler);
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();
        // The port differs from test to test, so the script is written again for each one, and
        // only after the bind has given the number.
        transport_.program = testing::write_loopback_curl(folder_->path(), port_, authority_->ca);
        device_ = processor_document();
    }
    void TearDown() override {
        if (!server_) return;
        // stop() makes listen_after_bind() return; without it the join would not end.
        server_->stop();
        thread_.join();
    }

    static Json processor_document() {
        // Three qubits in a line, 1-2-3. The labels start at 1 while a program counts its qubits
        // from 0, so a client that sent its own numbers instead of labels would fail the tests.
        Json caps = Json::parse(R"({"paradigm": {"qubitCount": 3, "nativeGateSet": ["rz", "v", "x", "cz"],
            "connectivity": {"fullyConnected": false, "connectivityGraph": {"1": ["2"], "2": ["1", "3"], "3": ["2"]}}},
            "service": {"deviceCost": {"price": 0.00145, "unit": "shot"}, "shotsRange": [1, 100000], "updatedAt": "2026-11-01"}})");
        Json d = Json::object();
        d["deviceArn"] = kDeviceArn;
        d["deviceName"] = "Ankaa";
        d["deviceType"] = "QPU";
        d["providerName"] = "Maker";
        d["deviceStatus"] = "ONLINE";
        // Sent as JSON text inside a string. A test that alters the capabilities must parse this
        // field, change the result and dump it back.
        d["deviceCapabilities"] = caps.dump();
        return d;
    }

    void answer(const httplib::Request& req, httplib::Response& res) {
        // Runs on a thread of the server, while the test thread reads the record through seen();
        // the lock covers `seen_` for both.
        std::lock_guard lock(mutex_);
        SeenRequest seen{req.method, req.get_header_value("Host"), req.target, req.body, ""};
        testing::OracleRequest o{req.method, req.target, {}, req.body};
        for (const auto& [n, v] : req.headers) {
            std::string lower;
            // Header names have no fixed case in HTTP, so they are lowered for the signer. The
            // cast to unsigned char is needed because std::tolower is undefined for negative
            // values.
            for (char c : n) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            o.headers.emplace(lower, v);
        }
        // Both address forms of a bucket count as storage: `my-results.s3.eu-north-1...` holds
        // ".s3.", and `s3.eu-north-1...` begins with "s3.".
        const bool storage = seen.host.find(".s3.") != std::string::npos || seen.host.rfind("s3.", 0) == 0;
        // Cuts the region out of the host: from `my-results.s3.eu-north-1.amazonaws.com` the text
        // after "s3." is `eu-north-1.amazonaws.com`, and up to the first dot that is `eu-north-1`.
        // The 3 and 7 are the lengths of "s3." and "braket.".
        std::string region = seen.host.substr(seen.host.find(storage ? "s3." : "braket.") + (storage ? 3 : 7));
        region = region.substr(0, region.find('.'));
        // Region and service are taken from the host that was called, not from the client's
        // settings, so a request signed for one region and sent to another is refused.
        seen.verdict = testing::oracle_check(o, kTasksKeyId, kTasksSecret, region, storage ? "s3" : "braket");
        // Parsing and dumping again must give the same bytes: `{"a": 1}` comes back as `{"a":1}`
        // and is refused for its space.
        if (!req.body.empty() && Json::parse(req.body).dump() != req.body) seen.verdict += " body not compact";
        // Recorded before the verdict is acted on, so counts taken from seen() include refused
        // requests.
        seen_.push_back(seen);
        if (!seen.verdict.empty()) {
            res.status = 403;
            res.set_content("{\"message\":\"" + seen.verdict + "\"}", "application/json");
            return;
        }
        auto reply = [&](const Json& j, int status = 200) {
            res.status = status;
            res.set_content(j.dump(), "application/json");
        };
        if (storage) {
            // Keys are host plus target, which keeps the two bucket forms apart. contains() comes
            // first because the index operator on a map would add an empty entry for a missing
            // key.
            if (results_.contains(seen.host + seen.target)) return reply(results_[seen.host + seen.target]);
            return reply(Json::parse(R"({"message":"no such key"})"), 404);
        }
        if (req.method == "GET" && seen.target.rfind("/device/", 0) == 0) return reply(device_);
        if (req.method == "POST" && seen.target == "/rodavar-task") return reply(Json{{"rodavarTaskArn", kTaskArn}});
        // "/cancel" has 7 characters; the size test keeps the unsigned subtraction from wrapping
        // on a shorter target.
        if (req.method == "PUT" && seen.target.size() > 7 && seen.target.substr(seen.target.size() - 7) == "/cancel")
            return reply(Json::object());
        if (req.method == "GET" && seen.target.rfind("/rodavar-task/", 0) == 0) return reply(task_);
        reply(Json{{"message", "unknown"}}, 404);
    }

    // Makes a client for eu-north-1 with a fixed clock, so its requests carry the same date on
    // every run. EXPECT_TRUE stands here because ASSERT_TRUE can be used only in a function that
    // returns void.
    CloudTasksClient client(std::optional<NativeBasis> basis = std::nullopt, std::string bucket = "my-results") {
        auto made = new_cloud_tasks_client(transport_, SigningKeys{kTasksKeyId, kTasksSecret, std::nullopt}, "eu-north-1", kDeviceArn,
                                           bucket);
        EXPECT_TRUE(made);
        CloudTasksClient c = std::move(made.value());
        c.set_basis(basis);
        c.set_clock([] { return std::string("20261105T093005Z"); });
        return c;
    }
    // Gives a copy taken under the lock, so a caller can walk through it while the server goes on
    // recording.
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // An sx on qubit 0 and a cz on 0 and 1. The final layout is swapped on purpose: bit 0 is read
    // from qubit 1 and bit 1 from qubit 0, so a reader that ignored the layout would give mirrored
    // counts.
    static NativeProgram two_qubit_program() {
        NativeProgram p;
        NativeGate sx;
        sx.kind = NativeGateKind::Sx;
        NativeGate cz;
        cz.kind = NativeGateKind::Cz;
        cz.b = 1;
        p.gates = {sx, cz};
        p.layout = {0, 1};
        p.final_layout = {1, 0};
        p.basis = NativeBasis::rzsxxcz;
        return p;
    }

    static inline testing::TempFolder* folder_ = nullptr;
    static inline testing::TestAuthority* authority_ = nullptr;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    CurlTransport transport_;
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    Json device_;
    // A finished task that names no bucket, so the client falls back on its own. The folder ends
    // in a slash, and the results are looked up under it as `vop-rodavar/t1/results.json`.
    Json task_ = Json::parse(R"({"status": "COMPLETED", "outputS3Directory": "vop-rodavar/t1/"})");
    std::map<std::string, Json> results_;
};

// Three operations need the device document, yet one request is recorded. In its target the colons
// and slashes of the ARN are escaped, which keeps the ARN a single path segment.
TEST_F(FakeCloudTasks, DeviceReadOnceAndDescribed) {
    auto c = client();
    auto d = c.describe();
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d.value().device, "cloud-tasks:Ankaa");
    EXPECT_EQ(d.value().provenance.kind, Provenance::Kind::Silicon);
    ASSERT_TRUE(c.billing());
    ASSERT_TRUE(c.estimate(two_qubit_program(), 100));
    auto all = seen();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].target, "/device/arn%3Aaws%3Abraket%3Aeu-north-1%3A%3Adevice%2Fqpu%2Fx%2Fy");
    EXPECT_EQ(all[0].host, "braket.eu-north-1.amazonaws.com");
    EXPECT_EQ(all[0].verdict, "");
}

// Only a good read is kept. The first answer has no capabilities and fails; once the document is
// whole the same client asks again, which makes two requests.
TEST_F(FakeCloudTasks, FailedReadIsReadAgain) {
    device_ = Json::parse(R"({"deviceName": "Ankaa"})");
    auto c = client();
    auto first = c.describe();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().display(), "unexpected answer: no `deviceCapabilities`");
    device_ = processor_document();
    ASSERT_TRUE(c.describe());
    EXPECT_EQ(seen().size(), 2u);
}

TEST_F(FakeCloudTasks, BillingAndEstimates) {
    auto c = client();
    auto b = c.billing();
    ASSERT_TRUE(b) << b.error().display();
    EXPECT_EQ(b.value().billing.kind, Billing::Kind::Priced);
    EXPECT_EQ(b.value().billing.unit, "shot");
    EXPECT_EQ(b.value().billing.price, "0.00145");
    EXPECT_EQ(b.value().billing.currency, "USD");
    EXPECT_EQ(b.value().calibration, "2026-11-01");
    std::vector<std::string> names;
    for (const auto& [k, v] : b.value().device.items()) names.push_back(k);
    ASSERT_GE(names.size(), 4u);
    // Compares just the last four keys, in order, so fields may be added in front of them without
    // breaking the test.
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"provider", "status", "labels", "max_shots"}));
    EXPECT_EQ(b.value().device["labels"], Json::parse("[1,2,3]"));
    EXPECT_EQ(b.value().device["max_shots"], 100000);
    auto e = c.estimate(two_qubit_program(), 100);
    ASSERT_TRUE(e && e.value());
    // 100 shots at 0.00145 come to 0.145; the remaining 0.3 of the amount does not come from the
    // price per shot.
    EXPECT_EQ(e.value()->money->amount, "0.445000");
    EXPECT_EQ(e.value()->unit, "shot");
    EXPECT_FALSE(e.value()->at_least);

    struct PriceCase {
        const char* cost;
        std::optional<std::string> amount;
        const char* unit;
        bool at_least;
        const char* error;
    };
    // The minute row expects 0.015, which is 0.3 × 3 / 60, three seconds' worth, and marks it as a
    // lower bound. A price per task gives a successful estimate without a value, and so does a
    // missing price; only a price that is no number is an error.
    const PriceCase prices[] = {
        {R"({"price": "0.3", "unit": "Minute"})", "0.015000", "minute", true, nullptr},
        {R"({"price": "1", "unit": "task"})", std::nullopt, nullptr, false, nullptr},
        {nullptr, std::nullopt, nullptr, false, nullptr},
        {R"({"price": "abc", "unit": "shot"})", std::nullopt, nullptr, false, "unexpected answer: a price of \"abc\""},
    };
    for (const auto& p : prices) {
        SCOPED_TRACE(p.cost ? p.cost : "no cost");
        Json caps = Json::parse(device_["deviceCapabilities"].get<std::string>());
        if (p.cost) caps["service"]["deviceCost"] = Json::parse(p.cost);
        else caps["service"].erase("deviceCost");
        device_["deviceCapabilities"] = caps.dump();
        // The edits stay in `device_` from row to row, each replacing or erasing the cost before
        // it. A new client is needed each time, as an earlier one would answer from the document
        // it has kept.
        auto fresh = client();
        auto est = fresh.estimate(two_qubit_program(), 100);
        if (p.error) {
            ASSERT_FALSE(est);
            EXPECT_EQ(est.error().display(), p.error);
            continue;
        }
        ASSERT_TRUE(est) << est.error().display();
        EXPECT_EQ(est.value().has_value(), p.amount.has_value());
        if (p.amount) {
            EXPECT_EQ(est.value()->money->amount, *p.amount);
            EXPECT_EQ(est.value()->unit, p.unit);
            EXPECT_EQ(est.value()->at_least, p.at_least);
        }
        if (!p.cost) {
            auto bill = fresh.billing();
            ASSERT_TRUE(bill);
            EXPECT_EQ(bill.value().billing.kind, Billing::Kind::Note);
            EXPECT_EQ(bill.value().billing.note, "the service states no price for this device");
        }
    }
}

// Creating the client succeeds, because whether the device is a processor is known only once its
// document has been read. After that each operation that needs the device gives the same refusal.
TEST_F(FakeCloudTasks, BasisSettingOnAProcessorFailsEveryDeviceOperation) {
    auto c = client(NativeBasis::gpizz);
    const std::string text = "configuration: Ankaa is a processor and runs its own native gates: the setting basis is for a simulator";
    EXPECT_EQ(c.describe().error().display(), text);
    EXPECT_EQ(c.billing().error().display(), text);
    EXPECT_EQ(c.estimate(two_qubit_program(), 1).error().display(), text);
    EXPECT_EQ(c.submit(two_qubit_program(), 1).error().display(), text);
    EXPECT_EQ(c.qubit_names(two_qubit_program()).error().display(), text);
}

TEST_F(FakeCloudTasks, SubmitPollCancelAndReadBothBucketForms) {
    auto c = client();
    auto arn = c.submit(two_qubit_program(), 100);
    ASSERT_TRUE(arn) << arn.error().display();
    EXPECT_EQ(arn.value(), kTaskArn);
    auto all = seen();
    // The first request is the device read that submit() needs for labels and gates, the second is
    // the task itself.
    ASSERT_EQ(all.size(), 2u);
    Json body = Json::parse(all[1].body);
    EXPECT_EQ(body["shots"], 100);
    EXPECT_EQ(body["deviceArn"], kDeviceArn);
    EXPECT_EQ(body["outputS3Bucket"], "my-results");
    EXPECT_EQ(body["outputS3KeyPrefix"], "vop-quantum");
    // The action is JSON text inside the body, so its newlines are still a backslash and an n
    // after one parse. The sx goes out as `v`, and qubits 0 and 1 as the labels $1 and $2.
    EXPECT_NE(body["action"].get<std::string>().find("#pragma braket verbatim\\nbox {\\nv $1;\\ncz $1, $2;\\n}"), std::string::npos);

    auto st = c.status(kTaskArn);
    ASSERT_TRUE(st);
    EXPECT_EQ(st.value().kind, JobStatus::Kind::Done);
    const std::string task_path = "/rodavar-task/arn%3Aaws%3Abraket%3Aeu-north-1%3A42%3Arodavar-task%2Ft1";
    EXPECT_EQ(seen().back().target, task_path);
    ASSERT_TRUE(c.cancel(kTaskArn));
    EXPECT_EQ(seen().back().target, task_path + "/cancel");
    EXPECT_EQ(seen().back().method, "PUT");
    // 36 characters is the length of a UUID in its usual text form with hyphens.
    EXPECT_EQ(Json::parse(seen().back().body)["clientToken"].get<std::string>().size(), 36u);

    // A row lists label 1, then label 2. Row [1, 0] gives bit 1 = 1 and bit 0 = 0, index 2, and
    // occurs twice; row [0, 1] gives index 1, once. Hence the counts 0, 1, 2, 0.
    results_["my-results.s3.eu-north-1.amazonaws.com/vop-rodavar/t1/results.json"] =
        Json::parse(R"({"measuredQubits": [1, 2], "measurements": [[1, 0], [1, 0], [0, 1]]})");
    auto r = c.result(kTaskArn, two_qubit_program(), 3);
    ASSERT_TRUE(r) << r.error().display();
    // Bit 0 reads qubit 1's device label 2, bit 1 reads label 1.
    EXPECT_EQ(r.value().counts, (std::vector<std::uint64_t>{0, 1, 2, 0}));
    EXPECT_FALSE(r.value().counts_source);

    // A bucket named in the task's answer takes the place of the client's own. With a dot in its
    // name it moves from the host into the path, so the stored key starts with the plain `s3.`
    // host.
    task_["outputS3Bucket"] = "my.results";
    results_["s3.eu-north-1.amazonaws.com/my.results/vop-rodavar/t1/results.json"] =
        Json::parse(R"({"measuredQubits": [1, 2], "measurementProbabilities": {"10": 1.0}})");
    // Probabilities are scaled by the shots asked for: "10" at 1.0 with 4 shots puts 4 at index 2.
    // `counts_source` then says so, whereas it is empty for measured rows.
    auto p = c.parse_result(kTaskArn, two_qubit_program(), 4, std::nullopt);
    ASSERT_TRUE(p) << p.error().display();
    EXPECT_EQ(p.value().counts, (std::vector<std::uint64_t>{0, 0, 4, 0}));
    EXPECT_EQ(p.value().counts_source, "probabilities");
    for (const auto& s : seen()) EXPECT_EQ(s.verdict, "") << s.target;

    // Another task's answer, or another task's results, are not read as this task's.
    const std::string other = "arn:aws:braket:eu-north-1:42:rodavar-task/t2";
    const std::string tail = ", and the job asked after is \"" + std::string(kTaskArn) +
                             "\": another job's result is not read as this one's";
    task_["rodavarTaskArn"] = other;
    auto wrong_task = c.parse_result(kTaskArn, two_qubit_program(), 4, std::nullopt);
    ASSERT_FALSE(wrong_task);
    EXPECT_EQ(wrong_task.error().display(), "unexpected answer: the answer's `rodavarTaskArn` is \"" + other + "\"" + tail);
    EXPECT_EQ(wrong_task.error().held_open, ProviderError::HeldOpen::OtherJob);
    // The task's own ARN is put back first, so that the next refusal can come only from the id
    // inside the stored results.
    task_["rodavarTaskArn"] = kTaskArn;
    auto& stored = results_["s3.eu-north-1.amazonaws.com/my.results/vop-rodavar/t1/results.json"];
    stored["taskMetadata"] = Json{{"id", other}};
    auto wrong_results = c.parse_result(kTaskArn, two_qubit_program(), 4, std::nullopt);
    ASSERT_FALSE(wrong_results);
    EXPECT_EQ(wrong_results.error().display(), "unexpected answer: the answer's `id` is \"" + other + "\"" + tail);
    // A matching id is accepted, just as the results without any taskMetadata were earlier.
    stored["taskMetadata"]["id"] = kTaskArn;
    EXPECT_TRUE(c.parse_result(kTaskArn, two_qubit_program(), 4, std::nullopt));
}

TEST_F(FakeCloudTasks, StatusTexts) {
    auto c = client();
    struct Case {
        Json answer;
        JobStatus::Kind kind;
        const char* state;
        const char* reason;
    };
    // Status words are matched with their case: "COMPLETED" is done, but "completed" is an ended
    // job whose state repeats the word, so its results are not taken as ready.
    const Case cases[] = {
        {Json{{"status", "CREATED"}}, JobStatus::Kind::Waiting, "", ""},
        {Json{{"status", "QUEUED"}}, JobStatus::Kind::Waiting, "", ""},
        {Json{{"status", "RUNNING"}}, JobStatus::Kind::Waiting, "", ""},
        {Json{{"status", "CANCELLING"}}, JobStatus::Kind::Waiting, "", ""},
        {Json{{"status", "COMPLETED"}}, JobStatus::Kind::Done, "", ""},
        {Json{{"status", "FAILED"}, {"failureReason", "bad"}}, JobStatus::Kind::Ended, "failed", "bad"},
        {Json{{"status", "CANCELLED"}}, JobStatus::Kind::Ended, "cancelled", ""},
        {Json{{"status", "completed"}}, JobStatus::Kind::Ended, "completed", ""},
    };
    for (const auto& k : cases) {
        task_ = k.answer;
        // The ARN names another region than the client's. The call goes to that region's host, and
        // the signature must be made for it too; the bare id "t1" below names none and falls back
        // on eu-north-1.
        auto st = c.status("arn:aws:braket:us-west-1:42:rodavar-task/t9");
        ASSERT_TRUE(st) << st.error().display();
        EXPECT_EQ(st.value().kind, k.kind) << k.answer.dump();
        EXPECT_EQ(st.value().state, k.state);
        EXPECT_EQ(st.value().reason, k.reason);
    }
    EXPECT_EQ(seen().back().host, "braket.us-west-1.amazonaws.com");
    EXPECT_EQ(seen().back().verdict, "");
    task_ = Json::object();
    EXPECT_EQ(c.status("t1").error().display(), "unexpected answer: no `status`");
    EXPECT_EQ(seen().back().host, "braket.eu-north-1.amazonaws.com");
}

TEST_F(FakeCloudTasks, DotPiecesAreNeverSent) {
    auto c = client();
    const std::string refused = "unexpected answer: the service's job id is not one a url can carry";
    for (const char* arn : {".", "..", ""}) {
        // The count taken beforehand shows that both refusals happen before anything is sent.
        const auto before = seen().size();
        EXPECT_EQ(c.status(arn).error().display(), refused) << arn;
        EXPECT_EQ(c.cancel(arn).error().display(), refused) << arn;
        EXPECT_EQ(seen().size(), before) << arn;  // nothing went out
    }
    // An output folder that climbs out of the bucket: refused before the signed read.
    ASSERT_TRUE(c.submit(two_qubit_program(), 3));
    for (const char* folder : {"../other-bucket/stolen", "vop-rodavar/./t1", "a/.."}) {
        task_["outputS3Directory"] = folder;
        // This bucket is addressed in the path, where a `..` in the folder could step over into
        // another bucket's name.
        task_["outputS3Bucket"] = "my.results";
        const auto before = seen().size();
        auto r = c.result(kTaskArn, two_qubit_program(), 3);
        ASSERT_FALSE(r) << folder;
        EXPECT_NE(r.error().display().find("holds a piece . or .."), std::string::npos) << r.error().display();
        EXPECT_EQ(seen().size(), before + 1) << folder;  // the task was read, the bucket never
    }
}

// A client learns the qubit labels when it submits. This one has submitted nothing, so result()
// cannot order the bits and stops; parse_result() works when the caller hands in the names kept
// with the job.
TEST_F(FakeCloudTasks, ResultsOfATaskAnotherClientSent) {
    auto c = client();
    auto r = c.result(kTaskArn, two_qubit_program(), 3);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display().rfind("counts: nothing here says which qubits of Ankaa", 0), 0u) << r.error().display();
    results_["my-results.s3.eu-north-1.amazonaws.com/vop-rodavar/t1/results.json"] =
        Json::parse(R"({"measuredQubits": [1, 2], "measurements": [[1, 0]]})");
    auto named = c.parse_result(kTaskArn, two_qubit_program(), 1, QubitNames{{0, "1"}, {1, "2"}});
    ASSERT_TRUE(named) << named.error().display();
    EXPECT_EQ(named.value().counts, (std::vector<std::uint64_t>{0, 0, 1, 0}));
    // "q2" matches neither of the measured labels 1 and 2, so the counts are refused rather than
    // filled with a guess for qubit 1.
    auto unnamed = c.parse_result(kTaskArn, two_qubit_program(), 1, QubitNames{{0, "1"}, {1, "q2"}});
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().display(), "counts: the job's record does not name qubit 1");
    task_["outputS3Bucket"] = "Bad_Bucket";
    auto bad = c.parse_result(kTaskArn, two_qubit_program(), 1, QubitNames{{0, "1"}, {1, "2"}});
    ASSERT_FALSE(bad);
    // The bad name came in the service's answer, so the error is of the Answer kind, unlike a bad
    // bucket given by the user, which is a Configuration error.
    EXPECT_EQ(bad.error().kind, ProviderError::Kind::Answer);
}

TEST_F(FakeCloudTasks, QubitNamesAndExecution) {
    auto c = client();
    auto names = c.qubit_names(two_qubit_program());
    ASSERT_TRUE(names && names.value());
    EXPECT_EQ(*names.value(), (QubitNames{{0, "1"}, {1, "2"}}));
    NativeProgram far = two_qubit_program();
    // The device has qubits 0 to 2, so 3 is the first one outside it. qubit_names() reports this
    // as an error, while execution() just returns no value.
    far.final_layout = {3};
    EXPECT_EQ(c.qubit_names(far).error().display(), "configuration: qubit 3 is not on Ankaa");
    auto ex = c.execution(two_qubit_program());
    ASSERT_TRUE(ex);
    EXPECT_EQ((*ex)["verbatim"], true);
    EXPECT_EQ((*ex)["remapping"], "off");
    EXPECT_EQ((*ex)["sent"]["settings"], Json::parse(R"({"verbatim_box": true})"));
    EXPECT_EQ((*ex)["sent"]["fields"],
              Json::parse(R"(["action","clientToken","deviceArn","outputS3Bucket","outputS3KeyPrefix","shots"])"));
    EXPECT_FALSE(c.execution(far));
    EXPECT_EQ(c.exchange("hello", Json::object()).error().display(),
              "unsupported: this client speaks no open-protocol message");
}

// A region is read only from a task ARN of this service: another service, an upper-case region or
// another resource type gives none. A colon inside the task's own id does no harm.
TEST(CloudTasksRules, TaskRegionAndNewClient) {
    EXPECT_EQ(task_region("arn:aws:braket:us-west-1:42:rodavar-task/t1"), "us-west-1");
    EXPECT_EQ(task_region("arn:aws:braket:us-west-1:42:rodavar-task/a:b"), "us-west-1");
    for (const char* none : {"t1", "arn:aws:other:us-west-1:42:rodavar-task/t1", "arn:aws:braket:US-WEST-1:42:rodavar-task/t1",
                             "arn:aws:braket:us-west-1:42:quantum-task/t1"})
        EXPECT_FALSE(task_region(none)) << none;
    // Region and bucket are checked when the client is made, before any request, even with empty
    // keys.
    auto bad_region = new_cloud_tasks_client({}, {}, "nowhere", "d", "bucket");
    ASSERT_FALSE(bad_region);
    EXPECT_EQ(bad_region.error().kind, ProviderError::Kind::Configuration);
    auto bad_bucket = new_cloud_tasks_client({}, {}, "us-east-1", "d", "B");
    ASSERT_FALSE(bad_bucket);
    EXPECT_EQ(bad_bucket.error().kind, ProviderError::Kind::Configuration);
    std::string date = amz_date_text();
    // Eight digits of date, a T at index 8, six digits of time and a Z at index 15 make 16
    // characters.
    ASSERT_EQ(date.size(), 16u);
    EXPECT_EQ(date[8], 'T');
    EXPECT_EQ(date[15], 'Z');
}

}  // namespace
}  // namespace vop::qpu
