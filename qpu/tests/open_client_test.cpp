/*
 * Drives OpenClient without a real provider. The tests that make a client put a recording channel
 * behind it, queue JSON answers in a shared script, make calls, and check both the values returned
 * and the messages sent. Answers are taken in order, one per exchange, so a test must queue them
 * in the order the client will ask, including the description that some calls ask for on their
 * own. Billing forms are read directly, with no client.
 */
#include "open_provider/open_client.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace vop::qpu {
namespace {

// A channel that records each message and answers from a list, shared with the test.
struct ClientScript {
    std::vector<Json> sent;
    // Holds results rather than plain JSON so that a test can also queue a failure, such as a
    // transport error.
    std::deque<ProviderOr<Json>> answers;
    void answer(const std::string& json) { answers.push_back(Json::parse(json)); }
};

// The client owns its channel through a unique_ptr, so the queue and the log live outside in
// ClientScript and are reached by reference. The script must outlive the client; the tests declare
// it first, so it is destroyed last.
class RecordingChannel final : public ByteChannel {
public:
    explicit RecordingChannel(ClientScript& script) : script_(script) {}
    ProviderOr<Json> exchange(const Json& message) override {
        script_.sent.push_back(message);
        // An exchange the test did not plan for gets an error instead of reading from an empty
        // deque. The message has already been recorded, so it still counts in `sent`.
        if (script_.answers.empty()) return ProviderError::transport("no answer scripted");
        auto a = std::move(script_.answers.front());
        script_.answers.pop_front();
        return a;
    }
    std::string locator() const override { return "recording"; }

private:
    ClientScript& script_;
};

std::unique_ptr<OpenClient> client_over(ClientScript& script) {
    return std::make_unique<OpenClient>(Json::object(), std::make_unique<RecordingChannel>(script));
}

// Names no device, and its billing gives both `free` and a price, to show the default device name
// and that `free` wins.
const char* kDescribe = R"({"ok": true, "qubits": 2, "native_gates": ["rz", "sx", "x", "cz"], "connectivity": "all",
  "provenance": "silicon", "calibration": {"id": "cal-9"}, "billing": {"free": true, "price": "x", "free_tier": {"shots": 10}}})";

TEST(OpenClientDescribe, AskedOnceAndSharedByBillingAndCancel) {
    ClientScript script;
    auto client = client_over(script);
    // The failed description is not kept: can_cancel answers true without one, and the next
    // describe asks again. From then on the second describe, billing and can_cancel use the kept
    // answer, which is why two messages are counted below for five calls.
    script.answers.push_back(ProviderError::transport("down"));
    EXPECT_TRUE(client->can_cancel());
    script.answer(kDescribe);
    auto d = client->describe();
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d.value().device, "provider:device");
    ASSERT_TRUE(client->describe());
    auto b = client->billing();
    ASSERT_TRUE(b);
    EXPECT_TRUE(client->can_cancel());
    EXPECT_EQ(script.sent.size(), 2u);
    EXPECT_EQ(b.value().source, "vop.rodavar.provider/1");
    EXPECT_EQ(b.value().calibration, "cal-9");
    EXPECT_EQ(b.value().billing.kind, Billing::Kind::Free);
    EXPECT_EQ(b.value().free_tier, Json::parse(R"({"shots": 10})"));
    EXPECT_EQ(b.value().device["qubits"], 2);
    EXPECT_FALSE(client->execution(NativeProgram{}));
    EXPECT_FALSE(client->qubit_names(NativeProgram{}).value());
}

