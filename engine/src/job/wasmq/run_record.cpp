/*
 * Checks the fuel, fault, size and transcript figures of a result against each other and against
 * the contract, and appends a text to the problem list for what fails. check_wasmq_run derives one
 * RunFigures from the two documents and hands it to the rule functions, which only read it. The
 * rules run in number order, and those that judge a fault itself run only when one is present. A
 * missing or mistyped count reads as zero, with a flag the rules test where the difference
 * matters. Sums and products saturate, so an overflow stays above a limit instead of wrapping
 * below it.
 */
#include "job/wasmq/run_record.hpp"

#include <algorithm>

#include "json/json_equal.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop::wasmq {

namespace {

constexpr u128 kOutcomeBitsLimit = 1048576;    // 2^20
constexpr u128 kResultBitsLimit = 268435456;   // 2^28
constexpr u128 kStepsPerShot = 2097152;        // 2^21

// Zero stands for anything that is no count, such as null, text, a negative or 2.5; callers that
// must tell this from a real 0 use exact_count instead.
u128 count_or_zero(const Json& value) { return exact_count(value).value; }

std::size_t decimal_digits(const Json& value) { return decimal(count_or_zero(value)).size(); }

// The least fuel that passing one prior takes: its bytes plus 3, so 100 bytes cost 103 and an
// unreadable size costs 3.
u128 prior_cost(const Json& prior) { return sat_add128(count_or_zero(member(prior, "bytes")), 3); }

// Static because RunFigures keeps the reference that array_or_empty returns, and loops read it
// after the call has ended.
const Json& empty_array() {
    static const Json empty = Json::array();
    return empty;
}

const Json& array_or_empty(const Json& value) { return value.is_array() ? value : empty_array(); }

// What the rules read of the run record, worked out once.
struct RunFigures {
    // These references point into the caller's documents or to shared constants, so a RunFigures
    // must not outlive the contract and the result it was made from.
    const Json& contract;
    const Json& run;
    const Json& result;
    const Json& fault;
    const Json& modules;
    // Needs both the status "fault" and a fault that is an object; a fault object under another
    // status does not count.
    bool fault_present = false;
    // At most one of in_call and outside_call is true; both are false without a fault or when the
    // fault has no phase.
    bool in_call = false;
    bool outside_call = false;
    Count f;  // the fault's fuel
    // Whole sets of instances, one per shot begun, or at most one when the run's state is "job".
    u128 instance_sets = 0;
    // The least fuel for one whole set: the prior costs of every module, plus 1 when the fault
    // came in phase seed or init.
    u128 per_set = 0;
    // How many leading modules the stopped set had already passed priors to; 0 unless a fault
    // outside a call names a known module.
    std::size_t made_modules = 0;  // m
    u128 stopped_part = 0;
    // instance_sets times per_set plus stopped_part: the least that fuel.instances may be. Rules
    // 21 and 25 compare against it.
    u128 floor = 0;
};

u128 module_prior_cost(const Json& module) {
    u128 sum = 0;
    for (const Json& prior : array_or_empty(member(module, "priors"))) sum = sat_add128(sum, prior_cost(prior));
    return sum;
}

// The steps depend on each other in this order: the fault flags decide the sets and per_set, the
// faulted module decides stopped_part, and floor joins them. The initializer follows the
// declaration order of the fields.
RunFigures figures_of(const Json& contract, const Json& result) {
    RunFigures g{contract, member(contract, "run"), result, member(result, "fault"),
                 array_or_empty(member(contract, "modules")), false, false, false, Count{}, 0, 0, 0, 0, 0};
    g.fault_present = is_text(member(result, "status"), "fault") && g.fault.is_object();
    const Json& phase = member(g.fault, "phase");
    g.in_call = g.fault_present && is_text(phase, "call");
    g.outside_call = g.fault_present && has_member(g.fault, "phase") && !g.in_call;
    g.f = exact_count(member(g.fault, "fuel"));
    // A fault in a call means a set was made for the shot it stopped, which is added to shots_run:
    // 5 shots run and a call fault give 6 sets.
    u128 sets = sat_add128(count_or_zero(member(result, "shots_run")), g.in_call ? 1 : 0);
    // With state "job" one set serves the whole run, so 6 becomes 1, while 0 stays 0 because no
    // set was completed.
    if (is_text(member(g.run, "state"), "job")) sets = sets > 0 ? 1 : 0;
    g.instance_sets = sets;
    u128 p = 0;
    for (const Json& module : g.modules) p = sat_add128(p, module_prior_cost(module));
    // The condition of the ?: is the whole && expression, so the 1 is added only for a fault
    // outside a call in one of these two phases.
    g.per_set = sat_add128(p, g.outside_call && (is_text(phase, "seed") || is_text(phase, "init")) ? 1 : 0);
    if (g.outside_call) {
        const Json& faulted = member(g.fault, "module");
        // The first module with the faulted name decides. In phase init its own priors have been
        // passed, so it is counted too; in other phases only the modules before it are. A fault in
        // the third module (k = 2) gives 3 for init and 2 otherwise.
        for (std::size_t k = 0; k < g.modules.size(); ++k) {
            if (!json_values_equal(member(g.modules[k], "name"), faulted)) continue;
            g.made_modules = is_text(phase, "init") ? k + 1 : k;
            break;
        }
    }
    for (std::size_t k = 0; k < g.made_modules; ++k) g.stopped_part = sat_add128(g.stopped_part, module_prior_cost(g.modules[k]));
    // For example, two modules with one prior each, of 10 and 20 bytes, make per_set 13 + 23 = 36.
    // After 4 shots with a set each, a fault in phase prior of the second module leaves a stopped
    // part of 13, so floor is 4 * 36 + 13 = 157.
    g.floor = sat_add128(sat_mul128(g.instance_sets, g.per_set), g.stopped_part);
    return g;
}

// Removes the stopped call from the callout's record first, then tests what is left: n calls that
// returned must have used from n to n * max fuel, as each uses at least 1 and at most max.
void rule20_callouts(const RunFigures& g, Problems& problems) {
    const Json& entries = member_at(g.result, {"fuel", "callouts"});
    if (!entries.is_object()) return;
    const Json& stopped_name = member(g.fault, "callout");
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::string& name = it.key();
        const Json& record = it.value();
        const bool stopped = g.in_call && is_text(stopped_name, name);
        // Only the callout the fault names has a stopped call; for the others z is 0 and the
        // record is tested as it stands.
        const u128 z = stopped && g.f.whole ? g.f.value : 0;
        const Json& calls_value = member(record, "calls");
        const Json& fuel_value = member(record, "fuel");
        const Json& max_value = member(record, "max");
        const Count calls = exact_count(calls_value);
        const Count fuel = exact_count(fuel_value);
        const Count max = exact_count(max_value);
        // calls includes the stopped call, so one is taken off; the test for zero keeps the
        // unsigned value from wrapping.
        const u128 n = calls.value > 0 && stopped ? calls.value - 1 : (stopped ? 0 : calls.value);
        const bool f_valid = fuel.whole && fuel.value >= z;
        const u128 f = f_valid ? fuel.value - z : 0;
        // For example, 3 calls with 20 fuel, of which the stopped one took 5, leave n = 2 and f =
        // 15; a max of 8 passes, since 15 is at most 16, and a max of 7 fails. f_valid guards the
        // subtraction of z.
        const bool consistent = calls.whole && f_valid && max.whole && n <= f && f <= sat_mul128(n, max.value);
        if (!consistent) {
            problems.push_back("rule 20: callout " + name + "'s " + (calls.whole ? decimal(n) : json_form(calls_value)) +
                               " calls that returned used " +
                               (f_valid ? decimal(f) : json_form(fuel_value) + " less the stopped call's") +
                               ", where each uses 1 to its max, " + json_form(max_value));
        } else if (max.value > z && f < n + max.value - 1) {
            // A max above z cannot come from the stopped call, so a returned call used it and the
            // others used at least 1 each. With n = 3, max = 10 and z = 4, f must be at least 12.
            problems.push_back("rule 20: callout " + name + "'s " + decimal(n) + " calls that returned used " + decimal(f) +
                               ", less than its max, " + decimal(max.value) +
                               ", used by one of them, and 1 for each other");
        }
    }
}

