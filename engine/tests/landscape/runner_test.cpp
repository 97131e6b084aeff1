// The landscape job runner: the request checks in their order with their texts, the limits,
// the examples document, every example under run and replay, the fallback after a
// demotion, and the "run" documents of three examples against reviewed golden files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "json/json_write.hpp"
#include "landscape/job/runner.hpp"
#include "landscape/program/examples.hpp"
#include "landscape/program/reader.hpp"
#include "landscape_support.hpp"
#include "receipt/receipt.hpp"

namespace vop::landscape {
namespace {

using Json = nlohmann::ordered_json;

// A small valid program for tests that are about the request. Its solve line with no t0 means
// sampling by default, and the tests of the sample kernel below rely on that.
const std::string kSmall = "vars 3\nagree 0 1\noppose 1 2\nfield 0 1\nsolve restarts=2 steps=5\n";

// Reduces a job to "ok" or its error text, so a table can compare both in one way. Each call makes
// a fresh reference handle, and nothing carries over between cases.
std::string run_text(const std::string& op, const Json& request) {
    auto handle = MemberHandle::cpu_reference();
    auto answer = run_landscape_job(handle, op, request);
    return answer ? std::string("ok") : program_error_text(answer.error());
}

TEST(LandscapeRunner, RequestRefusals) {
    // Starts from a request that would be accepted and lays the extra members over it, so a case
    // shows just what it changes. with({}) passes a null value, which iterates as empty and leaves
    // the program alone.
    const auto with = [](Json extra) {
        Json r = {{"program", kSmall}};
        for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
        return r;
    };
    struct Case {
        std::string op;
        Json request;
        std::string text;
    };
    const std::string seed_text = "A seed must be a whole number, 0 or above, of at most 20 digits.";
    const std::string temp_text = "A temperature is a number, or a decimal like \"0.5\" in a string.";
    // The cases also fix the order of the checks. A missing program is reported before a bad
    // parity, and a bad parity before the program is read, so "vars 0" is never complained about.
    // A protocol given as null is refused, unlike one left out. The seed 18446744073709551616 has
    // 20 digits but is 2^64, one too many. A temperature of -1 gets the format text as a string
    // and the range text as a number. In the last case 100,000 restarts * 1,000,000 steps * 20
    // variables alone make 2,000,000,000,000 operations.
    const std::vector<Case> cases = {
        {"run", with({{"protocol", nullptr}}), "This reads vop.rodavar.landscape/1, not null."},
        {"examples", {{"protocol", "x"}}, "This reads vop.rodavar.landscape/1, not \"x\"."},
        {"Run", with({}), "`Run` is not an operation here: run, sweep, compare, replay and examples are."},
        {"run", Json::object(), "A job gives its program as text, under `program`."},
        {"run", {{"parity", "exact"}}, "A job gives its program as text, under `program`."},
        {"run", {{"program", 3}}, "A job gives its program as text, under `program`."},
        {"run", {{"program", "vars 0"}, {"parity", "exact"}},
         "A job's `parity` is `bit-exact`, the default, or `statistical`, which also takes a kernel graded statistical."},
        {"run", {{"program", "vars 2\nagree 0 1\nsolve\ncost 1\n"}},
         "Line 4: A statement comes after the run line, which must be last."},
        {"run", with({{"seed", "+42"}}), seed_text},
        {"run", with({{"seed", ""}}), seed_text},
        {"run", with({{"seed", "-1"}}), seed_text},
        {"run", with({{"seed", -1}}), seed_text},
        {"run", with({{"seed", 4.0}}), seed_text},
        {"run", with({{"seed", "123456789012345678901"}}), seed_text},
        {"run", with({{"seed", "18446744073709551616"}}), seed_text},
        {"run", with({{"temperature", ".5"}}), temp_text},
        {"run", with({{"temperature", "5."}}), temp_text},
        {"run", with({{"temperature", "1e-3"}}), temp_text},
        {"run", with({{"temperature", "-1"}}), temp_text},
        {"run", with({{"temperature", -1}}), "A temperature cannot be negative. Use 0 for the deterministic mode."},
        {"compare", with({{"temperature", -1}}), "A temperature cannot be negative. Use 0 for the deterministic mode."},
        {"replay", with({{"seeds", 0}}), "The number of seeds must be between 1 and 100,000."},
        {"replay", with({{"seeds", 100001}}), "The number of seeds must be between 1 and 100,000."},
        {"replay", with({{"seeds", 1.0}}), "The number of seeds must be a whole number."},
        {"replay", with({{"seeds", "3"}}), "The number of seeds must be a whole number."},
        {"sweep", with({{"temperatures", Json::array()}}), "A sweep takes between 1 and 64 temperatures."},
        {"sweep", with({{"temperatures", std::vector<double>(65, 1.0)}}), "A sweep takes between 1 and 64 temperatures."},
        {"sweep", with({{"temperatures", 3}}), "`temperatures` is a list of numbers."},
        {"sweep", with({{"temperatures", {1, true}}}), "`temperatures` is a list of numbers."},
        {"sweep", with({{"temperatures", {1, -2}}}), "A temperature cannot be negative. Use 0 for the deterministic mode."},
        {"run", {{"program", "vars 20\nsolve restarts=100000 steps=1000000\n"}},
         "This job could take up to 2,000,502,000,800 operations, counting every arrangement checked and every "
         "run, and the limit is 20,000,000,000. Lower `restarts` or `steps`, or ask for fewer seeds."},
    };
    // The failure message carries the operation and the request, since many cases share one
    // expected text.
    for (const Case& c : cases) EXPECT_EQ(run_text(c.op, c.request), c.text) << c.op << " " << c.request.dump();
    // for run an invalid seed count does no harm, and temperatures are read by sweep alone
    EXPECT_EQ(run_text("run", with({{"seeds", "many"}, {"temperatures", 5}})), "ok");
    // Leading zeros are allowed in a seed string, as long as it keeps to 20 digits.
    EXPECT_EQ(run_text("run", with({{"seed", "00042"}, {"temperature", "0.5"}})), "ok");
}

// One pair set again and again: every run report carries every `pair-repeated` lint, so the
// estimates count the bytes of those warnings, once a report written.
std::string repeated_pair_program(std::size_t repeats) {
    std::string program = "vars 2\n";
    // A repeated line is 10 bytes and the first and last lines together are 32, so the reserve
    // avoids growing the string again.
    program.reserve(10 * repeats + 40);
    for (std::size_t k = 0; k < repeats; ++k) program += "agree 0 1\n";
    return program + "solve restarts=1 steps=1\n";
}

// Reads a number with thousands commas that follows the prefix, and stops at the first other
// character: "2,000 operations" gives 2000. A wrong prefix is recorded as a failure, but reading
// goes on, so callers add the whole text to their own message.
std::uint64_t grouped_number_after(const std::string& text, const std::string& prefix) {
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    std::uint64_t value = 0;
    // The cast matters because isdigit is undefined for a negative char, which a byte above 127
    // can be.
    for (std::size_t k = prefix.size(); k < text.size() && (text[k] == ',' || std::isdigit(static_cast<unsigned char>(text[k]))); ++k)
        if (text[k] != ',') value = value * 10 + static_cast<std::uint64_t>(text[k] - '0');
    return value;
}

TEST(LandscapeRunner, TheReportsLintsAreCountedInTheEstimates) {
    // A warnings entry of a report, as its compact text, is at most its message, its code and
    // 48 bytes: the count the estimates make.
    const std::string small = repeated_pair_program(2000);
    const auto read = parse_landscape_program(small);
    ASSERT_TRUE(read.ok());
    // The first line sets the pair and the other 1,999 repeat it, one lint apiece.
    ASSERT_EQ(read->lints.size(), 1999u);
    std::uint64_t counted = 0;
    for (const auto& lint : read->lints) counted += lint.message.size() + lint.code.size() + 48;
    auto handle = MemberHandle::cpu_reference();
    const auto run = run_landscape_job(handle, "run", Json{{"program", small}});
    ASSERT_TRUE(run.ok()) << program_error_text(run.error());
    ASSERT_EQ((*run)["warnings"].size(), 1999u);
    std::uint64_t written = 0;
    // The extra 1 is for the comma that follows an entry in the list.
    for (const auto& entry : (*run)["warnings"]) written += compact_json_text(entry).size() + 1;
    // The estimate has to be an upper bound: if a warning grew in the report without the count
    // growing too, a job could use more than it was admitted for.
    EXPECT_LE(written, counted);

    // The 4 MiB program of 419,000 repeats: a run would answer some 56 MB of warnings and hold
    // several times that; a replay of 100,000 seeds would write and hash them once a seed.
    const std::string large = repeated_pair_program(419000);
    // 419,000 repeats of 10 bytes plus 32 are 4,190,032 bytes, just under 4 MiB.
    ASSERT_LE(large.size(), 4194304u);
    const auto lints = parse_landscape_program(large);
    ASSERT_TRUE(lints.ok());
    std::uint64_t bytes = 0;
    for (const auto& lint : lints->lints) bytes += lint.message.size() + lint.code.size() + 48;
    // The match below is exact, so a change to what the memory estimate counts must be made in
    // this sum as well. The last term dominates: at 48 bytes or more for each of 418,999 lints,
    // times 8, it passes 160 million before the messages are added.
    const std::uint64_t memory = large.size() + 4 + 160 + 96 + 3407872 + 8 * bytes;
    const std::string held = run_text("run", Json{{"program", large}});
    EXPECT_EQ(grouped_number_after(held, "This job could hold up to "), memory) << held;
    // 268,435,456 bytes are 256 MiB.
    EXPECT_TRUE(held.ends_with(" bytes, and this host allows 268,435,456.")) << held;
    const std::string replay = run_text("replay", Json{{"program", large}, {"seeds", 100000}});
    // A lower bound is enough here, because the estimate also counts the work of the runs
    // themselves. The product stays well inside 64 bits.
    EXPECT_GE(grouped_number_after(replay, "This job could take up to "), 100000 * 8 * bytes) << replay;
    // The rows write no report: the lints are held once, by the reader.
    EXPECT_EQ(run_text("sweep", Json{{"program", large}, {"seeds", 1}, {"temperatures", {0.5}}}), "ok");
}

// Every text a report carries whole (title, about, item, the group names) is counted as the
// lints are: a replay of a 4 MiB `#! title` writes and hashes it once a seed, so 100,000 seeds
// are refused by the work estimate, which counts at least 8 operations a byte a seed.
TEST(LandscapeRunner, TheReportsTextsAreCountedInTheEstimates) {
    const std::string tail = "\nvars 2\nagree 0 1\nsolve\n";
    for (const std::string directive : {"title", "about", "item", "plus", "minus", "zero"}) {
        const std::string head = "#! " + directive + " ";
        // The filler brings the program to exactly 4 MiB: for title the head is 9 bytes and the
        // tail 24, which leaves 4,194,271. The parentheses matter, as braces would make a string
        // of two characters from the length and the letter.
        const std::string text(4194304 - head.size() - tail.size(), 'w');
        const std::string program = head + text + tail;
        ASSERT_EQ(program.size(), 4194304u);
        const std::string replay = run_text("replay", Json{{"program", program}, {"seeds", 100000}});
        // The printed part is cut to 200 characters to keep a failure readable if an answer should
        // carry the long text.
        EXPECT_GE(grouped_number_after(replay, "This job could take up to "), std::uint64_t{100000} * 8 * text.size())
            << directive << ": " << replay.substr(0, 200);
        // One report is within the limits, and the text it carries is no more than was counted.
        auto handle = MemberHandle::cpu_reference();
        const auto run = run_landscape_job(handle, "run", Json{{"program", program}});
        ASSERT_TRUE(run.ok()) << directive << ": " << program_error_text(run.error());
        // The letter w needs no escape in JSON, so the text can be searched for as it is. Two
        // variables fill at most two of the three groups, so at least one of the group names must
        // be in the report even though no variable is in that group.
        EXPECT_NE(compact_json_text(*run).find(text), std::string::npos) << directive;
    }
}

TEST(LandscapeRunner, ACancelledJobStopsBetweenSeeds) {
    auto handle = MemberHandle::cpu_reference();
    // The callback answers true to stop the job. It counts its calls through a reference, so the
    // first call lets the job go on and the second stops it.
    int asked = 0;
    // Asked once before the runs, then at the first seed batch: nothing of the replay is written.
    const auto stopped = run_landscape_job(handle, "replay", Json{{"program", kSmall}, {"seeds", 50}},
                                           [&asked] { return ++asked > 1; });
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(program_error_text(stopped.error()), "cancelled");
    // Both constant answers are tried on all four operations: true ends the job with the same
    // error, and false lets it finish.
    for (const char* op : {"run", "replay", "sweep", "compare"}) {
        const auto at_once = run_landscape_job(handle, op, Json{{"program", kSmall}, {"seeds", 3}}, [] { return true; });
        ASSERT_FALSE(at_once.ok()) << op;
        EXPECT_EQ(program_error_text(at_once.error()), "cancelled") << op;
        EXPECT_TRUE(run_landscape_job(handle, op, Json{{"program", kSmall}, {"seeds", 3}}, [] { return false; }).ok()) << op;
    }
}

TEST(LandscapeRunner, SeedsAndTemperaturesAsRead) {
    auto handle = MemberHandle::cpu_reference();
    const auto a = run_landscape_job(handle, "run", Json{{"program", kSmall}, {"seed", "00042"}, {"temperature", "0.5"}});
    const auto b = run_landscape_job(handle, "run", Json{{"program", kSmall}, {"seed", 42}, {"temperature", 0.5}});
    ASSERT_TRUE(a.ok() && b.ok());
    // Comparing the whole text shows that the spelling of a seed or temperature leaves no trace:
    // "00042" and 42 give the same report, digests included.
    EXPECT_EQ(compact_json_text(*a), compact_json_text(*b));
    EXPECT_EQ((*a)["seed"], "42");
    // This is 2^64 - 1, the largest seed, one below the value the refusal table turns away.
    const auto top = run_landscape_job(handle, "run", Json{{"program", kSmall}, {"seed", "18446744073709551615"}});
    ASSERT_TRUE(top.ok());
    EXPECT_EQ((*top)["seed"], "18446744073709551615");
    // With no seed in the request the job uses 1, and the report is the same as when 1 is written
    // out.
    EXPECT_EQ(compact_json_text(*run_landscape_job(handle, "run", Json{{"program", kSmall}})),
              compact_json_text(*run_landscape_job(handle, "run", Json{{"program", kSmall}, {"seed", 1}})));
}

TEST(LandscapeRunner, ExamplesDocument) {
    auto handle = MemberHandle::cpu_reference();
    // The request is the number 7 and not an object: examples needs nothing from it and must not
    // fail on it.
    const auto doc = run_landscape_job(handle, "examples", Json(7));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ((*doc)["protocol"], "vop.rodavar.landscape/1");
    ASSERT_EQ((*doc)["examples"].size(), 14u);
    const auto& talks = (*doc)["examples"][0];
    std::vector<std::string> keys;
    for (auto it = talks.begin(); it != talks.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "title", "about", "expect", "program"}));
    EXPECT_EQ(talks["title"], "Twelve talks, two rooms");
    EXPECT_EQ(talks["expect"], "works");
    // The document keeps the order of landscape_examples(), so entry 0 here is entry 0 there.
    EXPECT_EQ(talks["program"], landscape_examples()[0].program);
    EXPECT_EQ((*doc)["examples"][13]["expect"], "fails");
}

