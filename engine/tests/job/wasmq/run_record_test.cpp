// The run record rules 20 to 35 and the envelope size, on changes to the clean pair; rule 35's
// digest is held to b3sum over the same bytes.
#include "job/wasmq/run_record.hpp"

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "receipt/receipt.hpp"
#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
using wasmq_test::with;
using wasmq_test::without;
namespace wq = vop::wasmq;

Texts run_texts(const Json& request, const Json& result) {
    Texts texts;
    // Presence is passed beside the value, so the check is told outright whether the request holds
    // a contract and need not infer it from a null.
    wq::check_wasmq_run(wq::member(request, "wasmq"), wq::has_member(request, "wasmq"), result, texts);
    return texts;
}

// The clean result stopped by the given fault after 3 of 4 shots.
Json stopped(const char* fault_json, std::uint64_t callouts = 2) {
    Json r = wasmq_test::clean_result();
    r["status"] = "fault";
    r["shots_run"] = 3;
    // In a call's fault this total includes the call that was stopped. The default of 2 therefore
    // leaves one call that returned, which keeps rule 35 out of the cases that are not about it.
    r["callouts"] = callouts;
    // With no callout records rule 20 has nothing to add up; a test of that rule puts its own
    // record back.
    r["fuel"]["callouts"] = Json::object();
    r["fault"] = Json::parse(fault_json);
    return r;
}

// For n calls that returned, rule 20 bounds their fuel twice. It lies between n and n times max,
// so 3 calls of max 10 allow 3 to 30. One call must also have used max itself and the others at
// least 1: with max 15 that needs 17 and 20 is enough, with max 19 it needs 21 and 20 is too
// little.
TEST(WasmqRunRecord, CalloutFuel) {
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    const auto record = [&](const char* json) { return with(r, "/fuel/callouts/rz", Json::parse(json)); };
    // A record counts the stopped call too, so the check first takes off that call and its 4 fuel.
    // Of 3 calls with 24 fuel, 2 with 20 remain, just within twice 10. Of 3 calls with 14 fuel and
    // max 12, 2 with 10 remain; the stopped call used only 4, so a returned one must have used 12,
    // which does not fit.
    const Json in_call = stopped(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 4,
                                     "callout": "rz"})");
    const auto stopped_record = [&](const char* json) { return with(in_call, "/fuel/callouts/rz", Json::parse(json)); };
    const struct {
        const char* name;
        Json result;
        Texts want;
    } cases[] = {
        {"clean", r, {}},
        {"each at most max", record(R"({"calls": 3, "fuel": 30, "max": 10})"), {}},
        {"past n times max", record(R"({"calls": 3, "fuel": 31, "max": 10})"),
         {"rule 20: callout rz's 3 calls that returned used 31, where each uses 1 to its max, 10"}},
        {"fewer than one each", record(R"({"calls": 3, "fuel": 2, "max": 10})"),
         {"rule 20: callout rz's 3 calls that returned used 2, where each uses 1 to its max, 10"}},
        {"max and two ones fit", record(R"({"calls": 3, "fuel": 20, "max": 15})"), {}},
        {"max and two ones do not fit", record(R"({"calls": 3, "fuel": 20, "max": 19})"),
         {"rule 20: callout rz's 3 calls that returned used 20, less than its max, 19, used by one of them, and 1 for each "
          "other"}},
        {"calls text", record(R"({"calls": "3", "fuel": 30, "max": 10})"),
         {"rule 20: callout rz's \"3\" calls that returned used 30, where each uses 1 to its max, 10"}},
        {"max absent", record(R"({"calls": 3, "fuel": 30})"),
         {"rule 20: callout rz's 3 calls that returned used 30, where each uses 1 to its max, null"}},
        {"stopped call alone", stopped_record(R"({"calls": 1, "fuel": 4, "max": 4})"), {}},
        {"stopped call used more than its record", stopped_record(R"({"calls": 1, "fuel": 3, "max": 4})"),
         {"rule 20: callout rz's 0 calls that returned used 3 less the stopped call's, where each uses 1 to its max, 4"}},
        {"stopped call and returned ones", stopped_record(R"({"calls": 3, "fuel": 24, "max": 10})"), {}},
        {"stopped short of max, no room for max", stopped_record(R"({"calls": 3, "fuel": 14, "max": 12})"),
         {"rule 20: callout rz's 2 calls that returned used 10, less than its max, 12, used by one of them, and 1 for each "
          "other"}},
    };
    for (const auto& t : cases) EXPECT_EQ(run_texts(q, t.result), t.want) << t.name;
}