// The floor is only a lower bound, so a larger figure passes; a figure that is no count fails
// whatever the floor is.
void rule21_instances(const RunFigures& g, Problems& problems) {
    const Json& instances = member_at(g.result, {"fuel", "instances"});
    const Count c = exact_count(instances);
    if (!c.whole || c.value < g.floor)
        problems.push_back("rule 21: the instances' fuel, " + json_form(instances) + ", is less than the " + decimal(g.floor) +
                           " making " + decimal(g.instance_sets) +
                           " whole sets of instances, and the part a fault stopped, took at least");
}

// A callout names its module by index. The || order matters: the index is known to be a count
// inside the array before modules is read with it.
bool callout_module_mismatch(const Json& modules, const Json& callout, const Json& faulted) {
    const Count index = exact_count(member(callout, "module"));
    return !index.whole || index.value >= modules.size() || !json_values_equal(member(modules[index.value], "name"), faulted);
}

void rules22_to_28_fault(const RunFigures& g, Problems& problems) {
    const Json& fault = g.fault;
    const Json& phase = member(fault, "phase");
    const Json& reason = member(fault, "reason");
    const Json& faulted = member(fault, "module");
    if (g.in_call) {
        const Json& callout = member(fault, "callout");
        bool any = false;
        bool mismatch = false;
        // Every callout with this extern is looked at, and one that points to another module is
        // enough for rule 22 even if a second one agrees. Externs that are not text match nothing.
        for (const Json& c : array_or_empty(member(g.contract, "callouts"))) {
            const Json& ext = member(c, "extern");
            if (!ext.is_string() || !callout.is_string() || ext != callout) continue;
            any = true;
            mismatch = mismatch || callout_module_mismatch(g.modules, c, faulted);
        }
        if (!any || mismatch)
            problems.push_back("rule 22: a call's fault in " + json_form(faulted) + ", not the module of the callout " +
                               json_form(callout));
    }
    // Passes when at least one module of the faulted name has a non-empty list of priors.
    if (is_text(phase, "prior")) {
        bool has_priors = false;
        for (const Json& module : g.modules) {
            const Json& priors = member(module, "priors");
            has_priors = has_priors || (json_values_equal(member(module, "name"), faulted) && priors.is_array() && !priors.empty());
        }
        if (!has_priors)
            problems.push_back("rule 23: a fault while a prior is passed, in " + json_form(faulted) + ", which has none");
    }
    if (is_text(reason, "bad_result") && !is_text(phase, "call") && !is_text(phase, "prior"))
        problems.push_back("rule 24: a bad_result in phase " + json_form(phase) + ", which passes and returns nothing");
    const Json& instances = member_at(g.result, {"fuel", "instances"});
    const Json& fault_fuel = member(fault, "fuel");
    if (g.outside_call) {
        const Count inst = exact_count(instances);
        // The floor leaves out the fuel of the call that faulted, so that fuel comes on top: a
        // floor of 157 and a fault after 20 need instances of at least 177. The sum is made in 128
        // bits and saturates.
        if (!(inst.whole && g.f.whole && static_cast<u128>(inst.value) >= sat_add128(g.floor, g.f.value)))
            problems.push_back("rule 25: a fault after " + json_form(fault_fuel) + " fuel outside a call, past the instances' " +
                               json_form(instances) + " less the " + decimal(g.floor) + " the calls before it took");
        const Json& shot = member(fault, "shot");
        const Count shot_count = exact_count(shot);
        const bool shot_zero = shot_count.whole && shot_count.value == 0;
        if (is_text(member(g.run, "state"), "job") && !shot_zero)
            problems.push_back("rule 26: a fault making the run's one instance in shot " + json_form(shot) +
                               ", where it is made in shot 0");
        const Json& callouts = member(g.result, "callouts");
        const Count made = exact_count(callouts);
        // Instances are made before a shot can call out, so a fault making those of shot 0 allows
        // exactly 0 callouts; a missing count fails as well.
        if (shot_zero && !(made.whole && made.value == 0))
            problems.push_back("rule 27: a fault making the first shot's instances, after " + json_form(callouts) + " callouts");
    }
    // What follows is rule 28, which concerns exhausted fuel alone.
    if (!is_text(reason, "fuel_exhausted")) return;
    const Json& budgets = member(g.run, "fuel");
    // The limit of the stretch that was running. It stays empty when the fault has no phase, and
    // then only the run's own figures are compared.
    std::optional<u128> limit;
    if (g.in_call) limit = count_or_zero(member(budgets, "per_call"));
    else if (g.outside_call) limit = count_or_zero(member(budgets, "per_instance"));
    const Json& budget = member(fault, "budget");
    const Json& used = member_at(g.result, {"fuel", "used"});
    if (is_text(budget, "run")) {
        const Count u = exact_count(used);
        const Count per_job = exact_count(member(budgets, "per_job"));
        // The run's budget is the one that ended only if it is used up exactly and the stretch is
        // still below its own limit. With per_job 1000 and per_call 300, used must be 1000 and the
        // fault's fuel at most 299.
        const bool consistent = u.whole && per_job.whole && per_job.value == u.value && g.f.whole && (!limit || g.f.value < *limit);
        if (!consistent)
            problems.push_back("rule 28: a fuel fault of the run's budget, after " + json_form(fault_fuel) +
                               " fuel in a stretch whose own limit is " + (limit ? decimal(*limit) : std::string("none")) +
                               ", with " + json_form(used) + " of " + decimal(per_job.value) + " used");
    } else if (is_text(budget, "instance") || is_text(budget, "call")) {
        // The stretch's own budget must be used up exactly, so the fault's fuel equals that limit.
        // The limit is chosen by the budget's name, not by the phase, and an unreadable one reads
        // as 0.
        const bool instance = is_text(budget, "instance");
        const std::uint64_t own = exact_count(member(budgets, instance ? "per_instance" : "per_call")).value;
        if (!(g.f.whole && g.f.value == own))
            problems.push_back("rule 28: a fuel fault after " + json_form(fault_fuel) + " fuel, where the " +
                               (instance ? "instance" : "call") + "'s limit is " + std::to_string(own));
    }
}

