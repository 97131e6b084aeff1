// The device targets on the desktop's side: finding a target by name, a job's target resolved
// before the job goes anywhere, and the `targets`, `target` and `target_place` answers.
#include "main/target_commands.hpp"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <fstream>
#include <unistd.h>

#include "main/job_request.hpp"
#include "main/worker.hpp"
#include "main/json_text.hpp"
#include "store_environment.hpp"
#include "target_listing.hpp"
#include "target_store.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"
#include "targets/summary.hpp"
#include "targets/target_job.hpp"

namespace vop::desktop {
namespace {

namespace fs = std::filesystem;
using store::targets_answer;
using store::testing::write_file;

// These are the names in the order the refusal lists them, so adding, renaming or reordering a
// built-in means changing this string as well.
const std::string builtins = "synthetic-line-5, synthetic-ring-8, synthetic-heavy-hex-27, synthetic-all-5";
// The caller passes the name already quoted and escaped, so each test spells out exactly how an
// odd name is printed.
std::string not_found(const std::string& quoted) {
    return "no target " + quoted + ": not one you keep, not a built-in (" + builtins + "), and not a file";
}

// The name inside is "inside", unlike any file name the tests save it under. That is how a test
// tells a kept document from a built-in of the same name, and the file's name from the document's
// own.
const char* const kept_target = R"({"format": "vop.rodavar.target/1", "name": "inside", "source": {"format": "test"},
  "qubits": [{"qubit": 0}, {"qubit": 1}], "gates": [{"gate": "cz", "qubits": [0, 1]}], "coupling": [[1, 0]]})";
// It carries no "format" member, so it has to be recognised by its shape; TheTargetCommand expects
// it to be read as device-capabilities.
const char* const device_capabilities = R"({"deviceName": "cap", "paradigm": {"qubitCount": 2, "nativeGateSet": ["rx", "cz"],
  "connectivity": {"fullyConnected": true}}})";

// The keys come back in the object's own order, not sorted, and several tests compare that order.
// A job's "qasm", "target", "shots" would fail if Json sorted its members.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// Whether anything opened the file while `work` ran.
template <class Work>
bool opened_during(const fs::path& file, Work work) {
    // Without IN_NONBLOCK the read below would wait forever when nothing touched the file. With
    // it, the read returns -1 and the function answers false.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // The watch goes on before the work runs, since earlier events are not reported, and the file
    // must already exist or adding the watch fails. An opening by any process counts, not only one
    // by this test.
    EXPECT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_ACCESS), 0);
    work();
    char events[4096];
    // Only whether an event arrived matters, so the events are not decoded. A file's own event is
    // far smaller than the buffer, and a short read still gives a positive count.
    const ssize_t n = ::read(watch, events, sizeof events);
    ::close(watch);
    return n > 0;
}

// A test has no store until it calls store(): TargetsWithNoStore never does, and sees "kept_in" as
// null. Tests that check built-ins first therefore call store() only halfway through.
class DesktopTargets : public store::testing::StoreEnvironment {};

// The same name is looked up twice, before and after a file of that name is kept, so the change
// from "synthetic-ring-8" to "inside" shows that the store wins.
TEST_F(DesktopTargets, FindTargetLooksInTheStoreThenTheBuiltIns) {
    auto builtin = find_target("synthetic-ring-8");
    ASSERT_TRUE(builtin) << builtin.error();
    EXPECT_EQ(*builtin, *targets::builtin_target("synthetic-ring-8"));
    const fs::path dir = store();
    write_file(dir / "synthetic-ring-8.json", kept_target);
    auto shadowed = find_target("synthetic-ring-8");
    ASSERT_TRUE(shadowed) << shadowed.error();
    EXPECT_EQ(shadowed->name, "inside");
    write_file(dir / "broken.json", "{");
    // A kept file that does not parse ends the search with its own path in the error; it is not
    // passed over as unknown. Here rfind(text, 0) == 0 means "starts with", which leaves the JSON
    // parser's own wording free.
    EXPECT_EQ(find_target("broken").error().rfind(store::path_text(dir / "broken.json") + ": not JSON: ", 0), 0u);
    EXPECT_EQ(find_target("nowhere").error(), not_found("\"nowhere\""));
    // The name is printed with JSON escapes, so a quote becomes \" and a line break becomes \n,
    // and the message stays on one line.
    EXPECT_EQ(find_target("a \"b\"\n").error(), not_found("\"a \\\"b\\\"\\n\""));
}

