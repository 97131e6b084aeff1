// The job request check, member by member, and the mitigation request check.
#include "catalog/catalog.hpp"
#include "catalog/read_program.hpp"
#include "qasm/elab.hpp"
#include "registry/test_channel.hpp"
#include "run/run_test_support.hpp"

namespace {

using namespace vop::run;
using vop::Json;

const char* bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// Fills in the Bell program so that a case names only the members it is about. A request that has
// its own "qasm", even a wrong one such as 3, keeps it, and one that is not an object passes
// through untouched so that the check itself can refuse it.
Json request_with(const char* members) {
    Json request = Json::parse(members);
    if (request.is_object() && !request.contains("qasm")) request["qasm"] = bell;
    return request;
}

// Gives the refusal's text. If the job is accepted by mistake, the failure is recorded and an
// empty string returned, so error() is never read on a success and the caller's comparison fails
// as well.
std::string refusal(const Json& request, const JobServices& services = builtin_job_services()) {
    auto job = check_job_request(request, services, false);
    EXPECT_FALSE(job.ok()) << request.dump();
    return job.ok() ? std::string() : job.error();
}

// The counterpart of refusal(): on an unexpected refusal it records the error and returns a
// default job, so the test carries on and reports its other expectations too. `whole` is passed to
// the check as its last argument.
CircuitJob accepted(const Json& request, bool whole = false) {
    auto job = check_job_request(request, builtin_job_services(), whole);
    EXPECT_TRUE(job.ok()) << request.dump() << ": " << (job.ok() ? "" : job.error());
    return job.ok() ? std::move(job).value() : CircuitJob{};
}

// Several requests break more than one rule, and the message expected shows which check comes
// first. For example, a job with a provider and controls "whole" is refused for the controls
// [J003], although a provider is itself refused with [J002] in a later test.
TEST(CheckJobRequest, RefusalsInOrder) {
    struct Case {
        const char* request;
        std::string message;
    } cases[] = {
        {R"([1])", "a job needs \"qasm\": an OpenQASM 3 program [J001]"},
        {R"("text")", "a job needs \"qasm\": an OpenQASM 3 program [J001]"},
        {R"({"qasm": 3})", "a job needs \"qasm\": an OpenQASM 3 program [J001]"},
        {R"({"sweep": {"a": [1]}})", "this request is a set (\"programs\" or \"sweep\"): it runs as a set, one item at "
                                     "a time, where sets are taken (the job service, or vop-quantum run and submit) [J007]"},
        {R"({"provider": "x", "options": {"controls": "whole"}})",
         "options.controls \"whole\": this job runs standard gates, as one with a compile, noise, mitigation, a device "
         "target or a named place on the fabric does; leave it out [J003]"},
        {R"({"method": "mps", "options": {"controls": "whole"}})",
         "options.controls \"whole\": mps runs standard gates; exact and statevector hold a gate whole [J003]"},
        {R"({"options": {"controls": 3}})", "options.controls is \"whole\" or \"standard\", not 3 [J003]"},
        {R"({"options": {"controls": "Whole"}})", "options.controls is \"whole\" or \"standard\", not \"Whole\" [J003]"},
        {R"({"repair": {"proposed": null}})", "a job's repair takes the person's choices, not a proposal: check a "
                                              "proposal with repair_qasm first [J022]"},
        {R"({"qasm": "OPENQASM 3.0; qubit q; h q"})", ""},
        {R"({"shots": 0})", "the job asks for nothing: give shots, observables or amplitudes [J004]"},
        {R"({"shots": 1000001})", "1000001 shots; at most 1000000 [J005]"},
        {R"({"observables": "Z0"})", "\"observables\" is a list [J003]"},
        {R"({"observables": ["Z2"]})", "Z2: qubit 2 of a 2-qubit program [J003]"},
        {R"({"amplitudes": "00"})", "\"amplitudes\" is a list of at most 64 bit strings [J003]"},
        {R"({"mitigate": "zne", "target": "dev"})", "mitigate: a device target's noise is the device's own; mitigation "
                                                    "runs under the job's \"noise\" model [J008]"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(request_with(c.request));
        // An empty message means that only the refusal matters here; refusal() has already checked
        // that there was one.
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message) << c.request;
        }
    }
    // Only the start is compared: a syntax error is reported by its place in the program, and the
    // rest of the wording is left free.
    EXPECT_EQ(refusal(request_with(R"({"qasm": "OPENQASM 3.0; qubit q; h q"})")).substr(0, 5), "line ");
    JobServices no_compile = builtin_job_services();
    // The built-in services come as a copy, so clearing one member changes this test's checks
    // alone. An empty "compile" object still asks for a compile, and without the service it has to
    // be refused rather than skipped.
    no_compile.compile = nullptr;
    EXPECT_EQ(refusal(request_with(R"({"compile": {}})"), no_compile), "compile: this build has no compile pipeline yet [J006]");
    Json many = request_with("{}");
    many["observables"] = Json::array();
    // One more than the limit of 256. The entries are all the same, which is allowed: a repeated
    // observable is counted, not refused.
    for (int i = 0; i < 257; ++i) many["observables"].push_back("Z0");
    EXPECT_EQ(refusal(many), "at most 256 observables [J005]");
    // Index 256 is the last of the 257 entries; without it the list is exactly at the limit and
    // must pass.
    many["observables"].erase(256);
    EXPECT_TRUE(check_job_request(many, builtin_job_services(), false).ok());
    Json amplitudes = request_with("{}");
    amplitudes["amplitudes"] = Json::array();
    for (int i = 0; i < 65; ++i) amplitudes["amplitudes"].push_back("00");
    // The same sentence as for a value that is not a list, but with the tag J005 in place of J003:
    // the tag alone tells a list that is too long from a value of the wrong kind.
    EXPECT_EQ(refusal(amplitudes), "\"amplitudes\" is a list of at most 64 bit strings [J005]");
}