TEST(LandscapeRunner, EveryExampleRunsAndReplays) {
    for (const auto& example : landscape_examples()) {
        for (const std::string op : {"run", "replay", "sweep", "compare"}) {
            auto handle = MemberHandle::cpu_reference();
            // The seed count matters to replay, sweep and compare, while run pays no attention to
            // it. One request can thus serve all four operations.
            const Json request = {{"protocol", "vop.rodavar.landscape/1"}, {"program", example.program}, {"seeds", 3}};
            const auto answer = run_landscape_job(handle, op, request);
            // This example is meant to be refused, and with the same text under all operations,
            // since the program is read before the operation starts its work.
            if (example.name == "typo") {
                ASSERT_FALSE(answer.ok());
                EXPECT_EQ(program_error_text(answer.error()),
                          "Line 6: `oppos` is not a statement lumML knows. Did you mean `oppose`?");
                continue;
            }
            ASSERT_TRUE(answer.ok()) << example.name << " " << op << ": " << answer.error().message;
            EXPECT_EQ((*answer)["protocol"], "vop.rodavar.landscape/1");
            EXPECT_FALSE(answer->contains("audit"));  // the reference is never audited
            if (op == "replay") {
                const std::string lines = (*answer)["lines"];
                // Replay writes one line per seed, each ended by a newline. No seed is given, so
                // the lines start at seed 1.
                EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << example.name;
                EXPECT_TRUE(lines.starts_with("1 ")) << lines;
            }
        }
    }
}