// A path in a request is never opened: device descriptions reach the program as text.
TEST_F(DesktopTargets, APathIsNotOpened) {
    const fs::path device = root_ / "device.json";
    write_file(device, device_capabilities);
    // This proves that the watch works. Without it, the two checks for no opening below would also
    // pass on a watch that reports nothing.
    EXPECT_TRUE(opened_during(device, [&] { std::ifstream(device).get(); })) << "the watch sees an opening";
    Json request = {{"qasm", "x"}, {"target", device.native()}};
    Status resolved;
    EXPECT_FALSE(opened_during(device, [&] { resolved = resolve_job_target(request); }));
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), not_found("\"" + device.native() + "\""));
    // It starts as a failure with an empty message, so if the lambda never assigned it, the
    // comparison of the error below would fail.
    Result<targets::Target> found = fail("");
    EXPECT_FALSE(opened_during(device, [&] { found = find_target(device.native()); }));
    EXPECT_EQ(found.error(), not_found("\"" + device.native() + "\""));
    // The same description given as text is read.
    auto answer = target_answer_text(device_capabilities);
    ASSERT_TRUE(answer) << answer.error();
}

// "../x" with .json added, joined to a store directly under root_, would land on the file written
// here. The file holds a valid target, so a lookup that followed the path would succeed and the
// test would notice.
TEST_F(DesktopTargets, ANameOutsideTheStoreIsNotRead) {
    const fs::path dir = store();
    write_file(root_ / "x.json", kept_target);
    Json request = {{"target", "../x"}};
    Status resolved;
    EXPECT_FALSE(opened_during(root_ / "x.json", [&] { resolved = resolve_job_target(request); }));
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), not_found("\"../x\""));
}

TEST_F(DesktopTargets, ResolvingAJobsTarget) {
    // A built-in name stays a name for the engine to load.
    Json ring = {{"qasm", "x"}, {"target", "synthetic-ring-8"}, {"shots", 1}};
    ASSERT_TRUE(resolve_job_target(ring));
    EXPECT_EQ(ring["target"], "synthetic-ring-8");
    // Values that are not names are left for the engine.
    for (Json unchanged : {Json{{"target", 7}}, Json{{"qasm", "x"}}, Json::array({1}), Json(3),
                           Json{{"target", {{"anything", 1}}}}}) {
        // The resolver edits the request in place, so a copy has to be taken first to compare
        // with.
        const Json before = unchanged;
        ASSERT_TRUE(resolve_job_target(unchanged));
        EXPECT_EQ(unchanged, before);
    }
    Json nowhere = {{"target", "nowhere"}};
    EXPECT_EQ(resolve_job_target(nowhere).error(), not_found("\"nowhere\""));

    const fs::path dir = store();
    write_file(dir / "synthetic-ring-8.json", kept_target);
    write_file(dir / "mine.json", kept_target);
    write_file(dir / "bad.json", "not json");
    // ring still holds the plain name after the first resolve, so the same request can be resolved
    // again now that a kept file shadows the built-in.
    Json shadowed = ring;
    ASSERT_TRUE(resolve_job_target(shadowed));
    // The document replaces the name where it stood, so "target" stays between "qasm" and "shots".
    EXPECT_EQ(keys(shadowed), (std::vector<std::string>{"qasm", "target", "shots"}));
    // What goes into the request is the target read and written out again, not the file's raw
    // text, so the expectation takes the same round trip.
    EXPECT_EQ(shadowed["target"], targets::target_to_json(*targets::read_target(*read_json_text(kept_target))));
    Json mine = {{"target", "mine"}};
    ASSERT_TRUE(resolve_job_target(mine));
    EXPECT_EQ(mine["target"]["name"], "inside");
    Json bad = {{"target", "bad"}};
    // A broken kept file stops the job here, with the same message find_target gives.
    EXPECT_EQ(resolve_job_target(bad).error().rfind(store::path_text(dir / "bad.json") + ": not JSON: ", 0), 0u);
}