TEST(OpenClientBilling, FormsAndNotes) {
    // Note a is for an answer with no `billing` member, b for billing that fits no form, c for
    // `priced` used anywhere but in the exact no-price form. So `free` and `priced` both false
    // read as no price, while adding a unit, dropping `free` or setting `priced` to true gives c.
    const std::string a = "the provider states no billing";
    const std::string b = "the provider's billing is not free, names no unit, decimal price and currency, and does not say "
                          "it sets no price (`{\"free\": false, \"priced\": false}`)";
    const std::string c = "the provider's billing names `priced`, which only the form with no price has: `{\"free\": false, "
                          "\"priced\": false}`, and no unit, price or currency";
    struct Case { std::string answer; std::string want; };
    // A price needs digits on both sides of a point, if it has one: 0.0003 and 3 read, while 1.,
    // .5 and 1e-3 do not. It stays text, so no rounding enters.
    const Case cases[] = {
        {R"({})", a},
        {R"([])", a},
        {R"({"billing": 3})", b},
        {R"({"billing": {"free": true, "price": "x"}})", "free"},
        {R"({"billing": {"free": false, "priced": false}})", "no price"},
        {R"({"billing": {"priced": false}})", c},
        {R"({"billing": {"free": false, "priced": true}})", c},
        {R"({"billing": {"free": false, "priced": false, "unit": "shot"}})", c},
        {R"({"billing": {"unit": "shot", "price": "0.0003", "currency": "USD"}})", "shot 0.0003 USD"},
        {R"({"billing": {"unit": "shot", "price": "3", "currency": "USD"}})", "shot 3 USD"},
        {R"({"billing": {"unit": "shot", "price": "1.", "currency": "USD"}})", b},
        {R"({"billing": {"unit": "shot", "price": ".5", "currency": "USD"}})", b},
        {R"({"billing": {"unit": "shot", "price": "1e-3", "currency": "USD"}})", b},
        {R"({"billing": {"unit": "", "price": "1", "currency": "USD"}})", b},
    };
    for (const auto& k : cases) {
        Billing got = read_open_billing(Json::parse(k.answer));
        std::string text = got.kind == Billing::Kind::Free      ? "free"
                           : got.kind == Billing::Kind::NoPrice ? "no price"
                           : got.kind == Billing::Kind::Priced  ? got.unit + " " + got.price + " " + got.currency
                                                                : got.note;
        EXPECT_EQ(text, k.want) << k.answer;
    }
}

TEST(OpenClientCancel, CancelsMember) {
    // Cancelling is off for a literal false alone; the text "no" and a missing member both leave
    // it on. std::pair deduces const char* for the literals, so texts of different lengths share
    // one element type.
    for (auto [cancels, want] : {std::pair{R"(, "cancels": false)", false}, std::pair{R"(, "cancels": "no")", true},
                                 std::pair{"", true}}) {
        ClientScript script;
        auto client = client_over(script);
        script.answer(std::string(R"({"ok": true)") + cancels + "}");
        EXPECT_EQ(client->can_cancel(), want) << cancels;
    }
}

TEST(OpenClientJobs, SubmitEstimateStatusResult) {
    ClientScript script;
    auto client = client_over(script);
    NativeProgram p;
    p.final_layout = {0, 1};
    script.answer(R"({"ok": true, "job": "j1"})");
    // submit_seeded adds the seed after `shots`; plain submit leaves the member out altogether.
    EXPECT_EQ(client->submit_seeded(p, 100, 7).value(), "j1");
    std::vector<std::string> names;
    for (auto& [k, v] : script.sent.back().items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"protocol", "op", "program", "shots", "seed"}));
    EXPECT_EQ(script.sent.back()["seed"], 7);
    script.answer(R"({"ok": true, "job": "j2"})");
    EXPECT_EQ(client->submit(p, 100).value(), "j2");
    EXPECT_FALSE(script.sent.back().contains("seed"));

    script.answer(R"({"ok": true, "free": true})");
    auto free = client->estimate(p, 10).value();
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->free);
    EXPECT_FALSE(free->money || free->seconds || free->unit || free->note || free->at_least);
    // A negative `seconds` is dropped without failing the estimate, while a missing amount for a
    // job that is not free, further down, is an error.
    script.answer(R"({"ok": true, "free": false, "amount": "2.50", "currency": "USD", "at_least": true, "seconds": -1})");
    auto priced = client->estimate(p, 10).value();
    EXPECT_EQ(priced->money->amount, "2.50");
    EXPECT_EQ(priced->money->currency, "USD");
    EXPECT_TRUE(priced->at_least);
    EXPECT_FALSE(priced->seconds);
    script.answer(R"({"ok": true, "free": false})");
    EXPECT_EQ(client->estimate(p, 10).error().display(),
              "unexpected answer: estimate: a job that is not free has a decimal `amount` and a `currency`");

    // A failed job is still a successful status call: it comes back as Ended with the reason, not
    // as an error.
    script.answer(R"({"ok": true, "status": "failed", "reason": "cold"})");
    auto ended = client->status("j1").value();
    EXPECT_EQ(ended.kind, JobStatus::Kind::Ended);
    EXPECT_EQ(ended.reason, "cold");
    EXPECT_EQ(script.sent.back()["job"], "j1");

    // Counts become a table over all 2^2 outcomes, the leftmost character being the highest bit:
    // 01 is index 1 with 3, 10 is index 2 with 5, and 00 and 11 get 0. The execution is rebuilt
    // from known members, led by `stated_by`, so `other` disappears.
    script.answer(R"({"ok": true, "counts": {"01": 3, "10": 5}, "counts_source": "shots", "calibration": "c",
                      "energy": {"kwh": 0.5}, "charged": {"amount": "1", "currency": "EUR"},
                      "execution": {"mitigation": "off", "twirling": "none", "decoupling": "unknown", "remapping": "on",
                                    "optimisation": "on", "verbatim": false, "note": "n", "other": 1}})");
    auto r = client->parse_result("j1", p, 8, std::nullopt).value();
    EXPECT_EQ(r.counts, (std::vector<std::uint64_t>{0, 3, 5, 0}));
    EXPECT_EQ(r.counts_source, "shots");
    EXPECT_EQ(r.calibration, "c");
    EXPECT_EQ(r.energy_kwh, 0.5);
    EXPECT_EQ(r.charge->amount, "1");
    EXPECT_EQ(r.execution->dump(),
              R"({"stated_by":"provider","mitigation":"off","twirling":"none","decoupling":"unknown","remapping":"on",)"
              R"("optimisation":"on","verbatim":false,"note":"n"})");
    // result gives the counts without the source the answer states, and a null `execution` counts
    // as none.
    script.answer(R"({"ok": true, "counts": {"01": 3}, "counts_source": "shots", "execution": null})");
    auto plain = client->result("j1", p, 3).value();
    EXPECT_FALSE(plain.counts_source);
    EXPECT_FALSE(plain.execution);
    script.answer(R"({"ok": true, "counts": {"012": 3}})");
    EXPECT_EQ(client->parse_result("j1", p, 3, std::nullopt).error().display(), "counts: outcome \"012\" for 2 bits");
    script.answer(R"({"ok": true, "counts": {}, "counts_source": "guess"})");
    EXPECT_EQ(client->parse_result("j1", p, 3, std::nullopt).error().display(),
              "unexpected answer: result: `counts_source` is shots, vendor_counts or probabilities");

    script.answer(R"({"ok": false, "error": {"code": "unsupported", "message": "no"}})");
    EXPECT_EQ(client->cancel("j1").error().display(), "unsupported: no");
    script.answer(R"({"ok": true, "anything": 1})");
    EXPECT_EQ(client->exchange("ping", Json::object()).value()["anything"], 1);
    EXPECT_EQ(script.sent.back()["op"], "ping");
}