// Ties replay to run: a replay line must hash exactly the bytes that a separate run of that seed
// writes.
TEST(LandscapeRunner, ReplayLinesHashTheirReports) {
    auto handle = MemberHandle::cpu_reference();
    const auto replay = run_landscape_job(handle, "replay", Json{{"program", kSmall}, {"seed", 5}, {"seeds", 2}});
    ASSERT_TRUE(replay.ok());
    // Two seeds from 5 on are 5 and 6, so seed 6 is the last line and ends_with can find it.
    const auto one = run_landscape_job(handle, "run", Json{{"program", kSmall}, {"seed", 6}});
    ASSERT_TRUE(one.ok());
    const std::string text = compact_json_text(*one);
    // The parts of a line, in order: seed, first 16 hex digits of the report's BLAKE3 hash, state,
    // energy, verdict, accumulates, and first 16 hex digits of the replay digest. The hash is
    // taken over the compact text; an indented dump would give another value.
    const std::string expected = "6 " + hex_digest(blake3(text)).substr(0, 16) + " " + (*one)["state"].get<std::string>() +
                                 " " + compact_json_text((*one)["energy"]) + " " + (*one)["verdict"].get<std::string>() +
                                 " " + compact_json_text((*one)["work"]["accumulates"]) + " " +
                                 (*one)["replay"].get<std::string>().substr(0, 16) + "\n";
    const std::string lines = (*replay)["lines"];
    EXPECT_TRUE(lines.ends_with(expected)) << lines << "\n" << expected;
    EXPECT_EQ((*replay)["seeds"], 2);
    EXPECT_EQ((*replay)["member"]["kernel"], "vop.rodavar.landscape/sample");
}