TEST(WasmqRunRecord, InstanceFloorWithAFaultInTheSecondModule) {
    // Two modules with one prior of 10 bytes each (13 fuel a prior), 4 shots done, state
    // "shot", a fault while making the second module: 4 × (26 + 1) + 26 = 134.
    Json q = wasmq_test::clean_request();
    // A copy of the first module with its prior, so both cost the same to make.
    Json second = q["wasmq"]["modules"][0];
    second["name"] = "m1";
    q["wasmq"]["modules"].push_back(second);
    Json r = wasmq_test::clean_result();
    r["status"] = "fault";
    // The clean result has 4 shots run, so a fifth is needed for the fault in shot 4 to fall in.
    r["shots"] = 5;
    r["fault"] = Json::parse(R"({"reason": "unreachable", "shot": 4, "phase": "init", "module": "m1", "fuel": 1})");
    // The fault's 1 fuel has to fit into what the instances used above the floor of 134. With 135
    // there is 1 left and it passes; with 134 nothing is left and rule 25 objects; 133 is below
    // the floor itself, so rule 21 objects first.
    EXPECT_EQ(run_texts(q, with(r, "/fuel/instances", 135)), Texts{});
    EXPECT_EQ(run_texts(q, with(r, "/fuel/instances", 134)),
              Texts{"rule 25: a fault after 1 fuel outside a call, past the instances' 134 less the 134 the calls before it "
                    "took"});
    EXPECT_EQ(run_texts(q, with(r, "/fuel/instances", 133)),
              (Texts{"rule 21: the instances' fuel, 133, is less than the 134 making 4 whole sets of instances, and the part "
                     "a fault stopped, took at least",
                     "rule 25: a fault after 1 fuel outside a call, past the instances' 133 less the 134 the calls before it "
                     "took"}));
    // A value that is no count fails both rules and is quoted in the messages as it stands.
    EXPECT_EQ(run_texts(q, with(r, "/fuel/instances", "x")),
              (Texts{"rule 21: the instances' fuel, \"x\", is less than the 134 making 4 whole sets of instances, and the "
                     "part a fault stopped, took at least",
                     "rule 25: a fault after 1 fuel outside a call, past the instances' \"x\" less the 134 the calls before it "
                     "took"}));
}

