// The program as the page's tests reach it: headless, through its loopback bridge.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "job/refusal.hpp"
#include "main/dispatcher.hpp"
#include "support/headless_suite.hpp"
#include "support/wrong_kinds.hpp"

namespace vop::desktop {
namespace {

using testing::Answer;
using testing::HeadlessProgram;

const std::string bell_program = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

std::string bell_request() {
    Json request = Json::object();
    request["qasm"] = bell_program;
    request["shots"] = 100;
    request["observables"] = Json::array({"Z0 Z1"});
    return request.dump();
}

std::string payload(std::initializer_list<std::pair<const char*, Json>> members) {
    Json object = Json::object();
    for (auto& [k, v] : members) object[k] = v;
    return object.dump();
}

std::vector<std::string> member_names(const Json& object) {
    std::vector<std::string> names;
    for (auto& [k, v] : object.items()) names.push_back(k);
    return names;
}

// A value of the argument's kind that its command reads without complaint.
Json good_value(const ArgumentSpec& spec) {
    const std::string key = spec.key;
    switch (spec.kind) {
        case ArgumentKind::Boolean: return false;
        case ArgumentKind::U32:
        case ArgumentKind::U64: return 80;
        default: break;
    }
    if (key == "qasm") return "OPENQASM 3.0; qubit q; h q;";
    if (key == "request") return bell_request();
    if (key == "inputs") return "{}";
    if (key == "name") return "bell.qasm";
    return "{}";
}

Json full_payload(const CommandRow& row) {
    Json object = Json::object();
    for (const auto& spec : row.args) {
        if (spec.kind != ArgumentKind::State && spec.kind != ArgumentKind::Pending) object[spec.key] = good_value(spec);
    }
    return object;
}

class Bridge : public testing::HeadlessSuite {
protected:
    static Answer call(const std::string& name, const std::string& body) { return program_->invoke(name, body); }
    static Json call_json(const std::string& name, const std::string& body) {
        Answer a = call(name, body);
        EXPECT_EQ(a.status, 200) << name << ": " << a.body;
        return Json::parse(a.body);
    }
};

// What each built command answers to the arguments of full_payload: its document, or its own
// refusal with its exact message. A command added to the table without its answer here fails.
using Check = std::function<void(const std::string& body)>;

Check exactly(std::string expected) {
    return [expected](const std::string& body) { EXPECT_EQ(body, expected); };
}

std::map<std::string, Check> built_answers(const std::string& folder) {
    const std::string no_scheme = R"({"error":"{}: a model server's address starts with http:// or https://"})";
    // save_job, then save_program, under the same name: the second gets a name of its own.
    auto first_saved = std::make_shared<std::string>();
    auto saved = [folder, first_saved](bool first) {
        return [folder, first_saved, first](const std::string& body) {
            const Json reply = Json::parse(body);
            ASSERT_EQ(member_names(reply), std::vector<std::string>{"path"}) << body;
            const std::string path = reply["path"];
            EXPECT_EQ(path.rfind(folder + "bell", 0), 0u) << path;
            EXPECT_TRUE(path.ends_with(".qasm")) << path;
            EXPECT_EQ(testing::read_file(path), "{}");
            if (first) {
                *first_saved = path;
            } else {
                EXPECT_NE(path, *first_saved) << "a second save took the name of the first";
            }
        };
    };
    return {
        {"cancel", exactly(R"({"ok":true})")},
        {"chat", exactly(no_scheme)},
        {"course",
         [](const std::string& body) {
             const Json course = Json::parse(body);
             EXPECT_EQ(course["schema"], "vop.rodavar.course/1");
             EXPECT_EQ(course["locale"], "en");
             EXPECT_EQ(course["lessons"], 21);
         }},
        {"course_check", exactly(R"({"error":"{}: no such lesson; `vop-quantum learn` lists them"})")},
        {"course_hint", exactly(R"({"error":"{}: no such lesson; `vop-quantum learn` lists them"})")},
        {"course_lesson", exactly(R"({"error":"{}: no such lesson; `vop-quantum learn` lists them"})")},
        {"compile",
         [](const std::string& body) {
             const Json doc = Json::parse(body);
             EXPECT_EQ(member_names(doc), (std::vector<std::string>{"request", "result"}));
             const Json& result = doc["result"];
             EXPECT_EQ(member_names(result), (std::vector<std::string>{"ok", "options", "qasm", "certificate", "engine",
                                                                       "schema", "receipt"}));
             EXPECT_EQ(result["schema"], "vop.rodavar.compile-result/1");
             EXPECT_EQ(result["certificate"]["verdict"], "exact");
             EXPECT_EQ(result["certificate"]["whole"]["verdict"], "exact");
             EXPECT_EQ(result["qasm"], "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\n"
                                       "c[0] = measure q[0];\nc[1] = measure q[1];\n");
             EXPECT_EQ(result["receipt"]["alg"], "ed25519");
         }},
        {"convert",
         exactly(R"({"message":"no program: give \"program\" (text) or \"program_base64\" (bytes, for jeff) [J003]",)"
                 R"("code":"J003","codes":["J003"],"outcome":"refused","meaning":")" +
                 std::string(find_job_code("J003")->meaning) +
                 R"(","error":"no program: give \"program\" (text) or \"program_base64\" (bytes, for jeff) [J003]"})")},
        {"converge", exactly(R"({"error":"bell.qasm: no such call on the convergence monitor"})")},
        {"critique",
         [](const std::string& body) {
             const Json doc = Json::parse(body);
             EXPECT_EQ(doc["ok"], true);
             EXPECT_EQ(doc["gates"], 1);
             EXPECT_EQ(doc["fidelity_model"]["estimate"], 0.98901);
             EXPECT_EQ(doc["smells"], Json::array());
         }},
        {"answer", exactly(R"({"error":"no answer call {}: parse, snapshot, value, values, evaluate, verify, marker or prompt"})")},
        {"debug", exactly(R"({"error":"no debugger call bell.qasm; the calls are step and branches"})")},
        {"discover_evaluate", exactly(R"({"error":"the specification: missing field `name`"})")},
        {"discover_novelty", exactly(R"({"error":"the specification: missing field `name`"})")},
        {"discover_search", exactly(R"({"error":"the specification: missing field `name`"})")},
        {"discover_start", exactly(R"({"error":"the specification: missing field `name`"})")},
        {"discover_submit", exactly(R"({"error":"the specification: missing field `name`"})")},
        {"draw", exactly(Json{{"text", "q0: \u2500\u2500H\u2500\u2500\n"}}.dump())},
        {"equivalent",
         exactly(R"({"verdict":"unchecked","how":"none","why":"the first program does not read: the program declares )"
                 R"(no qubits [Q100]"})")},
        {"estimate",
         [](const std::string& body) {
             const Json doc = Json::parse(body);
             EXPECT_EQ(member_names(doc), (std::vector<std::string>{"request", "result"}));
             const Json& result = doc["result"];
             EXPECT_EQ(result["ok"], true);
             EXPECT_EQ(result["schema"], "vop.rodavar.estimate/1");
             EXPECT_EQ(result["counts"]["logical_qubits"], 2);
             EXPECT_EQ(result["estimate"]["distance"], 3);
             EXPECT_EQ(result["estimate"]["physical_qubits"], 162);
             EXPECT_EQ(result["receipt"]["alg"], "ed25519");
         }},
        {"estimate_verify",
         exactly(R"({"error":"expected a job: {\"request\": ..., \"result\": ...}, the result carrying its receipt"})")},
        {"history", exactly(R"({"error":"bell.qasm: no such call on a history"})")},
        {"instantiate", exactly(Json{{"text", "OPENQASM 3.0;\nqubit q;\nh q;\n"}}.dump())},
        {"landscape", exactly(R"({"error":"{} is not an operation here: run, sweep, compare and replay are"})")},
        {"layout", exactly(R"({"qubits":1,"columns":[[{"cells":[[0,"H"]],"joined":false,"op":0}]],"legend":[]})")},
        {"locks", exactly(R"({"error":"bell.qasm: no such call on the rules"})")},
        {"study", exactly(R"({"error":"bell.qasm: no such call on the study"})")},
        {"taste", exactly(R"({"error":"bell.qasm: no such call on the taste model"})")},
        {"telemetry", exactly(R"({"error":"no telemetry call {}: record or corpus"})")},
        {"lint", exactly(R"({"ok":true,"qubits":1,"gates":1,"bits":1,"measured":1,"dynamic_steps":null})")},
        {"methods",
         [](const std::string& body) {
             const Json reply = Json::parse(body);
             std::vector<std::string> names;
             std::map<std::string, std::uint64_t> widths;
             for (const Json& method : reply["methods"]) {
                 names.push_back(method["method"]);
                 widths[method["method"]] = method["max_qubits"];
                 const auto members = member_names(method);
                 ASSERT_GE(members.size(), 5u);
                 EXPECT_EQ(std::vector<std::string>(members.begin(), members.begin() + 4),
                           (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits"}));
                 EXPECT_TRUE(method["answers"].is_array() && !method["answers"].empty()) << method.dump();
             }
             EXPECT_EQ(names, (std::vector<std::string>{"exact", "statevector", "statevector_single", "stabilizer", "pauli",
                                                        "mps", "stabilizer_rank", "tensor_network", "cutrank",
                                                        "cutrank_single", "density_matrix", "trajectories", "pulse"}));
             EXPECT_EQ(widths["pulse"], 4u);
             // The default budget of 16 GiB: 2^29 amplitudes of 16 bytes fit, 2^30 do not; 4^14 entries
             // of a density matrix fit, 4^15 do not.
             EXPECT_EQ(widths["statevector"], 29u);
             EXPECT_EQ(widths["trajectories"], 29u);
             EXPECT_EQ(widths["density_matrix"], 14u);
         }},
        {"models", exactly(no_scheme)},
        {"picture", exactly(R"({"error":"{}: the formats are svg, latex and description"})")},
        {"plan_job",
         [](const std::string& body) {
             const Json plan = Json::parse(body);
             EXPECT_EQ(member_names(plan), (std::vector<std::string>{"method", "why", "memory_bytes", "work", "qubits"}));
             EXPECT_EQ(plan["method"], "stabilizer");
             EXPECT_EQ(plan["why"], "Clifford circuit: the stabilizer tableau of 2 qubits");
             EXPECT_EQ(plan["qubits"], 2);
             EXPECT_GT(plan["memory_bytes"].get<std::uint64_t>(), 0u);
         }},
        {"provider_estimate", exactly(R"({"error":"no provider bell.qasm; `vop-quantum providers list` lists yours"})")},
        {"provider_job",
         exactly(R"x({"error":"\"{}\" is not a job's handle: they read pj- and sixteen hexadecimal digits (`vop-quantum providers jobs` lists them)"})x")},
        {"provider_jobs",
         [](const std::string& body) {
             const Json listing = Json::parse(body);
             EXPECT_EQ(member_names(listing), (std::vector<std::string>{"ledger", "jobs", "unread"}));
             EXPECT_TRUE(listing["ledger"].get<std::string>().ends_with("/vop/provider-jobs")) << body;
             EXPECT_EQ(listing["jobs"], Json::array());
             EXPECT_EQ(listing["unread"], Json::array());
         }},
        {"providers_list",
         [](const std::string& body) {
             const Json list = Json::parse(body);
             EXPECT_EQ(member_names(list), (std::vector<std::string>{"registry", "providers"}));
             EXPECT_TRUE(list["registry"].get<std::string>().ends_with("/vop/rodavar-providers.json"));
             EXPECT_EQ(list["providers"], Json::array());
         }},
        {"pulse", exactly(R"({"error":"no pulse call {}: schedule or check [J040]"})")},
        {"qec", exactly(R"({"error":"no error-correction call {}: code, decode or threshold [J009]"})")},
        {"run_on_provider", exactly(R"({"error":"no provider bell.qasm; `vop-quantum providers list` lists yours"})")},
        {"run_job",
         [](const std::string& body) {
             const Json sealed = Json::parse(body);
             EXPECT_EQ(sealed["status"], "done") << body;
             EXPECT_EQ(sealed["method"], "stabilizer");
             const Json& result = sealed["result"];
             std::uint64_t shots = 0;
             for (auto& [outcome, count] : result["counts"].items()) {
                 EXPECT_TRUE(outcome == "00" || outcome == "11") << outcome;
                 shots += count.get<std::uint64_t>();
             }
             EXPECT_EQ(shots, 100u);
             EXPECT_EQ(result["expectations"][0]["observable"], "Z0 Z1");
             EXPECT_EQ(result["expectations"][0]["value"], 1.0);
             EXPECT_TRUE(result.contains("receipt"));
         }},
        {"repair",
         [](const std::string& body) {
             const Json answer = Json::parse(body);
             EXPECT_EQ(member_names(answer),
                       (std::vector<std::string>{"ok", "changed", "qasm", "repairs", "needs_person", "verdict"}));
             EXPECT_EQ(answer["ok"], true);
             EXPECT_EQ(answer["changed"], false);
             EXPECT_EQ(answer["qasm"], "OPENQASM 3.0; qubit q; h q;");
             EXPECT_EQ(answer["verdict"]["level"], "parsed");
         }},
        {"novelty", exactly(R"({"error":"give \"qasm\": the program"})")},
        {"rewrite", exactly(R"({"error":"bell.qasm: no such call on the rewrites"})")},
        {"save_job", saved(true)},
        {"save_program", saved(false)},
        {"shortcuts",
         [](const std::string& body) {
             const Json routes = Json::parse(body);
             EXPECT_EQ(routes["ok"], true);
             EXPECT_EQ(routes["qubits"], 1);
             std::vector<std::string> names;
             for (const Json& route : routes["routes"]) names.push_back(route["route"]);
             EXPECT_EQ(names, (std::vector<std::string>{"stabilizer", "cutrank", "mps", "light_cone", "tensor_network",
                                                        "statevector"}));
             EXPECT_EQ(routes["summary"],
                       "Classically easy at any width: every gate is Clifford, so the stabilizer tableau samples all 1 "
                       "qubits in polynomial time.");
         }},
        {"signer",
         [](const std::string& body) {
             const Json reply = Json::parse(body);
             ASSERT_EQ(member_names(reply), std::vector<std::string>{"did"});
             const std::string did = reply["did"];
             // An Ed25519 key: multicodec 0xed01 in base58btc, 48 characters after "did:key:".
             EXPECT_EQ(did.rfind("did:key:z6Mk", 0), 0u) << did;
             EXPECT_EQ(did.size(), 56u) << did;
         }},
        {"target",
         exactly(R"({"error":"the document is none of the formats read: device-properties, instruction-target, )"
                 R"(device-capabilities, provider-describe, dynamic-architecture or a target (give --format to say )"
                 R"x(which)"})x")},
        {"target_place",
         exactly(R"x({"error":"a target document says \"format\": \"vop.rodavar.target/1\" (vop-quantum targets import )x"
                 R"x(reads the formats devices publish)"})x")},
        {"targets",
         [](const std::string& body) {
             const Json listing = Json::parse(body);
             EXPECT_EQ(member_names(listing), (std::vector<std::string>{"targets", "yours", "kept_in"}));
             std::vector<std::string> names;
             for (const Json& target : listing["targets"]) names.push_back(target["name"]);
             EXPECT_EQ(names, (std::vector<std::string>{"synthetic-line-5", "synthetic-ring-8",
                                                        "synthetic-heavy-hex-27", "synthetic-all-5"}));
             EXPECT_TRUE(listing["yours"].empty());
             EXPECT_TRUE(listing["kept_in"].get<std::string>().ends_with("/.config/vop/rodavar-targets"));
         }},
        {"update_check",
         exactly(R"({"state":"off","reason":"this build carries no update key, so it does not update itself; newer versions are on the release page"})")},
        {"update_install", exactly(R"({"error":"no update is waiting: check for one first"})")},
        {"variants",
         [](const std::string& body) {
             const Json doc = Json::parse(body);
             EXPECT_EQ(member_names(doc), (std::vector<std::string>{"ok", "base", "candidates"}));
             EXPECT_EQ(doc["base"]["gates"], 1);
             EXPECT_EQ(doc["candidates"], Json::array());
         }},
        {"verdict", exactly("{\"error\":\"expected a job: {\\\"request\\\": \u2026, \\\"result\\\": \u2026} [J001]\"}")},
        {"verify", exactly(R"({"valid":false,"reasons":["not_a_job"],"key":null,"form":null,"signer":null,"vouches_for":[],"outside":[]})")},
        {"visual_edit", exactly(R"({"error":"give \"op\": insert, move or delete"})")},
    };
}

TEST_F(Bridge, EveryCommandAnswers) {
    ASSERT_EQ(command_table().size(), 58u);
    const auto answers = built_answers(program_->home() + "/Documents/Caldra/");
    for (const CommandRow& row : command_table()) {
        const std::string name(row.name);
        Answer a = call(name, full_payload(row).dump());
        EXPECT_EQ(a.status, 200) << name << ": " << a.body;
        if (row.body == nullptr) {
            EXPECT_EQ(a.body, missing_subsystem_reply(row)) << name;
            continue;
        }
        const auto expected = answers.find(name);
        ASSERT_NE(expected, answers.end()) << name << " is built: say here what it answers";
        SCOPED_TRACE(name);
        expected->second(a.body);
    }
}

// A protocol sealed with the desktop's key, a participant assigned and their record sealed, the
// cohort taken in; refusals come back as error objects.
TEST_F(Bridge, StudyRunsFromProtocolToCohort) {
    auto study = [](const std::string& name, const Json& args) {
        return call("study", payload({{"name", name}, {"args", args.dump()}}));
    };
    const Json protocol = Json::parse(R"({"study": "s", "hypotheses": ["h"], "primary": "ownership",
        "conditions": [{"name": "a"}, {"name": "b", "flags": {"critique": true}}], "control": "a",
        "analysis": {"resamples": 100, "seed": 1, "level": 0.9}})");
    Answer sealed = study("seal_protocol", Json{{"protocol", protocol}});
    ASSERT_EQ(sealed.status, 200);
    const Json sealed_protocol = Json::parse(sealed.body);
    const std::string did = call_json("signer", "{}")["did"];
    const Json assigned = Json::parse(study("assign", Json{{"sealed", sealed_protocol}, {"participant", did}}).body);
    Json record = Json::object();
    record["protocol"] = sealed_protocol["seal"]["digest"];
    record["condition"] = assigned["condition"];
    record["ownership"] = Json::parse(R"([{"items": [6, 6, 6, 6, 6]}])");
    const Json sealed_record = Json::parse(study("seal_record", Json{{"record", record}}).body);
    EXPECT_EQ(sealed_record["record"]["participant"], did);
    const Json cohort = Json::parse(
        study("cohort", Json{{"sealed", sealed_protocol}, {"records", Json::array({sealed_record, sealed_record})}}).body);
    EXPECT_EQ(cohort["included"], 1);
    EXPECT_EQ(cohort["refused"][0]["why"], "a second record from " + did + ": one record per participant");
    EXPECT_EQ(study("assign", Json{{"sealed", sealed_protocol}, {"participant", 5}}).body,
              R"({"error":"participant: a did:key"})");
    EXPECT_EQ(study("seal_protocol", Json::object()).body, R"({"error":"give \"protocol\""})");
}