TEST(LandscapeRunner, FallsBackAfterADemotion) {
    // The store lives outside the handle and serves both jobs below, so the second one starts with
    // the demotion that the first one caused.
    DemotionStore store(std::nullopt, [](const std::string&) {});
    auto owned = std::make_unique<testing::TestMember>();
    // The lie is set before the member is moved into the handle, as owned is empty after that.
    owned->lie = testing::Lie::other_seed;
    auto handle = MemberHandle::wrap(std::move(owned), store, KernelGrade::bit_exact, KernelGrade::bit_exact);
    const auto answer = run_landscape_job(handle, "run", Json{{"program", kSmall}});
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    // The job still succeeds: after the audit finds the mismatch, the answer comes from the
    // reference, and the refusal is kept in the report to tell why the member changed.
    ASSERT_TRUE(answer->contains("refusals"));
    // back() shows that refusals is the last member of the report. The 22 characters reach to the
    // end of the liar's name, leaving the longer reason to the check below.
    EXPECT_EQ(answer->back().dump().substr(0, 22), R"([{"member":"test:liar")");
    EXPECT_EQ((*answer)["member"]["id"], "cpu:reference");
    EXPECT_TRUE((*answer)["refusals"][0]["why"].get<std::string>().starts_with(
        "The host's audit found that the member test:liar gave other bits than the reference's"));
    // already demoted before the job: no fallback, the refusal stands
    const auto again = run_landscape_job(handle, "run", Json{{"program", kSmall}});
    ASSERT_TRUE(again.ok());  // a demoted kernel is no longer audited, and its lie passes the checks
    EXPECT_FALSE(again->contains("refusals"));
}