// Each fault must name a place where it can happen. The bad_result cases use 2 fuel because rule
// 34 charges that reason 2 at least, and 1 would add a second message. The last case breaks two
// rules: instances of the first shot are made before any callout, and 0 shots leave room for 0
// callouts, not 5.
TEST(WasmqRunRecord, WhereAFaultSits) {
    Json q = wasmq_test::clean_request();
    // In this state one instance serves the whole run and is made in shot 0, so a fault while
    // seeding in shot 2 has no place.
    const Json job_state = with(q, "/wasmq/run/state", "job");
    const Json no_priors = with(q, "/wasmq/modules/0/priors", Json::array());
    const struct {
        const char* name;
        Json request;
        Json result;
        Texts want;
    } cases[] = {
        {"call fault on its module",
         q, stopped(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 1, "callout": "rz"})"), {}},
        {"call fault of a callout the contract lacks",
         q, stopped(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 1, "callout": "cx"})"),
         {"rule 22: a call's fault in \"m0\", not the module of the callout \"cx\""}},
        {"call fault in another module",
         q, stopped(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m1", "fuel": 1, "callout": "rz"})"),
         {"rule 22: a call's fault in \"m1\", not the module of the callout \"rz\""}},
        {"prior fault in a module with priors",
         q, stopped(R"({"reason": "unreachable", "shot": 3, "phase": "prior", "module": "m0", "fuel": 1})"), {}},
        {"prior fault in a module without",
         no_priors, stopped(R"({"reason": "unreachable", "shot": 3, "phase": "prior", "module": "m0", "fuel": 1})"),
         {"rule 23: a fault while a prior is passed, in \"m0\", which has none"}},
        {"bad_result while seeding",
         q, stopped(R"({"reason": "bad_result", "shot": 3, "phase": "seed", "module": "m0", "fuel": 2})"),
         {"rule 24: a bad_result in phase \"seed\", which passes and returns nothing"}},
        {"bad_result without a phase", q, stopped(R"({"reason": "bad_result", "shot": 3, "module": "m0", "fuel": 2})"),
         {"rule 24: a bad_result in phase null, which passes and returns nothing"}},
        {"bad_result in a call",
         q, stopped(R"({"reason": "bad_result", "shot": 3, "phase": "call", "module": "m0", "fuel": 2, "callout": "rz"})"), {}},
        {"one instance made late",
         job_state, stopped(R"({"reason": "unreachable", "shot": 2, "phase": "seed", "module": "m0", "fuel": 1})"),
         {"rule 26: a fault making the run's one instance in shot 2, where it is made in shot 0"}},
        {"first shot's instances after callouts",
         q, with(stopped(R"({"reason": "unreachable", "shot": 0, "phase": "seed", "module": "m0", "fuel": 1})", 5),
                 "/shots_run", 0),
         {"rule 27: a fault making the first shot's instances, after 5 callouts",
          "rule 32: 5 callouts in 0 shots of at most 2097152 steps"}},
    };
    for (const auto& t : cases) EXPECT_EQ(run_texts(t.request, t.result), t.want) << t.name;
}