// Parsing a request also resolves its target, so a caller gets the document without a second step,
// and a refusal comes through with nothing put before it.
TEST_F(DesktopTargets, ParseJobRequestResolvesTheTarget) {
    const fs::path dir = store();
    write_file(dir / "mine.json", kept_target);
    auto request = parse_job_request(R"({"qasm": "x", "target": "mine"})");
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ((*request)["target"]["format"], "vop.rodavar.target/1");
    EXPECT_EQ(parse_job_request(R"({"target": "nowhere"})").error(), not_found("\"nowhere\""));
}

TEST_F(DesktopTargets, TargetsWithNoStore) {
    const Json answer = Json::parse(targets_answer());
    EXPECT_EQ(keys(answer), (std::vector<std::string>{"targets", "yours", "kept_in"}));
    // The member is present and null when there is no store, which the page can tell from a store
    // that is empty.
    EXPECT_EQ(answer["kept_in"], nullptr);
    EXPECT_TRUE(answer["yours"].empty());
    ASSERT_EQ(answer["targets"].size(), 4u);
    // The answer lists the built-ins in the order of builtin_targets(), so one index walks both.
    std::size_t i = 0;
    for (const targets::BuiltinTarget& row : targets::builtin_targets()) {
        const Json& summary = answer["targets"][i++];
        EXPECT_EQ(summary, targets::describe_target(*targets::builtin_target(row.name)));
        EXPECT_FALSE(summary.contains("kept_as"));
        EXPECT_EQ(summary["source"]["note"].get<std::string>().rfind("synthetic: ", 0), 0u);
    }
    // A store directory that does not exist is not an error: its path is still reported in
    // "kept_in", and the list of kept targets is empty.
    const fs::path missing = root_ / "not-there";
    ::setenv("VOP_RODAVAR_TARGETS", missing.c_str(), 1);
    const Json elsewhere = Json::parse(targets_answer());
    EXPECT_EQ(elsewhere["kept_in"], missing.native());
    EXPECT_TRUE(elsewhere["yours"].empty());
}

TEST_F(DesktopTargets, TargetsListsTheStore) {
    const fs::path dir = store();
    // The ending must be exactly .json in lower case, so c.JSON and d.json.bak are left out. A
    // file called just .json counts, and is kept under an empty name.
    for (const char* file : {"b.json", "A.json", "c.JSON", "d.json.bak", ".json"}) write_file(dir / file, kept_target);
    write_file(dir / "line.json", R"({"backend_name": "line", "n_qubits": 2})");
    // A directory with a fitting name is listed too, as an entry that cannot be read.
    fs::create_directory(dir / "old.json");
    const Json answer = Json::parse(targets_answer());
    EXPECT_EQ(answer["kept_in"], dir.native());
    const Json& yours = answer["yours"];
    // Seven files and one directory go in; the two with other endings drop out. That leaves b, A,
    // the empty name, line and old, and one bad entry does not hide the others.
    ASSERT_EQ(yours.size(), 5u);
    std::vector<std::string> kept;
    for (const Json& entry : yours) kept.push_back(entry["kept_as"]);
    EXPECT_EQ(kept, (std::vector<std::string>{"", "A", "b", "line", "old"}));
    const Json& a = yours[1];
    EXPECT_EQ(a["name"], "inside");
    // "kept_as" is added after the members of the summary, so it comes last, with eleven before
    // it.
    EXPECT_EQ(keys(a).back(), "kept_as");
    EXPECT_EQ(keys(a).size(), 12u);
    // Comparing the dumped text checks the order of the members as well as their values. An
    // unreadable entry has only these two, so code that lists targets cannot count on a "name".
    EXPECT_EQ(yours[3].dump(),
              Json({{"kept_as", "line"},
                    {"unreadable", store::path_text(dir / "line.json") +
                                       ": a target document says \"format\": \"vop.rodavar.target/1\" (vop-quantum "
                                       "targets import reads the formats devices publish)"}})
                  .dump());
    EXPECT_EQ(yours[4].dump(), R"({"kept_as":"old","unreadable":"gone"})");
}