TEST_F(Bridge, EveryRowHasItsBody) {
    for (const CommandRow& row : command_table()) EXPECT_NE(row.body, nullptr) << row.name;
}

// A row whose subsystem a build leaves out answers in its own failure shape.
TEST(MissingSubsystemReply, InEachFailureShape) {
    const auto row = [](FailureShape shape) {
        return CommandRow{"probe", CommandPath::Inline, {}, nullptr, "probe kit", shape, ReplyForm::A};
    };
    const std::string message = "probe needs the probe kit, which this build does not have yet";
    EXPECT_EQ(missing_subsystem_reply(row(FailureShape::ErrorObject)), R"({"error":")" + message + R"("})");
    EXPECT_EQ(Json::parse(missing_subsystem_reply(row(FailureShape::OkFalse))),
              Json({{"ok", false}, {"error", message}}));
}

TEST_F(Bridge, TheCourseChecksAndHintsALesson) {
    const std::string x_program =
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nx q[0];\nc = measure q;\n";
    const Json lesson = call_json("course_lesson", payload({{"lesson", "first-circuit"}, {"locale", "zh-CN"}}));
    EXPECT_EQ(lesson["locale"], "zh-CN");
    const Json check = call_json("course_check", payload({{"lesson", "first-circuit"}, {"qasm", x_program}, {"locale", "en"}}));
    EXPECT_EQ(check["passed"], true) << check.dump();
    const Json hint = call_json("course_hint", payload({{"lesson", "first-circuit"},
                                                        {"qasm", lesson["starter"]},
                                                        {"level", 1},
                                                        {"locale", "en"}}));
    EXPECT_EQ(hint["passed"], false);
    EXPECT_EQ(hint["more"], true);
}

