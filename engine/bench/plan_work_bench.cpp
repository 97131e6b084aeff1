// Plan work against what the run does, for a table of tensor_network and pauli jobs: each row
// prints the plan's work, the run's time and the work the plan counts for each microsecond of
// it. A plan that counts what the run does keeps that rate within a small factor across rows.
//   plan_work_bench            the whole table (about five minutes on a busy machine)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "planner/planner.hpp"

namespace {

using vop::Json;

// A seeded circuit of rotations, Cliffords and CNOTs on every pair.
std::string circuit(int n, int gates, std::uint64_t seed) {
    std::string q = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q;\n";
    const char* one[] = {"h", "t", "s", "sx"};
    for (int i = 0; i < gates; ++i) {
        const std::uint64_t r = vop::splitmix64_next(seed);
        const int a = static_cast<int>(r % n), b = static_cast<int>((a + 1 + (r >> 8) % (n - 1)) % n);
        const std::string angle = std::to_string(0.1 + static_cast<double>((r >> 40) % 1000) / 700.0);
        switch ((r >> 20) % 4) {
            case 0: q += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n"; break;
            case 1: q += "rz(" + angle + ") q[" + std::to_string(a) + "];\n"; break;
            case 2: q += "rx(" + angle + ") q[" + std::to_string(a) + "];\n"; break;
            default: q += std::string(one[(r >> 30) % 4]) + " q[" + std::to_string(a) + "];\n";
        }
    }
    return q;
}

struct Row {
    std::string name;
    Json request;
};

}  // namespace

int main() {
    std::vector<Row> rows;
    for (int gates : {50, 100, 200, 400}) {
        Json r{{"qasm", circuit(5, gates, 11)}, {"method", "tensor_network"}, {"amplitudes", {"00000", "00001", "10110"}}};
        rows.push_back({"tensor_network 5 qubits, " + std::to_string(gates) + " gates, 3 amplitudes", r});
    }
    // Sums that grow to the term limit, truncated with their stated bound.
    for (int gates : {300, 600}) {
        Json r{{"qasm", circuit(12, gates, 7)}, {"method", "pauli"}, {"observables", {"Z6"}}};
        rows.push_back({"pauli 12 qubits, " + std::to_string(gates) + " gates, Z6", r});
    }
    for (int observables : {1, 5}) {
        Json list = Json::array();
        for (int k = 0; k < observables; ++k) {
            std::string term(1, 'Z');
            term.append(std::to_string(2 * k + 1)).append(" X").append(std::to_string(2 * k + 2));
            list.push_back(term);
        }
        Json r{{"qasm", circuit(12, 142, 5)}, {"method", "pauli"}, {"observables", list}};
        rows.push_back({"pauli 12 qubits, 142 gates, " + std::to_string(observables) + " observable(s)", r});
    }
    const std::uint64_t job_bytes = std::uint64_t{8} << 30;
    std::map<std::string, std::vector<double>> rates;  // by method
    std::printf("%-52s %16s %10s %16s\n", "job", "plan work", "run s", "work per us");
    for (const Row& row : rows) {
        auto plan = vop::planner::plan_job_request(row.request, job_bytes);
        if (!plan) {
            std::printf("%-52s refused: %s\n", row.name.c_str(), plan.error().c_str());
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        auto run = vop::planner::run_planned_job(row.request, job_bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!run) {
            std::printf("%-52s run failed: %s\n", row.name.c_str(), run.error().c_str());
            continue;
        }
        const double rate = static_cast<double>(plan->work) / std::max(seconds * 1e6, 1.0);
        rates[row.request["method"].get<std::string>()].push_back(rate);
        std::printf("%-52s %16llu %10.3f %16.1f\n", row.name.c_str(), static_cast<unsigned long long>(plan->work), seconds, rate);
    }
    // A pauli plan states the most its terms may cost, the sum's growth being unknown before it
    // runs; a tensor_network plan counts its one search and its contractions.
    for (const auto& [method, list] : rates) {
        const auto [low, high] = std::minmax_element(list.begin(), list.end());
        std::printf("%s: work per us from %.1f to %.1f, a factor of %.1f between its rows\n", method.c_str(), *low, *high,
                    *high / *low);
    }
}