TEST(LandscapeRunner, ParityDecidesWhetherAStatisticalKernelIsTaken) {
    DemotionStore store(std::nullopt, [](const std::string&) {});
    // The two grades are for the settle kernel and then the sample kernel, so this member is exact
    // when it settles and statistical when it samples.
    auto handle = MemberHandle::wrap(std::make_unique<testing::TestMember>(), store, KernelGrade::bit_exact,
                                     KernelGrade::statistical);
    const std::string refused =
        "This job asks for bit-exact parity, and the member test:liar grades its vop.rodavar.landscape/sample kernel "
        "statistical. Give `parity` \"statistical\" to take that kernel, or run the job on a member graded bit-exact.";
    // A parity of null counts as not given and means the default, bit-exact, whereas a null
    // protocol is refused.
    for (const Json& parity : {Json(nullptr), Json("bit-exact")}) {
        const auto answer = run_landscape_job(handle, "run", Json{{"program", kSmall}, {"parity", parity}});
        ASSERT_FALSE(answer.ok()) << parity;
        EXPECT_EQ(program_error_text(answer.error()), refused);
    }
    const auto taken = run_landscape_job(handle, "run", Json{{"program", kSmall}, {"parity", "statistical"}});
    ASSERT_TRUE(taken.ok()) << taken.error().message;
    EXPECT_EQ((*taken)["member"]["parity"], "statistical");
    // The answer comes from the member itself, with no fallback to the reference once the request
    // accepts its grade.
    EXPECT_EQ((*taken)["member"]["id"], "test:liar");
    // a settle uses only the settle kernel, graded bit-exact here: the default parity takes it
    const auto settle = run_landscape_job(handle, "run", Json{{"program", "vars 2\nagree 0 1\nminimize\n"}});
    ASSERT_TRUE(settle.ok()) << settle.error().message;
    EXPECT_EQ((*settle)["member"]["kernel"], "vop.rodavar.landscape/settle");
}