void rule29_outcomes(const RunFigures& g, Problems& problems) {
    const Json& counts = member(g.result, "counts");
    if (!counts.is_object() || counts.empty()) return;
    u128 widest = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        u128 chars = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
        // passed over. Each character of an outcome is taken as one bit.
        for (unsigned char c : it.key()) chars += (c & 0xC0) != 0x80 ? 1 : 0;
        widest = std::max(widest, chars);
    }
    const u128 shots = count_or_zero(member(g.run, "shots"));
    if (widest > kOutcomeBitsLimit)
        problems.push_back("rule 29: outcomes of " + decimal(widest) + " bits, past the " + decimal(kOutcomeBitsLimit) +
                           " a program holds");
    // The widest outcome is charged to every shot asked for, not just those run. At 1024 bits,
    // 262144 shots reach the limit exactly and still pass.
    if (sat_mul128(widest, shots) > kResultBitsLimit)
        problems.push_back("rule 29: " + decimal(shots) + " shots of " + decimal(widest) + " bits, past the " +
                           decimal(kResultBitsLimit) + " bits a run's results hold");
}

// Adds up a lower bound on the work: making instances, qubit rows per shot, module bytes, callouts
// and the fuel of the job. Figures that cannot be read add nothing, so they cannot cause a failure
// by themselves.
void rule30_host_work(const RunFigures& g, Problems& problems) {
    const u128 q = count_or_zero(member(g.result, "qubits"));
    const u128 s = count_or_zero(member(g.run, "shots"));
    const Count c = exact_count(member(g.result, "callouts"));
    const Count j = exact_count(member_at(g.run, {"fuel", "per_job"}));
    const u128 instances = is_text(member(g.run, "state"), "job") ? 1 : s;
    u128 per_instance = 0;
    u128 bytes = 0;
    for (const Json& module : g.modules) {
        const Json& priors = member(module, "priors");
        const u128 p = priors.is_array() ? priors.size() : 0;
        const u128 b = count_or_zero(member(module, "bytes"));
        per_instance = sat_add128(per_instance, sat_add128(sat_add128(4096, sat_mul128(8192, p)), b));
        bytes = sat_add128(bytes, b);
    }
    // One word per 32 qubits, rounded up and never less than 1: 32 qubits take 1 word and 33 take
    // 2. With 33 qubits and 10 shots the term below is 2 * 33 * 2 * 10 = 1320.
    const u128 words = std::max<u128>(1, (q + 31) / 32);
    u128 w = sat_mul128(instances, per_instance);
    w = sat_add128(w, sat_mul128(sat_mul128(sat_mul128(2, q), words), s));
    w = sat_add128(w, sat_mul128(131072, bytes));
    if (c.whole) w = sat_add128(w, sat_mul128(4097, c.value));
    if (j.whole) w = sat_add128(w, sat_mul128(8, j.value));
    check_host_work(w, problems);
}

