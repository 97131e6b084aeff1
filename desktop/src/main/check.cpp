/*
 * Runs one small known job through a worker child, verifies its receipt and judges the answer. The
 * steps depend on each other: the key is needed to seal, the sealed document to verify, and the
 * shape of the result is checked before its contents are read. The first step that fails writes
 * its reason and ends the check with status 1.
 */
#include "main/check.hpp"

#include <ostream>

#include "job/verify.hpp"
#include "main/key.hpp"
#include "main/run_in_worker.hpp"
#include "shell/child.hpp"

namespace vop::desktop {

namespace {

// The Hadamard and the controlled NOT leave equal parts of 00 and 11. The two bits always agree,
// so Z0 Z1 is exactly +1 and 01 or 10 can never be measured.
constexpr const char* check_program = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

int failed(std::ostream& err, const std::string& reason) {
    err << "check failed: " << reason << '\n';
    err.flush();
    return 1;
}

// The document must already have an object `result` with an object `counts`, as these are indexed
// without a test; the caller makes sure of both first.
bool bell_is_right(const Json& document, const Json& report) {
    if (!(report.is_object() && report.value("valid", false) == true)) return false;
    auto method = document.find("method");
    if (method == document.end() || *method != "stabilizer") return false;
    const Json& result = document["result"];
    auto expectations = result.find("expectations");
    if (expectations == result.end() || !expectations->is_array() || expectations->empty()) return false;
    const Json& first = expectations->front();
    if (!first.is_object()) return false;
    auto value = first.find("value");
    // Exact comparison is right here because the expected value is a whole number that a double
    // holds exactly.
    if (value == first.end() || !value->is_number() || value->get<double>() != 1.0) return false;
    for (const auto& [outcome, count] : result["counts"].items()) {
        (void)count;
        if (outcome != "00" && outcome != "11") return false;
    }
    return true;
}

}  // namespace

int run_check(std::ostream& out, std::ostream& err) {
    auto exe = shell::own_executable();
    if (!exe) return failed(err, exe.error());
    // A key of this check's own, made fresh and gone with it: the user's key is not read.
    auto key = fresh_signing_key();
    if (!key) return failed(err, "no random source for the check's key: " + key.error());
    Json request = Json::object();
    request["qasm"] = check_program;
    request["shots"] = 1000;
    request["observables"] = Json::array({"Z0 Z1"});
    RunBoard board;
    // The budget is 2^30 bytes, which is 1 GiB.
    auto sealed = run_in_worker(*exe, request, std::uint64_t{1} << 30, *key, board);
    if (!sealed) return failed(err, sealed.error());
    const Json& document = *sealed;
    const Json report = verify_command(compact_json_text(document));
    auto result = document.find("result");
    if (result == document.end() || !result->is_object() || !result->contains("counts") ||
        !(*result)["counts"].is_object()) {
        return failed(err, "no counts");
    }
    if (!bell_is_right(document, report)) return failed(err, "the Bell pair came back wrong: " + compact_json_text(document));
    const auto elapsed = result->find("elapsed_ms");
    out << "check: a Bell pair ran in the worker on the stabilizer tableau, only 00 and 11, \u27e8Z0 Z1\u27e9 = 1, "
           "and its receipt verifies ("
        << (elapsed == result->end() ? std::string("null") : compact_json_text(*elapsed)) << " ms)\n";
    out.flush();
    return 0;
}

}  // namespace vop::desktop
