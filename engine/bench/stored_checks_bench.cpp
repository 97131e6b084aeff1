// The checks `verify` runs on stored jobs of three forms, each beside a peer measured in the
// same run, one thread:
// - verify_wasmq_job on a clean 1 MiB pair (1,000 callouts, 30,000 outcomes) beside reading
//   the two texts: at most 1.0x;
// - verify_set of 100 sealed items beside 101 verify_receipt calls and the 100 items' canonical
//   texts: at most 1.3x;
// - the landscape replay check (its own figure, printed by its own function).
// Pin it to a core (`taskset -c 7`) and read each figure with the load average it prints.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job/job_test_support.hpp"
#include "job/kind_checks.hpp"
#include "job/sets.hpp"
#include "job/wasmq/check.hpp"
#include "landscape_replay_figure.hpp"
#include "json/json_text.hpp"
#include "receipt/merkle.hpp"
#include "timing.hpp"

namespace {

using vop::Json;

// Times stored-job checks against peer work done in the same process and prints each ratio beside
// its limit. The wasmq and set figures follow one path: build a document in memory, run the check
// once untimed to see that it accepts the document, then take median times for check and peer. A
// rejected document or an exceeded limit only shows in the output; the program carries on and
// returns 0.
double load_average() {
    std::ifstream in("/proc/loadavg");
    // Stays 0 when the file cannot be opened, so a printed 0.00 may mean that no load was read.
    double one = 0;
    in >> one;
    return one;
}

// Writes n as 64 lowercase hex digits padded with zeros on the left: 26 gives 62 zeros and then
// "1a". Different numbers give different texts, which is all the documents below need to tell
// their digests apart.
std::string digest_text(std::uint64_t n) {
    std::string text(64, '0');
    for (int i = 0; i < 16; ++i) text[63 - i] = "0123456789abcdef"[(n >> (4 * i)) & 15];
    return text;
}

// A clean version-1 pair: 10 modules of 50,000 bytes with two priors each, 1,000 callouts of
// 30 calls each, 30,000 shots of 24 qubits with distinct outcomes.
std::pair<Json, Json> large_wasmq_pair() {
    constexpr int kModules = 10;
    constexpr int kCallouts = 1000;
    constexpr int kShots = 30000;
    Json contract = Json::object();
    contract["profile"] = "vop.rodavar.wasmq/1";
    contract["program"] = {{"blake3", digest_text(1)}, {"bytes", 1000}, {"inputs", {{"n", 3}}}};
    Json modules = Json::array();
    Json result_modules = Json::array();
    for (int m = 0; m < kModules; ++m) {
        Json priors = Json::array();
        for (int p = 0; p < 2; ++p) {
            const std::string prior = std::string(1, 'p').append(std::to_string(p));
            // Prior digests use the numbers 100 to 119, modules 10 to 19, and the program,
            // envelope and transcript 1 to 3, so no two roles share a digest.
            priors.push_back({{"name", prior}, {"blake3", digest_text(100 + m * 2 + p)}, {"bytes", 100}});
        }
        const std::string name = std::string("module").append(std::to_string(m));
        modules.push_back({{"name", name}, {"blake3", digest_text(10 + m)}, {"bytes", 50000}, {"priors", priors}});
        // The result repeats each module's name and digest in the contract's order; change one
        // side and the other must follow.
        result_modules.push_back({{"name", name}, {"blake3", digest_text(10 + m)}});
    }
    contract["modules"] = modules;
    Json callouts = Json::array();
    Json fuel_callouts = Json::object();
    for (int c = 0; c < kCallouts; ++c) {
        const std::string name = "callout_" + std::to_string(c);
        // Callouts go round the modules in turn, so callout 123 uses module 3 and each module
        // serves 100.
        callouts.push_back({{"extern", name}, {"module", c % kModules}, {"export", "export_" + std::to_string(c)}});
        // The three numbers agree with each other: 30 calls at a maximum of 10 fuel each come to
        // 300.
        fuel_callouts[name] = {{"calls", 30}, {"fuel", 300}, {"max", 10}};
    }
    contract["callouts"] = callouts;
    const Json budget = {{"per_call", 1000000}, {"per_job", 1000000000}, {"per_instance", 1000000}};
    contract["run"] = {{"shots", kShots}, {"seed", 7}, {"method", "stabilizer"}, {"state", "job"}, {"fuel", budget}};
    Json request = Json::object();
    request["wasmq"] = contract;
    request["envelope_blake3"] = digest_text(2);

    Json counts = Json::object();
    for (std::uint32_t i = 0; i < kShots; ++i) {
        // Multiplying by an odd number modulo 2^24 maps different inputs below 2^24 to different
        // results, so the 30,000 keys are distinct. With an even multiplier keys could repeat, and
        // the assignment below would overwrite a count instead of adding one.
        const std::uint32_t bits = (i * 2654435761u) & 0xFFFFFFu;
        std::string key(24, '0');
        for (int b = 0; b < 24; ++b) key[23 - b] = (bits >> b) & 1 ? '1' : '0';
        // One shot per key, so the counts add up to the 30,000 shots stated in both the contract
        // and the result.
        counts[key] = 1;
    }
    Json result = Json::object();
    result["format"] = "vop.rodavar.wasmq.result/1";
    result["profile"] = "vop.rodavar.wasmq/1";
    result["status"] = "ok";
    result["method"] = "stabilizer";
    result["qubits"] = 24;
    result["shots"] = kShots;
    result["shots_run"] = kShots;
    result["seed"] = 7;
    result["counts"] = counts;
    // 1,000 callouts of 30 calls each, 30,000 in all, matching the per-callout entries under fuel.
    result["callouts"] = kCallouts * 30;
    // The total used is the 5,000 for instances plus 1,000 times 300 for callouts, 305,000, well
    // under the per-job budget of 1,000,000,000. Changing the calls or fuel of a callout means
    // changing this sum too.
    result["fuel"] = {{"used", 5000 + kCallouts * 300}, {"instances", 5000}, {"budget", budget}, {"callouts", fuel_callouts}};
    result["modules"] = result_modules;
    result["transcript_blake3"] = digest_text(3);
    result["accuracy"] = {{"class", "exact"}};
    result["energy"] = {{"unmetered", "the runner reads no energy meter; fuel is the profile's measure of work"}};
    result["receipt"] = {{"canon", "rfc8785"}};
    return {request, result};
}

void wasmq_figure() {
    const auto [request, result] = large_wasmq_pair();
    // Serialised before timing, so the peer measures reading only.
    const std::string request_text = request.dump();
    const std::string result_text = result.dump();
    // An empty list means the pair was accepted. A pair with findings might take a different route
    // through the check, so the times below describe a clean pair only when nothing is printed
    // here.
    const std::vector<std::string> texts = vop::wasmq::verify_wasmq_job(request, result);
    if (!texts.empty()) std::printf("the pair is not clean: %s\n", texts.front().c_str());
    const double read = vop_bench::median_seconds(
        [&] {
            auto a = vop::read_json_text(request_text);
            auto b = vop::read_json_text(result_text);
            if (!a || !b) std::printf("a text did not read\n");
        },
        15);
    // The check gets the parsed documents, so its time leaves out the reading that it is compared
    // with.
    const double check = vop_bench::median_seconds([&] { (void)vop::wasmq::verify_wasmq_job(request, result); }, 15);
    std::printf("wasmq check, %.2f MiB pair: %.3f ms; reading the two texts %.3f ms; %.2fx (limit 1.0x)\n",
                static_cast<double>(request_text.size() + result_text.size()) / (1 << 20), check * 1e3, read * 1e3,
                check / read);
    // The same pair under version 2 (copies rewritten to version 1 and checked so), for reference.
    Json request_v2 = request;
    // The profile is named in both request and result, and the result's format carries the version
    // as well, so all three change together.
    request_v2["wasmq"]["profile"] = "vop.rodavar.wasmq/2";
    Json result_v2 = result;
    result_v2["format"] = "vop.rodavar.wasmq.result/2";
    result_v2["profile"] = "vop.rodavar.wasmq/2";
    result_v2["energy"] = {{"run", {{"unmetered", "no meter"}}}, {"callouts", Json::object()}};
    // Gives every callout in the fuel table an energy entry under the same name, 1,000 in all.
    for (auto it = result["fuel"]["callouts"].begin(); it != result["fuel"]["callouts"].end(); ++it)
        result_v2["energy"]["callouts"][it.key()] = {{"unmetered", "no meter"}};
    const double check_v2 = vop_bench::median_seconds([&] { (void)vop::wasmq::verify_wasmq_job(request_v2, result_v2); }, 15);
    // The divisor is still the reading time of the version 1 texts.
    std::printf("  version 2 of the same pair: %.3f ms; %.2fx reading (no limit)\n", check_v2 * 1e3, check_v2 / read);
}

// A set of 100 programs, each item a sealed run of 64 outcomes.
Json sealed_program_set() {
    Json request = Json::parse(R"({"shots": 1000, "seed": 5, "programs": []})");
    std::vector<Json> jobs;
    for (int i = 0; i < 100; ++i) {
        // The trailing number makes each program text, and with it each item's request, different.
        const std::string text = "OPENQASM 3; qubit[6] q; h q; // program " + std::to_string(i);
        request["programs"].push_back(text);
        // Each item's request repeats the shots and seed of the set's request; keep the two
        // literals in step.
        Json job = Json::parse(R"({"shots": 1000, "seed": 5})");
        job["qasm"] = text;
        jobs.push_back(job);
    }
    Json counts = Json::object();
    for (int k = 0; k < 64; ++k) {
        std::string key(6, '0');
        for (int b = 0; b < 6; ++b) key[5 - b] = (k >> b) & 1 ? '1' : '0';
        counts[key] = 15 + (k % 3);
    }
    const Json outcome = {{"counts", counts}, {"accuracy", {{"class", "exact"}}}};
    Json items = Json::array();
    std::vector<vop::Digest32> leaves;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        Json item = Json::object();
        item["index"] = i;
        item["request"] = jobs[i];
        item["result"] = job_test::sealed_run(jobs[i], outcome)["result"];
        // The leaf covers the sealed result, receipt included, so it is taken after sealing.
        // Leaves are added in item order, which keeps leaf i and item i together.
        leaves.push_back(vop::job_digest(item["request"], item["result"]));
        items.push_back(item);
    }
    // A second pass, because a path depends on the complete list of leaves. The path is added to
    // the item beside its request and result, so the digests already taken still hold.
    for (std::size_t i = 0; i < items.size(); ++i) {
        Json path = Json::array();
        const auto hashes = vop::merkle_path(leaves, i);
        for (const vop::Digest32& h : *hashes) path.push_back(vop::hex_digest(h));
        items[i]["path"] = path;
    }
    Json result = Json::object();
    result["format"] = "vop.rodavar.set/1";
    result["count"] = items.size();
    result["root"] = vop::hex_digest(vop::merkle_root(leaves));
    result["items"] = items;
    // Signed last, once the count, root and items are in place, and over the result as
    // strip_set_members returns it. The peer in set_figure strips the result the same way before
    // verifying this receipt.
    result["receipt"] = vop::sign_receipt(job_test::key(), request, vop::strip_set_members(result));
    return Json{{"request", request}, {"result", result}};
}