TEST(CheckJobRequest, DefaultsAndMembers) {
    // Null "programs" and "sweep" must not turn the job into a set, and "repair": false must leave
    // the job's repair empty. Nothing else is asked for, so shots take their default of 1024.
    const CircuitJob plain = accepted(request_with(R"({"programs": null, "sweep": null, "repair": false})"));
    EXPECT_EQ(plain.shots, 1024u);
    EXPECT_EQ(plain.seed, 1u);
    EXPECT_EQ(plain.named_method, "auto");
    EXPECT_EQ(plain.options, Json::object());
    EXPECT_EQ(plain.program.num_qubits, 2u);
    EXPECT_FALSE(plain.repair);

    const CircuitJob values = accepted(request_with(R"({"observables": ["Z0 Z1"], "amplitudes": null, "seed": 9,
                                                        "method": "", "options": {"fusion": 2}})"));
    // The default of 1024 shots holds only when the job asks for nothing else. Here the
    // observables are the request, so shots stay at 0.
    EXPECT_EQ(values.shots, 0u);
    EXPECT_EQ(values.seed, 9u);
    // An empty method name is kept as given; only an absent or null one becomes "auto".
    EXPECT_EQ(values.named_method, "");
    EXPECT_EQ(values.options["fusion"], 2);
    ASSERT_EQ(values.observables.size(), 1u);

    // A seed that is not a whole number keeps giving 1, as stored jobs ran with it.
    for (const char* seed : {"-5", "2.5", "100.0", "\"100\""}) {
        // 100.0 gives 1 as well, because the JSON value's kind is what counts and it is a
        // floating-point number, however whole its value.
        EXPECT_EQ(accepted(request_with((std::string(R"({"seed": )") + seed + "}").c_str())).seed, 1u) << seed;
    }
    // The largest count allowed; 1000001 is refused in the tests around this one.
    EXPECT_EQ(accepted(request_with(R"({"shots": 1000000})")).shots, 1000000u);
    // Null shots mean the default of 1024, not 0, which would leave the job asking for nothing.
    EXPECT_EQ(accepted(request_with(R"({"shots": null, "method": null})")).shots, 1024u);
}

