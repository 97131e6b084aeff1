// The fuel and fault rules 13, 14, 15, 17 and 18 on changes to the clean pair.
#include "job/wasmq/fuel.hpp"

#include <gtest/gtest.h>

#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
using wasmq_test::with;
using wasmq_test::without;
namespace wq = vop::wasmq;

// Rules 13, 14, 15, 17 and 18 in the order the check runs them.
Texts fuel_texts(const Json& request, const Json& result) {
    const Json& contract = wq::member(request, "wasmq");
    Texts texts;
    // The checks add to one shared list, so the order of the calls is the order of the expected
    // texts. Swapping two of them would break the cases that upset two rules.
    wq::check_fuel_budget(contract, result, texts);
    // Must come before the rule 15 check, which needs the sums returned here: the calls and the
    // fuel added up over the callouts, 8 and 80 for the clean result.
    const wq::FuelSums sums = wq::check_callout_fuel(contract, result, texts);
    // Takes no contract, because it holds the result against itself. The fuel used must be the
    // instances' plus the calls', 100 + 80 = 180, and `callouts` must equal the 8 calls counted.
    wq::check_fuel_sums(result, sums, texts);
    wq::check_instance_fuel(contract, result, texts);
    wq::check_status_and_fault(contract, result, texts);
    return texts;
}

// The clean result stopped by a fault in shot 3 of 4.
Json faulted(const char* fault_json) {
    // Starts from the clean result, so the fuel table still has rz with a largest call of 10. The
    // limit on a call's fault in the tests below rests on that figure.
    Json r = wasmq_test::clean_result();
    r["status"] = "fault";
    // Shots are numbered from 0. After three finished shots (0, 1 and 2) the one that stopped is
    // shot 3, so a fault's `shot` must equal shots_run.
    r["shots_run"] = 3;
    // Keeps the counts adding up to the three shots that finished.
    r["counts"] = Json::parse(R"({"00": 3})");
    r["fault"] = Json::parse(fault_json);
    return r;
}

TEST(WasmqFuel, OneChangeEach) {
    const Json q = wasmq_test::clean_request();
    const Json r = wasmq_test::clean_result();
    // Several cases change more than one member to keep other rules quiet. Without callout fuel,
    // `used` drops to 100 and `callouts` to 0, so rule 15 still adds up. The unknown callout cx
    // has the same figures as rz, so the sums hold and just its name is reported.
    const struct {
        const char* name;
        // A budget changed here alone also differs from the copy in the result. The per_job case
        // therefore gives two texts, the mismatch and 180 past 179, while the per_call case
        // changes both documents and gets just the one about the call.
        Json request;
        // A figure that is no whole number spoils a sum rather than counting as 0: the fuel "80"
        // and the instances 1.5 both turn the total into None, where a sound total prints as
        // Some(180). A `fault` of null still counts as naming a fault, because its presence
        // decides and not its value.
        Json result;
        Texts want;
    } cases[] = {
        {"clean", q, r, {}},
        {"fuel extra", q, with(r, "/fuel/x", 1), {"rule 13: the fuel holds `x`, which the text does not define"}},
        {"budget differs", q, with(r, "/fuel/budget/per_call", 999),
         {"rule 13: the fuel's budget is {\"per_call\":999,\"per_job\":100000,\"per_instance\":500}, where the contract gives "
          "{\"per_call\":1000,\"per_job\":100000,\"per_instance\":500}"}},
        {"used past per_job", with(q, "/wasmq/run/fuel/per_job", 179), r,
         {"rule 13: the fuel's budget is {\"per_call\":1000,\"per_job\":100000,\"per_instance\":500}, where the contract gives "
          "{\"per_call\":1000,\"per_job\":179,\"per_instance\":500}",
          "rule 13: fuel used 180 is past the run's budget 179"}},
        {"callouts not an object", q, with(with(with(r, "/fuel/callouts", Json::array()), "/fuel/used", 100), "/callouts", 0),
         {"rule 14: the fuel of the callouts is [], not an object"}},
        {"callouts empty", q, with(with(with(r, "/fuel/callouts", Json::object()), "/fuel/used", 100), "/callouts", 0), {}},
        {"unknown callout", q, with(r, "/fuel/callouts", Json::parse(R"({"cx": {"calls": 8, "fuel": 80, "max": 10}})")),
         {"rule 14: fuel for cx, a callout the contract does not name"}},
        {"max text", q, with(r, "/fuel/callouts/rz/max", "x"),
         {"rule 14: callout rz used \"x\" in one call, past the budget 1000",
          "rule 14: callout rz's largest call, \"x\", is past its fuel, 80"}},
        {"max past per_call", with(q, "/wasmq/run/fuel/per_call", 9),
         with(r, "/fuel/budget/per_call", 9), {"rule 14: callout rz used 10 in one call, past the budget 9"}},
        {"max past fuel", q, with(r, "/fuel/callouts/rz/max", 81),
         {"rule 14: callout rz's largest call, 81, is past its fuel, 80"}},
        {"calls zero", q, with(with(r, "/fuel/callouts/rz/calls", 0), "/callouts", 0),
         {"rule 14: callout rz has fuel for 0 calls"}},
        {"entry extra and fuel text", q, with(with(r, "/fuel/callouts/rz/fuel", "80"), "/fuel/callouts/rz/x", 1),
         {"rule 14: callout rz's fuel holds `x`, which the text does not define",
          "rule 14: callout rz's largest call, 10, is past its fuel, \"80\"", "rule 14: callout rz's fuel is \"80\"",
          "rule 15: fuel used 180, where the instances and the calls add up to None"}},
        {"instances 1.5", q, with(r, "/fuel/instances", 1.5),
         {"rule 15: fuel used 180, where the instances and the calls add up to None",
          "rule 17: the instances' fuel, 1.5, is past what 4 of them could be given"}},
        {"used off by one", q, with(r, "/fuel/used", 181),
         {"rule 15: fuel used 181, where the instances and the calls add up to Some(180)"}},
        {"callouts off", q, with(r, "/callouts", 9), {"rule 15: 9 callouts, where the fuel counts Some(8)"}},
        {"status OK", q, with(r, "/status", "OK"), {"rule 18: status \"OK\""}},
        {"status absent", q, without(r, "/status"),
         {"rule 18: status null"}},
        {"ok with a null fault", q, with(r, "/fault", nullptr), {"rule 18: a result that is ok and names a fault"}},
        {"ok short of shots", q, with(r, "/shots_run", 3), {"rule 18: a result that is ok after 3 of 4 shots"}},
    };
    for (const auto& t : cases) EXPECT_EQ(fuel_texts(t.request, t.result), t.want) << t.name;
}