TEST_F(Bridge, PulseSchedulesAreSealedAndTheirFailuresAreErrorObjects) {
    const std::string program =
        "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n"
        "defcal x $0 { play(f0, constant(1, 20dt)); }\nx $0;\n";
    Json args = Json::object();
    args["qasm"] = program;
    const Answer a = call("pulse", payload({{"op", "schedule"}, {"args", args.dump()}}));
    EXPECT_EQ(a.status, 200) << a.body;
    const Json answer = Json::parse(a.body);
    ASSERT_TRUE(answer.contains("result")) << a.body;
    EXPECT_EQ(answer["result"]["schema"], "vop.rodavar.pulse/1");
    EXPECT_EQ(answer["result"]["duration"], 20);
    EXPECT_EQ(call_json("verify", payload({{"job", a.body}}))["valid"], true);
    EXPECT_EQ(call_json("pulse", payload({{"op", "Schedule"}, {"args", "{}"}})),
              Json::parse(R"({"error": "no pulse call Schedule: schedule or check [J040]"})"));
}

TEST_F(Bridge, LandscapeDocumentsAreSealed) {
    const std::string program = "vars 3\nagree 0 1\noppose 1 2\nfield 0 1\nsolve restarts=2 steps=5\n";
    for (const std::string op : {"run", "replay", "sweep", "compare"}) {
        const Json request = {{"program", program}, {"seeds", 2}};
        const Answer a = call("landscape", payload({{"op", op}, {"request", request.dump()}}));
        EXPECT_EQ(a.status, 200) << a.body;
        const Json answer = Json::parse(a.body);
        ASSERT_TRUE(answer.contains("result")) << a.body;
        EXPECT_EQ(member_names(answer), (std::vector<std::string>{"request", "result"}));
        const auto names = member_names(answer["result"]);
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                  (std::vector<std::string>{"engine", "schema", "receipt"}))
            << op;
        EXPECT_EQ(answer["result"]["schema"], "vop.rodavar.landscape/1");
        Json verified = call_json("verify", payload({{"job", a.body}}));
        EXPECT_EQ(verified["valid"], true) << op;
        const bool recomputes = op == "run" || op == "replay";
        Json recomputed = {{"energy", true}, {"plan", true}};
        // A replay's verdicts are weighed too; what only the member's run gives is named.
        if (op == "replay") {
            recomputed["verdict"] = true;
            recomputed["not_recomputed"] = Json::array({"report_hash", "accumulates"});
        }
        EXPECT_EQ(verified["landscape"]["recomputed"], recomputes ? recomputed : Json(nullptr)) << verified.dump();
    }
    // a seed as text past 2^53 - 1 runs and seals; as a JSON integer the receipt could not bind it
    const Answer text_seed = call("landscape", payload({{"op", "run"}, {"request", Json{{"program", program},
                                                                                        {"seed", "18446744073709551615"}}.dump()}}));
    ASSERT_TRUE(Json::parse(text_seed.body).contains("result")) << text_seed.body;
    EXPECT_EQ(call_json("verify", payload({{"job", text_seed.body}}))["valid"], true);
    EXPECT_EQ(call_json("landscape", payload({{"op", "run"}, {"request", R"({"program": "vars 1\nsolve", "seed": 9007199254740993})"}})),
              Json({{"error", "`seed`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that "
                              "every JSON reader reads it alike and the receipt binds it [J005]"}}));
    EXPECT_EQ(call_json("landscape", payload({{"op", "Run"}, {"request", "{}"}})),
              Json({{"error", "Run is not an operation here: run, sweep, compare and replay are"}}));
    const Json not_json = call_json("landscape", payload({{"op", "run"}, {"request", "{} x"}}));
    EXPECT_TRUE(not_json["error"].get<std::string>().starts_with("the job is not JSON: ")) << not_json.dump();
    EXPECT_EQ(call_json("landscape", payload({{"op", "run"}, {"request", R"({"program": "vars 2\nagree 0 1\nsolve\ncost 1\n"})"}})),
              Json({{"error", "Line 4: A statement comes after the run line, which must be last."}}));
    EXPECT_EQ(call_json("landscape", payload({{"op", "examples"}, {"request", "{}"}})),
              Json({{"error", "examples is not an operation here: run, sweep, compare and replay are"}}));
}