TEST(OpenClientResult, ReadingTheAnswer) {
    NativeProgram four;
    // The number of entries in final_layout sets how many characters an outcome must have, here
    // four.
    four.final_layout = {0, 1, 2, 3};
    const std::string good_execution =
        R"("mitigation": "off", "twirling": "off", "decoupling": "off", "remapping": "off", "optimisation": "off")";
    // Several cases carry `calibration` because a result without one makes the client ask for the
    // description, and each case queues a single answer.
    struct Case {
        std::string answer;
        std::string error;  // empty: it reads
    } cases[] = {
        {R"({"ok": true, "counts": {"101": 1}})", "counts: outcome \"101\" for 4 bits"},
        {R"({"ok": true, "counts": {"01a1": 1}})", "counts: outcome \"01a1\" for 4 bits"},
        {R"({"ok": true, "counts": {"0101": 3.5}})", "counts: the count of \"0101\" is not a whole number"},
        {R"({"ok": true, "counts": {"0101": -3}})", "counts: the count of \"0101\" is not a whole number"},
        {R"({"ok": true, "counts": []})", "unexpected answer: result: `counts` is an object of bit strings"},
        {R"({"ok": true, "counts": {}, "counts_source": "Shots"})",
         "unexpected answer: result: `counts_source` is shots, vendor_counts or probabilities"},
        {R"({"ok": true, "counts": {}, "calibration": "c", "execution": 3})", "unexpected answer: result: `execution` is an object"},
        {R"({"ok": true, "counts": {}, "calibration": "c", "execution": {"mitigation": "on"}})",
         "unexpected answer: result: `execution.twirling` is off, on, none or unknown"},
        {R"({"ok": true, "counts": {}, "calibration": "c", "execution": {)" + good_execution + R"(}})",
         "unexpected answer: result: `execution.verbatim` is true or false"},
        {R"({"ok": true, "counts": {}, "calibration": "c", "execution": {)" + good_execution + R"(, "verbatim": true, "note": 1}})",
         "unexpected answer: result: `execution.note` is a sentence"},
        {R"({"ok": true, "counts": {}, "calibration": "c", "execution": {"mitigation": "off", "twirling": "off",
             "decoupling": "off", "remapping": "on", "optimisation": "off", "verbatim": true}})",
         "unexpected answer: result: a program run as written is neither remapped nor optimised"},
        {R"({"ok": true, "counts": {"0101": 2, "1000": 1, "0000": 0}, "calibration": "c", "counts_source": null,
             "energy": {"kwh": 0}})", ""},
    };
    for (const auto& c : cases) {
        ClientScript script;
        auto client = client_over(script);
        script.answer(c.answer);
        auto read = client->parse_result("j1", four, 3, std::nullopt);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << read.error().display();
            // 0101 is 4 + 1 = 5 and 1000 is 8. A null `counts_source` falls back to vendor_counts,
            // and an energy of 0 is kept, unlike the negative one further down.
            EXPECT_EQ(read->counts[5], 2u);
            EXPECT_EQ(read->counts[8], 1u);
            EXPECT_EQ(read->counts_source, "vendor_counts");
            EXPECT_EQ(read->energy_kwh, 0.0);
        } else {
            ASSERT_FALSE(read) << c.answer;
            EXPECT_EQ(read.error().display(), c.error);
        }
    }

    NativeProgram wide;
    // The width is checked before the outcomes: the entry x would otherwise fail on its own. A
    // table of 64-bit counts doubles with each bit and takes 2^26 * 8 bytes = 512 MiB at the limit
    // of 26.
    wide.final_layout.assign(27, 0);
    ClientScript script;
    auto client = client_over(script);
    script.answer(R"({"ok": true, "counts": {"x": "y"}})");
    EXPECT_EQ(client->parse_result("j1", wide, 3, std::nullopt).error().display(), "counts: 27 bits; counts over at most 26 are read");

    // A charge that does not read is kept as written; null is no charge.
    script.answer(R"({"ok": true, "counts": {}, "calibration": "c", "charged": {"amount": 12.5, "currency": "USD"}})");
    // The amount here is a number, where a charge that reads gives it as decimal text. The raw
    // object goes to charge_as_written, and the result itself still succeeds.
    auto unread = client->parse_result("j1", four, 3, std::nullopt).value();
    EXPECT_FALSE(unread.charge);
    EXPECT_EQ(unread.charge_as_written->dump(), R"({"amount":12.5,"currency":"USD"})");
    script.answer(R"({"ok": true, "counts": {}, "calibration": "c", "charged": null})");
    auto none = client->parse_result("j1", four, 3, std::nullopt).value();
    EXPECT_FALSE(none.charge || none.charge_as_written);

    // No calibration text in the answer: the description's calibration id is taken.
    script.answer(R"({"ok": true, "counts": {}, "calibration": 5, "energy": {"kwh": -1}})");
    script.answer(R"({"ok": true, "calibration": {"id": "cal-3"}})");
    auto described = client->parse_result("j1", four, 3, std::nullopt);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->calibration, "cal-3");
    EXPECT_FALSE(described->energy_kwh);
}