TEST_F(DesktopTargets, TheTargetCommand) {
    auto line = target_answer_text("  \n synthetic-line-5 \t");
    ASSERT_TRUE(line) << line.error();
    const Json answer = Json::parse(*line);
    EXPECT_EQ(keys(answer), (std::vector<std::string>{"summary", "view", "document"}));
    EXPECT_EQ(answer, targets::target_answer(*targets::builtin_target("synthetic-line-5")));
    // Parsing and dumping again gives the same text, so the answer is compact JSON with nothing
    // around it.
    EXPECT_EQ(*line, answer.dump());

    // After leading blanks, an opening brace marks the text as a document; anything else is taken
    // as a name.
    auto inline_doc = target_answer_text(std::string(" \n") + device_capabilities);
    ASSERT_TRUE(inline_doc) << inline_doc.error();
    EXPECT_EQ(Json::parse(*inline_doc)["summary"]["name"], "cap");
    EXPECT_EQ(Json::parse(*inline_doc)["summary"]["source"]["format"], "device-capabilities");
    auto target_doc = target_answer_text(kept_target);
    ASSERT_TRUE(target_doc);
    EXPECT_EQ(Json::parse(*target_doc)["document"]["name"], "inside");

    // The brace alone settles that this is a document, so it fails as bad JSON and is never looked
    // up as a name.
    EXPECT_EQ(target_answer_text(" {").error().rfind("the target is not JSON: ", 0), 0u);
    EXPECT_EQ(target_answer_text("{}").error(),
              "the document is none of the formats read: device-properties, instruction-target, device-capabilities, "
              "provider-describe, dynamic-architecture or a target (give --format to say which)");
    // One familiar member is not enough to recognise a format, so this gets the same refusal as an
    // empty object.
    EXPECT_EQ(target_answer_text(R"({"qubits": 0})").error(), "the document is none of the formats read: device-properties, "
              "instruction-target, device-capabilities, provider-describe, dynamic-architecture or a target (give --format "
              "to say which)");
    // Quotes are part of the name here. target_place_text differs: its target is JSON, so there a
    // name needs them.
    EXPECT_EQ(target_answer_text("\"synthetic-line-5\"").error(), not_found("\"\\\"synthetic-line-5\\\"\""));
    EXPECT_EQ(target_answer_text("").error(), not_found("\"\""));
    // Blanks are trimmed before the lookup, so this is refused exactly as the empty text is.
    EXPECT_EQ(target_answer_text(" \n ").error(), not_found("\"\""));

    const fs::path dir = store();
    write_file(dir / "synthetic-line-5.json", kept_target);
    auto shadowed = target_answer_text("synthetic-line-5");
    ASSERT_TRUE(shadowed);
    EXPECT_EQ(Json::parse(*shadowed)["summary"]["name"], "inside");
}

