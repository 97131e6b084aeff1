/*
 * Judges one WebAssembly job by passing its request and result through a chain of rule checks that
 * share one Problems list. No check stops the chain: a broken rule adds its texts and the next
 * check still runs. The contract is looked up in the request once and lent by reference to the
 * checks that compare the result with it.
 */
#include "job/wasmq/check.hpp"

#include "job/kind_checks.hpp"
#include "job/wasmq/contract.hpp"
#include "job/wasmq/fuel.hpp"
#include "job/wasmq/result.hpp"
#include "job/wasmq/run_record.hpp"
#include "job/wasmq/v2.hpp"

namespace vop::wasmq {

std::vector<std::string> verify_wasmq_job(const Json& request, const Json& result) {
    // A version-2 result leaves before the list is made, so the texts of the two versions never
    // mix. A missing or unknown format falls through to the version-1 rules, where rule 11 reports
    // it.
    if (is_text(member(result, "format"), "vop.rodavar.wasmq.result/2")) return verify_wasmq_job_v2(request, result);
    Problems problems;
    // Rule 1: the first number of each document that a double cannot hold; the result's
    // receipt is the receipt checker's business.
    if (const auto path = oversized_number_path(request))
        problems.push_back("rule 1: the request's `" + *path + "` is past 2^53 - 1");
    if (const auto path = oversized_number_path_without_receipt(result))
        problems.push_back("rule 1: the result's `" + *path + "` is past 2^53 - 1");

    check_members(2, request, "the request", {"wasmq", "envelope_blake3"}, {}, problems);
    const Json& envelope = member(request, "envelope_blake3");
    if (!is_digest(envelope))
        problems.push_back("rule 2: the request's envelope_blake3 is " + json_form(envelope) + ", not a digest");
    check_members(9, result, "the result",
                  {"format", "profile", "status", "method", "qubits", "shots", "shots_run", "seed", "counts", "callouts",
                   "fuel", "modules", "transcript_blake3", "accuracy", "energy", "receipt"},
                  {"fault"}, problems);

    const Json& contract = member(request, "wasmq");
    check_contract(contract, problems);
    check_receipt_canon(result, problems);
    check_fixed_members(contract, result, problems);
    check_qubits_and_transcript(result, problems);
    check_fuel_budget(contract, result, problems);
    // The sums must be made here before rule 15 can compare them with the totals the result
    // states.
    const FuelSums sums = check_callout_fuel(contract, result, problems);
    check_fuel_sums(result, sums, problems);
    check_result_modules(contract, result, problems);
    check_instance_fuel(contract, result, problems);
    check_status_and_fault(contract, result, problems);
    check_counts(result, problems);

    // The flag tells an absent `wasmq` from one that is present but null, which `contract` alone
    // cannot show.
    check_wasmq_run(contract, has_member(request, "wasmq"), result, problems);
    return cap_problem_list(problems);
}

}  // namespace vop::wasmq