// A fault of the run's budget needs the run's fuel used up and a stretch still below its own
// limit: 100 of 100 fails, 99 passes. Without a phase the stretch has no limit of its own. A fault
// of the instance's or call's budget must have reached that limit, so 7 of 500 fails. Rule 34 sets
// a least charge by reason: 788 for stack_exhausted, 2 for bad_result, 1 for the others, and none
// when the reason is absent.
TEST(WasmqRunRecord, FuelFaults) {
    Json q = wasmq_test::clean_request();
    // Makes the call's limit, 100, differ from the instance's 500, so the messages show which one
    // was read.
    q["wasmq"]["run"]["fuel"]["per_call"] = 100;
    // By default the whole run budget of 100000 is used, as a fault of that budget requires; the
    // case with 99 overrides it.
    const auto fault = [](const char* json, std::uint64_t used = 100000) {
        Json r = stopped(json);
        r["fuel"]["callouts"] = Json::object();
        r["fuel"]["used"] = used;
        return r;
    };
    const struct {
        const char* name;
        Json result;
        Texts want;
    } cases[] = {
        {"run budget at the stretch's limit",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 100, "callout": "rz",
                   "budget": "run"})"),
         {"rule 28: a fuel fault of the run's budget, after 100 fuel in a stretch whose own limit is 100, with 100000 of "
          "100000 used"}},
        {"run budget below the stretch's limit",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 99, "callout": "rz",
                   "budget": "run"})"),
         {}},
        {"run budget not used up",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "module": "m0", "fuel": 5, "budget": "run"})", 99),
         {"rule 28: a fuel fault of the run's budget, after 5 fuel in a stretch whose own limit is none, with 99 of 100000 "
          "used"}},
        {"run budget without a phase", fault(R"({"reason": "fuel_exhausted", "shot": 3, "module": "m0", "fuel": 5,
                                                 "budget": "run"})"),
         {}},
        {"instance budget short",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "init", "module": "m0", "fuel": 7, "budget": "instance"})"),
         {"rule 28: a fuel fault after 7 fuel, where the instance's limit is 500"}},
        {"call budget short",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 7, "callout": "rz",
                   "budget": "call"})"),
         {"rule 28: a fuel fault after 7 fuel, where the call's limit is 100"}},
        {"call budget used up",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 100, "callout": "rz",
                   "budget": "call"})"),
         {}},
        {"stack after 787",
         fault(R"({"reason": "stack_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 787, "callout": "rz"})"),
         {"rule 34: a fault of \"stack_exhausted\" after 787 fuel, where it is charged 788 at least"}},
        {"stack after 788",
         fault(R"({"reason": "stack_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 788, "callout": "rz"})"),
         {}},
        {"fuel fault after 0",
         fault(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 0, "callout": "rz",
                   "budget": "call"})"),
         {"rule 28: a fuel fault after 0 fuel, where the call's limit is 100"}},
        {"bad result after 1",
         fault(R"({"reason": "bad_result", "shot": 3, "phase": "call", "module": "m0", "fuel": 1, "callout": "rz"})"),
         {"rule 34: a fault of \"bad_result\" after 1 fuel, where it is charged 2 at least"}},
        {"other reason after 0",
         fault(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 0, "callout": "rz"})"),
         {"rule 34: a fault of \"unreachable\" after 0 fuel, where it is charged 1 at least"}},
        {"reason not a text after 0",
         fault(R"({"reason": 5, "shot": 3, "phase": "call", "module": "m0", "fuel": 0, "callout": "rz"})"),
         {"rule 34: a fault of 5 after 0 fuel, where it is charged 1 at least"}},
        {"no reason after 0", fault(R"({"shot": 3, "phase": "call", "module": "m0", "fuel": 0, "callout": "rz"})"), {}},
    };
    for (const auto& t : cases) EXPECT_EQ(run_texts(q, t.result), t.want) << t.name;
}

TEST(WasmqRunRecord, OutcomeAndCallBounds) {
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    Json wide = Json::object();
    // One past 1048576. Four shots of this length stay far below the bound on all results
    // together, so just the first bound is broken.
    wide[std::string(1048577, '0')] = 4;
    EXPECT_EQ(run_texts(q, with(r, "/counts", wide)),
              Texts{"rule 29: outcomes of 1048577 bits, past the 1048576 a program holds"});
    Json long_counts = Json::object();
    long_counts[std::string(1000000, '1')] = 4;
    // 300 times 1000000 is 300000000, past 268435456, while one outcome stays within its own
    // bound. The shots are taken from the contract: the result still says 4.
    EXPECT_EQ(run_texts(with(q, "/wasmq/run/shots", 300), with(r, "/counts", long_counts)),
              Texts{"rule 29: 300 shots of 1000000 bits, past the 268435456 bits a run's results hold"});
    // Characters, not bytes: a key of 1048576 two-byte characters is within the first bound.
    Json wide_chars = Json::object();
    std::string twobyte;
    // Two bytes in UTF-8, so the key takes 2097152 bytes and would break the bound if bytes were
    // counted.
    for (int i = 0; i < 1048576; ++i) twobyte += "\u00e9";
    wide_chars[twobyte] = 4;
    EXPECT_EQ(run_texts(with(q, "/wasmq/run/shots", 1), with(r, "/counts", wide_chars)), Texts{});

    EXPECT_EQ(run_texts(q, with(r, "/callouts", 4 * 2097152)), Texts{});
    EXPECT_EQ(run_texts(q, with(r, "/callouts", 4 * 2097152 + 1)),
              Texts{"rule 32: 8388609 callouts in 4 shots of at most 2097152 steps"});
    // A fault inside a call adds the shot it stopped to the shots run, so 0 shots run still allow
    // the callouts of 1 shot.
    Json first_call = stopped(R"({"reason": "unreachable", "shot": 0, "phase": "call", "module": "m0", "fuel": 1,
                                  "callout": "rz"})");
    first_call["shots_run"] = 0;
    first_call["fuel"]["callouts"] = Json::object();
    EXPECT_EQ(run_texts(q, with(first_call, "/callouts", 2097152)), Texts{});
    EXPECT_EQ(run_texts(q, with(first_call, "/callouts", 2097153)),
              Texts{"rule 32: 2097153 callouts in 1 shots of at most 2097152 steps"});
}