void rule32_call_rate(const RunFigures& g, Problems& problems) {
    // The shot that a call's fault stopped made callouts too but is not in shots_run, so it is
    // added; without it a fault in the first shot would allow no callouts.
    const u128 r = sat_add128(count_or_zero(member(g.result, "shots_run")), g.in_call ? 1 : 0);
    const Json& callouts = member(g.result, "callouts");
    const Count c = exact_count(callouts);
    if (c.whole && c.value > sat_mul128(r, kStepsPerShot))
        problems.push_back("rule 32: " + json_form(callouts) + " callouts in " + decimal(r) + " shots of at most " +
                           decimal(kStepsPerShot) + " steps");
}

void rule33_priors(const RunFigures& g, Problems& problems) {
    // One whole set means that the priors of all modules were passed; otherwise only the modules
    // before the stop count, so a prior the run never reached is not reported.
    const std::size_t considered = g.instance_sets > 0 ? g.modules.size() : g.made_modules;
    const Count limit = exact_count(member_at(g.run, {"fuel", "per_instance"}));
    for (std::size_t k = 0; k < considered; ++k)
        for (const Json& prior : array_or_empty(member(g.modules[k], "priors")))
            if (!limit.whole || prior_cost(prior) > limit.value) {
                // The cost includes the 3 beside the bytes, so a limit of 1000 admits a prior of
                // 997 bytes and no more. Without a readable limit the first prior fails.
                problems.push_back("rule 33: a prior of " + json_form(member(prior, "bytes")) +
                                   " bytes passed whole, past the " + std::to_string(limit.value) +
                                   " a lifecycle call is given");
                // One text is enough for the rule; later priors are not listed.
                return;
            }
}

