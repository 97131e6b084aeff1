/*
 * Checks a version-2 job by rewriting copies of the request and result into version-1 form,
 * running the version-1 check on them and adding the rules that version 2 words itself. Texts from
 * the first check that version 2 replaces are dropped, and its own checks read the original
 * documents. The joined list is sorted by rule and capped, and the number of texts the first check
 * had already left out is carried into the closing line.
 */
#include "job/wasmq/v2.hpp"

#include <unordered_set>

#include "job/kind_checks.hpp"
#include "job/wasmq/check.hpp"
#include "job/wasmq/energy.hpp"
#include "job/wasmq/result.hpp"
#include "job/wasmq/rules.hpp"
#include "job/wasmq/run_record.hpp"
#include "json/json_equal.hpp"

namespace vop::wasmq {

namespace {

// other stands for a missing method as well as an unknown one.
enum class MethodClass { exact, stabilizer, other };

// The number of "and {n} more", when the text is one.
std::optional<std::uint64_t> more_count(std::string_view text) {
    // The fixed parts take 4 and 5 characters, so 10 is the shortest text with a digit. The size
    // test comes first because size - 9 would wrap on a shorter text such as "and more".
    if (text.size() < 10 || !text.starts_with("and ") || !text.ends_with(" more")) return std::nullopt;
    std::string_view digits = text.substr(4, text.size() - 9);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // A number past 64 bits makes the text an ordinary message, which is then kept in the
        // list.
        if (__builtin_mul_overflow(n, 10u, &n) || __builtin_add_overflow(n, static_cast<std::uint64_t>(c - '0'), &n))
            return std::nullopt;
    }
    return n;
}

// Replaces but does not add: a member the document lacks stays missing, so the version-1 check
// still sees the gap.
void replace_if_present(Json& object, const char* name, Json value) {
    if (object.is_object() && object.contains(name)) object[name] = std::move(value);
}

// The texts version 2 words itself are left out of the version-1 list.
bool replaced_by_v2(std::string_view text, MethodClass method) {
    // These rules are checked again on the originals. Rule 31, for one, counts the contract's
    // text, whose length changes when the method is rewritten. Rule 30 is dropped only for exact,
    // where check_state_vector_work puts another bound in its place.
    return text.starts_with("rule 4:") || text.starts_with("rule 8: the contract: its method is") ||
           text.starts_with("rule 11:") || text.starts_with("rule 31:") ||
           (method == MethodClass::exact && text.starts_with("rule 30:"));
}

void check_v2_fixed_members(const Json& contract, const Json& result, MethodClass method, Problems& problems) {
    const Json& run = member(contract, "run");
    // The expected method, shots and seed come from the contract's run; one that is absent there
    // is expected as null, which a result without the member satisfies.
    const std::pair<const char*, Json> expected[] = {
        {"format", "vop.rodavar.wasmq.result/2"},
        {"profile", "vop.rodavar.wasmq/2"},
        {"method", member(run, "method")},
        {"shots", member(run, "shots")},
        {"seed", member(run, "seed")},
        {"accuracy", Json::object({{"class", method == MethodClass::exact ? "bit-exact" : "exact"}})},
    };
    for (const auto& [name, value] : expected) {
        // An unknown method has no accuracy class to expect.
        if (method == MethodClass::other && std::string_view(name) == "accuracy") continue;
        const Json& actual = member(result, name);
        if (!json_values_equal(actual, value))
            problems.push_back(std::string("rule 11: the result's ") + name + " is " + json_form(actual) + ", not " +
                               json_form(value));
    }
}

// The counterpart of rule30_host_work for the exact method: the qubit term grows as a power of
// two, while the terms for instances, module bytes, callouts and fuel keep their weights.
void check_state_vector_work(const Json& contract, const Json& result, Problems& problems) {
    const Json& run = member(contract, "run");
    const Json& qubits = member(result, "qubits");
    const Count q = exact_count(qubits);
    if (q.whole && q.value > kStateVectorQubits)
        problems.push_back("rule 12: the result's qubits are " + json_form(qubits) + ", past the " +
                           std::to_string(kStateVectorQubits) + " the state vector holds");
    const u128 s = exact_count(member(run, "shots")).value;
    const u128 instances = is_text(member(run, "state"), "job") ? 1 : s;
    u128 m1 = 0;
    u128 m2 = 0;
    if (const Json& modules = member(contract, "modules"); modules.is_array())
        for (const Json& module : modules) {
            const Json& priors = member(module, "priors");
            // Two units per prior and one for the module: three priors give 7 * 4096 = 28672, the
            // same as 4096 + 3 * 8192 in rule 30.
            const u128 p = priors.is_array() ? 2 * static_cast<u128>(priors.size()) + 1 : 1;
            const Count b = exact_count(member(module, "bytes"));
            m1 = sat_add128(m1, sat_add128(sat_mul128(4096, p), b.value));
            if (b.whole) m2 = sat_add128(m2, sat_mul128(131072, b.value));
        }
    // 2^(q + 1), so 3 qubits give 16. From 126 qubits on the value is held at the maximum, as a
    // shift by 128 or more would be undefined.
    const u128 v = q.value < 126 ? static_cast<u128>(1) << (q.value + 1) : ~static_cast<u128>(0);
    // With 30 qubits and 2048 shots the first product is 2^31 * 2^11 = 2^42, the limit itself, so
    // any further work goes past it.
    u128 w = sat_add128(sat_add128(sat_mul128(v, s), sat_mul128(instances, m1)), m2);
    if (const Count c = exact_count(member(result, "callouts")); c.whole) w = sat_add128(w, sat_mul128(4097, c.value));
    if (const Count f = exact_count(member_at(run, {"fuel", "per_job"})); f.whole) w = sat_add128(w, sat_mul128(8, f.value));
    check_host_work(w, problems);
}

void check_energy_object(const Json& result, Problems& problems) {
    const Json& energy = member(result, "energy");
    if (!energy.is_object()) {
        problems.push_back("rule 36: the energy is not an object");
    } else {
        check_members(36, energy, "the energy", {"run", "callouts"}, {}, problems);
        check_energy_figures(member(energy, "run"), "the run's energy", problems);
        const Json& fuel_callouts = member_at(result, {"fuel", "callouts"});
        // The names in fuel.callouts are taken as the callouts that were called, and the energy
        // must name exactly those. If that member is no object the set stays empty, so every
        // energy figure is reported as uncalled while none is reported as missing.
        std::unordered_set<std::string> called;
        if (fuel_callouts.is_object())
            for (auto it = fuel_callouts.begin(); it != fuel_callouts.end(); ++it) called.insert(it.key());
        const Json& figures = member(energy, "callouts");
        if (figures.is_object()) {
            if (fuel_callouts.is_object())
                for (auto it = fuel_callouts.begin(); it != fuel_callouts.end(); ++it)
                    if (!figures.contains(it.key()))
                        problems.push_back("rule 36: the energy names no figure for " + it.key() + ", a callout the run called");
            for (auto it = figures.begin(); it != figures.end(); ++it) {
                if (!called.contains(it.key()))
                    problems.push_back("rule 36: the energy of " + it.key() + ", a callout the fuel counts no call of");
                // The figures are checked even for a callout just reported as uncalled.
                check_energy_figures(it.value(), "callout " + it.key() + "'s energy", problems);
            }
        } else {
            problems.push_back("rule 36: the callouts' energy is " + json_form(figures) + ", not an object");
        }
    }
    // The version-1 check sees a substitute for the energy, so oversized numbers in the real one
    // have to be looked for here.
    if (const auto path = oversized_number_path(energy))
        problems.push_back("rule 1: the result's `energy." + *path + "` is past 2^53 - 1");
}

}  // namespace