// A provider that answers the result of another job: refused, and held open for the next ask.
TEST(OpenClientResult, AnAnswerForAnotherJobIsNotReadAsThisOnes) {
    NativeProgram two;
    two.final_layout = {0, 1};
    // `job` is pasted in as raw JSON, so the texts carry their own quotes. A null job is read as
    // if none were named; another id or a number is refused.
    struct Case {
        const char* job;
        const char* error;  // empty: it reads
    } cases[] = {
        {R"("j2")", "unexpected answer: the answer's `job` is \"j2\", and the job asked after is \"j1\": another job's "
                    "result is not read as this one's"},
        {"5", "unexpected answer: the answer's `job` is 5, and the job asked after is \"j1\": another job's result is not "
              "read as this one's"},
        {R"("j1")", ""},
        {"null", ""},
    };
    for (const auto& c : cases) {
        ClientScript script;
        auto client = client_over(script);
        script.answer(std::string(R"({"ok": true, "counts": {"01": 100}, "calibration": "c", "job": )") + c.job + "}");
        auto read = client->parse_result("j1", two, 100, std::nullopt);
        if (*c.error == '\0') {
            ASSERT_TRUE(read) << read.error().display();
            EXPECT_EQ(read->counts[1], 100u);
        } else {
            ASSERT_FALSE(read) << c.job;
            EXPECT_EQ(read.error().display(), c.error);
            // held_open marks this case in a form a caller can test without matching the message
            // text.
            EXPECT_EQ(read.error().held_open, ProviderError::HeldOpen::OtherJob);
        }
    }
}

}  // namespace
}  // namespace vop::qpu