void rule34_least_charge(const RunFigures& g, Problems& problems) {
    const Json& reason = member(g.fault, "reason");
    // The least charge when the reason is none of those below, even if it is not text. Fuel
    // exhaustion and a missing reason have no minimum, and a fault's fuel that is no count is not
    // reported here.
    std::uint64_t least = 1;
    if (is_text(reason, "stack_exhausted")) least = 788;
    else if (is_text(reason, "bad_result")) least = 2;
    else if (is_text(reason, "fuel_exhausted") || !has_member(g.fault, "reason")) least = 0;
    if (g.f.whole && g.f.value < least)
        problems.push_back("rule 34: a fault of " + json_form(reason) + " after " + json_form(member(g.fault, "fuel")) +
                           " fuel, where it is charged " + std::to_string(least) + " at least");
}

// Lowest byte first, by shifts, so the digest does not depend on the host's byte order: 258 goes
// in as 2, 1 and six zeros.
void append_u64_le(Blake3& hash, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) hash.update_byte(static_cast<std::uint8_t>(value >> (8 * i)));
}

void rule35_transcript(const RunFigures& g, Problems& problems) {
    const Count callouts = exact_count(member(g.result, "callouts"));
    const bool call_fault = g.fault_present && is_text(member(g.fault, "phase"), "call");
    // Without a returned call the digest follows from the fault alone and can be worked out here.
    // One callout is still allowed when the fault stopped it; with more, the rule has nothing to
    // compare and says nothing.
    if (!callouts.whole || callouts.value > (call_fault ? 1u : 0u)) return;
    Blake3 hash;
    hash.update(std::string_view("vop:wasmq-transcript"));
    hash.update_byte(0x01);
    // The order of these parts is itself hashed: the word, the shot, the reason when it is text,
    // then the fuel. Any change to it changes the expected digest of every faulted run.
    if (g.fault_present) {
        hash.update(std::string_view("fault"));
        append_u64_le(hash, exact_count(member(g.fault, "shot")).value);
        if (const Json& reason = member(g.fault, "reason"); reason.is_string())
            hash.update(std::string_view(reason.get_ref<const std::string&>()));
        append_u64_le(hash, g.f.value);
    }
    const std::string expected = hex_digest(hash.finish());
    const Json& given = member(g.result, "transcript_blake3");
    if (!(g.result.is_object() && is_text(given, expected)))
        problems.push_back("rule 35: a transcript of no returned call is " + expected + ", not " + json_form(given));
}

}  // namespace