TEST_F(Bridge, LandscapeRefusesWhatVerifyWouldRefuseOnceSealed) {
    const std::string program = "vars 3\nagree 0 1\noppose 1 2\nfield 0 1\nsolve restarts=2 steps=5\n";
    const std::string prefix = "verify would refuse this job's sealed answer: ";
    const std::string seeds = "rule 3: the request's seeds are not from 1 to 100,000",
                      temperatures = "rule 3: the request's temperatures are not 1 to 64 temperatures",
                      temperature = "rule 3: the request's temperature is of no form",
                      provider = "rule 3: the request's provider is not a string, not empty",
                      provider_members = "rule 13: a provider's job lacks its provider, job or cost; "
                                         "rule 13: the provider is not of its form; "
                                         "rule 13: the job is not an id and its polls; "
                                         "rule 13: the cost is not of its form, or a run that is not free is not confirmed";
    const struct {
        const char* op;
        const char* member;
        Json value;
        std::string text;
    } cases[] = {
        {"run", "seeds", 0, seeds},
        {"run", "seeds", 2.5, seeds},
        {"run", "temperatures", Json::array(), temperatures},
        {"replay", "temperatures", Json::array({1e-7}), temperatures},
        {"run", "temperatures", Json::array({1e-7}), temperatures},
        {"compare", "temperatures", Json::array(), temperatures},
        {"sweep", "temperature", -1, temperature},
        {"sweep", "temperature", 1e-7, temperature},
        {"run", "provider", "somewhere", provider_members},
        {"replay", "provider", "", provider + "; " + provider_members},
        {"sweep", "provider", 5, provider + "; " + provider_members},
    };
    for (const auto& c : cases) {
        Json request = {{"program", program}, {"seeds", 2}};
        request[c.member] = c.value;
        EXPECT_EQ(call_json("landscape", payload({{"op", c.op}, {"request", request.dump()}})),
                  Json({{"error", prefix + c.text}}))
            << c.op << " " << request.dump();
    }
}