// One qubit with T1 and T2 as given, its x taking 35 ns.
std::string timed_target(const Json& t1_us, const Json& t2_us) {
    Json qubit = {{"qubit", 0}};
    // A null leaves the member out altogether, which is different from a time of 0: the first is
    // allowed, the second refused.
    if (!t1_us.is_null()) qubit["t1_us"] = t1_us;
    if (!t2_us.is_null()) qubit["t2_us"] = t2_us;
    return Json{{"format", "vop.rodavar.target/1"}, {"name", "timed"}, {"source", {{"format", "test"}}},
                {"qubits", {qubit}},
                {"gates", {{{"gate", "rz"}, {"qubits", {0}}}, {{"gate", "sx"}, {"qubits", {0}}, {"duration_ns", 35}},
                           {{"gate", "x"}, {"qubits", {0}}, {"duration_ns", 35}}}},
                {"coupling", Json::array()}}
        .dump();
}

Result<Json> run_on(const std::string& target, const char* method) {
    // The program flips one qubit and reads it, so with no decay all 200 shots give 1, and each
    // decay during the x shows up as a 0. The fixed seed keeps the counts the same from run to
    // run.
    Json request = {{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; bit c; x q; c = measure q;"},
                    {"shots", 200}, {"seed", 3}, {"method", method}, {"target", Json::parse(target)}};
    auto run = run_worker_job(request, std::uint64_t{1} << 30);
    // The refusal is handed on as the error, so a test reads refusals and results from one value.
    if (!run) return fail(run.error());
    return run->result;
}

Result<Json> pulse_on(const std::string& target) {
    // The program brings its own pulses for x and measure on the physical qubit $0, as the pulse
    // method works on waveforms and not on gate names.
    Json request = {{"qasm", "OPENQASM 3.0; defcalgrammar \"openpulse\"; cal { port d0; frame f0 = newframe(d0, 5.0e9, 0); "
                             "port a0; frame r0 = newframe(a0, 5.0e9, 0); } defcal x $0 { play(f0, constant(1, 20dt)); } "
                             "defcal measure $0 -> bit { return capture_v2(r0, 100dt); } bit c; x $0; c = measure $0;"},
                    {"method", "pulse"}, {"shots", 200}, {"seed", 3}, {"target", Json::parse(target)}};
    auto run = run_worker_job(request, std::uint64_t{1} << 30);
    if (!run) return fail(run.error());
    return run->result;
}

TEST_F(DesktopTargets, CoherenceTimesThatNoQubitHasAreRefused) {
    // Before, T1 = 0 and T2 = 0 read as "no relaxation" and T2 past 2·T1 ran, while the pulse
    // run refused all three: now the document is refused wherever it arrives, in one wording.
    struct Case {
        const char* what;
        Json t1, t2;
        std::string message;
    };
    // A null time is left out of the document. In the last row the bound is 2 · 100 = 200, so 250
    // is refused and the message gives both numbers; 0.0 is printed as 0.
    const Case cases[] = {
        {"t1 0", 0, nullptr, "qubits[0].t1_us is 0; it is a positive time"},
        {"t1 negative", -5, 20, "qubits[0].t1_us is -5; it is a positive time"},
        {"t2 0", 100, 0, "qubits[0].t2_us is 0; it is a positive time"},
        {"t2 0.0 alone", nullptr, 0.0, "qubits[0].t2_us is 0; it is a positive time"},
        {"t2 past 2·t1", 100, 250, "qubits[0]: t2_us (250) is at most 2·t1_us (200)"},
    };
    for (const Case& c : cases) {
        const std::string target = timed_target(c.t1, c.t2);
        EXPECT_EQ(target_answer_text(target).error(), c.message) << c.what;
        for (const char* method : {"density_matrix", "trajectories"}) {
            auto ran = run_on(target, method);
            ASSERT_FALSE(ran) << c.what << " " << method << ": " << ran->dump();
            // The description gives the message word for word, but a run may put its own context
            // around it, so here it only has to appear somewhere.
            EXPECT_NE(ran.error().find(c.message), std::string::npos) << c.what << " " << method << ": " << ran.error();
        }
        auto pulsed = pulse_on(target);
        ASSERT_FALSE(pulsed) << c.what << ": " << pulsed->dump();
        EXPECT_NE(pulsed.error().find(c.message), std::string::npos) << c.what << ": " << pulsed.error();
    }
    // An import meets the same check, in the record's words.
    const std::string described = R"({"qubits": 2, "native_gates": ["x", "sx", "cz"], "connectivity": [[0, 1]],
        "calibration": {"qubits": [{"qubit": 1, "t1_us": 80, "t2_us": 161}]}})";
    // The bound is 2 · 80 = 160, so 161 is just past it. The qubit is named by its number, not by
    // its place in a list.
    EXPECT_EQ(target_answer_text(described).error(), "qubit 1: t2_us (161) is at most 2·t1_us (160)");
}