std::vector<std::string> verify_wasmq_job_v2(const Json& request, const Json& result) {
    const Json& contract = member(request, "wasmq");
    const Json& asked_method = member_at(contract, {"run", "method"});
    const MethodClass method = is_text(asked_method, "exact")        ? MethodClass::exact
                               : is_text(asked_method, "stabilizer") ? MethodClass::stabilizer
                                                                     : MethodClass::other;

    // Worked on as a copy, because the checks further down need the request as it was given.
    Json request_v1 = request;
    if (Json* wasmq = request_v1.is_object() && request_v1.contains("wasmq") ? &request_v1["wasmq"] : nullptr) {
        replace_if_present(*wasmq, "profile", "vop.rodavar.wasmq/1");
        // The test for run comes first because operator[] on a mutable object would insert a null
        // member that the request never had.
        if (wasmq->is_object() && wasmq->contains("run")) replace_if_present((*wasmq)["run"], "method", "stabilizer");
    }
    Json result_v1 = result;
    replace_if_present(result_v1, "format", "vop.rodavar.wasmq.result/1");
    replace_if_present(result_v1, "profile", "vop.rodavar.wasmq/1");
    replace_if_present(result_v1, "method", "stabilizer");
    replace_if_present(result_v1, "accuracy", Json::object({{"class", "exact"}}));
    // Puts the version-1 form in place of the energy, so the first check does not judge version-2
    // figures; check_energy_object does that on the original.
    replace_if_present(result_v1, "energy", Json::object({{"unmetered", kUnmeteredReason}}));

    Problems problems;
    std::uint64_t carried = 0;
    for (std::string& text : verify_wasmq_job(request_v1, result_v1)) {
        // The closing count is taken out of the list here; left in, it would be sorted among the
        // rule texts and counted as a problem of its own.
        if (const auto more = more_count(text)) {
            // Held at 2^64 - 1 on overflow.
            carried = __builtin_add_overflow(carried, *more, &carried) ? ~std::uint64_t{0} : carried;
            continue;
        }
        if (!replaced_by_v2(text, method)) problems.push_back(std::move(text));
    }

    const Json& profile = member(contract, "profile");
    if (!is_text(profile, "vop.rodavar.wasmq/2"))
        problems.push_back("rule 4: the contract: its profile is " + json_form(profile) + ", not vop.rodavar.wasmq/2");
    if (has_member(contract, "run") && method == MethodClass::other)
        problems.push_back("rule 8: the contract: its method is " + json_form(asked_method) +
                           ", where this version of the profile has stabilizer and exact");
    check_v2_fixed_members(contract, result, method, problems);
    if (method == MethodClass::exact) check_state_vector_work(contract, result, problems);
    // Measured on the original documents, which are the ones the envelope holds.
    check_envelope(contract, has_member(request, "wasmq"), result, problems);
    check_energy_object(result, problems);

    // Sorting must come before the cap, which otherwise would keep texts by the order of the
    // checks and not by rule.
    if (problems.size() >= 2) sort_rule_messages(problems);
    std::vector<std::string> capped = cap_problem_list(problems);
    // If the first check left out 5 texts and this cap leaves out 7, the last line becomes "and 12
    // more"; if the cap leaves out none, "and 5 more" is added.
    if (carried > 0) {
        const auto last = capped.empty() ? std::nullopt : more_count(capped.back());
        if (last) capped.back() = "and " + std::to_string(*last + carried) + " more";
        else capped.push_back("and " + std::to_string(carried) + " more");
    }
    return capped;
}

}  // namespace vop::wasmq