TEST_F(Bridge, LandscapeGivesTheRunnersOwnMessagesBeforeVerifysRules) {
    const std::string program = "vars 3\nagree 0 1\noppose 1 2\nfield 0 1\nsolve restarts=2 steps=5\n";
    const std::string seed = "A seed must be a whole number, 0 or above, of at most 20 digits.";
    const std::string no_program = "A job gives its program as text, under `program`.";
    const struct {
        const char* op;
        Json request;
        std::string text;
    } cases[] = {
        {"run", {{"program", program}, {"seed", "+42"}}, seed},
        {"run", {{"program", program}, {"seed", ""}}, seed},
        {"run", {{"program", program}, {"seed", "-1"}}, seed},
        {"run", {{"program", program}, {"seed", "123456789012345678901"}}, seed},
        {"replay", {{"program", program}, {"seed", "18446744073709551616"}}, seed},
        {"sweep", {{"program", program}, {"seed", 4.0}}, seed},
        // a bad seed beside a member only verify judges: the runner's word first
        {"run", {{"program", program}, {"seed", "+42"}, {"seeds", 0}}, seed},
        {"run", {{"seed", 5}}, no_program},
        {"compare", {{"program", 7}}, no_program},
        {"run", {{"seeds", 0}}, no_program},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call_json("landscape", payload({{"op", c.op}, {"request", c.request.dump()}})), Json({{"error", c.text}}))
            << c.op << " " << c.request.dump();
}

TEST_F(Bridge, ErrorCorrectionAnswersAreSealed) {
    for (const auto& [op, args] : std::vector<std::pair<std::string, std::string>>{
             {"code", R"({"code": "surface:3"})"},
             {"decode", R"({"memory": {"distance": 3, "p": 0.01}, "shots": 100})"},
             {"threshold", R"({"family": "surface_capacity", "distances": [3, 5], "p": [0.05], "shots": 20})"}}) {
        const Answer a = call("qec", payload({{"op", op}, {"args", args}}));
        EXPECT_EQ(a.status, 200) << a.body;
        const Json answer = Json::parse(a.body);
        ASSERT_TRUE(answer.contains("result")) << a.body;
        EXPECT_EQ(answer["result"]["schema"], "vop.rodavar.qec/1");
        EXPECT_EQ(call_json("verify", payload({{"job", a.body}}))["valid"], true) << op;
    }
    // A request naming a target goes through the target reading of every job request.
    const Json targeted = call_json("qec", payload({{"op", "decode"}, {"args", R"({"target": "nowhere", "memory": true})"}}));
    EXPECT_EQ(targeted["error"].get<std::string>().rfind("no target \"nowhere\"", 0), 0u) << targeted.dump();
}

TEST_F(Bridge, DrawingsAndTheDebuggerAnswer) {
    const std::string bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    const std::string drawing = call("draw", Json{{"qasm", bell}, {"width", 80}}.dump()).body;
    const Json expected_drawing = {{"text", "q0: \u2500\u2500H\u2500\u2500\u25cf\u2500\u2500M0\u2500\u2500\n         \u2502\nq1: "
                                            "\u2500\u2500\u2500\u2500\u2500\u2295\u2500\u2500M1\u2500\u2500\n"}};
    EXPECT_EQ(drawing, expected_drawing.dump());
    EXPECT_EQ(call("picture", Json{{"qasm", bell}, {"format", "SVG"}}.dump()).body,
              R"({"error":"SVG: the formats are svg, latex and description"})");
    EXPECT_EQ(call("layout", Json{{"qasm", bell}}.dump()).body,
              "{\"qubits\":2,\"columns\":[[{\"cells\":[[0,\"H\"]],\"joined\":false,\"op\":0}],[{\"cells\":[[0,\"\u25cf\"],"
              "[1,\"\u2295\"]],\"joined\":true,\"op\":1}],[{\"cells\":[[0,\"M0\"]],\"joined\":false,\"op\":null},"
              "{\"cells\":[[1,\"M1\"]],\"joined\":false,\"op\":null}]],\"legend\":[]}");
    const Json routes = call_json("shortcuts", Json{{"qasm", "OPENQASM 3.0; qubit[5] q; h q[0]; cx q[0], q[1];"}, {"thorough", false}}.dump());
    EXPECT_EQ(routes["summary"],
              "Classically easy at any width: every gate is Clifford, so the stabilizer tableau samples all 5 qubits in "
              "polynomial time.");
    const Json walk = call_json("debug", Json{{"name", "walk"}, {"args", "{}"}}.dump());
    EXPECT_EQ(walk["error"], "no debugger call walk; the calls are step and branches");
}

