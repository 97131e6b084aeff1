// The form check of stored landscape documents: the forms its checks read, and every check
// of the request, label, provider members and member, each met by a one-member mutation of a
// document the engine wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "job/documents.hpp"
#include "landscape/stored/form.hpp"
#include "stored_support.hpp"

namespace vop::landscape {
namespace {

using stored_testing::example_program;
using stored_testing::program_request;
using stored_testing::sealed_landscape_job;

// An exact match of one whole problem text, not of a part of it. Other problems may stand in the
// list beside it, so a mutation that breaks several rules still passes here.
bool holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Used to print a problem list in a failure message, one text to a line. An empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& t : list) out += t + "\n";
    return out;
}

// The seed is an unsigned 64-bit value given as a string of digits or as a number. The first pair
// stands on each side of the limit: 2^64 - 1 is read in full, and one more is refused and not
// wrapped round to 0.
TEST(LandscapeStoredForms, SeedForm) {
    EXPECT_EQ(seed_of_form(Json("18446744073709551615")), 18446744073709551615ull);
    EXPECT_FALSE(seed_of_form(Json("18446744073709551616")));
    EXPECT_EQ(seed_of_form(Json("00042")), 42u);
    // The last entry has the value 1 but 21 digits. Leading zeros are taken, as 00042 shows, but
    // within a bound on the length: the largest seed has 20 digits, so 21 are refused whatever
    // their value.
    for (const char* bad : {"+42", "", "-1", "4a", "000000000000000000001"}) EXPECT_FALSE(seed_of_form(Json(bad))) << bad;
    // A number stored as a double is a seed when it is whole, so 4.0 reads as 4 and 4.5 does not
    // read.
    EXPECT_EQ(seed_of_form(Json(4.0)), 4u);
    EXPECT_FALSE(seed_of_form(Json(4.5)));
    EXPECT_FALSE(seed_of_form(Json(-1)));
    // This is 2^64, which a double holds exactly. It is whole and not negative, so only the range
    // check can refuse it, and that has to come before a conversion to an unsigned 64-bit integer,
    // which is undefined for this value.
    EXPECT_FALSE(seed_of_form(Json(18446744073709551616.0)));
    EXPECT_FALSE(seed_of_form(Json(nullptr)));
}

// A temperature may be a number or a decimal string, and both kinds are held to steps no finer
// than a millionth near zero: 0.000001 is of the form, while the number 0.0000005 and the string
// 0.0000001 are not.
TEST(LandscapeStoredForms, TemperatureForm) {
    struct Case {
        Json value;
        bool form;
    };
    // The strings need a digit on both sides of a point, so "12." and ".5" fail, and an exponent
    // is not read. The 41 ones are all digits and still fail, so a string of digits alone is not
    // enough. A boolean is not taken as 1.
    const Case cases[] = {{Json(0.0000005), false}, {Json(-1), false},   {Json(0), true},       {Json(0.000001), true},
                          {Json("12.5"), true},     {Json("12."), false}, {Json(".5"), false},   {Json("1e3"), false},
                          {Json("0"), true},        {Json(std::string(41, '1')), false},        {Json(true), false},
                          {Json("0.0000001"), false}};
    for (const auto& c : cases) EXPECT_EQ(temperature_of_form(c.value).has_value(), c.form) << c.value.dump();
    // The value 2.25 has an exact binary form, so plain equality holds here with no tolerance.
    EXPECT_EQ(*temperature_of_form(Json("2.25")), 2.25);
}