TEST_F(DesktopTargets, CoherenceTimesThatQubitsHaveAreRun) {
    // Exactly 2·T1 and a tiny T1 are physics: the tiny one decays within the x, the long one barely.
    auto edge = target_answer_text(timed_target(100, 200));
    ASSERT_TRUE(edge) << edge.error();
    // T2 equal to 2 · T1 is accepted, so the check must refuse only what is greater.
    EXPECT_EQ(Json::parse(*edge)["document"]["qubits"][0]["t2_us"], 200.0);
    // The x lasts 0.035 µs against a T1 of 1e-300 µs, so the chance of still being in 1 is zero in
    // floating point and every shot reads 0.
    auto fast = run_on(timed_target(1e-300, nullptr), "density_matrix");
    ASSERT_TRUE(fast) << fast.error();
    EXPECT_EQ((*fast)["counts"], (Json{{"0", 200}})) << fast->dump();
    // T1 is 1e9 µs, or 1000 seconds. The chance of decay in 35 ns is about 3.5e-11 a shot, so 200
    // ones are as good as certain.
    auto slow = run_on(timed_target(1e9, 2e9), "density_matrix");
    ASSERT_TRUE(slow) << slow.error();
    EXPECT_EQ((*slow)["counts"], (Json{{"1", 200}})) << slow->dump();
}

TEST_F(DesktopTargets, TargetPlace) {
    const std::string bell =
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    // A name must be given as a JSON string.
    const auto bare = target_place_text(bell, "synthetic-line-5");
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().rfind("the target is not JSON: ", 0), 0u) << bare.error();
    auto named = target_place_text(bell, "\"synthetic-line-5\"");
    ASSERT_TRUE(named) << named.error();
    // The expected answer is built through the engine's own preparation, so the test checks that
    // the command adds and loses nothing, without fixing the placement itself.
    Json request = {{"qasm", bell}, {"target", "synthetic-line-5"}};
    auto prepared = targets::prepare_target_run(request);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(*named, targets::write_target_member(*prepared).dump());
    EXPECT_EQ(keys(Json::parse(*named)),
              (std::vector<std::string>{"name", "hash", "hash_is", "calibration", "source", "placement", "noise"}));

    // A target the user keeps arrives as its document; one that is not found, in its words.
    write_file(store() / "mine.json", kept_target);
    auto kept = target_place_text(bell, "\"mine\"");
    ASSERT_FALSE(kept);  // its one gate, cz, holds no basis the compiler writes
    // The kept target was found, and the refusal came later: a failed lookup would have said "no
    // target".
    EXPECT_EQ(kept.error().find("no target"), std::string::npos) << kept.error();
    EXPECT_EQ(target_place_text(bell, "\"nowhere\"").error(), not_found("\"nowhere\""));
    // The preparation's refusals.
    EXPECT_EQ(target_place_text("OPENQASM 3.0; qubit[1] q; rz(0.3) q[0];", "\"synthetic-line-5\"").error().rfind(
                  "a run on a target compiles the program exactly", 0),
              0u);
}

}  // namespace
}  // namespace vop::desktop