TEST(WasmqRunRecord, HostWorkAgainstItsFormula) {
    Json q = wasmq_test::clean_request();
    // Large enough for rule 30 through the term 131072 times the bytes, which alone is
    // 5242880000000, and still below the envelope limit of rule 31, so one text is expected.
    q["wasmq"]["modules"][0]["bytes"] = 40000000;
    const Json r = wasmq_test::clean_result();
    // I = 4 shots, one module with one prior, Q = 2, C = 8, J = 100000.
    const std::uint64_t w = 4 * (4096 + 8192 * 1 + 40000000ull) + 2 * 2 * 1 * 4 + 131072ull * 40000000 + 4097 * 8 + 8 * 100000;
    EXPECT_EQ(run_texts(q, r), Texts{"rule 30: at least " + std::to_string(w) +
                                     " operations of a host's work, past the 4398046511104 a run asks"});
    // Past 2^64 the figure goes on in 128 bits.
    q["wasmq"]["modules"][0]["bytes"] = 9007199254740991ull;
    // The instances are now made once, so the first term of the sum is taken once and not 4 times;
    // the other terms keep their form.
    q["wasmq"]["run"]["state"] = "job";
    const unsigned __int128 b = 9007199254740991ull;
    const unsigned __int128 big = (4096 + 8192 + b) + 16 + 131072 * b + 4097 * 8 + 8 * 100000;
    const Texts texts = run_texts(q, r);
    // Stops the test before texts[0] is read from an empty list. Only the first text is compared,
    // since a module of this size also breaks the envelope's limit.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "rule 30: at least " + vop::wasmq::decimal(big) +
                            " operations of a host's work, past the 4398046511104 a run asks");
}

// Passing a prior costs 3 fuel more than its bytes, as with the 13 for 10 bytes above. So 498
// bytes need 501 and miss the limit of 500, while 497 need exactly 500.
TEST(WasmqRunRecord, PriorsPassedWhole) {
    Json q = wasmq_test::clean_request();
    q["wasmq"]["modules"][0]["priors"][0]["bytes"] = 498;
    // Four sets of instances spend 2004 on a prior of 498 bytes, so the instances' fuel is raised
    // to keep rule 21 silent.
    const Json r = with(wasmq_test::clean_result(), "/fuel/instances", 3000);
    EXPECT_EQ(run_texts(q, r), Texts{"rule 33: a prior of 498 bytes passed whole, past the 500 a lifecycle call is given"});
    q["wasmq"]["modules"][0]["priors"][0]["bytes"] = 497;
    EXPECT_EQ(run_texts(q, r), Texts{});
    // An absent limit is read as 0, which no longer admits the prior that just passed.
    EXPECT_EQ(run_texts(without(q, "/wasmq/run/fuel/per_instance"), r),
              Texts{"rule 33: a prior of 497 bytes passed whole, past the 0 a lifecycle call is given"});
}

