// Plan work against what the run does, for a table of tensor_network and pauli jobs: each row
// prints the plan's work, the run's time and the work the plan counts for each microsecond of
// it. A plan that counts what the run does keeps that rate within a small factor across rows.
// Then the contraction's own rate: grid networks contracted along a kept order, their
// multiply-adds a microsecond, and the tensor_network limit as seconds of contraction at it.
//   plan_work_bench            the whole table and the rates (about four minutes on three cores)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/grid_program.hpp"
#include "catalog/plan.hpp"
#include "core/splitmix.hpp"
#include "planner/planner.hpp"
#include "qasm/elab.hpp"
#include "run/tensor_network.hpp"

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

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One grid's second amplitude along the order its first searched: the contraction (with its
// network built) alone. Multiply-adds a microsecond, or 0 when it does not run.
double contraction_rate(int side, int layers) {
    auto program = vop::qasm::qasm_front_end(grid_program::grid_qasm(side, layers), {}, false);
    if (!program.ok()) return 0.0;
    auto ops = program.value().sv_ops();
    if (!ops) return 0.0;
    const std::uint32_t n = program.value().num_qubits;
    std::optional<vop::run::TnOrder> order;
    std::vector<std::uint8_t> bits(n, 0);
    if (!vop::run::tn_amplitude(n, *ops, bits, 1, vop::tn::SearchSettings{}, std::uint64_t{8} << 30, &order)) return 0.0;
    bits[0] = 1;
    const auto start = std::chrono::steady_clock::now();
    auto second = vop::run::tn_amplitude(n, *ops, bits, 1, vop::tn::SearchSettings{}, std::uint64_t{8} << 30, &order);
    const double seconds = seconds_since(start);
    if (!second || order->searches != 1) return 0.0;
    const double rate = second->flops / std::max(seconds * 1e6, 1.0);
    std::printf("%-52s %16.4g %10.3f %16.1f\n",
                ("contraction " + std::to_string(side) + "x" + std::to_string(side) + " grid, " + std::to_string(layers) +
                 " layers")
                    .c_str(),
                second->flops, seconds, rate);
    return rate;
}

}  // namespace

int main() {
    std::vector<Row> rows;
    for (int gates : {50, 100, 200, 400}) {
        Json r{{"qasm", circuit(5, gates, 11)}, {"method", "tensor_network"}, {"amplitudes", {"00000", "00001", "10110"}}};
        rows.push_back({"tensor_network 5 qubits, " + std::to_string(gates) + " gates, 3 amplitudes", r});
    }
    // A grid whose contraction the plan bounds by its seed orders.
    {
        Json r{{"qasm", grid_program::grid_qasm(5, 10)},
               {"method", "tensor_network"},
               {"amplitudes", {std::string(25, '0'), std::string(24, '0') + "1", std::string(25, '1')}}};
        rows.push_back({"tensor_network 5x5 grid, 10 layers, 3 amplitudes", r});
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
        const double seconds = seconds_since(start);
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
    std::printf("%-52s %16s %10s %16s\n", "contraction along a kept order", "multiply-adds", "s", "per us");
    std::vector<double> contraction;
    for (const auto& [side, layers] : {std::pair{7, 13}, std::pair{7, 14}, std::pair{6, 16}}) {
        if (const double rate = contraction_rate(side, layers); rate > 0) contraction.push_back(rate);
    }
    if (contraction.empty()) return 1;
    const auto [low, high] = std::minmax_element(contraction.begin(), contraction.end());
    const double units = static_cast<double>(vop::run::tensor_network_units_per_multiply_add);
    const double limit = static_cast<double>(vop::run::tensor_network_work_limit);
    std::printf("tensor_network contraction: %.0f to %.0f multiply-adds a us; the limit, %.0f at %.0f a multiply-add, "
                "is %.0f to %.0f s of contraction (limit about 100 s)\n",
                *low, *high, limit, units, limit / units / *high / 1e6, limit / units / *low / 1e6);
}