TEST(WasmqFuel, InstanceBound) {
    // One module with two priors: four phases; per_instance 100.
    Json q = wasmq_test::clean_request();
    // The second prior is a copy of the first. It is there to raise the number of phases, which
    // multiplies the bound.
    q["wasmq"]["modules"][0]["priors"].push_back(q["wasmq"]["modules"][0]["priors"][0]);
    q["wasmq"]["run"]["fuel"]["per_instance"] = 100;
    // With state `job` one instance serves the whole run, however many shots there are, so the
    // bound is 1 instance * 4 phases * 100 = 400.
    q["wasmq"]["run"]["state"] = "job";
    Json r = wasmq_test::clean_result();
    r["fuel"]["budget"]["per_instance"] = 100;
    // Runs rule 17 by itself. The cases change the instances' fuel without changing `used`, which
    // rule 15 would report if it ran here.
    const auto rule17 = [&](const Json& request, const Json& result) {
        Texts texts;
        wq::check_instance_fuel(request["wasmq"], result, texts);
        return texts;
    };
    // The bound is inclusive: 400 passes and 401 does not. The pairs below try each limit in the
    // same way.
    EXPECT_EQ(rule17(q, with(r, "/fuel/instances", 400)), Texts{});
    EXPECT_EQ(rule17(q, with(r, "/fuel/instances", 401)),
              Texts{"rule 17: the instances' fuel, 401, is past what 1 of them could be given"});
    // Per shot: shots_run 3 with a fault makes 4 instances (bound 1600), without one 3 (1200).
    q["wasmq"]["run"]["state"] = "shot";
    // The status alone adds the fourth instance, the one for the shot that was stopped. No `fault`
    // member is needed, as rule 18 is not run here.
    Json fault = with(with(r, "/status", "fault"), "/shots_run", 3);
    EXPECT_EQ(rule17(q, with(fault, "/fuel/instances", 1600)), Texts{});
    EXPECT_EQ(rule17(q, with(fault, "/fuel/instances", 1601)),
              Texts{"rule 17: the instances' fuel, 1601, is past what 4 of them could be given"});
    Json ok = with(r, "/shots_run", 3);
    EXPECT_EQ(rule17(q, with(ok, "/fuel/instances", 1200)), Texts{});
    EXPECT_EQ(rule17(q, with(ok, "/fuel/instances", 1201)),
              Texts{"rule 17: the instances' fuel, 1201, is past what 3 of them could be given"});
    // The result's own copy still says 100, yet a single unit of fuel is now refused, so the bound
    // comes from the contract's budget. Zero fuel under a zero budget is accepted.
    q["wasmq"]["run"]["fuel"]["per_instance"] = 0;
    EXPECT_EQ(rule17(q, with(ok, "/fuel/instances", 0)), Texts{});
    EXPECT_EQ(rule17(q, with(ok, "/fuel/instances", 1)),
              Texts{"rule 17: the instances' fuel, 1, is past what 3 of them could be given"});
}

