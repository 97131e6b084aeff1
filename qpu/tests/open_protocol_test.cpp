/*
 * Checks the provider protocol below the client: the envelope around requests and answers, and the
 * functions that turn an answer into a value or an error. Envelope tests send through
 * open_protocol_exchange over a scripted channel and look at what was recorded, while the reader
 * tests mainly hand parsed JSON straight to a reader. A provider's error travels inside the
 * exchange result into the readers, where cancel and estimate give `unsupported` a meaning of its
 * own. The last test shows one description serving later calls.
 */
#include "open_provider/open_protocol.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "open_provider/native_program.hpp"

namespace vop::qpu {
namespace {

// A channel that records each message and answers from a list.
class ScriptedChannel final : public ByteChannel {
public:
    ProviderOr<Json> exchange(const Json& message) override {
        // Recorded before the queue is looked at, so a request that fails still counts in `sent`.
        sent.push_back(message);
        if (answers.empty()) return ProviderError::transport("no answer scripted");
        auto a = std::move(answers.front());
        answers.pop_front();
        return a;
    }
    std::string locator() const override { return "scripted"; }
    void answer(const char* json) { answers.push_back(Json::parse(json)); }
    std::vector<Json> sent;
    std::deque<ProviderOr<Json>> answers;
};

// protocol points at its sibling channel, so a Wire has to stay where it was built; a copy would
// still point at the first one's channel.
struct Wire {
    ScriptedChannel channel;
    OpenProtocol protocol;
    Wire() { protocol.channel = &channel; }
};

// Returns the names in the order the document holds them, so comparisons cover order as well as
// presence.
std::vector<std::string> member_names(const Json& j) {
    std::vector<std::string> out;
    for (auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

TEST(OpenProtocolEnvelope, SettingsLastAndSeedOnlyWhenGiven) {
    Wire w;
    NativeProgram p;
    w.channel.answer(R"({"ok": true, "job": "j"})");
    ASSERT_TRUE(open_protocol_exchange(w.protocol, "submit", program_members(p, 5, std::nullopt)));
    EXPECT_EQ(member_names(w.channel.sent[0]), (std::vector<std::string>{"protocol", "op", "program", "shots"}));
    EXPECT_EQ(w.channel.sent[0]["protocol"], "vop.rodavar.provider/1");
    // Settings come last, after the operation's own members, and were left out above while there
    // were none. The seed of 0 is still sent: what counts is whether one was given, not its value.
    w.protocol.settings["mode"] = "fast";
    w.channel.answer(R"({"ok": true})");
    ASSERT_TRUE(open_protocol_exchange(w.protocol, "submit", program_members(p, 5, 0)));
    EXPECT_EQ(member_names(w.channel.sent[1]), (std::vector<std::string>{"protocol", "op", "program", "shots", "seed", "settings"}));
    EXPECT_EQ(w.channel.sent[1]["seed"], 0);
    EXPECT_EQ(w.channel.sent[1]["program"], write_native_program(p));
}

TEST(OpenProtocolEnvelope, AnswerEnvelope) {
    struct Case { const char* answer; std::string want; };
    const std::string long_message(1000, 'm');
    // An answer without a true or false `ok` is malformed, whatever its shape. Once `ok` is false,
    // a missing or non-text code becomes `internal`, while a readable message is kept beside it.
    const Case cases[] = {
        {R"({"ok": "yes"})", "unexpected answer: an answer carries \"ok\": true or false"},
        {R"([true])", "unexpected answer: an answer carries \"ok\": true or false"},
        {R"({})", "unexpected answer: an answer carries \"ok\": true or false"},
        {R"({"ok": false})", "the provider answered internal: "},
        {R"({"ok": false, "error": {"code": 5, "message": "m"}})", "the provider answered internal: m"},
        {R"({"ok": false, "error": {"code": "busy", "message": "later"}})", "the provider answered busy: later"},
    };
    for (const auto& c : cases) {
        Wire w;
        w.channel.answer(c.answer);
        EXPECT_EQ(open_protocol_exchange(w.protocol, "status", job_members("j")).error().display(), c.want) << c.answer;
    }
    Wire w;
    w.channel.answers.push_back(Json::parse(R"({"ok": false, "error": {"code": "x"}})"));
    // The message is put in after parsing, on the queued element itself. Of its 1000 characters,
    // 400 are kept in `reason`.
    w.channel.answers.back().value()["error"]["message"] = long_message;
    EXPECT_EQ(open_protocol_exchange(w.protocol, "status", job_members("j")).error().reason, std::string(400, 'm'));
    EXPECT_EQ(open_protocol_exchange(w.protocol, "status", job_members("j")).error().display(), "transport: no answer scripted");
}

TEST(OpenProtocolAnswers, UnsupportedPerOperation) {
    // The same refusal is read three ways. The cancel reader turns it into the Unsupported kind,
    // the estimate reader into success with no value, and the bare exchange leaves it a Provider
    // error with the code in `text` and the message in `reason`. So the special meaning belongs to
    // the readers, not to the exchange.
    const char* no = R"({"ok": false, "error": {"code": "unsupported", "message": "no"}})";
    Wire w;
    for (int i = 0; i < 3; ++i) w.channel.answer(no);
    auto cancel = read_cancel_answer(open_protocol_exchange(w.protocol, "cancel", job_members("j")));
    EXPECT_EQ(cancel.error().kind, ProviderError::Kind::Unsupported);
    EXPECT_EQ(cancel.error().display(), "unsupported: no");
    auto estimate = read_estimate_answer(open_protocol_exchange(w.protocol, "estimate", Json::object()));
    ASSERT_TRUE(estimate);
    EXPECT_FALSE(estimate.value());
    auto status = open_protocol_exchange(w.protocol, "status", job_members("j"));
    EXPECT_EQ(status.error().kind, ProviderError::Kind::Provider);
    EXPECT_EQ(status.error().text, "unsupported");
    EXPECT_EQ(status.error().reason, "no");
    EXPECT_EQ(read_cancel_answer(ProviderError::provider("busy", "x")).error().display(), "the provider answered busy: x");
}

TEST(OpenProtocolAnswers, Estimate) {
    auto read = [](const char* json) { return read_estimate_answer(Json::parse(json)); };
    EXPECT_EQ(read(R"({"ok": true})").error().display(), "unexpected answer: estimate: `free` is true or false");
    EXPECT_EQ(read(R"({"ok": true, "free": false})").error().display(),
              "unexpected answer: estimate: a job that is not free has a decimal `amount` and a `currency`");
    auto priced = read(R"({"ok": true, "free": false, "amount": "1.5", "currency": "EUR", "unit": "job",
                           "seconds": 2.5, "note": "n", "at_least": true})").value();
    ASSERT_TRUE(priced);
    EXPECT_EQ(priced->money->amount, "1.5");
    EXPECT_EQ(priced->unit, "job");
    EXPECT_EQ(priced->seconds, 2.5);
    EXPECT_TRUE(priced->at_least);
    // For a free job, a negative time, a non-text unit and an `at_least` are ignored without an
    // error; the same `at_least` is kept for the priced job above.
    auto free = read(R"({"ok": true, "free": true, "seconds": -1, "at_least": true, "unit": 3})").value();
    EXPECT_TRUE(free->free);
    EXPECT_FALSE(free->seconds);
    EXPECT_FALSE(free->at_least);
    EXPECT_FALSE(free->unit);
}

TEST(OpenProtocolAnswers, SubmitAndStatus) {
    EXPECT_EQ(read_submit_answer(Json::parse(R"({"job": "j-1"})")).value(), "j-1");
    for (const char* bad : {R"({"job": ""})", R"({"job": 3})", R"({})"})
        EXPECT_EQ(read_submit_answer(Json::parse(bad)).error().display(), "unexpected answer: submit: the answer names the `job`");
    struct Case { const char* json; std::string want; };
    // queued and running both come back as Waiting. failed and cancelled both come back as Ended,
    // with the word kept in `state`; a reason that is not text reads as empty and does not fail
    // the answer. Status words are matched with their case, so Done is refused.
    const Case cases[] = {
        {R"({"status": "queued"})", "waiting"},
        {R"({"status": "running"})", "waiting"},
        {R"({"status": "done"})", "done"},
        {R"({"status": "failed", "reason": "cold"})", "ended failed cold"},
        {R"({"status": "cancelled", "reason": 4})", "ended cancelled "},
        {R"({"status": "Done"})", "unexpected answer: status: `status` is queued, running, done, failed or cancelled"},
        {R"({})", "unexpected answer: status: `status` is queued, running, done, failed or cancelled"},
    };
    for (const auto& c : cases) {
        auto s = read_status_answer(Json::parse(c.json));
        std::string got = !s ? s.error().display()
                          : s.value().kind == JobStatus::Kind::Waiting ? "waiting"
                          : s.value().kind == JobStatus::Kind::Done    ? "done"
                                                                       : "ended " + s.value().state + " " + s.value().reason;
        EXPECT_EQ(got, c.want) << c.json;
    }
}

TEST(OpenProtocolAnswers, DescribeChecks) {
    // Valid gates and provenance for the cases about something else, so that the member under test
    // is the one to fail.
    const std::string base = R"("native_gates": ["rz", "sx", "x", "cz"], "provenance": "silicon")";
    struct Case { std::string json; std::string want; };
    // Places are numbered from 0, so with 2 qubits the pair [0,2] is out. "all" is expanded to
    // pairs, and 4096 qubits already give 4096 * 4095 / 2 = 8386560 of them. With resonators,
    // `move` must be listed and the chosen set must hold cz, which the gpi set lacks. Entries that
    // are not text, such as the 3 among the gates, are left out of the message.
    const Case cases[] = {
        {R"({"qubits": 0, )" + base + "}", "`qubits` is the device's qubit count"},
        {R"({"qubits": 65536, )" + base + "}", "`qubits` is the device's qubit count"},
        {R"({"qubits": 2, "connectivity": "all", "provenance": "silicon"})", "`native_gates` lists the device's gates"},
        {R"({"qubits": 2, "native_gates": ["h", "cx", 3], "connectivity": "all", "provenance": "silicon"})",
         "the native gates [\"h\", \"cx\"] hold none of the sets the compiler targets: rz sx x cz, prx cz, gpi gpi2 zz, or prx rz xx"},
        {R"({"qubits": 2, "connectivity": [[0, 0]], )" + base + "}", "the pair [0,0] is not two of the device's qubits"},
        {R"({"qubits": 2, "connectivity": [[0, 2]], )" + base + "}", "the pair [0,2] is not two of the device's qubits"},
        {R"({"qubits": 4097, "connectivity": "all", )" + base + "}", "4097 qubits all connected; at most 4096 are taken"},
        {R"({"qubits": 2, "connectivity": "some", )" + base + "}", "`connectivity` is \"all\" or a list of qubit pairs"},
        {R"({"qubits": 2, "connectivity": "all", "native_gates": ["rz", "sx", "x", "cz"], "provenance": "cloud"})",
         "`provenance` is \"silicon\", \"simulator\" or \"emulator\""},
        {R"({"qubits": 3, "resonators": 2, "connectivity": [], )" + base + "}", "`resonators` lists the places that are computational resonators"},
        {R"({"qubits": 3, "resonators": [3], "connectivity": [], )" + base + "}", "the resonator 3 is not one of the device's places"},
        {R"({"qubits": 3, "resonators": [2], "moves": [[0]], "connectivity": [], )" + base + "}", "the move [0] is not [qubit, resonator]"},
        {R"({"qubits": 3, "resonators": [2], "moves": [[0, 2]], "connectivity": [], )" + base + "}",
         "a device with resonators lists move among its native gates"},
        {R"({"qubits": 3, "resonators": [2], "moves": [[0, 2]], "connectivity": [], "native_gates": ["gpi", "gpi2", "zz", "move"], "provenance": "silicon"})",
         "a device with resonators runs move and cz on them; its native gates hold gpi gpi2 zz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_describe_answer(Json::parse(c.json)).error().display(), "unexpected answer: describe: " + c.want) << c.json;

    auto emulator = read_describe_answer(Json::parse(R"({"qubits": 3, "native_gates": ["prx", "cz"], "connectivity": "all",
        "provenance": "emulator", "device": "d1"})")).value();
    EXPECT_EQ(emulator.provenance.text(), "emulator:a provider's emulator");
    EXPECT_EQ(emulator.device, "provider:d1");
    EXPECT_EQ(emulator.basis, NativeBasis::prxcz);
    // Three qubits all connected become 3 * 2 / 2 = 3 pairs, each with the lower number first.
    EXPECT_EQ(description_document(emulator)["connectivity"].dump(), "[[0,1],[0,2],[1,2]]");
    // Places 0 and 1 are qubits and 2 is the resonator; a move is [qubit, resonator].
    auto resonated = read_describe_answer(Json::parse(R"({"qubits": 3, "native_gates": ["prx", "cz", "move"],
        "resonators": [2], "moves": [[0, 2], [1, 2]], "connectivity": [[0, 2], [1, 2]], "provenance": "simulator",
        "simulator": "", "provider": "p"})")).value();
    EXPECT_EQ(resonated.provenance.text(), "simulator:");
    EXPECT_EQ(description_document(resonated)["moves"].dump(), "[[0,2],[1,2]]");
    // The move [2, 2] starts from the resonator. Both numbers are places of the device, and the
    // refusal comes as a Compile error instead of the `unexpected answer` of the cases above.
    auto refused = read_describe_answer(Json::parse(R"({"qubits": 3, "native_gates": ["prx", "cz", "move"],
        "resonators": [2], "moves": [[2, 2]], "connectivity": [], "provenance": "silicon"})"));
    EXPECT_EQ(refused.error().kind, ProviderError::Kind::Compile);
}

TEST(OpenProtocolAnswers, DescribeIsAskedOnceUnlessItFailed) {
    Wire w;
    w.channel.answers.push_back(ProviderError::transport("down"));
    // Too thin to pass read_describe_answer, yet open_protocol_describe takes and keeps it, so the
    // device checks belong to the reader. The failure before it is not kept, which is why three
    // calls send two requests.
    w.channel.answer(R"({"ok": true, "qubits": 1})");
    EXPECT_FALSE(open_protocol_describe(w.protocol));
    EXPECT_TRUE(open_protocol_describe(w.protocol));
    EXPECT_TRUE(open_protocol_describe(w.protocol));
    EXPECT_EQ(w.channel.sent.size(), 2u);
    EXPECT_EQ(w.channel.sent[1]["op"], "describe");
}

}  // namespace
}  // namespace vop::qpu
