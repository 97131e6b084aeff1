// The result rules 10, 11, 12, 16 and 19 on changes to the clean pair.
#include "job/wasmq/result.hpp"

#include <gtest/gtest.h>

#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
using wasmq_test::with;
using wasmq_test::without;
namespace wq = vop::wasmq;

// Rules 10, 11, 12, 16 and 19 in the order the check runs them.
Texts result_texts(const Json& request, const Json& result) {
    const Json& contract = wq::member(request, "wasmq");
    // All five checks append to this one list, so each case compares every message in the order
    // given. A message from a check the case does not aim at fails it as well.
    Texts texts;
    wq::check_receipt_canon(result, texts);
    wq::check_fixed_members(contract, result, texts);
    wq::check_qubits_and_transcript(result, texts);
    wq::check_result_modules(contract, result, texts);
    wq::check_counts(result, texts);
    return texts;
}

// Stands for m0's digest in the module list written out at the end of the last test. It has to
// equal the digest the clean request pins for m0, or that list would differ from the contract by
// more than its order.
const std::string kResultD2 = wasmq_test::digest_of('2');

// Where a change would break a second condition too, the case keeps that one quiet: "count zero"
// also sets shots_run to 0, so the sum matches and just the zero count is reported, and the counts
// 3 and 1 of two lengths still sum to 4. Numbers compare by value, so shots 4.0 passes for 4. A
// seed absent on both sides counts as equal. The method case edits the contract instead, which
// shows that the expected value is read from there.
TEST(WasmqResult, OneChangeEach) {
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    const struct {
        const char* name;
        Json request;
        Json result;
        // The complete list expected, order included; an empty one means the pair passes all five
        // checks.
        Texts want;
    } cases[] = {
        {"clean", q, r, {}},
        {"canon upper", q, with(r, "/receipt/canon", "RFC8785"), {"rule 10: the receipt's canon is \"RFC8785\", not rfc8785"}},
        {"no receipt", q, without(r, "/receipt"), {"rule 10: the receipt's canon is null, not rfc8785"}},
        {"shots 4.0", q, with(r, "/shots", 4.0), {}},
        {"shots 5", q, with(r, "/shots", 5), {"rule 11: the result's shots is 5, not 4"}},
        {"accuracy extra", q, with(r, "/accuracy/note", "x"),
         {"rule 11: the result's accuracy is {\"class\":\"exact\",\"note\":\"x\"}, not {\"class\":\"exact\"}"}},
        {"no seed on either side", without(q, "/wasmq/run/seed"), without(r, "/seed"), {}},
        {"format v3", q, with(r, "/format", "vop.rodavar.wasmq.result/3"),
         {"rule 11: the result's format is \"vop.rodavar.wasmq.result/3\", not \"vop.rodavar.wasmq.result/1\""}},
        {"energy changed", q, with(r, "/energy/unmetered", "x"),
         {"rule 11: the result's energy is {\"unmetered\":\"x\"}, not {\"unmetered\":\"the runner reads no energy meter; "
          "fuel is the profile's measure of work\"}"}},
        {"method copied from the run", with(q, "/wasmq/run/method", "mps"), r,
         {"rule 11: the result's method is \"stabilizer\", not \"mps\""}},
        {"qubits 32768", q, with(r, "/qubits", 32768), {}},
        {"qubits 0", q, with(r, "/qubits", 0), {"rule 12: the result's qubits are 0"}},
        {"qubits 32769", q, with(r, "/qubits", 32769), {"rule 12: the result's qubits are 32769"}},
        {"transcript short", q, with(r, "/transcript_blake3", "ab"),
         {"rule 12: the result's transcript_blake3 is \"ab\", not a digest"}},
        {"module extra", q, with(r, "/modules/0/bytes", 1000),
         {"rule 16: a module of the result holds `bytes`, which the text does not define"}},
        {"module other digest", q, with(r, "/modules/0/blake3", wasmq_test::digest_of('9')),
         {"rule 16: the result's modules are not the ones the contract pins"}},
        {"module not a digest", q, with(r, "/modules/0/blake3", 5),
         {"rule 16: the result's modules are not the ones the contract pins",
          "rule 16: a module of the result whose blake3 is 5, not a digest"}},
        {"modules missing", q, without(r, "/modules"), {"rule 16: the result's modules are not the ones the contract pins"}},
        {"module not an object", q, with(r, "/modules/0", 1),
         {"rule 16: the result's modules are not the ones the contract pins",
          "rule 16: a module of the result is not an object", "rule 16: a module of the result whose blake3 is null, not a digest"}},
        {"counts of two lengths", q, with(r, "/counts", Json::parse(R"({"01": 3, "1": 1})")),
         {"rule 19: outcomes of 2 and 1 bits"}},
        {"count zero", q, with(with(r, "/counts", Json::parse(R"({"00": 0})")), "/shots_run", 0),
         {"rule 19: a count of 0 for \"00\""}},
        {"counts empty, 3 run", q, with(with(r, "/counts", Json::object()), "/shots_run", 3),
         {"rule 19: counts sum to Some(0), not the 3 shots run"}},
        {"counts empty, 0 run", q, with(with(r, "/counts", Json::object()), "/shots_run", 0), {}},
        {"count 1.5", q, with(r, "/counts/00", 1.5),
         {"rule 19: a count of 1.5 for \"00\"", "rule 19: counts sum to None, not the 4 shots run"}},
        {"outcome not bits", q, with(r, "/counts", Json::parse(R"({"0x": 4})")), {"rule 19: an outcome that is not bits: \"0x\""}},
        {"counts an array", q, with(r, "/counts", Json::array()),
         {"rule 19: the result's counts are []", "rule 19: counts sum to Some(0), not the 4 shots run"}},
        {"shots_run text", q, with(r, "/shots_run", "4"), {"rule 19: counts sum to Some(4), not the \"4\" shots run"}},
    };
    for (const auto& t : cases) EXPECT_EQ(result_texts(t.request, t.result), t.want) << t.name;
}

// Both sides hold the same two modules, the contract as m0, m1 and the result as m1, m0. The lists
// are compared by position, and a mismatch gives one text for the whole list, not one for each
// module out of place.
TEST(WasmqResult, ModulesInAnotherOrderGiveOneText) {
    Json q = wasmq_test::clean_request();
    Json r = wasmq_test::clean_result();
    // A copy, so renaming it leaves m0 in the contract as it was, and pushing it back into the
    // same array cannot disturb it.
    Json second = q["wasmq"]["modules"][0];
    second["name"] = "m1";
    second["blake3"] = wasmq_test::digest_of('6');
    q["wasmq"]["modules"].push_back(second);
    // Json::array fixes the outer braces as an array; each inner list of key and value pairs
    // becomes an object.
    r["modules"] = Json::array({{{"name", "m1"}, {"blake3", wasmq_test::digest_of('6')}}, {{"name", "m0"}, {"blake3", kResultD2}}});
    Texts texts;
    wq::check_result_modules(q["wasmq"], r, texts);
    EXPECT_EQ(texts, Texts{"rule 16: the result's modules are not the ones the contract pins"});
}

}  // namespace
