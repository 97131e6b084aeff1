/*
 * Compares a job's request with what the history would give for the version it names.
 * check_job_history finds that version by digest, rebuilds its attestation and its program with
 * the inputs bound, and lists each mismatch after the problems of the history itself. same_json
 * does the comparison of the two accounts, and number_kind keeps it strict about numbers.
 */
#include "versions/job_check.hpp"

#include "qasm/unroll.hpp"
#include "verdict/lock_request.hpp"
#include "versions/apply_check.hpp"
#include "versions/reports.hpp"

namespace vop::versions {

namespace {

// 0 a non-negative integer, 1 a negative one, 2 a number with a fraction or an exponent; the
// same value may be held as a signed or an unsigned integer.
int number_kind(const Json& n) {
    if (n.is_number_float()) return 2;
    if (n.is_number_unsigned()) return 0;
    return n.get<std::int64_t>() < 0 ? 1 : 0;
}

}  // namespace

bool same_json(const Json& a, const Json& b) {
    // Numbers are handled before the type test because 5 held as signed and 5 held as unsigned
    // have different types yet must be equal. 1 and 1.0 differ in kind and so are unequal.
    if (a.is_number() && b.is_number()) {
        const int kind = number_kind(a);
        if (kind != number_kind(b)) return false;
        if (kind == 2) return a.get<double>() == b.get<double>();
        if (kind == 1) return a.get<std::int64_t>() == b.get<std::int64_t>();
        return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::array:
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!same_json(a[i], b[i])) return false;
            }
            return true;
        case Json::value_t::object:
            // With equal sizes, finding each of a's names in b is enough to show that b has no
            // extra ones.
            if (a.size() != b.size()) return false;
            for (const auto& [name, value] : a.items()) {
                auto other = b.find(name);
                if (other == b.end() || !same_json(value, *other)) return false;
            }
            return true;
        default: return a == b;
    }
}

Result<Json> check_job_history(const std::vector<Version>& history, const Json& job, const std::string& signer) {
    const Json* request = &job;
    if (job.is_object()) {
        // Takes either a whole job with a "request" member or the request itself.
        if (auto inner = job.find("request"); inner != job.end()) request = &*inner;
    }
    if (!request->is_object() || !request->contains("history")) return fail("the request carries no history");
    const Json& account = (*request)["history"];
    if (!account.is_object() || !account.contains("head") || !account["head"].is_string()) {
        return fail("the request's history names no head");
    }
    const std::string head = account["head"].get<std::string>();
    std::optional<std::size_t> found;
    // Stops at the first version with the digest, so a later one with the same digest is not
    // considered.
    for (std::size_t i = 0; i < history.size() && !found; ++i) {
        if (history[i].digest == head) found = i;
    }
    if (!found) return fail("no version here has the digest " + head);
    const Version& v = history[*found];
    qasm::ProgramInputs inputs;
    if (auto given = account.find("inputs"); given != account.end()) {
        auto read = verdict::read_inputs_value(*given);
        if (!read) return fail("the request's history: inputs: " + read.error());
        inputs = std::move(*read);
    }
    std::vector<std::string> problems = check_history(history, signer).problems;
    auto expected_account = attest_version(history, v.id, inputs);
    // Inputs that cannot be read, an attestation that cannot be made and inputs that cannot be
    // bound end the call with a message; mismatches are collected as problems instead.
    if (!expected_account) return fail(expected_account.error());
    if (!same_json(*expected_account, account)) problems.push_back("the request's account of " + v.id + " is not the history's");
    // Without inputs the job must have run the version's source exactly, byte for byte; with
    // inputs, the text qasm_instantiate makes from it. A missing or non-string "qasm" counts as a
    // mismatch.
    std::string expected = v.source;
    if (!inputs.empty()) {
        auto bound = qasm::qasm_instantiate(v.source, inputs);
        if (!bound) return fail(bound.error());
        expected = std::move(*bound);
    }
    auto qasm = request->find("qasm");
    if (qasm == request->end() || !qasm->is_string() || qasm->get_ref<const std::string&>() != expected) {
        problems.push_back("the job did not run " + v.id + "'s program");
    }
    Json out = Json::object();
    out["ok"] = problems.empty();
    out["version"] = v.id;
    out["problems"] = problems;
    return out;
}

}  // namespace vop::versions