// Adds a fixed 212 bytes and the decimal lengths of three numbers to the content. 1000 shots add 4
// bytes; an absent number reads as 0 and adds 1. The contract's own text is counted only when
// has_contract is set.
EnvelopeSize wasmq_envelope_size(const Json& contract, bool has_contract, const Json& result) {
    const Json& run = member(contract, "run");
    u128 content = count_or_zero(member_at(contract, {"program", "bytes"}));
    for (const Json& module : array_or_empty(member(contract, "modules"))) {
        content = sat_add128(content, count_or_zero(member(module, "bytes")));
        for (const Json& prior : array_or_empty(member(module, "priors")))
            content = sat_add128(content, count_or_zero(member(prior, "bytes")));
    }
    u128 total = sat_add128(content, 212);
    total = sat_add128(total, decimal_digits(member(result, "qubits")));
    total = sat_add128(total, decimal_digits(member(run, "shots")));
    total = sat_add128(total, decimal_digits(member(run, "seed")));
    if (has_contract) total = sat_add128(total, canonical_json(contract).size());
    return {total, content};
}

// The total alone decides; the content goes into the text to show how much of it is payload.
// verify_wasmq_job_v2 calls this too, with the untranslated documents.
void check_envelope(const Json& contract, bool has_contract, const Json& result, Problems& problems) {
    const EnvelopeSize size = wasmq_envelope_size(contract, has_contract, result);
    if (size.total > kEnvelopeLimit)
        problems.push_back("rule 31: an envelope of " + decimal(size.total) + " bytes (" + decimal(size.content) +
                           " of program, modules and priors), past the " + decimal(kEnvelopeLimit) + " an envelope holds");
}

// Shared by rule30_host_work and the state vector bound of version 2, so both word the failure
// alike. Work equal to the limit passes.
void check_host_work(u128 work, Problems& problems) {
    if (work > kHostWorkLimit)
        problems.push_back("rule 30: at least " + decimal(work) + " operations of a host's work, past the " +
                           decimal(kHostWorkLimit) + " a run asks");
}

// The fault_present guards keep rules 22 to 28 and 34 away from a fault object whose status is not
// "fault". Rules 20, 21 and 35 run in either case, since the figures already account for an absent
// fault.
void check_wasmq_run(const Json& contract, bool has_contract, const Json& result, Problems& problems) {
    const RunFigures g = figures_of(contract, result);
    rule20_callouts(g, problems);
    rule21_instances(g, problems);
    if (g.fault_present) rules22_to_28_fault(g, problems);
    rule29_outcomes(g, problems);
    rule30_host_work(g, problems);
    check_envelope(contract, has_contract, result, problems);
    rule32_call_rate(g, problems);
    rule33_priors(g, problems);
    if (g.fault_present) rule34_least_charge(g, problems);
    rule35_transcript(g, problems);
}

}  // namespace vop::wasmq