TEST_F(Bridge, APlainBuildDoesNotUpdateItself) {
    EXPECT_EQ(call("update_install", "{}").body, R"({"error":"no update is waiting: check for one first"})");
    EXPECT_EQ(call("update_check", "{}").body,
              R"({"state":"off","reason":"this build carries no update key, so it does not update itself; newer versions are on the release page"})");
    EXPECT_EQ(call("models", R"({"endpoint":" HTTPS://h/ "})").body,
              R"({"error":"HTTPS://h: a model server's address starts with http:// or https://"})");
}

TEST_F(Bridge, NamesThatAreNotCommands) {
    for (const std::string name : {"Lint", "lint%20", "lin", "li", "", "a_name_longer_than_any", "LINT", "run_jobs"}) {
        Answer a = call(name, R"({"qasm":"x"})");
        EXPECT_EQ(a.status, 400) << name;
        std::string shown = name == "lint%20" ? "lint " : name;
        EXPECT_EQ(a.body, "Command " + shown + " not found");
    }
}

TEST_F(Bridge, EveryArgumentMissingAndMistyped) {
    for (const CommandRow& row : command_table()) {
        const std::string command(row.name);
        for (const ArgumentSpec& spec : row.args) {
            if (spec.kind == ArgumentKind::State || spec.kind == ArgumentKind::Pending) continue;
            const std::string prefix = "invalid args `" + std::string(spec.key) + "` for command `" + command + "`: ";
            Json without = full_payload(row);
            without.erase(spec.key);
            // Later arguments stay valid: the refusal is this argument's.
            Answer missing = call(command, without.dump());
            if (spec.kind == ArgumentKind::OptionalText) {
                EXPECT_EQ(missing.status, 200) << command << " " << spec.key;
            } else {
                EXPECT_EQ(missing.status, 400) << command;
                EXPECT_EQ(missing.body, prefix + "command " + command + " missing required key " + spec.key);
            }
            Json mistyped = full_payload(row);
            std::string reason;
            switch (spec.kind) {
                case ArgumentKind::Boolean:
                    mistyped[spec.key] = "yes";
                    reason = R"(invalid type: string "yes", expected a boolean)";
                    break;
                case ArgumentKind::U32:
                    mistyped[spec.key] = 4294967296ull;
                    reason = "invalid value: integer `4294967296`, expected u32";
                    break;
                case ArgumentKind::U64:
                    mistyped[spec.key] = -1;
                    reason = "invalid value: integer `-1`, expected u64";
                    break;
                default:
                    mistyped[spec.key] = 5;
                    reason = "invalid type: integer `5`, expected a string";
                    break;
            }
            Answer wrong = call(command, mistyped.dump());
            EXPECT_EQ(wrong.status, 400) << command;
            EXPECT_EQ(wrong.body, prefix + reason);
        }
    }
}

TEST_F(Bridge, NumbersAndNulls) {
    const std::vector<std::pair<std::string, std::string>> levels = {
        {"4294967295", ""},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"1.5", "invalid type: floating point `1.5`, expected u32"},
        {"\"2\"", R"(invalid type: string "2", expected u32)"},
        {"null", "invalid type: null, expected u32"},
    };
    for (const auto& [level, reason] : levels) {
        Answer a = call("course_hint", R"({"lesson":"l","qasm":"q","locale":"en","level":)" + level + "}");
        if (reason.empty()) {
            EXPECT_EQ(a.status, 200) << a.body;
        } else {
            EXPECT_EQ(a.body, "invalid args `level` for command `course_hint`: " + reason);
        }
    }
    Answer seed = call("discover_search", R"({"spec":"{}","archive":"{}","seed":1e3,"evaluations":1})");
    EXPECT_EQ(seed.body, "invalid args `seed` for command `discover_search`: invalid type: floating point `1000.0`, expected u64");
    EXPECT_EQ(call("draw", R"({"qasm":"q","width":-1})").body,
              "invalid args `width` for command `draw`: invalid value: integer `-1`, expected u32");
    EXPECT_EQ(call("lint", R"({"qasm":"OPENQASM 3.0; qubit q;","inputs":null})").body,
              R"({"ok":true,"qubits":1,"gates":0,"bits":1,"measured":1,"dynamic_steps":null})");
    EXPECT_EQ(call("lint", R"({"qasm":null})").body,
              "invalid args `qasm` for command `lint`: invalid type: null, expected a string");
    // Bytes, not an object of arguments.
    EXPECT_EQ(call("lint", "[1,2]").body,
              "invalid args `qasm` for command `lint`: command lint expected a value for key qasm but the IPC call "
              "used a bytes payload");
    EXPECT_EQ(call("targets", "not json").body, call("targets", "{}").body);
    EXPECT_EQ(call("signer", "").body, call("signer", "{}").body);
}

TEST_F(Bridge, LintAndItsArguments) {
    EXPECT_EQ(call("lint", "{}").body,
              "invalid args `qasm` for command `lint`: command lint missing required key qasm");
    EXPECT_EQ(call("run_on_provider", R"({"name":"p","request":"{}","confirm_cost":true})").body,
              "invalid args `confirmCost` for command `run_on_provider`: command run_on_provider missing required key "
              "confirmCost");
    Json ok = call_json("lint", payload({{"qasm", bell_program}, {"extra", 1}}));
    EXPECT_EQ(ok["ok"], true);
    EXPECT_EQ(ok["qubits"], 2);
    Json same = call_json("lint", payload({{"qasm", bell_program}, {"inputs", "{}"}}));
    EXPECT_EQ(same, ok);
    Json fraction = call_json("lint", payload({{"qasm", bell_program}, {"inputs", R"({"n": 1.5})"}}));
    EXPECT_EQ(fraction.dump(), R"({"ok":false,"error":"inputs: invalid type: floating point `1.5`, expected i64"})");
    EXPECT_EQ(call("lint", payload({{"qasm", bell_program}, {"inputs", "{"}})).body,
              R"({"ok":false,"error":"inputs: parse error at line 1, column 2: syntax error while parsing object key - )"
              R"(unexpected end of input; expected string literal"})");
    EXPECT_EQ(call("lint", payload({{"qasm", "OPENQASM 3.0; qubit q; nope q;"}})).body,
              R"({"ok":false,"error":"line 1: unknown gate nope [Q103]","line":1,"code":"Q103","column":24,"length":7})");
}

