/*
 * Judges the contract on its own, without the result, in six passes that each look up the members
 * they need. A pass that meets a missing or malformed part reports it and the later passes still
 * run, so one broken member can give texts under several rules. Texts from the shared member check
 * are first gathered in a local list and then passed through push_contract_problem, the same way
 * out the other texts here take.
 */
#include "job/wasmq/contract.hpp"

#include <cmath>
#include <set>

namespace vop::wasmq {

namespace {

// Fixes the rule number at 3 and allows no optional member, so the calls in rule 3 differ only in
// the object and its list of names.
void contract_members(const Json& value, std::string_view subject, std::initializer_list<std::string_view> required,
                      Problems& gathered) {
    check_members(3, value, subject, required, {}, gathered);
}

void rule3_members(const Json& contract, Problems& problems) {
    const Json& run = member(contract, "run");
    // check_members writes straight into the list it is given, so it gets a local one here;
    // handing it `problems` would skip push_contract_problem and the texts would not be marked as
    // the contract's.
    Problems gathered;
    contract_members(contract, "it", {"profile", "program", "modules", "callouts", "run"}, gathered);
    contract_members(member(contract, "program"), "its program", {"blake3", "bytes", "inputs"}, gathered);
    contract_members(run, "its run", {"shots", "seed", "method", "state", "fuel"}, gathered);
    contract_members(member(run, "fuel"), "its budgets", {"per_call", "per_job", "per_instance"}, gathered);
    for (const std::string& text : gathered) push_contract_problem(problems, text);
}

void rule4_profile(const Json& contract, Problems& problems) {
    const Json& profile = member(contract, "profile");
    if (!is_text(profile, "vop.rodavar.wasmq/1"))
        push_contract_problem(problems, "rule 4: its profile is " + json_form(profile) + ", not vop.rodavar.wasmq/1");
}

// Both ends are allowed, and a value that is not an exact count fails whatever the range.
bool whole_in(const Json& value, std::uint64_t low, std::uint64_t high) {
    const Count c = exact_count(value);
    return c.whole && c.value >= low && c.value <= high;
}

// A number with no fraction whose magnitude is at most 2^53 - 1, negatives included.
bool signed_whole(const Json& value) {
    if (!value.is_number()) return false;
    const double d = value.get<double>();
    // The comparison works on the double: 3.0 and -7 pass, 2.5 fails. An integer too large for a
    // double to hold exactly may be rounded, but never down to the limit: 2^53 + 1 becomes 2^53,
    // which is still past 2^53 - 1.
    return std::trunc(d) == d && std::fabs(d) <= static_cast<double>(kWholeLimit);
}

void rule5_program(const Json& contract, Problems& problems) {
    const Json& program = member(contract, "program");
    if (!is_digest(member(program, "blake3")) || !whole_in(member(program, "bytes"), 1, kProgramBytesLimit))
        push_contract_problem(problems, "rule 5: its program is " + json_form(program) + ", not a digest and a length");
    const Json& inputs = member(program, "inputs");
    // An empty object passes, since a program may take no inputs; an absent or null `inputs` does
    // not.
    bool sound = inputs.is_object();
    if (sound)
        for (const Json& value : inputs) sound = sound && signed_whole(value);
    if (!sound)
        push_contract_problem(problems, "rule 5: its program's inputs are " + json_form(inputs) + ", not whole numbers");
}

void rule6_modules(const Json& contract, Problems& problems) {
    const Json& modules = member(contract, "modules");
    // With no module to look at, the size and prior checks have nothing to do, so this one text is
    // all rule 6 gives.
    if (!modules.is_array() || modules.empty()) {
        push_contract_problem(problems, "rule 6: it holds no module");
        return;
    }
    std::uint64_t total = 0;
    for (const Json& module : modules) {
        Problems gathered;
        check_members(6, module, "a module", {"name", "blake3", "bytes", "priors"}, {}, gathered);
        for (const std::string& text : gathered) push_contract_problem(problems, text);
        const Json& name = member(module, "name");
        const Json& bytes = member(module, "bytes");
        const Count size = exact_count(bytes);
        if (!name.is_string() || !is_digest(member(module, "blake3")) || !size.whole || size.value < 1) {
            // The text shows only the three members this test judges; the priors, which can be
            // long, stay out of it.
            Json summary = Json::object();
            summary["name"] = name;
            summary["blake3"] = member(module, "blake3");
            summary["bytes"] = bytes;
            push_contract_problem(problems,
                                  "rule 6: a module is " + json_form(summary) + ", not a name, a digest and a length");
        }
        // The total sticks at 2^64 - 1 instead of wrapping, because a wrapped sum could fall back
        // under the limit and pass. A size that is not a count is left out, having been reported
        // above.
        if (size.whole) total = __builtin_add_overflow(total, size.value, &total) ? ~std::uint64_t{0} : total;
        const Json& priors = member(module, "priors");
        if (!priors.is_array()) {
            push_contract_problem(problems, "rule 6: a module's priors are " + json_form(priors));
            // Skips only this module's priors; its bytes are already in the total, and the next
            // module is still checked.
            continue;
        }
        for (const Json& prior : priors) {
            Problems prior_texts;
            check_members(6, prior, "a prior", {"name", "blake3", "bytes"}, {}, prior_texts);
            for (const std::string& text : prior_texts) push_contract_problem(problems, text);
            // A prior's length may be zero, unlike a module's, and it does not count towards the
            // total below.
            if (!member(prior, "name").is_string() || !is_digest(member(prior, "blake3")) ||
                !exact_count(member(prior, "bytes")).whole)
                push_contract_problem(problems,
                                      "rule 6: a prior is " + json_form(prior) + ", not a name, a digest and a length");
        }
    }
    // The limit is on the modules together and is itself allowed: two of 262144 bytes make 524288
    // and pass, one byte more breaks the rule.
    if (total > kModuleBytesLimit)
        push_contract_problem(problems, "rule 6: its modules hold " + std::to_string(total) + " bytes, past " +
                                            std::to_string(kModuleBytesLimit));
}

void rule7_callouts(const Json& contract, Problems& problems) {
    const Json& modules = member(contract, "modules");
    // A `modules` that is not an array counts as none, so every callout's position is then out of
    // range.
    const std::uint64_t module_count = modules.is_array() ? modules.size() : 0;
    const Json& callouts = member(contract, "callouts");
    if (!callouts.is_array() || callouts.empty()) push_contract_problem(problems, "rule 7: it names no callout");
    std::set<std::string> externs;
    std::set<std::uint64_t> named;
    if (callouts.is_array()) {
        for (const Json& callout : callouts) {
            Problems gathered;
            check_members(7, callout, "a callout", {"extern", "module", "export"}, {}, gathered);
            for (const std::string& text : gathered) push_contract_problem(problems, text);
            const Json& ext = member(callout, "extern");
            const Count position = exact_count(member(callout, "module"));
            if (!ext.is_string() || !member(callout, "export").is_string() || !position.whole ||
                position.value >= module_count)
                push_contract_problem(problems, "rule 7: a callout is " + json_form(callout) +
                                                    ", not an extern, a module it holds and an export");
            // insert gives false in `second` when the extern is already there, so three callouts
            // for one extern give two texts. A repeated extern would leave it open which export
            // answers it.
            if (ext.is_string() && !externs.insert(ext.get<std::string>()).second)
                push_contract_problem(problems, "rule 7: two callouts for the extern " +
                                                    quoted_form(ext.get_ref<const std::string&>()));
            // A position past the modules may go in too; it does no harm, because the loop below
            // only asks for positions under module_count.
            if (position.whole) named.insert(position.value);
        }
    }
    // Each module has to be used. With two modules and two callouts that both name module 0,
    // module 1 is reported; several callouts sharing one module is fine.
    for (std::uint64_t i = 0; i < module_count; ++i)
        if (!named.contains(i))
            push_contract_problem(problems, "rule 7: module " + std::to_string(i) + " is named by no callout");
}

void rule8_run(const Json& contract, Problems& problems) {
    const Json& run = member(contract, "run");
    const Json& shots = member(run, "shots");
    if (!whole_in(shots, 1, kShotsLimit))
        push_contract_problem(problems, "rule 8: its shots are " + json_form(shots) + ", where a run takes 1 to " +
                                            std::to_string(kShotsLimit));
    const Json& seed = member(run, "seed");
    // Any exact count will do as a seed, zero included, so there is no range to show in the text.
    if (!exact_count(seed).whole) push_contract_problem(problems, "rule 8: its seed is " + json_form(seed));
    const Json& method = member(run, "method");
    if (!is_text(method, "stabilizer"))
        push_contract_problem(problems, "rule 8: its method is " + json_form(method) +
                                            ", where this version of the profile has stabilizer");
    const Json& state = member(run, "state");
    if (!is_text(state, "shot") && !is_text(state, "job"))
        push_contract_problem(problems, "rule 8: its state is " + json_form(state) +
                                            ", where an instance lives for a `shot` or the `job`");
    const Json& fuel = member(run, "fuel");
    // A budget of zero is allowed. The job's budget may go up to kWholeLimit, far past the 2^39
    // for one call or one instance, since it has to cover many of them.
    const std::pair<const char*, std::uint64_t> budgets[] = {
        {"per_call", kPerCallLimit}, {"per_job", kWholeLimit}, {"per_instance", kPerInstanceLimit}};
    for (const auto& [name, limit] : budgets) {
        const Json& value = member(fuel, name);
        if (!whole_in(value, 0, limit))
            push_contract_problem(problems, std::string("rule 8: its fuel ") + name + " is " + json_form(value) +
                                                ", past what a run may be given");
    }
}

}  // namespace

// The passes run in rule order, which is the order their texts take in the list; none depends on
// another having passed.
void check_contract(const Json& contract, Problems& problems) {
    rule3_members(contract, problems);
    rule4_profile(contract, problems);
    rule5_program(contract, problems);
    rule6_modules(contract, problems);
    rule7_callouts(contract, problems);
    rule8_run(contract, problems);
}

}  // namespace vop::wasmq