TEST(LandscapeStoredForms, StatesHexAndMeters) {
    // Each character gives one cell, in order: plus is 1, minus is -1 and zero is 0. A single
    // other character makes the whole string unreadable, and so does an empty string.
    EXPECT_EQ(*parse_state_cells(Json("+-0")), (State{1, -1, 0}));
    EXPECT_FALSE(parse_state_cells(Json("")));
    EXPECT_FALSE(parse_state_cells(Json("+x")));
    // The limit is 4096 cells, and the next check shows that the limit itself is allowed.
    EXPECT_FALSE(parse_state_cells(Json(std::string(4097, '+'))));
    EXPECT_TRUE(parse_state_cells(Json(std::string(4096, '+'))));
    // Each cell is shifted up by one to fit an unsigned byte: -1 becomes 0, 0 becomes 1 and 1
    // becomes 2. Code that hashes or stores these bytes depends on that mapping.
    EXPECT_EQ(state_cell_bytes(State{-1, 0, 1}), (std::vector<std::uint8_t>{0, 1, 2}));
    // The hex form is exactly 64 lower-case digits. Capitals are refused, so one digest has one
    // spelling and can be compared as text.
    EXPECT_TRUE(is_hex64(Json(std::string(64, 'a'))));
    EXPECT_FALSE(is_hex64(Json(std::string(64, 'A'))));
    EXPECT_FALSE(is_hex64(Json(std::string(63, 'a'))));
    EXPECT_TRUE(is_hex16("0123456789abcdef"));
    // The last character is g, the first letter past the hex digits, and the length is right, so
    // the refusal comes from the character.
    EXPECT_FALSE(is_hex16("0123456789abcdeg"));
    // A reading needs each of the named members as a whole number that is not negative. A whole
    // double such as 4.0 counts, -3 does not, and a missing window_us refuses the reading.
    EXPECT_TRUE(meter_reading_of_form(Json::parse(R"({"joules_micro": 3, "window_us": 4.0})"), {"joules_micro", "window_us"}));
    EXPECT_FALSE(meter_reading_of_form(Json::parse(R"({"joules_micro": -3, "window_us": 4})"), {"joules_micro", "window_us"}));
    EXPECT_FALSE(meter_reading_of_form(Json::parse(R"({"joules_micro": 3})"), {"joules_micro", "window_us"}));
}

// The operation is told from which keys the result has, not from their values: a null target or a
// null state still counts as present. The order of the tests matters, since a replay here has
// lines, rows and state together, and lines decides.
TEST(LandscapeStoredForms, OperationAndPairs) {
    EXPECT_EQ(answer_operation(Json::parse(R"({"lines": 1, "rows": 1, "state": 1})")), "replay");
    // The target key is what parts the two operations with rows: with it the answer is a
    // comparison, without it a sweep, even when a state stands beside the rows.
    EXPECT_EQ(answer_operation(Json::parse(R"({"rows": 1, "target": null})")), "compare");
    EXPECT_EQ(answer_operation(Json::parse(R"({"rows": 1, "state": 1})")), "sweep");
    EXPECT_EQ(answer_operation(Json::parse(R"({"state": null})")), "run");
    // A target alone names no operation. Neither does an array holding the word state, because
    // keys are looked for in an object.
    EXPECT_FALSE(answer_operation(Json::parse(R"({"target": 1})")));
    EXPECT_FALSE(answer_operation(Json::parse(R"(["state"])")));

    // The flag says that the member states one kernel and parity directly. A parity with no kernel
    // is still listed, under an empty kernel name, so that what the member claims is not lost.
    const auto single = member_kernel_parities(Json::parse(R"({"parity": "reference"})"), true);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].kernel, "");
    // With the flag off, the kernels list is read. Of its four entries the number 3 is dropped as
    // no object and b is dropped for having no parity. The entry whose kernel is 4 stays with an
    // empty name, which leaves two.
    const auto listed = member_kernel_parities(
        Json::parse(R"({"kernels": [{"kernel": "a", "parity": "x"}, 3, {"kernel": "b"}, {"kernel": 4, "parity": "y"}]})"), false);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].kernel, "a");
    EXPECT_EQ(listed[1].kernel, "");
    EXPECT_EQ(listed[1].parity, "y");
}

// The expected list is compared in order, so it also fixes the order in which the checks report.
// With an array for a result there is no operation, the list ends at rule 4, and the checks of the
// member are not reached.
TEST(LandscapeStoredForm, ResultNotAnObjectGivesTheHeadChecksOnly) {
    // The request names a provider, which is why the result is asked for a provider, a job and a
    // cost, and each is then reported again for its form. The raw string leaves \n to the JSON
    // parser, which turns it into a line feed.
    const Json request = Json::parse(R"({"program": "vars 1\nsolve\n", "provider": "sim"})");
    EXPECT_EQ(verify_landscape_result(request, Json::array()),
              (std::vector<std::string>{"rule 2: the result's protocol and schema are not each vop.rodavar.landscape/1",
                                        "rule 2: the result's engine is not vop-quantum with a version",
                                        "rule 5: the label is not a string, not empty",
                                        "rule 13: a provider's job lacks its provider, job or cost",
                                        "rule 13: the provider is not of its form",
                                        "rule 13: the job is not an id and its polls",
                                        "rule 13: the cost is not of its form, or a run that is not free is not confirmed",
                                        "rule 4: the answer is of no operation: it has none of lines, rows and state"}));
}