TEST(LandscapeRunner, GoldenRunDocuments) {
    // The folder comes from a macro that has to be defined when the test is compiled.
    const std::filesystem::path folder = std::filesystem::path(VOP_TEST_PROGRAMS_DIR) / "landscape";
    for (const char* name : {"chain", "talks", "cold-constraint"}) {
        std::string program;
        for (const auto& e : landscape_examples())
            if (e.name == name) program = e.program;
        auto handle = MemberHandle::cpu_reference();
        // No seed or temperature is given, so the golden files also hold the defaults: a change to
        // either shows up here.
        const auto answer = run_landscape_job(handle, "run", Json{{"program", program}});
        ASSERT_TRUE(answer.ok()) << name;
        // The comparison is on text and not on parsed JSON, so the order of members, the spelling
        // of numbers and the final newline all count.
        const std::string text = answer->dump(2) + "\n";
        const auto path = folder / (std::string(name) + ".run.json");
        // With the variable set, the file is written first and then read back, so the comparison
        // passes and the new file must be looked over by hand. The stream is a temporary: it is
        // closed at the end of this statement, before the read below opens the same path. Binary
        // mode keeps line ends the same on all platforms.
        if (std::getenv("VOP_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. If the file cannot be opened, golden
        // is empty and the comparison fails.
        const std::string golden((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, golden) << name;
    }
}

}  // namespace
}  // namespace vop::landscape
