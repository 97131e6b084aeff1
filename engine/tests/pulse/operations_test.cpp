// The pulse command's operations: the schedule document with its digests and thinned
// waveforms, the check of a sealed pulse run, the method in the registry and the planner, and
// the lengths the plan measures.
#include <gtest/gtest.h>

#include "dispatch/dispatch.hpp"
#include "json/json_write.hpp"
#include "receipt/text_length.hpp"
#include "planner/planner.hpp"
#include "pulse/job.hpp"
#include "pulse/method.hpp"
#include "pulse/operations.hpp"
#include "pulse/plan.hpp"
#include "pulse/schedule_json.hpp"
#include "receipt/receipt.hpp"

namespace vop::pulse {
namespace {

// These tests cover the operations around a pulse run. A program becomes a schedule document with
// digests, a request is planned, run and sealed with a receipt, and check_pulse_job then repeats
// the run and compares. The digests and signatures are compared exactly, so the tests depend on
// output that is the same byte for byte each time. The registry, the planner and the text length
// functions are tested at the end. The program here plays 20 samples on qubit 0 and then captures
// for 100.
const std::string operations_pi_pulse =
    "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); port a0; frame r0 = newframe(a0, 5.0e9, 0); }\n"
    "defcal x $0 { play(f0, constant(1, 20dt)); }\n"
    "defcal measure $0 -> bit { return capture_v2(r0, 100dt); }\nbit c;\nx $0;\nc = measure $0;\n";

// The seed is fixed, so each call gives the same key. Without that, two sealed runs of one request
// could not be compared as text.
SigningKey test_key() {
    std::array<std::uint8_t, 32> seed{};
    seed[0] = 7;
    return signing_key_from_seed(seed);
}

// The names come out in the object's own iteration order, so comparing lists checks the order of
// the members as well as their presence.
std::vector<std::string> names_of(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// A pulse run sealed as a host returns it.
Json sealed_run(const Json& request) {
    // The checks here are EXPECT and not ASSERT, because ASSERT returns without a value and cannot
    // be used in a function that returns one.
    auto plan = plan_pulse_run(request, ~std::uint64_t{0});
    EXPECT_TRUE(plan) << plan.error();
    auto result = registry::run_job_request(request, *plan);
    EXPECT_TRUE(result) << result.error();
    Json document = *result;
    // The receipt is made from the result as it was before the receipt is added, so whoever
    // verifies it must take the receipt out first.
    document["receipt"] = sign_receipt(test_key(), request, *result);
    return Json{{"request", request}, {"result", document}};
}

TEST(PulseOperations, TheScheduleDocument) {
    // A method that is not even text does not stop the schedule operation, while shots, in the
    // next test, is refused as unknown.
    auto doc = run_pulse_op("schedule", Json{{"qasm", operations_pi_pulse}, {"method", 12}});
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(names_of(*doc), (std::vector<std::string>{"dt_ns", "duration", "duration_ns", "grammar", "ports", "frames",
                                                        "waveforms", "instructions", "calls", "bits", "qubits", "answer",
                                                        "diagnostics", "calibration", "engine", "schema"}));
    // The measurement follows the gate on the same qubit, so the lengths add up: 20 + 100 samples.
    EXPECT_EQ((*doc)["duration"], 120);
    EXPECT_EQ((*doc)["qubits"], Json::parse("[0]"));
    EXPECT_EQ((*doc)["instructions"][1]["bit"], "c");
    EXPECT_EQ((*doc)["schema"], "vop.rodavar.pulse/1");
    // This digest is of the program text as sent, so even a changed space in the source gives
    // another value.
    EXPECT_EQ((*doc)["calibration"]["program"], blake3_hex(operations_pi_pulse));
}

TEST(PulseOperations, RefusalsOfTheOperations) {
    // The operation name is matched by case. The number 9007199254740992 is 2^53, one past the
    // limit, and its refusal wins over the unknown name "nothing", so numbers are checked before
    // the operation is looked up.
    const std::vector<std::tuple<std::string, Json, std::string>> cases = {
        {"Schedule", Json::object(), "no pulse call Schedule: schedule or check [J040]"},
        {"schedule", Json{{"qasm", operations_pi_pulse}, {"shots", 10}}, "\"shots\": a schedule takes qasm and pulse [J040]"},
        {"schedule", Json::object(), "a job needs \"qasm\": a pulse program (OpenPulse calibrations on physical qubits) [J001]"},
        {"nothing", Json{{"n", 9007199254740992ULL}},
         "`n`: a whole number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader "
         "reads it alike and the receipt binds it [J005]"},
        {"check", Json::object(), "expected a pulse job as a host returns it: {\"request\", \"result\"}, the result with its receipt [J040]"},
        {"check", Json{{"request", {{"method", "statevector"}}}, {"result", Json::object()}},
         "the job is not a pulse run: its request's method is not \"pulse\" [J040]"},
        {"check", Json{{"request", {{"method", "pulse"}}}, {"result", Json::object()}}, "the result carries no receipt"},
    };
    for (const auto& [op, request, message] : cases) {
        auto doc = run_pulse_op(op, request);
        ASSERT_FALSE(doc) << op;
        EXPECT_EQ(doc.error(), message) << op;
    }
}

// Every kind of instruction, shared and fresh waveforms, parameters and a bit: the schedule's
// digest stays the one written here, whatever way its text is produced.
const std::string every_kind =
    "OPENQASM 3.0;\ndefcalgrammar \"openpulse\";\n"
    "cal { port d0; port d1; port m0; port a0; frame f0 = newframe(d0, 5.1e9, 0.25);\n"
    "frame f1 = newframe(d1, 4.9e9, -1); frame g0 = newframe(m0, 7e9, 0); frame r0 = newframe(a0, 7e9, 0);\n"
    "waveform w = {0.1, 0.2im, -0.3 + 0.1im}; }\n"
    "defcal rx(float theta) $0 { play(f0, drag(0.3 * theta, 40dt, 8dt, 0.2)); shift_phase(f0, theta / 3); }\n"
    "defcal cx $0, $1 { set_frequency(f1, 4.95e9); play(f1, w); barrier f0, f1; shift_frequency(f0, -1e6); "
    "play(f0, gaussian_square(0.2, 64dt, 32dt, 8dt)); set_phase(f1, 1.5); delay[7dt] f1; }\n"
    "defcal measure $0 -> bit { play(g0, constant(0.05, 30dt)); return capture_v2(r0, 30dt); }\n"
    "bit[2] c;\nrx(0.5) $0;\ncx $0, $1;\nrx(0.5) $0;\nbarrier $0, $1;\ndelay[12dt] $1;\nc[1] = measure $0;\n"
    "cal { play(f1, sine(0.1, 20dt, 1e8, 0.5)); }\n";

TEST(PulseOperations, TheScheduleDigestIsPinned) {
    auto doc = schedule_document(Json{{"qasm", every_kind}});
    ASSERT_TRUE(doc) << doc.error();
    // A change to a member's name, the order of members or the way numbers are written moves this
    // digest, even when the schedule means the same.
    EXPECT_EQ((*doc)["calibration"]["schedule"], "b0c05be68a90236395fca492e494e1348dab77d246bc7858c091bfa7a0886f65");
    EXPECT_EQ((*doc)["calibration"]["calibrations"], "04143407816fd7d7073324aa3fd3a5159631bbb0362512e76fdb2b6774592fa1");
    // The digested text is written straight from the schedule, as the tree's compact text.
    for (const std::string& text : {every_kind, operations_pi_pulse, std::string("OPENQASM 3.0;"),
                                    std::string("cal { port d0; frame f = newframe(d0, 5.0e9, 0); waveform "
                                                "\u03c0w = constant(0.5im * \u03c0, 3dt); play(f, \u03c0w); "
                                                "play(f, gaussian(1, 5dt, \u03c0 * 1dt)); }")}) {
        const Json request{{"qasm", text}};
        auto options = read_pulse_options(request);
        ASSERT_TRUE(options);
        auto program = read_job_program(request, *options);
        ASSERT_TRUE(program) << program.error();
        // There are two ways to the same text, one straight from the schedule and one through the
        // Json tree. They must agree on an empty schedule and on names outside ASCII too, or the
        // digest would depend on the path taken.
        EXPECT_EQ(schedule_text(program->second), compact_json_text(schedule_json(program->second))) << text;
    }
    // The whole document, byte for byte, and a thinned one.
    EXPECT_EQ(blake3_hex(compact_json_text(*doc)), "d093b5de78cdf61e7c7ac3ca69b17045b3eb48c273efc1cdd7a3acc2a1560f33");
    std::string cal = "cal { port d0; frame f = newframe(d0, 5.0e9, 0.5);";
    // The lengths add up to 65565, just over the 65536 samples that a document shows whole, so
    // this one is thinned.
    for (int length : {5000, 3, 59537, 1025}) cal += " play(f, gaussian(0.5, " + std::to_string(length) + "dt, 300dt));";
    cal += " }";
    auto thinned = schedule_document(Json{{"qasm", cal}});
    ASSERT_TRUE(thinned) << thinned.error();
    ASSERT_TRUE(thinned->contains("decimated"));
    EXPECT_EQ(blake3_hex(compact_json_text(*thinned)), "32d4fde1d69c83063db5913eee6559e14104d776494e3d716ffa8af8a546e48f");
}

TEST(PulseOperations, LongWaveformsAreThinnedButDigestedWhole) {
    std::string cal = "cal { port d0; frame f = newframe(d0, 5.0e9, 0);";
    for (int length : {5000, 1025, 2048, 100, 57364}) cal += " play(f, constant(0.5, " + std::to_string(length) + "dt));";
    cal += " }";
    auto doc = schedule_document(Json{{"qasm", cal}});
    ASSERT_TRUE(doc) << doc.error();
    const Json& w = (*doc)["waveforms"];
    // Each pair is the step k and the samples left. The values fit the smallest k that leaves at
    // most 1024: 5000 samples at k = 5 leave 1000, where k = 4 would leave 1250. For 57364, k = 56
    // would leave 1025, so k is 57 and 1007 remain. A waveform of 100 keeps them all.
    const std::vector<std::pair<int, int>> expected = {{5, 1000}, {2, 513}, {2, 1024}, {1, 100}, {57, 1007}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(w[i]["samples_every"], expected[i].first) << i;
        EXPECT_EQ(w[i]["samples"].size(), std::size_t(expected[i].second)) << i;
    }
    EXPECT_EQ((*doc)["decimated"],
              "the waveforms hold 65537 samples, more than 65536: each is drawn from every k-th sample (samples_every), "
              "which a run does not do");
    // The digests are of the whole schedule, as a run writes them.
    const Json request{{"qasm", cal}};
    auto options = read_pulse_options(request);
    ASSERT_TRUE(options);
    auto program = read_job_program(request, *options);
    ASSERT_TRUE(program);
    // Thinning must not reach the digests. They are worked out again here from the full schedule,
    // so they still match those of a run.
    EXPECT_EQ((*doc)["calibration"], calibration_digests(cal, program->second));
    EXPECT_EQ((*doc)["calibration"]["schedule"], blake3_hex(compact_json_text(schedule_json(program->second))));
    // One sample fewer makes the total exactly 65536, which is still allowed, so the document
    // comes back whole and without samples_every.
    cal.replace(cal.find("57364"), 5, "57363");
    auto whole = schedule_document(Json{{"qasm", cal}});
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->contains("decimated"));
    EXPECT_FALSE((*whole)["waveforms"][0].contains("samples_every"));
}

TEST(PulseOperations, ACheckOfASealedRunVerifies) {
    const Json job = sealed_run(Json{{"qasm", operations_pi_pulse}, {"method", "pulse"}, {"shots", 100}});
    auto check = check_pulse_job(job);
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ((*check)["verified"], true) << check->dump();
    EXPECT_EQ((*check)["differences"], Json::array());
    // The check computes the density hash again, so equal values mean that the second run reached
    // the same final state.
    EXPECT_EQ((*check)["density_hash"]["given"], (*check)["density_hash"]["recomputed"]);
    EXPECT_TRUE((*check)["statement"].get<std::string>().ends_with("bit for bit"));
    // The same run twice gives the same document.
    EXPECT_EQ(sealed_run(job["request"]).dump(), job.dump());

    // Two members of the result are changed after sealing. The signature then fails, and the
    // comparison with the new run also names each changed member by its path.
    Json edited = job;
    edited["result"]["pulse"]["density_hash"] = "00";
    edited["result"]["method"] = "pulsed";
    auto differs = check_pulse_job(edited);
    ASSERT_TRUE(differs);
    EXPECT_EQ((*differs)["verified"], false);
    EXPECT_EQ((*differs)["signature"], false);
    EXPECT_EQ((*differs)["differences"], Json::parse(R"(["method", "pulse.density_hash"])"));
    EXPECT_EQ((*differs)["statement"], "the receipt does not verify: the result is not the one its key sealed");
}

TEST(PulseOperations, TheCommandSealsItsAnswer) {
    // The parser is handed in by the caller, so the test passes a plain one that returns what
    // Json::parse gives.
    const std::string text = run_pulse_command(test_key(), "schedule", Json{{"qasm", operations_pi_pulse}}.dump(),
                                               [](std::string_view t) -> Result<Json> { return Json::parse(t); });
    const Json answer = Json::parse(text);
    EXPECT_EQ(names_of(answer["result"]).back(), "receipt");
    // An empty answer from verify_receipt means that it found nothing wrong. The lambda removes
    // the receipt from a copy first, because the signature covers the result without it.
    EXPECT_TRUE(verify_receipt(answer["request"], [&] {
                    Json r = answer["result"];
                    r.erase("receipt");
                    return r;
                }(), answer["result"]["receipt"]).empty());
    const std::string refused = run_pulse_command(test_key(), "Schedule", "{}",
                                                  [](std::string_view t) -> Result<Json> { return Json::parse(t); });
    // A refusal is returned as an error object alone, with neither a request nor a receipt beside
    // it.
    EXPECT_EQ(refused, R"({"error":"no pulse call Schedule: schedule or check [J040]"})");
}

TEST(PulseMethodEntry, RegisteredThirteenthAndPlannedByName) {
    const auto& methods = registry::builtin_registry().methods;
    ASSERT_EQ(methods.size(), 13u);
    // The position is part of the test, so a method added before this one fails here, and one
    // added after it fails the size check above.
    EXPECT_EQ(methods[12].name, "pulse");
    EXPECT_EQ(names_of(pulse_method().descriptor()), (std::vector<std::string>{"options", "accuracy", "circuits", "answers"}));
    for (auto kind : {run::JobKind::Noisy, run::JobKind::Counts, run::JobKind::Expectations, run::JobKind::Amplitudes}) {
        // No rank for these kinds of job means that the planner does not pick the method by itself
        // for them; a request has to name it, as the next one does.
        EXPECT_FALSE(pulse_method().auto_rank(kind));
    }
    const Json request{{"qasm", operations_pi_pulse}, {"method", "pulse"}};
    auto plan = planner::plan_request(registry::builtin_registry(), request, 1ULL << 34);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->method, "pulse");
    run::RunInput input;
    // The input holds a pointer, so the request must outlive each use of it. The same input is
    // later pointed at the refused request.
    input.request = &request;
    input.memory = 1ULL << 34;
    auto source = pulse_method().plan_source(input);
    ASSERT_TRUE(std::holds_alternative<run::SourcePlan>(source));
    // The answer is planned at more than 16384 bytes, even for this short schedule.
    EXPECT_GT(std::get<run::SourcePlan>(source).answer_bytes, 16384u);
    const Json refused{{"qasm", "qubit q;"}, {"method", "pulse"}};
    input.request = &refused;
    auto message = pulse_method().plan_source(input);
    ASSERT_TRUE(std::holds_alternative<Error>(message));
    // plan_source returns either a plan or an error in one variant. A program that cannot be read
    // gives the reader's own message, with its line number in front.
    EXPECT_EQ(std::get<Error>(message).message.rfind("line 1: ", 0), 0u);
}

TEST(JsonLengths, CompactTextAndStrings) {
    // The lengths must equal those of the compact text without spaces. The string "x\n" counts
    // five: two quotes, the x, and two for the escaped newline.
    EXPECT_EQ(json_text_length(Json::parse(R"({"a":[1,true,null,"x\n"]})")), 25u);
    // The sum is the two quotes, one for the a, two for the escaped quote, and six for the control
    // character, written as a backslash, u and four digits.
    EXPECT_EQ(json_string_length("a\"\x01"), 2u + 1 + 2 + 6);
    EXPECT_EQ(json_text_length(Json(0.1)), 3u);
    EXPECT_EQ(json_text_length(Json::parse("[]")), 2u);
    // Lengths are in bytes: the accented letter takes two in UTF-8 and is not escaped, and the
    // quotes add two.
    EXPECT_EQ(json_text_length(Json(std::string("é"))), 4u);
}

}  // namespace
}  // namespace vop::pulse