// A request that is not an object cannot name a provider, so the cost in the result counts as a
// member that should not be there. The cost is empty, yet its form is not reported, because that
// is checked for a provider's job.
TEST(LandscapeStoredForm, RequestNotAnObjectNamesNoProvider) {
    const Json result = Json::parse(R"({"protocol": "vop.rodavar.landscape/1", "schema": "vop.rodavar.landscape/1",
        "engine": {"name": "vop-quantum", "version": "1"}, "label": "x", "cost": {}})");
    EXPECT_EQ(verify_landscape_result(Json(3), result),
              (std::vector<std::string>{"rule 3: the request is not an object",
                                        "rule 13: a job that names no provider carries a provider's members",
                                        "rule 4: the answer is of no operation: it has none of lines, rows and state"}));
}

// Adds nothing to the shared fixture. The separate class gives these tests a suite name of their
// own.
class LandscapeStoredFormMutations : public stored_testing::StoredLandscapeTest {};

TEST_F(LandscapeStoredFormMutations, EachCheckOfTheDocumentAndMember) {
    const Json run = sealed_landscape_job("run", program_request(example_program("chain")));
    const Json sweep = sealed_landscape_job("sweep", program_request(example_program("chain")));
    const Json compare = sealed_landscape_job("compare", program_request(example_program("chain")));
    // The three documents must pass unchanged before any is mutated. If one already had a problem,
    // a mutation could seem to cause a text that was there from the start.
    for (const Json* job : {&run, &sweep, &compare})
        ASSERT_TRUE(verify_landscape_result((*job)["request"], (*job)["result"]).empty())
            << joined(verify_landscape_result((*job)["request"], (*job)["result"]));

    // Exactly 4 * 1024 * 1024 bytes, the most a program may have. The case that uses it adds one
    // byte. That lambda holds this string by reference, so the string has to outlive the table.
    const std::string program_4mib(4194304, '#');
    // One case: the document to start from, the change made to copies of its two halves, and one
    // text that must be among the problems. The base is a pointer, so the large documents are not
    // copied into each row.
    struct Mutation {
        const Json* base;
        std::function<void(Json& request, Json& result)> change;
        std::string text;
    };
    // The results are not signed again after a change. verify_landscape_result does not report the
    // stale receipt, as the exact lists of the next test show, so the texts here come from the
    // form alone. The class tpu appears twice because that one change breaks two checks: the class
    // itself, and the id, whose prefix no longer agrees with it.
    const std::vector<Mutation> table = {
        {&run, [](Json&, Json& r) { r["protocol"] = "x"; }, "rule 2: the result's protocol and schema are not each vop.rodavar.landscape/1"},
        {&run, [](Json&, Json& r) { r.erase("schema"); }, "rule 2: the result's protocol and schema are not each vop.rodavar.landscape/1"},
        {&run, [](Json&, Json& r) { r["engine"]["version"] = 1; }, "rule 2: the result's engine is not vop-quantum with a version"},
        {&run, [](Json& q, Json&) { q = Json::array(); }, "rule 3: the request is not an object"},
        {&run, [](Json& q, Json&) { q["program"] = 5; }, "rule 3: the request's program is not a string of at most 4,194,304 bytes"},
        {&run, [&](Json& q, Json&) { q["program"] = program_4mib + "#"; },
         "rule 3: the request's program is not a string of at most 4,194,304 bytes"},
        {&run, [](Json& q, Json&) { q["seed"] = "-1"; }, "rule 3: the request's seed is of no form"},
        {&run, [](Json& q, Json&) { q["temperature"] = -1; }, "rule 3: the request's temperature is of no form"},
        {&run, [](Json& q, Json&) { q["seeds"] = 100001; }, "rule 3: the request's seeds are not from 1 to 100,000"},
        {&run, [](Json& q, Json&) { q["seeds"] = 2.5; }, "rule 3: the request's seeds are not from 1 to 100,000"},
        {&run, [](Json& q, Json&) { q["temperatures"] = Json::array(); }, "rule 3: the request's temperatures are not 1 to 64 temperatures"},
        {&run, [](Json& q, Json&) { q["temperatures"] = Json(std::vector<int>(65, 1)); },
         "rule 3: the request's temperatures are not 1 to 64 temperatures"},
        {&run, [](Json& q, Json&) { q["parity"] = "reference"; }, "rule 3: the request's parity is not bit-exact or statistical"},
        {&run, [](Json& q, Json&) { q["protocol"] = "vop.rodavar.landscape/2"; }, "rule 3: the request's protocol is not vop.rodavar.landscape/1"},
        {&run, [](Json& q, Json&) { q["provider"] = ""; }, "rule 3: the request's provider is not a string, not empty"},
        {&run, [](Json&, Json& r) { r["label"] = ""; }, "rule 5: the label is not a string, not empty"},
        {&run, [](Json&, Json& r) { r["job"] = Json::object(); }, "rule 13: a job that names no provider carries a provider's members"},
        {&run, [](Json& q, Json&) { q["provider"] = "sim"; }, "rule 13: a provider's job lacks its provider, job or cost"},
        {&run, [](Json&, Json& r) { r["member"]["extra"] = 1; }, "rule 6: the member is not an object of exactly its members"},
        {&run, [](Json&, Json& r) { r["member"].erase("parity"); }, "rule 6: the member is not an object of exactly its members"},
        {&run, [](Json&, Json& r) { r["member"]["class"] = "tpu"; }, "rule 6: the member's class is not cpu, gpu or fpga"},
        {&run, [](Json&, Json& r) { r["member"]["class"] = "tpu"; }, "rule 6: the member's id is not its class, a colon and a name"},
        {&run, [](Json&, Json& r) { r["member"]["id"] = "cpu:Ref"; }, "rule 6: the member's id is not its class, a colon and a name"},
        {&run, [](Json&, Json& r) { r["member"]["id"] = "cpu:" + std::string(61, 'a'); }, "rule 6: the member's id is not its class, a colon and a name"},
        {&run, [](Json&, Json& r) { r["member"]["kernel"] = "vop.rodavar.landscape/other"; }, "rule 6: the member's kernel is not one of the two"},
        {&run, [](Json&, Json& r) { r["member"]["parity"] = "exact"; }, "rule 6: the member's parity is not one of the four"},
        {&sweep, [](Json&, Json& r) { r["member"]["kernels"] = Json::array(); },
         "rule 6: the member's kernels are not a list of kernels, each once, with their parities"},
        {&sweep, [](Json&, Json& r) { r["member"]["kernels"].push_back(r["member"]["kernels"][0]); },
         "rule 6: the member's kernels are not a list of kernels, each once, with their parities"},
        {&compare, [](Json&, Json& r) {
             // The added entry is well formed and its parity suits cpu:reference, so what remains
             // wrong is the kernel's name: a comparison may state the sampling kernel and no
             // other.
             r["member"]["kernels"].push_back(Json{{"kernel", "vop.rodavar.landscape/settle"}, {"parity", "reference"}});
         }, "rule 6: a comparison's member names other kernels than the sampling kernel"},
        {&run, [](Json&, Json& r) { r["member"]["parity"] = "bit-exact"; },
         "rule 6: a parity is reference where the member is not cpu:reference, or other where it is"},
        {&run, [](Json&, Json& r) { r["member"]["id"] = "cpu:other"; },
         "rule 6: a parity is reference where the member is not cpu:reference, or other where it is"},
        {&run, [](Json&, Json& r) {
             // The four changes belong together. The id and class must agree, and leaving
             // cpu:reference is what permits a parity other than reference. Then statistical meets
             // the rule that ties it to the sampling kernel, since the kernel is now the other
             // one.
             r["member"]["id"] = "gpu:x";
             r["member"]["class"] = "gpu";
             r["member"]["kernel"] = "vop.rodavar.landscape/settle";
             r["member"]["parity"] = "statistical";
         }, "rule 6: a parity is statistical for another kernel than the sampling kernel"},
        {&run, [](Json&, Json& r) { r["member"]["demoted"] = "it lied"; },
         "rule 7: a demoted member states a parity other than uncertified, or why it was demoted is not a string"},
        {&run, [](Json&, Json& r) { r["member"]["demoted"] = 3; },
         "rule 7: a demoted member states a parity other than uncertified, or why it was demoted is not a string"},
        {&run, [](Json&, Json& r) { r["member"]["capacity"] = Json{{"cells", 40}}; }, "rule 8: the reference states a capacity"},
        {&run, [](Json&, Json& r) { r["member"]["capacity"] = Json::object(); }, "rule 8: the capacity is not of its form"},
        {&run, [](Json&, Json& r) { r["member"]["capacity"] = Json{{"at_zero", Json{{"cells", 1}}}}; }, "rule 8: the capacity is not of its form"},
        {&run, [](Json&, Json& r) {
             // The new member is built in full, with the kernel taken from the old one, before the
             // assignment replaces it. It moves to a gpu because the reference may not state a
             // capacity at all, and 31 cells is under the floor for a certified member.
             r["member"] = Json{{"id", "gpu:x"}, {"class", "gpu"}, {"kernel", r["member"]["kernel"]}, {"parity", "bit-exact"},
                                {"capacity", Json{{"cells", 31}}}};
             // A bit-exact grade needs an audit that checked something, so one checked object is
             // supplied. The entry has to be an object: a later case lists the number 1 instead
             // and is refused.
             r["audit"] = Json{{"checked", Json::array({Json::object()})}};
         }, "rule 8: a certified member's capacity is under the floor"},
        {&run, [](Json&, Json& r) {
             // The same gpu member without a capacity and without an audit. No capacity is stated,
             // so the floor has nothing to measure, and the missing audit is what the case is
             // about.
             r["member"] = Json{{"id", "gpu:x"}, {"class", "gpu"}, {"kernel", r["member"]["kernel"]}, {"parity", "bit-exact"}};
         }, "rule 9: a kernel graded bit-exact gave an answer with no audit"},
        {&run, [](Json&, Json& r) { r["audit"] = Json{{"checked", Json::array({1})}}; },
         "rule 9: an audit stands where no kernel is graded bit-exact, or checked nothing"},
        {&run, [](Json&, Json& r) { r["refusals"] = Json::array({Json{{"member", "gpu:x"}}}); },
         "rule 9: the refusals are not a list of members, each with why"},
    };
    for (const auto& m : table) {
        // Each case works on fresh copies, so one mutation does not reach the next and the shared
        // base stays as it was signed.
        Json request = (*m.base)["request"];
        Json result = (*m.base)["result"];
        m.change(request, result);
        const auto problems = verify_landscape_result(request, result);
        EXPECT_TRUE(holds(problems, m.text)) << m.text << "\ngot:\n" << joined(problems);
    }
}