TEST_F(Bridge, InstantiateAndVerify) {
    EXPECT_EQ(call("instantiate", payload({{"qasm", "OPENQASM 3.0; input int n; qubit[2] q; h q[n];"},
                                           {"inputs", R"({"n": 1})"}}))
                  .body,
              R"({"text":"OPENQASM 3.0;\nqubit[2] q;\nh q[1];\n"})");
    EXPECT_EQ(call("instantiate", payload({{"qasm", bell_program}, {"inputs", ""}})).body,
              R"({"error":"inputs: parse error at line 1, column 1: syntax error while parsing value - unexpected end of )"
              R"(input; expected '[', '{', or a literal"})");
    EXPECT_EQ(call("verify", payload({{"job", "not json"}})).body,
              R"({"valid":false,"reasons":["unreadable"],"key":null,"form":null,"signer":null,"vouches_for":[],"outside":[]})");
}

// Check 5: a run of the Bell pair, sealed with the user's key.
TEST_F(Bridge, RunJobSealsWithTheUsersKey) {
    Json sealed = call_json("run_job", payload({{"request", bell_request()}}));
    ASSERT_FALSE(sealed.contains("error")) << sealed.dump();
    EXPECT_EQ(member_names(sealed), (std::vector<std::string>{"status", "method", "why", "estimate", "request", "result"}));
    EXPECT_EQ(member_names(sealed["estimate"]), (std::vector<std::string>{"memory_bytes", "work"}));
    const auto result_names = member_names(sealed["result"]);
    ASSERT_GE(result_names.size(), 2u);
    EXPECT_EQ(result_names[result_names.size() - 2], "energy");
    EXPECT_EQ(result_names.back(), "receipt");
    EXPECT_EQ(sealed["result"]["energy"].dump(), R"({"unmetered":"the desktop app does not meter a run's energy"})");
    Json job = Json::object();
    job["request"] = sealed["request"];
    job["result"] = sealed["result"];
    Json verified = call_json("verify", payload({{"job", job.dump()}}));
    EXPECT_EQ(verified["valid"], true) << verified.dump();
    EXPECT_EQ(verified["signer"], call_json("signer", "{}")["did"]);
}

// The page's every Run asks "verdict": true: the sealed result carries the verdict, and a job
// that states an intent has it judged.
TEST_F(Bridge, RunJobAskingAVerdict) {
    Json request = Json::parse(bell_request());
    request["verdict"] = true;
    Json sealed = call_json("run_job", payload({{"request", request.dump()}}));
    ASSERT_FALSE(sealed.contains("error")) << sealed.dump();
    EXPECT_EQ(sealed["request"]["verdict"], true);
    EXPECT_EQ(sealed["result"]["verdict"]["level"], "executed");
    EXPECT_TRUE(sealed["result"].contains("receipt"));
    Json job = Json::object();
    job["request"] = sealed["request"];
    job["result"] = sealed["result"];
    EXPECT_EQ(call_json("verify", payload({{"job", job.dump()}}))["valid"], true);
    const Json stored = call_json("verdict", payload({{"job", job.dump()}, {"intent", ""}}));
    EXPECT_EQ(stored["sealed"], true);
    EXPECT_EQ(stored["level"], "executed");
    request["intent"] = Json{{"distribution", {{"00", 0.5}, {"11", 0.5}}}};
    Json judged = call_json("run_job", payload({{"request", request.dump()}}));
    EXPECT_EQ(judged["result"]["verdict"]["level"], "proof") << judged.dump();
    EXPECT_EQ(judged["result"]["verdict"]["holds"], true);
    request["intent"] = Json{{"kind", "distribution"}};
    Json refused = call_json("run_job", payload({{"request", request.dump()}}));
    EXPECT_TRUE(refused["error"].get<std::string>().ends_with("[J020]")) << refused.dump();
}

// Check 6: a request that does not read starts nothing; planning answers the plan alone.
TEST_F(Bridge, RunJobRefusalsAndPlanJob) {
    EXPECT_EQ(call("run_job", payload({{"request", ""}})).body,
              R"({"error":"the job is not JSON: parse error at line 1, column 1: syntax error while parsing value - )"
              R"(unexpected end of input; expected '[', '{', or a literal"})");
    EXPECT_FALSE(program_->has_child());
    EXPECT_EQ(call("run_job", payload({{"request", R"({"qasm":"x","target":"some-device"})"}})).body,
              R"({"error":"no target \"some-device\": not one you keep, not a built-in (synthetic-line-5, )"
              R"(synthetic-ring-8, synthetic-heavy-hex-27, synthetic-all-5), and not a file"})");
    // A member of the wrong kind is refused, naming it, by the run and the plan alike; the
    // request goes as written, so an integer past 64 bits reaches the bridge as its text.
    const std::string qasm = R"("qasm":"OPENQASM 3.0; qubit q; bit c; c = measure q;")";
    for (const auto& c : testing::wrong_kind_cases()) {
        const std::string request = "{" + qasm + "," + c.members + "}";
        EXPECT_EQ(call_json("run_job", payload({{"request", request}})), Json({{"error", c.error}})) << c.members;
        EXPECT_EQ(call_json("plan_job", payload({{"request", request}})), Json({{"error", c.error}})) << c.members;
    }
    for (const std::string& members : testing::taken_member_cases()) {
        const Json planned = call_json("plan_job", payload({{"request", "{" + qasm + "," + members + "}"}}));
        EXPECT_EQ(planned["method"], "stabilizer") << members << ": " << planned.dump();
    }
    // A member written null plans as the request without it.
    for (const auto& c : testing::null_member_cases()) {
        EXPECT_EQ(call_json("plan_job", payload({{"request", c.with_null.dump()}})),
                  call_json("plan_job", payload({{"request", c.left_out.dump()}})))
            << c.path;
    }
    const Json taken = call_json("run_job", payload({{"request", "{" + qasm + R"(,"method":null,"seed":2.5})"}}));
    EXPECT_EQ(taken["status"], "done") << taken.dump().substr(0, 300);
    Json plan = call_json("plan_job", payload({{"request", bell_request()}}));
    EXPECT_EQ(member_names(plan), (std::vector<std::string>{"method", "why", "memory_bytes", "work", "qubits"}));
    EXPECT_EQ(plan["method"], "stabilizer");
    EXPECT_EQ(call("plan_job", payload({{"request", "{"}})).body,
              R"({"error":"the job is not JSON: parse error at line 1, column 2: syntax error while parsing object key - )"
              R"(unexpected end of input; expected string literal"})");
}