// A member given with a value of the wrong kind is refused, never replaced by its default.
TEST(CheckJobRequest, MembersOfTheWrongKindAreRefused) {
    // Each refusal ends with the value as JSON writes it, so the cases add only that: the string
    // "10" shows its quotes, and 100.0 keeps its decimal point.
    const std::string shots = "\"shots\" is a whole number from 0 to 1000000, not ";
    const std::string method = "\"method\" is a method's name such as \"auto\" or \"statevector\", not ";
    // The tag tells two failures apart: J003 for a value of the wrong kind, J005 for a good kind
    // past its limit, as 1000001 shots. The fabric row has the right kind but the wrong size: a
    // list of one partition, where the smallest split is 2.
    const struct {
        const char* members;
        std::string message;
    } cases[] = {
        {R"({"shots": -5})", shots + "-5 [J003]"},
        {R"({"shots": -1})", shots + "-1 [J003]"},
        {R"({"shots": 2.5})", shots + "2.5 [J003]"},
        {R"({"shots": 100.0})", shots + "100.0 [J003]"},
        {R"({"shots": "10"})", shots + "\"10\" [J003]"},
        {R"({"shots": true})", shots + "true [J003]"},
        {R"({"shots": 1000001})", "1000001 shots; at most 1000000 [J005]"},
        {R"({"method": 5})", method + "5 [J003]"},
        {R"({"method": ["auto"]})", method + "[\"auto\"] [J003]"},
        {R"({"method": false, "shots": 10})", method + "false [J003]"},
        {R"({"options": [1]})", "\"options\" is an object of the method's options, such as {\"max_bond\": 128}, not [1] [J003]"},
        {R"({"options": {"max_bond": 2.5}})", "options.max_bond is a whole number such as 64, not 2.5 [J003]"},
        {R"({"options": {"fusion": -5}})", "options.fusion is a whole number such as 3, not -5 [J003]"},
        {R"({"options": {"cutoff": "1e-9"}})", "options.cutoff is a number such as 1e-12, not \"1e-9\" [J003]"},
        {R"({"options": {"ladder": "no"}})", "options.ladder is true or false, not \"no\" [J003]"},
        {R"({"options": {"memory_gb": 1.5}})", "options.memory_gb is a whole number such as 8, not 1.5 [J003]"},
        {R"({"options": {"terms": "9"}})", "options.terms is a whole number such as 1000, not \"9\" [J003]"},
        {R"({"verdict": "yes"})", "\"verdict\" is true or false, not \"yes\" [J003]"},
        {R"({"observables": [{"pauli": "Z0", "coeff": "2"}]})",
         "an observable's \"coeff\" is a number such as 0.5, not \"2\" [J003]"},
        {R"({"fabric": ["gpu"], "method": "stabilizer"})",
         "fabric: 1 partitions; a state splits into a power of two of them, 2 to 64 [J013]"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(request_with(c.members)), c.message) << c.members;
    // Nulls are absent and names no method reads are left alone.
    const CircuitJob taken = accepted(request_with(R"({"options": {"fusion": null, "colour": "red"}, "verdict": null,
                                                       "fabric": null, "method": null})"));
    EXPECT_EQ(taken.named_method, "auto");
    // An unknown option is neither refused nor dropped; it stays in the job's options as it was
    // written.
    EXPECT_EQ(taken.options["colour"], "red");
}

// reads_gates_whole decides from the request alone, before any program is read. A bare job holds
// its gates whole, and whatever needs standard gates turns that off.
TEST(CheckJobRequest, GatesHeldWhole) {
    EXPECT_TRUE(reads_gates_whole(request_with("{}")));
    EXPECT_TRUE(reads_gates_whole(request_with(R"({"fabric": "auto"})")));
    // Naming a place on the fabric turns it off, while "auto" above names none and leaves it on.
    EXPECT_FALSE(reads_gates_whole(request_with(R"({"fabric": "cpu"})")));
    // The member's presence is enough: an empty noise object already makes the job run standard
    // gates.
    EXPECT_FALSE(reads_gates_whole(request_with(R"({"noise": {}})")));
    EXPECT_FALSE(reads_gates_whole(request_with(R"({"options": {"controls": "standard"}})")));
    // Exact can hold a gate whole, so the option is accepted, and it has to remain in the job's
    // options instead of being used up by the check.
    EXPECT_TRUE(accepted(request_with(R"({"method": "exact", "options": {"controls": "whole"}})")).options.contains("controls"));
}

// The job checked for a plan stands for the run's own check when that reads the program the
// same way, or in standard gates where holding controls whole made no difference.
TEST(CheckJobRequest, ACheckedJobServesTheReadsItEquals) {
    struct Case {
        const char* request;
        // What the caller asks for; the check may still read in standard gates.
        bool whole_gates;
        // How the program was in fact read. In the last row the caller asks for whole gates, but
        // the job has noise, so this is false.
        bool whole;
        // Whether the standard reading gives the same program. A doubly controlled h read whole
        // differs from its standard form, so that row is false; the same text read in standard
        // gates from the start is trivially true.
        bool same_in_standard;
    } cases[] = {
        {R"({})", true, true, true},
        {R"({"method": "stabilizer"})", false, false, true},
        {R"({"qasm": "qubit[3] q; ctrl @ ctrl @ h q[0], q[1], q[2];"})", true, true, false},
        {R"({"qasm": "qubit[3] q; ctrl @ ctrl @ h q[0], q[1], q[2];"})", false, false, true},
        {R"({"qasm": "qubit[2] q; ctrl @ x q[0], q[1];", "noise": {}})", true, false, true},
    };
    for (const Case& c : cases) {
        const Json request = request_with(c.request);
        auto checked = check_job_once(request, builtin_job_services(), c.whole_gates);
        ASSERT_TRUE(checked.ok()) << c.request << ": " << checked.error();
        EXPECT_EQ(checked->whole, c.whole) << c.request;
        EXPECT_EQ(checked->same_in_standard, c.same_in_standard) << c.request;
        // A checked job must at least serve the kind of read it was checked for, also where that
        // request fell back to standard gates.
        EXPECT_TRUE(checked_job_serves(*checked, request, c.whole_gates)) << c.request;
        // Tries both kinds of read. Wherever the checked job claims to serve one, its program must
        // equal that of a fresh check made that way; a read it declines is skipped, since
        // declining only costs a second check.
        for (const bool other : {false, true}) {
            if (!checked_job_serves(*checked, request, other)) continue;
            EXPECT_EQ(checked->job.program, accepted(request, other).program) << c.request << " read as " << other;
        }
    }
    const Json held = request_with(R"({"qasm": "qubit[3] q; ctrl @ ctrl @ h q[0], q[1], q[2];"})");
    auto checked = check_job_once(held, builtin_job_services(), true);
    ASSERT_TRUE(checked.ok());
    // The case where reuse would be wrong: the doubly controlled gate was kept whole, so a run in
    // standard gates needs its own check.
    EXPECT_FALSE(checked_job_serves(*checked, held, false));
    // check_job_once must pass the job check's error on unchanged.
    EXPECT_EQ(check_job_once(request_with(R"({"shots": 0})"), builtin_job_services(), true).error(),
              refusal(request_with(R"({"shots": 0})")));
}

// A reading the caller made already stands in for the check's own only where it is that reading:
// the same text, and for a job that holds controlled gates whole only when holding them changed
// nothing. The reading handed over is marked so the job shows whether it was taken.
TEST(CheckJobRequest, AProgramAlreadyReadStandsInOnlyForItsOwnReading) {
    // Must match the program text in the rows below character for character, since a reading is
    // taken only for the same text.
    const char* held = "qubit[3] q; ctrl @ ctrl @ h q[0], q[1], q[2];";
    const char* other = "OPENQASM 3.0; qubit[2] q; h q[0];";
    struct Case {
        const char* request;
        const char* read_text;
        // The whole_gates argument of the check; the reading handed over is made the same way in
        // every row.
        bool whole_gates;
        // Whether the check should use the reading it was given instead of making its own.
        bool taken;
    } cases[] = {
        {R"({})", bell, true, true},                            // read whole, and whole changes nothing
        {R"({"method": "stabilizer"})", bell, false, true},     // read in standard gates
        {R"({"qasm": "qubit[3] q; ctrl @ ctrl @ h q[0], q[1], q[2];"})", held, true, false},  // whole differs
        {R"({"qasm": "qubit[3] q; ctrl @ ctrl @ h q[0], q[1], q[2];", "method": "stabilizer"})", held, false, true},
        {R"({})", other, true, false},                          // another text
    };
    for (const Case& c : cases) {
        const Json request = request_with(c.request);
        // The front end reports through this flag, and its negation is handed on with the reading.
        // Starting at true is the cautious side: unless the front end clears it, the reading is
        // not offered as one that holds for whole gates too.
        bool consulted = true;
        auto read = vop::qasm::qasm_front_end(c.read_text, {}, false, &consulted);
        ASSERT_TRUE(read.ok()) << c.read_text;
        vop::qasm::Program marked = std::move(*read);
        // A warning that reading these programs does not produce. If it turns up last in the job's
        // warnings, the job was built from the reading handed over.
        const vop::qasm::Diagnostic mark{"handed over", std::nullopt, "Q013"};
        marked.warnings.push_back(mark);
        // ReadProgram holds the address of `marked`, which therefore has to outlive the call.
        auto checked = check_job_once(request, builtin_job_services(), c.whole_gates,
                                      ReadProgram{c.read_text, &marked, !consulted});
        ASSERT_TRUE(checked.ok()) << c.request << ": " << checked.error();
        const bool taken = !checked->job.warnings.empty() && checked->job.warnings.back() == mark;
        EXPECT_EQ(taken, c.taken) << c.request;
        // The same check with no reading handed over, as the reference: taking one may save work
        // but must not change the outcome or its two flags.
        auto own = check_job_once(request, builtin_job_services(), c.whole_gates);
        ASSERT_TRUE(own.ok());
        EXPECT_EQ(checked->whole, own->whole) << c.request;
        EXPECT_EQ(checked->same_in_standard, own->same_in_standard) << c.request;
        if (taken) {
            // The mark has done its work and would spoil the comparison. Once it is removed, the
            // reading must equal the one the check makes for itself.
            marked.warnings.pop_back();
            EXPECT_EQ(marked, own->job.program) << c.request;
        } else {
            // A reading that was not taken must leave no trace: the job's program is the check's
            // own.
            EXPECT_EQ(checked->job.program, own->job.program) << c.request;
        }
    }
}

// Replaces services with stubs whose results can be told apart from what the check would do
// without them, then follows those results into the job.
TEST(CheckJobRequest, ServicesAreCalled) {
    JobServices services = builtin_job_services();
    // Without a critique the bound stands in (a suite before this one in the process may have
    // installed the verdict's).
    services.critique_for_job = nullptr;
    // Returns a program with one qubit and one bit, where the Bell program has two of each, so the
    // later expectations show which of them the job went on with.
    services.repair_program = [](std::string_view, const Json&) -> vop::Result<Json> {
        return Json::parse(R"({"qasm": "OPENQASM 3.0; qubit q; bit c; x q; c = measure q;", "repairs": [1]})");
    };
    // Passes only for one bit. It would refuse if the intent were checked against the Bell
    // program's two, so the repair has to come before the intent check.
    services.check_intents = [](const Json&, std::uint32_t bits) -> vop::Status {
        if (bits != 1) return vop::fail("wrong bits [J020]");
        return {};
    };
    auto job = check_job_request(request_with(R"({"repair": true, "intent": {"distribution": {}}})"), services, false);
    ASSERT_TRUE(job.ok()) << job.error();
    EXPECT_EQ(job->program.num_qubits, 1u);
    // The repair's answer is kept in the job with its members in order, and "needs_person" is
    // added as null because the stub gave none.
    EXPECT_EQ(job->repair->dump(),
              R"({"qasm":"OPENQASM 3.0; qubit q; bit c; x q; c = measure q;","repairs":[1],"needs_person":null})");
    EXPECT_EQ(job->verdict_memory, verdict_memory_bound(job->program));
    // The bound for this small program, written out term by term: 804 in all. A change to any term
    // of the formula fails here.
    EXPECT_EQ(verdict_memory_bound(job->program), 512u + 24u + 256u + 12u);
    services.critique_for_job = [](const vop::qasm::Program&) -> std::uint64_t { return 77; };
    auto critiqued = check_job_request(request_with(R"({"repair": true, "intent": {"distribution": {}}})"), services, false);
    ASSERT_TRUE(critiqued.ok());
    // With a critique service its figure is used as it is, even though 77 is far below the bound
    // of 804; the bound is no minimum.
    EXPECT_EQ(critiqued->verdict_memory, 77u);
}

TEST(CheckJobRequest, ProviderAndRegisteredChannelRefusals) {
    // The noise uses a built-in channel, so the provider alone is the reason for this refusal.
    EXPECT_EQ(refusal(request_with(R"({"provider": "mine", "noise": {"readout": 0.1}})")),
              "this job names a provider: it runs on the person's own device, through a host that holds their "
              "credentials (vop-quantum run --provider NAME, the run_on_provider tool of vop-quantum mcp, or the "
              "desktop app); this host's methods do not reach providers [J002]");

    // The registry and the channel are both handed on by address, so they are declared here to
    // stay alive through every check below.
    vop::registry::Registry registry = vop::registry::build_registry();
    registry_test::TestChannel channel;
    // A single Kraus operator, the 2 x 2 identity. It meets the rule that the operators' products
    // sum to the identity, so registration has no reason to refuse it.
    channel.kraus_ = {{1, 0, 0, 1}};
    ASSERT_TRUE(register_component(registry, {vop::registry::ComponentKind::Channel, nullptr, &channel},
                                   vop::registry::ComponentOrigin::Registered));
    JobServices services = builtin_job_services();
    services.registry = &registry;
    // Accepts every intent, so a refusal that speaks of the intent can only come from the job
    // check's own rule on registered channels.
    services.check_intents = [](const Json&, std::uint32_t) -> vop::Status { return {}; };
    const std::string intent_refusal =
        "intent: this job's noise names a registered channel, and the intent checks model the built-in channels "
        "alone; run it without the intent, or with the built-in channels [J065]";
    const std::string mitigate_refusal =
        "mitigate: the mitigation models the built-in channels alone, and this job's noise names a registered "
        "channel [J008]";
    struct Case {
        const char* members;
        std::string message;  // empty: accepted
    } cases[] = {
        {R"({"noise": {"mine": 0.2}, "intent": {"distribution": {}}})", intent_refusal},
        {R"({"noise": {"mine": 0.2}, "mitigate": {"method": "readout"}})", mitigate_refusal},
        // The intent's refusal comes first.
        {R"({"noise": {"mine": 0.2}, "intent": {"distribution": {}}, "mitigate": {"method": "readout"}})",
         intent_refusal},
        // Built-in channels alone, or a registered one at 0, leave both to their own checks.
        {R"({"noise": {"readout": 0.2}, "intent": {"distribution": {}}})", ""},
        {R"({"noise": {"mine": 0}, "intent": {"distribution": {}}})", ""},
        {R"({"noise": {"mine": 0.2}})", ""},
    };
    for (const Case& c : cases) {
        auto job = check_job_request(request_with(c.members), services, false);
        if (c.message.empty()) {
            EXPECT_TRUE(job.ok()) << c.members << ": " << (job.ok() ? "" : job.error());
        } else {
            // Not an assert, so the remaining rows still run; that is why error() is guarded by
            // the test below.
            EXPECT_FALSE(job.ok()) << c.members;
            if (!job.ok()) {
                EXPECT_EQ(job.error(), c.message) << c.members;
            }
        }
    }
}

// The arguments after the program are whether the job has noise, how many observables it has and
// its shots. Each call leaves out just what its method needs: zne wants observables, readout wants
// shots.
TEST(MitigationCheck, Rules) {
    // The single h gate is also the one copied later to make a long program.
    auto job = run_test::job_of("OPENQASM 3.0; qubit[8] q; h q[0];", 0);
    MitigateOptions pec{.method = "pec", .samples = 1000, .factors = {}};
    EXPECT_EQ(check_mitigation_request(pec, job.program, false, 1, 0).error(),
              "mitigate: mitigation is of noise: give the job's \"noise\"");
    MitigateOptions zne{.method = "zne", .factors = {1, 3}};
    EXPECT_EQ(check_mitigation_request(zne, job.program, true, 0, 100).error(),
              "mitigate: zne mitigates expectation values: give \"observables\"");
    MitigateOptions readout{.method = "readout"};
    // Readout needs no observables: with noise and 100 shots it passes.
    EXPECT_TRUE(check_mitigation_request(readout, job.program, true, 0, 100).ok());
    EXPECT_EQ(check_mitigation_request(readout, job.program, true, 1, 0).error(),
              "mitigate: readout mitigation corrects counts: give \"shots\"");
    // Raises the work past the limit: 1000 samples and one more circuit make 1001, times 1000
    // gates, times 4^8 = 65536 density matrix entries, is about 6.6e10 against 3e10.
    job.program.ops.resize(1000, job.program.ops[0]);
    EXPECT_EQ(check_mitigation_request(pec, job.program, true, 1, 0).error(),
              "mitigate: about 6.6e10 units of work (1001 circuits of 1000 gates on 8 qubits), more than the 3e10 "
              "mitigation takes");
    // One qubit over the limit. A single gate keeps the work small, so the refusal is for the
    // width and not for the cost.
    auto nine = run_test::job_of("OPENQASM 3.0; qubit[9] q; h q[0];", 0);
    EXPECT_EQ(check_mitigation_request(zne, nine.program, true, 1, 0).error(),
              "mitigate: 9 qubits; mitigation runs each circuit's exact density matrix, up to 8 qubits");
    // 4^8 x 1 x c = 3e10 exactly passes: c = 3e10 / 65536 is not whole, so take a smaller case.
    auto none = run_test::job_of("OPENQASM 3.0; qubit[1] q;", 0);
    // A program with no gates at all is accepted, so an empty gate list is not treated as an
    // error.
    EXPECT_TRUE(check_mitigation_request(zne, none.program, true, 1, 0).ok());
}

}  // namespace