// The table above asks for one text among others. Here the whole list must match, so a check that
// reports too much is caught as well as one that reports too little.
TEST_F(LandscapeStoredFormMutations, ExactListsOfSomeMutations) {
    const Json run = sealed_landscape_job("run", program_request(example_program("chain")));
    struct Mutation {
        std::function<void(Json& result)> change;
        std::vector<std::string> texts;
    };
    // The first case also makes the member a number, yet no problem of the member is expected,
    // because without an operation the checks stop. The last case adds rows to a run, so the
    // document is judged as an operation with rows: its member should then list kernels, and the
    // single kernel and parity it has are of the wrong form.
    const std::vector<Mutation> table = {
        // no operation: the list ends with check 18
        {[](Json& r) { r.erase("state"); r["member"] = 5; },
         {"rule 4: the answer is of no operation: it has none of lines, rows and state"}},
        // the reference claiming bit-exact, with no audit
        {[](Json& r) { r["member"]["parity"] = "bit-exact"; },
         {"rule 6: a parity is reference where the member is not cpu:reference, or other where it is",
          "rule 9: a kernel graded bit-exact gave an answer with no audit"}},
        {[](Json& r) { r["member"]["class"] = "tpu"; },
         {"rule 6: the member's class is not cpu, gpu or fpga",
          "rule 6: the member's id is not its class, a colon and a name"}},
        {[](Json& r) { r["member"]["capacity"] = Json::object(); },
         {"rule 8: the reference states a capacity", "rule 8: the capacity is not of its form"}},
        {[](Json& r) { r["rows"] = Json::array(); }, {"rule 12: the rows are not a non-empty list of objects",
                                                     "rule 12: a row names a kernel, a parity or a mode the member does not state",
                                                     "rule 6: the member is not an object of exactly its members",
                                                     "rule 6: the member's kernels are not a list of kernels, each once, with their parities"}},
    };
    for (const auto& m : table) {
        Json result = run["result"];
        m.change(result);
        auto problems = verify_landscape_result(run["request"], result);
        auto expected = m.texts;
        // Both lists are sorted, so the order of the reports does not matter here, while a text
        // reported twice would still fail.
        std::sort(problems.begin(), problems.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(problems, expected) << joined(problems);
    }
}

TEST_F(LandscapeStoredFormMutations, ProviderMembers) {
    Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    // References into the one job, so the lines below build up the provider's document in place.
    // The mutations later work on copies of the result.
    Json& request = job["request"];
    Json& result = job["result"];
    request["provider"] = "sim";
    // The name has to repeat the provider of the request, as the first mutation shows, and
    // describe has to be 64 lower-case hex digits.
    result["provider"] = Json{{"name", "sim"}, {"kind", "process"}, {"protocol", "vop.rodavar.provider/1"},
                              {"device", "d1"}, {"provenance", "simulator:cpu"}, {"describe", std::string(64, 'c')}};
    result["job"] = Json{{"id", "j1"}, {"polls", 0}};
    // A cost that is not free must be confirmed and must carry an estimate object. The charge may
    // still be null, and when it is given it needs an amount in full decimal form: 1.50 passes and
    // "1." does not.
    result["cost"] = Json{{"free", false}, {"estimate", Json::object()}, {"charged", nullptr}, {"confirmed", true}};
    ASSERT_TRUE(verify_landscape_result(request, result).empty()) << joined(verify_landscape_result(request, result));

    struct Mutation {
        std::function<void(Json& r)> change;
        std::vector<std::string> texts;
    };
    // Named here because the cases below repeat them in many combinations. The lists are compared
    // unsorted, so p14 has to come first, then p15, p16 and p17.
    const std::string p15 = "rule 13: the provider is not of its form", p16 = "rule 13: the job is not an id and its polls",
                      p17 = "rule 13: the cost is not of its form, or a run that is not free is not confirmed",
                      p14 = "rule 13: a provider's job lacks its provider, job or cost";
    // An empty list marks a change that must still pass, such as the provenance silicon or
    // emulator. Removing the cost gives two problems, one for the member that is absent and one
    // for its form, and removing all three members gives four.
    const std::vector<Mutation> table = {
        {[](Json& r) { r["provider"]["name"] = "other"; }, {p15}},
        {[](Json& r) { r["provider"]["kind"] = "ftp"; }, {p15}},
        {[](Json& r) { r["provider"]["provenance"] = "silicon"; }, {}},
        {[](Json& r) { r["provider"]["provenance"] = "emulator"; }, {}},
        {[](Json& r) { r["provider"]["provenance"] = "hardware:x"; }, {p15}},
        {[](Json& r) { r["provider"]["describe"] = std::string(64, 'C'); }, {p15}},
        {[](Json& r) { r["provider"]["extra"] = 1; }, {p15}},
        {[](Json& r) { r["job"]["polls"] = -1; }, {p16}},
        {[](Json& r) { r["job"]["id"] = ""; }, {p16}},
        {[](Json& r) { r["cost"]["free"] = true; }, {p17}},
        {[](Json& r) { r["cost"]["charged"] = Json{{"amount", "1.50"}, {"currency", "EUR"}}; }, {}},
        {[](Json& r) { r["cost"]["charged"] = Json{{"amount", "1."}, {"currency", "EUR"}}; }, {p17}},
        {[](Json& r) { r["cost"]["estimate"] = nullptr; }, {p17}},
        {[](Json& r) { r.erase("cost"); }, {p14, p17}},
        {[](Json& r) { r.erase("cost"); r.erase("job"); r.erase("provider"); }, {p14, p15, p16, p17}},
    };
    for (const auto& m : table) {
        Json changed = result;
        m.change(changed);
        EXPECT_EQ(verify_landscape_result(request, changed), m.texts) << m.texts.size();
    }
    // A free run that is confirmed is refused; a cost of exactly its four members passes.
    Json free_confirmed = result;
    free_confirmed["cost"]["free"] = true;
    EXPECT_EQ(verify_landscape_result(request, free_confirmed), (std::vector<std::string>{p17}));
}

// A forged answer, re-signed, with one of the two tags changed: still a landscape job, so the
// forgery meets the checks and check 1 names the changed tag.
TEST_F(LandscapeStoredFormMutations, AChangedTagDoesNotWalkPastTheChecks) {
    Json request = Json::object();
    request["program"] = "vars 3\nagree 0 1\noppose 1 2\nfield 0 1\nsolve restarts=2 steps=5\n";
    const Json job = sealed_landscape_job("run", request);
    // The sealed job must pass before it is forged. Otherwise the problem expected below could
    // come from the job itself.
    ASSERT_TRUE(classify_job_document(job).problems.empty());
    const std::string rule2 = "rule 2: the result's protocol and schema are not each vop.rodavar.landscape/1";
    for (const char* tag : {"protocol", "schema"}) {
        Json forged = job;
        Json& result = forged["result"];
        // The old receipt is taken out first, so that the new one is made over a result that holds
        // no receipt.
        result.erase("receipt");
        result[tag] = "vop.rodavar.landscape/2";
        // The energy, the lowest energy and the verdict are forged to agree with one another, both
        // numbers being -1000, so the answer does not contradict itself.
        result["energy"] = -1000;
        result["truth"] = Json{{"lowest", -1000.0}};
        result["reached"] = true;
        result["verdict"] = "solved";
        // Signing comes after the last change, since the receipt is made from the result as it
        // stands at that moment. A change made later would leave a receipt that no longer fits.
        result["receipt"] = sign_receipt(job_test::key(), forged["request"], result);
        const JobReport report = classify_job_document(forged);
        // The list is exact: landscape_form is the one problem, so the new receipt raised none of
        // its own and the forgery was stopped by the form.
        EXPECT_EQ(report.problems, std::vector<std::string>{"landscape_form"}) << tag;
        ASSERT_TRUE(report.landscape) << tag;
        const Json& problems = (*report.landscape)["problems"];
        ASSERT_TRUE(problems.is_array() && !problems.empty()) << report.landscape->dump();
        // The changed tag must be the first problem. Others may follow it, so the length of the
        // list is left open.
        EXPECT_EQ(problems[0], rule2) << tag;
        // A document with problems is not recomputed, and null says so. A false would mean that a
        // comparison was made and failed.
        EXPECT_EQ((*report.landscape)["recomputed"], nullptr);
    }
}

TEST_F(LandscapeStoredFormMutations, EdgesOfTheRequestLimits) {
    Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    // Sets one member of a copied request and counts the problems of rule 3 alone. The search from
    // position 0 is a test of the prefix, so problems of other rules that the change brings about
    // are not counted.
    const auto rule3 = [&](const char* name, const Json& value) {
        Json request = job["request"];
        request[name] = value;
        const auto problems = verify_landscape_result(request, job["result"]);
        return std::count_if(problems.begin(), problems.end(), [](const std::string& t) { return t.rfind("rule 3:", 0) == 0; });
    };
    // The largest number of seeds allowed. The table of mutations refuses 100001, and 0 is refused
    // below, so the range from 1 to 100,000 is fixed at both ends.
    EXPECT_EQ(rule3("seeds", 100000), 0);
    EXPECT_EQ(rule3("seeds", 0), 1);
    // A null seeds member is treated like one that is absent, and so is a null protocol at the
    // end. Neither is a problem of form.
    EXPECT_EQ(rule3("seeds", nullptr), 0);
    EXPECT_EQ(rule3("temperatures", Json(std::vector<double>(64, 0.5))), 0);
    // A program of exactly 4 MiB passes. It consists of # signs alone, and rule 3 weighs its type
    // and length, not whether it reads as a program.
    EXPECT_EQ(rule3("program", std::string(4194304, '#')), 0);
    // Twenty nines have as many digits as the largest seed but a greater value, so this is refused
    // for its range and not for its length.
    EXPECT_EQ(rule3("seed", std::string(20, '9')), 1);
    EXPECT_EQ(rule3("seed", "18446744073709551615"), 0);
    EXPECT_EQ(rule3("protocol", nullptr), 0);
}

}  // namespace
}  // namespace vop::landscape
