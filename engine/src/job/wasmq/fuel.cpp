/*
 * Checks that the fuel a result reports fits the contract's budgets and adds up. The callout pass
 * judges each entry and also builds the sums that check_fuel_sums later compares with the stated
 * totals, so it has to run first. The instance pass works out the most that setting up the modules
 * could have used. The status pass decides whether a fault must be there, and check_fault then
 * ties the fault to the shots, the modules, the callouts and the same fuel entries.
 */
#include "job/wasmq/fuel.hpp"

#include <algorithm>
#include <unordered_set>

#include "json/json_equal.hpp"

namespace vop::wasmq {

namespace {

// Gives only the number and drops the `whole` flag; a budget that is not a count is rule 8's to
// report.
std::uint64_t budget_of(const Json& contract, std::string_view name) {
    return exact_count(member_at(contract, {"run", "fuel", name})).value;
}

// The `extern` texts of the contract's callouts.
std::unordered_set<std::string> extern_set(const Json& contract) {
    std::unordered_set<std::string> names;
    const Json& callouts = member(contract, "callouts");
    if (callouts.is_array())
        for (const Json& callout : callouts)
            if (const Json& ext = member(callout, "extern"); ext.is_string()) names.insert(ext.get<std::string>());
    return names;
}

// Once a sum is lost it stays lost: a later good addend does not bring it back. Adding 3, then a
// text, then 4 leaves no sum, not 7, so rule 15 cannot match a partial total. An overflow writes a
// wrapped value into `sum`, which the reset then throws away.
void add_to(std::optional<std::uint64_t>& sum, const Json& addend) {
    const Count c = exact_count(addend);
    if (sum && (!c.whole || __builtin_add_overflow(*sum, c.value, &*sum))) sum.reset();
}

constexpr const char* kFaultReasons[] = {
    "unreachable",      "memory_out_of_bounds",   "table_out_of_bounds", "indirect_call_null",
    "indirect_call_type", "integer_divide_by_zero", "integer_overflow",  "invalid_conversion_to_integer",
    "fuel_exhausted",   "stack_exhausted",        "bad_result"};
constexpr const char* kPhases[] = {"prior", "seed", "init", "call"};

// Taking the array by reference keeps its length in N, so a name added to a list is searched
// without a count to update.
template <std::size_t N>
bool text_among(const Json& value, const char* const (&names)[N]) {
    return value.is_string() &&
           std::any_of(std::begin(names), std::end(names), [&](const char* n) { return is_text(value, n); });
}

// The job's budget can run out in any phase. The budget of a call applies only while a callout
// runs, and the budget of an instance only in the phases that set it up: prior, seed and init.
bool budget_allowed(const Json& budget, const Json& phase) {
    if (is_text(budget, "run")) return true;
    if (is_text(budget, "call")) return is_text(phase, "call");
    if (is_text(budget, "instance")) return is_text(phase, "prior") || is_text(phase, "seed") || is_text(phase, "init");
    return false;
}

// Runs only for a result whose status is `fault`. A missing fault shows up in the member check,
// and the tests after it still run on what they find.
void check_fault(const Json& contract, const Json& result, Problems& problems) {
    const Json& fault = member(result, "fault");
    check_members(18, fault, "the fault", {"reason", "shot", "phase", "module", "fuel"}, {"callout", "budget"}, problems);
    const Json& reason = member(fault, "reason");
    if (!text_among(reason, kFaultReasons))
        problems.push_back("rule 18: a fault the profile does not name: " + json_form(reason));
    const Json& shots_run = member(result, "shots_run");
    const Json& shots = member(result, "shots");
    const Count run = exact_count(shots_run);
    const Count asked = exact_count(shots);
    // The shot that stopped is not counted as run, so a fault always leaves at least one shot
    // unfinished.
    if (!(run.whole && asked.whole && run.value < asked.value))
        problems.push_back("rule 18: a fault after " + json_form(shots_run) + " of " + json_form(shots) + " shots");
    const Json& shot = member(fault, "shot");
    const Count shot_count = exact_count(shot);
    // Shots are numbered from zero, so the one that stopped has the number of those finished
    // before it: with shots_run 3 the fault is in shot 3, the fourth.
    if (!(run.whole && shot_count.whole && shot_count.value == run.value))
        problems.push_back("rule 18: a fault in shot " + json_form(shot) + ", after " + json_form(shots_run) +
                           " shots finished");
    const Json& phase = member(fault, "phase");
    if (!text_among(phase, kPhases))
        problems.push_back("rule 18: a fault in a phase the profile does not name: " + json_form(phase));
    const Json& module = member(fault, "module");
    // The fault gives its module by name, not by position as a callout does, so the contract's
    // modules are searched.
    bool named = false;
    if (const Json& modules = member(contract, "modules"); modules.is_array())
        for (const Json& m : modules) named = named || json_values_equal(module, member(m, "name"));
    if (!named) problems.push_back("rule 18: a fault in " + json_form(module) + ", a module the contract does not name");
    const Json& fuel = member(fault, "fuel");
    const Count fuel_count = exact_count(fuel);
    const std::uint64_t per_instance = budget_of(contract, "per_instance");
    const bool in_call = is_text(phase, "call");
    // The instance budget bounds the fault's fuel only outside a call, and using exactly all of it
    // is allowed. A call's fuel is held against the callout's own entry further down.
    if (!(fuel_count.whole && (in_call || fuel_count.value <= per_instance)))
        problems.push_back("rule 18: a fault after " + json_form(fuel) + " fuel, past the " +
                           std::to_string(per_instance) + " an instance's phase is given");
    const Json& callout = member(fault, "callout");
    // The callout is tied to the phase in both directions: a fault in a call must name one the
    // contract has, and a fault in any other phase must name none.
    if (has_member(fault, "callout")) {
        if (!(in_call && callout.is_string() && extern_set(contract).contains(callout.get<std::string>())))
            problems.push_back("rule 18: a fault that names the callout " + json_form(callout) + " in phase " +
                               json_form(phase));
    } else if (in_call) {
        problems.push_back("rule 18: a call's fault that names no callout");
    }
    const bool fuel_fault = is_text(reason, "fuel_exhausted");
    const Json& budget = member(fault, "budget");
    // The budget goes with `fuel_exhausted` in the same way: required there, refused on any other
    // reason, and it must be one that can run out in the phase given.
    if (has_member(fault, "budget")) {
        if (!fuel_fault)
            problems.push_back("rule 18: a budget, " + json_form(budget) + ", on a fault of " + json_form(reason));
        else if (!budget_allowed(budget, phase))
            problems.push_back("rule 18: a fuel fault of the budget " + json_form(budget) + " in phase " + json_form(phase));
    } else if (fuel_fault) {
        problems.push_back("rule 18: a fuel fault that names no budget");
    }
    // The call that stopped counts among its callout's calls, so the entry's `max` can't be below
    // the fault's fuel: a fault after 700 with a `max` of 500 is refused. Even when the first call
    // of a callout stops, an entry for it is required.
    if (in_call && callout.is_string()) {
        const Json& entries = member_at(result, {"fuel", "callouts"});
        const std::string& name = callout.get_ref<const std::string&>();
        if (has_member(entries, name)) {
            const Json& max = member(entries[name], "max");
            const Count max_count = exact_count(max);
            if (!(fuel_count.whole && max_count.whole && max_count.value >= fuel_count.value))
                problems.push_back("rule 18: a call of " + quoted_form(name) + " that stopped after " + json_form(fuel) +
                                   " fuel, past the most one of its calls used, " + json_form(max));
        } else {
            problems.push_back("rule 18: a call of " + quoted_form(name) + " that stopped, where the fuel counts no call of it");
        }
    }
}

}  // namespace

void check_fuel_budget(const Json& contract, const Json& result, Problems& problems) {
    const Json& fuel = member(result, "fuel");
    check_members(13, fuel, "the fuel", {"used", "instances", "budget", "callouts"}, {}, problems);
    const Json& budget = member(fuel, "budget");
    const Json& run_fuel = member_at(contract, {"run", "fuel"});
    // The result repeats the contract's budgets, and the two must be equal as whole objects; the
    // limit below is taken from the contract, not from the repeated copy.
    if (!json_values_equal(budget, run_fuel))
        problems.push_back("rule 13: the fuel's budget is " + json_form(budget) + ", where the contract gives " +
                           json_form(run_fuel));
    const Json& used = member(fuel, "used");
    const Count used_count = exact_count(used);
    const std::uint64_t per_job = budget_of(contract, "per_job");
    if (!used_count.whole || used_count.value > per_job)
        problems.push_back("rule 13: fuel used " + json_form(used) + " is past the run's budget " + std::to_string(per_job));
}

// The fuel sum starts from the instances' fuel and takes in each callout's; the calls start from
// zero. Instances 100, one callout with fuel 40 in 2 calls and another with 60 in 3 give 200 fuel
// and 5 calls. If `instances` is not a count, the fuel sum stays empty and add_to leaves it so.
FuelSums check_callout_fuel(const Json& contract, const Json& result, Problems& problems) {
    const Json& fuel = member(result, "fuel");
    const Json& entries = member(fuel, "callouts");
    FuelSums sums;
    const Count instances = exact_count(member(fuel, "instances"));
    if (instances.whole) sums.fuel = instances.value;
    sums.calls = 0;
    if (!entries.is_object()) {
        problems.push_back("rule 14: the fuel of the callouts is " + json_form(entries) + ", not an object");
        // The sums go back as they were started, with no callouts added, and rule 15 still
        // compares them.
        return sums;
    }
    const std::unordered_set<std::string> externs = extern_set(contract);
    const std::uint64_t per_call = budget_of(contract, "per_call");
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::string& name = it.key();
        const Json& entry = it.value();
        check_members(14, entry, "callout " + name + "'s fuel", {"calls", "fuel", "max"}, {}, problems);
        if (!externs.contains(name)) problems.push_back("rule 14: fuel for " + name + ", a callout the contract does not name");
        const Json& max = member(entry, "max");
        const Json& used = member(entry, "fuel");
        const Json& calls = member(entry, "calls");
        const Count max_count = exact_count(max);
        const Count used_count = exact_count(used);
        const Count calls_count = exact_count(calls);
        if (!max_count.whole || max_count.value > per_call)
            problems.push_back("rule 14: callout " + name + " used " + json_form(max) + " in one call, past the budget " +
                               std::to_string(per_call));
        // One call can't use more than all the calls of its callout together. A value that is not
        // a count fails here too, so a bad `max` gives two texts.
        if (!max_count.whole || !used_count.whole || max_count.value > used_count.value)
            problems.push_back("rule 14: callout " + name + "'s largest call, " + json_form(max) + ", is past its fuel, " +
                               json_form(used));
        // A callout that was never called has no entry at all, so an entry with zero calls is
        // refused.
        if (!calls_count.whole || calls_count.value == 0)
            problems.push_back("rule 14: callout " + name + " has fuel for " + json_form(calls) + " calls");
        if (!used_count.whole) problems.push_back("rule 14: callout " + name + "'s fuel is " + json_form(used));
        add_to(sums.fuel, used);
        add_to(sums.calls, calls);
    }
    return sums;
}

