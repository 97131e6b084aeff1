/*
 * Checks the parts of a result that are not about fuel. Some must be fixed values or repeat what
 * the contract asked for, the modules must be the contract's in the same order, and the counts
 * must account for the shots run. The checks share nothing but the problem list, so none needs
 * another to run before it.
 */
#include "job/wasmq/result.hpp"

#include "json/json_equal.hpp"

namespace vop::wasmq {

void check_receipt_canon(const Json& result, Problems& problems) {
    const Json& canon = member_at(result, {"receipt", "canon"});
    if (!is_text(canon, "rfc8785")) problems.push_back("rule 10: the receipt's canon is " + json_form(canon) + ", not rfc8785");
}

// Puts every expected value in one table, so constants and values copied from the contract's run
// go through the same comparison. A version-1 result has no measured energy: its record must be
// exactly the unmetered one with the fixed reason.
void check_fixed_members(const Json& contract, const Json& result, Problems& problems) {
    const Json& run = member(contract, "run");
    const std::pair<const char*, Json> expected[] = {
        {"format", "vop.rodavar.wasmq.result/1"},
        {"profile", "vop.rodavar.wasmq/1"},
        {"method", member(run, "method")},
        {"shots", member(run, "shots")},
        {"seed", member(run, "seed")},
        {"accuracy", Json::object({{"class", "exact"}})},
        {"energy", Json::object({{"unmetered", kUnmeteredReason}})},
    };
    for (const auto& [name, value] : expected) {
        const Json& actual = member(result, name);
        if (!json_values_equal(actual, value))
            problems.push_back(std::string("rule 11: the result's ") + name + " is " + json_form(actual) + ", not " +
                               json_form(value));
    }
}

void check_qubits_and_transcript(const Json& result, Problems& problems) {
    const Json& qubits = member(result, "qubits");
    const Count q = exact_count(qubits);
    if (!q.whole || q.value < 1 || q.value > 32768) problems.push_back("rule 12: the result's qubits are " + json_form(qubits));
    const Json& transcript = member(result, "transcript_blake3");
    if (!is_digest(transcript))
        problems.push_back("rule 12: the result's transcript_blake3 is " + json_form(transcript) + ", not a digest");
}

void check_result_modules(const Json& contract, const Json& result, Problems& problems) {
    // Stands in for a `modules` that is not an array, so the code below can take sizes and loop
    // without further tests. It is static because references to it are held.
    static const Json kEmpty = Json::array();
    const Json& pinned_member = member(contract, "modules");
    const Json& ran_member = member(result, "modules");
    const Json& pinned = pinned_member.is_array() ? pinned_member : kEmpty;
    const Json& ran = ran_member.is_array() ? ran_member : kEmpty;
    bool same = pinned.size() == ran.size();
    // Modules are compared place by place, so the same ones in another order break the rule. The
    // sizes are compared first, which keeps the index inside both arrays, and the loop ends at the
    // first difference.
    for (std::size_t i = 0; same && i < ran.size(); ++i)
        same = json_values_equal(member(ran[i], "blake3"), member(pinned[i], "blake3")) &&
               json_values_equal(member(ran[i], "name"), member(pinned[i], "name"));
    if (!same) problems.push_back("rule 16: the result's modules are not the ones the contract pins");
    for (const Json& module : ran) {
        check_members(16, module, "a module of the result", {"name", "blake3"}, {}, problems);
        const Json& digest = member(module, "blake3");
        if (!is_digest(digest))
            problems.push_back("rule 16: a module of the result whose blake3 is " + json_form(digest) + ", not a digest");
    }
}

// Adds up the outcomes while checking each one: {"00": 3, "11": 5} needs shots_run to be 8. An
// empty object sums to zero and fits only a run that finished no shot, such as a fault in the
// first one.
void check_counts(const Json& result, Problems& problems) {
    const Json& counts = member(result, "counts");
    std::optional<std::uint64_t> sum = 0;
    if (!counts.is_object()) {
        problems.push_back("rule 19: the result's counts are " + json_form(counts));
    } else {
        // The first outcome sets the length for the rest, and each one that differs gives its own
        // text. The length is not compared with the result's qubits.
        bool first = true;
        std::size_t first_length = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            const std::string& outcome = it.key();
            if (outcome.find_first_not_of("01") != std::string::npos)
                problems.push_back("rule 19: an outcome that is not bits: " + quoted_form(outcome));
            if (first) {
                first_length = outcome.size();
                first = false;
            } else if (outcome.size() != first_length) {
                problems.push_back("rule 19: outcomes of " + std::to_string(first_length) + " and " +
                                   std::to_string(outcome.size()) + " bits");
            }
            const Count count = exact_count(it.value());
            if (!count.whole || count.value == 0)
                problems.push_back("rule 19: a count of " + json_form(it.value()) + " for " + quoted_form(outcome));
            // A count that is not whole, or a sum past 64 bits, loses the sum for good, so the
            // test at the end fails instead of matching part of the counts.
            if (sum && (!count.whole || __builtin_add_overflow(*sum, count.value, &*sum))) sum.reset();
        }
    }
    const Json& shots_run = member(result, "shots_run");
    const Count run = exact_count(shots_run);
    if (!sum || !run.whole || run.value != *sum)
        problems.push_back("rule 19: counts sum to " + optional_sum(sum) + ", not the " + json_form(shots_run) +
                           " shots run");
}

}  // namespace vop::wasmq