TEST(WasmqFuel, Faults) {
    const Json q = wasmq_test::clean_request();
    // Checks status and fault alone against the clean contract, so the fuel figures of the result
    // are used as they are and not judged.
    const auto rule18 = [&](const Json& result) {
        Texts texts;
        wq::check_status_and_fault(q["wasmq"], result, texts);
        return texts;
    };
    // The phase decides which limits apply. A fault in a call must name a known callout, and its
    // fuel may not pass the largest call counted for it: 4 is within 10, 11 is not. Outside a call
    // no callout may be named, and the fuel is held to the contract's per_instance, so 500 passes
    // and 501 does not.
    const struct {
        const char* name;
        // A fuel_exhausted fault must name its budget, and another reason may not carry one. In a
        // call the budget can be `call` or `run` but not `instance`, which is accepted in init. A
        // fault in shot 4 after 4 shots agrees with shots_run, but is refused because no shot was
        // left to stop.
        Json result;
        // Missing members come first, in a fixed order, then the unknown ones, then the checks on
        // values, which read null for what is absent. So {"why": 1} gives 5 + 1 + 5 texts. A fault
        // that is no object gets one text in place of the first six, followed by the same five.
        Texts want;
    } cases[] = {
        {"call fault passes",
         faulted(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 4, "callout": "rz"})"), {}},
        {"fuel fault in a call, budget call",
         faulted(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 4, "callout": "rz",
                     "budget": "call"})"),
         {}},
        {"fuel fault in a call, budget run",
         faulted(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 4, "callout": "rz",
                     "budget": "run"})"),
         {}},
        {"fuel fault in a call, budget instance",
         faulted(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "call", "module": "m0", "fuel": 4, "callout": "rz",
                     "budget": "instance"})"),
         {"rule 18: a fuel fault of the budget \"instance\" in phase \"call\""}},
        {"fuel fault in init, budget instance",
         faulted(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "init", "module": "m0", "fuel": 500,
                     "budget": "instance"})"),
         {}},
        {"fuel fault without budget",
         faulted(R"({"reason": "fuel_exhausted", "shot": 3, "phase": "init", "module": "m0", "fuel": 5})"),
         {"rule 18: a fuel fault that names no budget"}},
        {"budget on another fault",
         faulted(R"({"reason": "unreachable", "shot": 3, "phase": "init", "module": "m0", "fuel": 5, "budget": "run"})"),
         {"rule 18: a budget, \"run\", on a fault of \"unreachable\""}},
        {"init fault that names an existing callout",
         faulted(R"({"reason": "unreachable", "shot": 3, "phase": "init", "module": "m0", "fuel": 5, "callout": "rz"})"),
         {"rule 18: a fault that names the callout \"rz\" in phase \"init\""}},
        {"call fault without callout",
         faulted(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 5})"),
         {"rule 18: a call's fault that names no callout"}},
        {"call fault past the largest call",
         faulted(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 11, "callout": "rz"})"),
         {"rule 18: a call of \"rz\" that stopped after 11 fuel, past the most one of its calls used, 10"}},
        {"call fault of an unknown callout",
         faulted(R"({"reason": "unreachable", "shot": 3, "phase": "call", "module": "m0", "fuel": 1, "callout": "cx"})"),
         {"rule 18: a fault that names the callout \"cx\" in phase \"call\"",
          "rule 18: a call of \"cx\" that stopped, where the fuel counts no call of it"}},
        {"unknown reason, phase, module",
         faulted(R"({"reason": "oops", "shot": 3, "phase": "run", "module": "m9", "fuel": 501})"),
         {"rule 18: a fault the profile does not name: \"oops\"",
          "rule 18: a fault in a phase the profile does not name: \"run\"",
          "rule 18: a fault in \"m9\", a module the contract does not name",
          "rule 18: a fault after 501 fuel, past the 500 an instance's phase is given"}},
        {"fault after all shots", with(faulted(R"({"reason": "unreachable", "shot": 4, "phase": "seed", "module": "m0",
                                                   "fuel": 1})"),
                                       "/shots_run", 4),
         {"rule 18: a fault after 4 of 4 shots"}},
        {"fault in another shot",
         faulted(R"({"reason": "unreachable", "shot": 2, "phase": "seed", "module": "m0", "fuel": 1})"),
         {"rule 18: a fault in shot 2, after 3 shots finished"}},
        {"fault members", faulted(R"({"why": 1})"),
         {"rule 18: the fault has no `reason`", "rule 18: the fault has no `shot`", "rule 18: the fault has no `phase`",
          "rule 18: the fault has no `module`", "rule 18: the fault has no `fuel`",
          "rule 18: the fault holds `why`, which the text does not define",
          "rule 18: a fault the profile does not name: null", "rule 18: a fault in shot null, after 3 shots finished",
          "rule 18: a fault in a phase the profile does not name: null",
          "rule 18: a fault in null, a module the contract does not name",
          "rule 18: a fault after null fuel, past the 500 an instance's phase is given"}},
        {"fault not an object", with(faulted("{}"), "/fault", "x"),
         {"rule 18: the fault is not an object", "rule 18: a fault the profile does not name: null",
          "rule 18: a fault in shot null, after 3 shots finished",
          "rule 18: a fault in a phase the profile does not name: null",
          "rule 18: a fault in null, a module the contract does not name",
          "rule 18: a fault after null fuel, past the 500 an instance's phase is given"}},
    };
    for (const auto& t : cases) EXPECT_EQ(rule18(t.result), t.want) << t.name;
}

}  // namespace