// A contract plans every registered method, on the blocking pool, and answers the route chosen.
TEST_F(Bridge, PlanJobUnderAContract) {
    Json request = Json::parse(bell_request());
    request["contract"] = {{"exactness", "exact"}, {"deadline_seconds", 10}};
    Json plan = call_json("plan_job", payload({{"request", request.dump()}}));
    EXPECT_EQ(member_names(plan), (std::vector<std::string>{"method", "why", "memory_bytes", "work", "qubits"}));
    EXPECT_NE(plan["why"].get<std::string>().find("routes that meet the contract"), std::string::npos) << plan.dump();
    request["contract"] = {{"speed", 1}};
    EXPECT_EQ(call_json("plan_job", payload({{"request", request.dump()}}))["error"],
              "contract: \"speed\" is no member of a contract: it takes exactness, max_cost, deadline_seconds, "
              "max_joules and providers [J070]");
}

// Check 7: cancel answers at once, with or without a run in flight.
TEST_F(Bridge, CancelALongRun) {
    EXPECT_EQ(call("cancel", "{}").body, R"({"ok":true})");
    auto run = std::async(std::launch::async, [&] { return call("run_job", payload({{"request", testing::long_run_request()}})); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!program_->has_child() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(program_->has_child());
    EXPECT_EQ(call("cancel", "{}").body, R"({"ok":true})");
    // The long run ends as cancelled, not as finished.
    Answer answered = run.get();
    EXPECT_EQ(answered.body, R"({"error":"cancelled"})");
    // The next run is not touched by that cancel.
    EXPECT_FALSE(call_json("run_job", payload({{"request", bell_request()}})).contains("error"));
}

// Check 8: saving never overwrites.
TEST_F(Bridge, SaveProgramThreeTimes) {
    const std::string folder = program_->home() + "/Documents/Caldra/";
    const std::string text = "OPENQASM 3.0;\nqubit q;\n\xce\xbb";
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        Json saved = call_json("save_program", payload({{"name", "three.qasm"}, {"text", text}}));
        paths.push_back(saved["path"]);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "three.qasm", folder + "three-2.qasm", folder + "three-3.qasm"}));
    for (const auto& p : paths) EXPECT_EQ(testing::read_file(p), text);
    Json job = call_json("save_job", payload({{"name", "../../escape/run.job.json"}, {"job", "{}"}}));
    EXPECT_EQ(job["path"], folder + "run.job.json");
}

// Check 9: calls that are not the page's reach no command.
TEST_F(Bridge, RefusedCallsReachNoCommand) {
    const std::string host = "127.0.0.1:" + std::to_string(program_->port());
    const std::string body = payload({{"name", "refused.qasm"}, {"text", "x"}});
    struct Case {
        httplib::Headers headers;
        bool token;
        int status;
    };
    const std::vector<Case> cases = {
        {{}, false, 401},
        {{{"X-Caldra-Token", std::string(64, '0')}}, true, 401},
        {{{"X-Caldra-Token", program_->token().substr(1)}}, true, 401},
        {{{"Host", "localhost:" + std::to_string(program_->port())}}, true, 403},
        {{{"Origin", "http://example.com"}}, true, 403},
        {{{"Origin", "null"}}, true, 403},
    };
    const std::string no_token = "the call carries no valid X-Caldra-Token: take the token from the bridge file";
    const std::string elsewhere = "the call comes from another host or origin: use http://" + host;
    for (const Case& c : cases) {
        Answer a = program_->invoke("save_program", body, c.headers, c.token);
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_EQ(a.body, c.status == 401 ? no_token : elsewhere);
        for (const auto& [key, value] : a.headers) EXPECT_EQ(key.rfind("Access-Control-", 0), std::string::npos) << key;
    }
    EXPECT_FALSE(std::filesystem::exists(program_->home() + "/Documents/Caldra/refused.qasm"));
    Answer same_origin = program_->invoke("signer", "{}", {{"Origin", "http://" + host}});
    EXPECT_EQ(same_origin.status, 200);
    EXPECT_EQ(same_origin.body, call("signer", "{}").body);
    for (const auto& [key, value] : same_origin.headers) EXPECT_EQ(key.rfind("Access-Control-", 0), std::string::npos);
    EXPECT_EQ(program_->get("/no-such-asset.txt").status, 404);
}

TEST(HeadlessProgram, StopsOnSigtermAndSigint) {
    for (int signal : {SIGTERM, SIGINT}) {
        HeadlessProgram program;
        EXPECT_EQ(program.invoke("cancel", "{}").status, 200);
        EXPECT_EQ(program.stop(signal), 0);
    }
}

TEST(HeadlessProgram, BridgeFileIsNewAndPrivate) {
    HeadlessProgram program;
    struct stat info {};
    ASSERT_EQ(stat((program.home() + "/bridge.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(program.token().size(), 64u);
    EXPECT_EQ(program.token().find_first_not_of("0123456789abcdef"), std::string::npos);
    // A second program may not take over the same file.
    auto second = testing::run_program({testing::desktop_exe()},
                                       {{"HOME", program.home()},
                                        {"VOP_DESKTOP_BRIDGE", program.home() + "/bridge.json"},
                                        {"VOP_DESKTOP_HEADLESS", "1"}});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "vop-quantum-desktop: the bridge does not open: " + program.home() +
                              "/bridge.json: File exists: name a file that does not exist yet in VOP_DESKTOP_BRIDGE\n");
}

}  // namespace
}  // namespace vop::desktop