void check_fuel_sums(const Json& result, const FuelSums& sums, Problems& problems) {
    const Json& used = member_at(result, {"fuel", "used"});
    const Count used_count = exact_count(used);
    // A lost sum matches nothing, so it breaks the rule even when the stated total is a good
    // count.
    if (!sums.fuel || !used_count.whole || used_count.value != *sums.fuel)
        problems.push_back("rule 15: fuel used " + json_form(used) + ", where the instances and the calls add up to " +
                           optional_sum(sums.fuel));
    const Json& callouts = member(result, "callouts");
    const Count callouts_count = exact_count(callouts);
    if (!sums.calls || !callouts_count.whole || callouts_count.value != *sums.calls)
        problems.push_back("rule 15: " + json_form(callouts) + " callouts, where the fuel counts " + optional_sum(sums.calls));
}

// Bounds the instances' fuel by phases × instances × per_instance. Each module has a seed and an
// init phase, hence the 2, and one more phase per prior. Two modules, one of them with one prior,
// make 2 + 3 = 5 phases; with a fault after 3 finished shots and an instance per shot, n is 4, so
// a per_instance of 1000 allows 20000. The products saturate, since a wrapped bound would be too
// small and refuse good results.
void check_instance_fuel(const Json& contract, const Json& result, Problems& problems) {
    u128 phases = 0;
    if (const Json& modules = member(contract, "modules"); modules.is_array())
        for (const Json& module : modules) {
            const Json& priors = member(module, "priors");
            phases = sat_add128(phases, 2 + (priors.is_array() ? priors.size() : 0));
        }
    std::uint64_t n = 1;
    // One set of instances serves a whole `job`; otherwise each shot has its own, and the shot
    // that stopped had one as well though shots_run leaves it out.
    if (!is_text(member_at(contract, {"run", "state"}), "job"))
        n = exact_count(member(result, "shots_run")).value + (is_text(member(result, "status"), "fault") ? 1 : 0);
    const u128 bound = sat_mul128(sat_mul128(phases, n), budget_of(contract, "per_instance"));
    const Json& instances = member_at(result, {"fuel", "instances"});
    const Count count = exact_count(instances);
    if (!count.whole || count.value > bound)
        problems.push_back("rule 17: the instances' fuel, " + json_form(instances) + ", is past what " + std::to_string(n) +
                           " of them could be given");
}

// An `ok` result must have run all the shots asked for and carry no `fault`, not even a null one;
// a `fault` result goes to the full check. Any other status gives one text and nothing more is
// tested.
void check_status_and_fault(const Json& contract, const Json& result, Problems& problems) {
    const Json& status = member(result, "status");
    if (is_text(status, "fault")) {
        check_fault(contract, result, problems);
    } else if (is_text(status, "ok")) {
        if (has_member(result, "fault")) problems.push_back("rule 18: a result that is ok and names a fault");
        const Json& shots_run = member(result, "shots_run");
        const Json& shots = member(result, "shots");
        const Count run = exact_count(shots_run);
        const Count asked = exact_count(shots);
        if (!(run.whole && asked.whole && run.value == asked.value))
            problems.push_back("rule 18: a result that is ok after " + json_form(shots_run) + " of " + json_form(shots) +
                               " shots");
    } else {
        problems.push_back("rule 18: status " + json_form(status));
    }
}

}  // namespace vop::wasmq