void set_figure() {
    const Json document = sealed_program_set();
    const Json answer = vop::verify_set(document);
    if (answer["valid"] != true) std::printf("the set does not verify: %s\n", answer.dump().c_str());
    const Json& result = document["result"];
    const double peer = vop_bench::median_seconds(
        [&] {
            // Adding up the sizes and testing the sum afterwards gives the canonical texts a use,
            // so the work is not dropped as dead code.
            std::size_t bytes = 0;
            (void)vop::verify_receipt(document["request"], vop::strip_set_members(result), result["receipt"]);
            for (const Json& item : result["items"]) {
                // The receipt is passed separately from the result it seals, so it is erased from
                // a copy; the document itself is const and shared by every run. The copying counts
                // towards the peer's time.
                Json unsealed = item["result"];
                unsealed.erase("receipt");
                (void)vop::verify_receipt(item["request"], unsealed, item["result"]["receipt"]);
                bytes += vop::canonical_json(item["request"]).size();
            }
            if (bytes == 0) std::printf("no canonical text\n");
        },
        15);
    const double check = vop_bench::median_seconds([&] { (void)vop::verify_set(document); }, 15);
    std::printf("verify_set, 100 sealed items: %.3f ms; 101 receipts and 100 canonical texts %.3f ms; %.2fx (limit 1.3x)\n",
                check * 1e3, peer * 1e3, check / peer);
}

}  // namespace

int main() {
    // Read before any figure runs, so it shows the load the machine already had and not the load
    // these measurements add.
    std::printf("load average %.2f\n", load_average());
    wasmq_figure();
    set_figure();
    vop_bench::print_landscape_replay_figure();
    return 0;
}