TEST(WasmqRunRecord, EnvelopeSize) {
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    const std::size_t canon = vop::canonical_json(q["wasmq"]).size();
    const wq::EnvelopeSize size = wq::wasmq_envelope_size(q["wasmq"], true, r);
    // Content is the declared sizes of program, module and prior; the total adds a fixed part of
    // 215 and the contract's canonical text.
    EXPECT_EQ(size.content, 100u + 1000 + 10);
    EXPECT_EQ(size.total, 1110u + 212 + 1 + 1 + 1 + canon);
    // Without a contract both the content and the canonical text drop out, and just the fixed part
    // is left.
    const wq::EnvelopeSize bare = wq::wasmq_envelope_size(nullptr, false, r);
    EXPECT_EQ(bare.content, 0u);
    EXPECT_EQ(bare.total, 212u + 1 + 1 + 1);

    // The program alone now equals the limit, so whatever else the envelope holds takes it past.
    // The canonical text is measured again because the longer number lengthens it.
    Json big = with(q, "/wasmq/program/bytes", 134217728);
    const std::size_t big_canon = vop::canonical_json(big["wasmq"]).size();
    const std::uint64_t content = 134217728ull + 1010;
    EXPECT_EQ(run_texts(big, r), Texts{"rule 31: an envelope of " + std::to_string(content + 215 + big_canon) + " bytes (" +
                                       std::to_string(content) +
                                       " of program, modules and priors), past the 134217728 an envelope holds"});
}

// b3sum's digits for the bytes, or nothing when the tool is missing.
std::optional<std::string> run_record_b3sum_of(const std::string& bytes) {
    // The process id keeps test processes running side by side from writing to one another's file.
    const std::string path = ::testing::TempDir() + "wasmq_transcript_" + std::to_string(::getpid()) + ".bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // b3sum opens the file. A named stream could still hold the bytes in its buffer.
    std::ofstream(path, std::ios::binary) << bytes;
    // A missing tool does not make popen fail, since the shell itself starts; it shows as a
    // nonzero exit status below.
    FILE* pipe = ::popen(("b3sum --no-names '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    char line[80] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose stands first in the condition so that the pipe is closed and the child waited for
    // even when nothing was read.
    if (::pclose(pipe) != 0 || !read) return std::nullopt;
    return std::string(line, 64);
}

std::string le64(std::uint64_t v) {
    // Lowest byte first whatever the host's own order: 3 becomes the byte 03 and seven zero bytes.
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(WasmqRunRecord, TranscriptOfNoReturnedCallMatchesB3sum) {
    const std::string tag = std::string("vop:wasmq-transcript") + '\x01';
    const auto plain = run_record_b3sum_of(tag);
    // After the tag a fault adds the word "fault", the shot, the reason and the fuel. Shot 3,
    // "unreachable" and 4 must match the fault built further down; its phase, module and callout
    // are not part of the bytes.
    const auto faulted = run_record_b3sum_of(tag + "fault" + le64(3) + "unreachable" + le64(4));
    if (!plain || !faulted) GTEST_SKIP() << "b3sum is not installed";

    const Json q = wasmq_test::clean_request();
    Json r = wasmq_test::clean_result();
    r["callouts"] = 0;
    r["fuel"]["callouts"] = Json::object();
    EXPECT_EQ(run_texts(q, r), Texts{"rule 35: a transcript of no returned call is " + *plain + ", not \"" +
                                     wasmq_test::digest_of('5') + "\""});
    EXPECT_EQ(run_texts(q, with(r, "/transcript_blake3", *plain)), Texts{});
    EXPECT_EQ(run_texts(q, without(r, "/transcript_blake3")),
              Texts{"rule 35: a transcript of no returned call is " + *plain + ", not null"});

    // The single callout is the one that was stopped, so no call returned and rule 35 applies, now
    // with the fault in the transcript.
    Json call = stopped(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 4, "callout": "rz"})", 1);
    call["fuel"]["callouts"] = Json::object();
    EXPECT_EQ(run_texts(q, with(call, "/transcript_blake3", *faulted)), Texts{});
    EXPECT_EQ(run_texts(q, call), Texts{"rule 35: a transcript of no returned call is " + *faulted + ", not \"" +
                                        wasmq_test::digest_of('5') + "\""});
    // Two callouts: some call returned, so rule 35 does not apply whatever the digest.
    EXPECT_EQ(run_texts(q, with(call, "/callouts", 2)), Texts{});
}

}  // namespace
