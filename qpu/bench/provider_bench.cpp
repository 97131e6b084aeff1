// The provider job flow's three speed figures, each beside its limit, as one JSON line:
// the result document of a 22-qubit job against the exact state vector of its circuit alone,
// listing a ledger of 1,000 records against reading and parsing its files, and one poll that
// seals a 10-qubit job through a process provider against a local run of the same job plus one
// synced write of its record (the poll must sync the record it writes, so that a job's record
// outlives the machine stopping; the local run alone is printed beside it); and a provider's
// answer of a million distinct outcomes read against a plain JSON parse of it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "jobs/ledger.hpp"
#include "jobs/readback.hpp"
#include "jobs/result.hpp"
#include "jobs/seal.hpp"
#include "jobs/submit.hpp"
#include "planner/planner.hpp"
#include "registry/credentials.hpp"
#include "sim/exact/bitexact.hpp"
#include "targets/native/compile.hpp"

namespace {

using vop::qpu::Json;

// The fastest of `rounds` timings of `work`, in seconds.
double fastest_seconds(int rounds, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

std::string ghz_program(int n, bool with_t) {
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; bit[" +
                       std::to_string(n) + "] c; h q[0];";
    for (int i = 1; i < n; ++i) qasm += " cx q[" + std::to_string(i - 1) + "], q[" + std::to_string(i) + "];";
    if (with_t)
        for (int i = 0; i < n; ++i) qasm += " t q[" + std::to_string(i) + "]; h q[" + std::to_string(i) + "];";
    return qasm + " c = measure q;";
}

double result_ratio() {
    const int n = 22;
    const std::uint64_t shots = 1000;
    auto request = vop::planner::check_provider_request(Json{{"qasm", ghz_program(n, true)}, {"shots", shots}}, std::string("lab"));
    if (!request) return -1;
    std::vector<std::uint64_t> counts(std::size_t{1} << n, 0);
    for (std::uint64_t s = 0; s < shots; ++s) ++counts[(s * 2654435761u) % counts.size()];
    vop::qpu::ProviderStatements statements;
    statements.execution = vop::qpu::default_execution_statement();
    const double alone = fastest_seconds(3, [&] { (void)vop::exact_statevector(request->dyadic); });
    const double whole = fastest_seconds(3, [&] {
        vop::qpu::ProviderOutcome outcome;
        outcome.counts = vop::qpu::sparse_counts(counts);
        outcome.provider = Json{{"provenance", "simulator"}};
        (void)vop::qpu::write_job_result(*request, std::move(outcome), statements);
    });
    return whole / alone;
}

double listing_ratio(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 1000; ++i) {
        char handle[20];
        std::snprintf(handle, sizeof handle, "pj-%016x", i + 1);
        Json record = {{"format", vop::qpu::kProviderJobFormat}, {"handle", handle}, {"provider", "lab"},
                       {"state", "submitted"}, {"submitted_ms", 1700000000000ull + i},
                       {"request", {{"qasm", ghz_program(10, false)}, {"shots", 1000}}}, {"shots", 1000},
                       {"polls", 3}, {"id", "p-" + std::to_string(i)}};
        (void)vop::qpu::write_job_record(folder, record);
    }
    const double listed = fastest_seconds(5, [&] { (void)vop::qpu::list_job_records(folder); });
    const double plain = fastest_seconds(5, [&] {
        std::vector<Json> records;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            records.push_back(Json::parse(text));
        }
    });
    return listed / plain;
}

struct PollFigures {
    double ratio = -1, over_local = -1, poll_ms = 0, answers_ms = 0, write_ms = 0, local_ms = 0;
};

PollFigures poll_figures(const std::filesystem::path& folder) {
    const int n = 10;
    const std::uint64_t shots = 1024;
    const std::filesystem::path script = folder / "provider";
    std::ofstream(script) << "#!/bin/sh\nwhile IFS= read -r line; do\n  case \"$line\" in\n"
                             "    *'\"op\":\"status\"'*) printf '%s\\n' '{\"ok\":true,\"status\":\"done\"}' ;;\n"
                             "    *'\"op\":\"result\"'*) printf '%s\\n' '{\"ok\":true,\"calibration\":\"c\",\"counts\":{\"0000000000\":512,\"1111111111\":512}}' ;;\n"
                             "    *) printf '%s\\n' '{\"ok\":false,\"error\":{\"code\":\"unsupported\",\"message\":\"no\"}}' ;;\n"
                             "  esac\ndone\n";
    ::chmod(script.c_str(), 0700);
    vop::qpu::ProviderEntry entry;
    entry.name = "lab";
    entry.kind = vop::qpu::ProviderKind::Process;
    entry.command = {script.string()};
    vop::qpu::FileCredentialStore files(folder / "credentials");
    auto provider = vop::qpu::open_provider_client(entry, files);
    if (!provider) return {};

    const Json request = {{"qasm", ghz_program(n, false)}, {"shots", shots}, {"provider", "lab"}};
    auto checked = vop::planner::check_provider_request(request, std::string("lab"));
    if (!checked) return {};
    vop::qpu::PreparedJob job;
    job.request = *checked;
    job.member.description.device = "line";
    job.member.description.provenance = vop::qpu::Provenance{vop::qpu::Provenance::Kind::Simulator, "sh"};
    std::vector<vop::targets::PlacePair> pairs;
    for (int i = 1; i < n; ++i) pairs.push_back({static_cast<std::uint16_t>(i - 1), static_cast<std::uint16_t>(i)});
    const auto map = vop::targets::coupling_map(n, pairs).value();
    job.member.description.map = map;
    job.described.device = Json{{"device", "line"}};
    job.free = true;
    job.compiled = vop::targets::compile_native(checked->dyadic, vop::targets::NativeBasis::rzsxxcz, map).value();
    Json record = vop::qpu::new_job_record(*provider, job, request, false, "pj-00000000000000cc");
    record["state"] = "submitted";
    record["id"] = "p-1";
    std::array<std::uint8_t, 32> seed{};
    const auto seal = vop::qpu::provider_sealer(provider->secrets, vop::signing_key_from_seed(seed), vop::qpu::run_shadow_here);
    const std::filesystem::path ledger = folder / "ledger";
    bool sealed = true;
    const double polled = fastest_seconds(5, [&] {
        // Each round seals a job of its own: the ledger never writes over a sealed record.
        std::filesystem::remove(ledger / "pj-00000000000000cc.json");
        Json copy = record;
        auto step = vop::qpu::poll_provider_job(*provider, copy, seal, ledger);
        sealed = sealed && step && step->progress == vop::qpu::PollAnswer::Progress::Done;
    });
    const double local = fastest_seconds(5, [&] {
        (void)vop::planner::run_planned_job(Json{{"qasm", ghz_program(n, false)}, {"shots", shots}}, std::uint64_t{1} << 30);
    });
    // The provider's two answers alone (a process started per message), to show what the
    // sealing itself adds.
    auto program = vop::qpu::read_native_program(record);
    const double exchanges = program ? fastest_seconds(5, [&] {
        (void)provider->client->status("p-1");
        (void)provider->client->parse_result("p-1", *program, shots, std::nullopt);
    }) : 0;
    // A record written whole and synced, as the poll writes it; in a folder of its own, since the
    // ledger never writes over the final record the polls above left.
    const double written = fastest_seconds(5, [&] { (void)vop::qpu::write_job_record(folder / "writes", record); });
    return PollFigures{sealed ? polled / (local + written) : -1, sealed ? polled / local : -1, polled * 1e3,
                       exchanges * 1e3, written * 1e3, local * 1e3};
}

// A legal 10^6-shot answer with 10^6 distinct 20-bit outcomes (about 30 MB), read as the
// clients read answers, against nlohmann's plain parse (sorted keys) of the same text.
double answer_ratio() {
    std::string text = "{\"ok\":true,\"counts\":{";
    for (std::uint32_t i = 0; i < 1000000; ++i) {
        std::string key(20, '0');
        for (int b = 0; b < 20; ++b)
            if ((i >> b) & 1U) key[19 - b] = '1';
        text += (i ? ",\"" : "\"") + key + "\":1";
    }
    text += "}}";
    bool read = true;
    const double ours = fastest_seconds(3, [&] { read = read && static_cast<bool>(vop::qpu::read_json_answer({text, 200})); });
    const double plain = fastest_seconds(3, [&] { read = read && !nlohmann::json::parse(text).is_discarded(); });
    return read ? ours / plain : -1;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vop-provider-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    const double result = result_ratio();
    const double listing = listing_ratio(folder / "listing");
    const PollFigures poll = poll_figures(folder);
    const double answer = answer_ratio();
    std::filesystem::remove_all(folder);
    std::printf("{\"write_job_result_22q_vs_exact_statevector\":%.3f,\"limit\":1.3,"
                "\"list_1000_records_vs_read_and_parse\":%.3f,\"limit\":2.0,"
                "\"poll_sealing_10q_vs_local_run_job_plus_synced_write\":%.3f,\"limit\":3.0,"
                "\"poll_sealing_10q_vs_local_run_job\":%.3f,"
                "\"poll_ms\":%.3f,\"provider_answers_ms\":%.3f,\"record_write_ms\":%.3f,\"local_run_ms\":%.3f,"
                "\"answer_1e6_outcomes_vs_plain_parse\":%.3f,\"limit\":3.0}\n",
                result, listing, poll.ratio, poll.over_local, poll.poll_ms, poll.answers_ms, poll.write_ms, poll.local_ms,
                answer);
    return 0;
}
