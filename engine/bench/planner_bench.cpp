// The job planner's speed: five jobs planned without a contract and under one, the reasoning
// check of each contract document, and the count distance on two lists of 65,536 outcomes
// beside one sort of their 131,072 outcome texts.
// Goals: contract planning at most 20x the plain planning of the same job and at most 20 ms;
// the check at most 1.5x the contract planning; the distance at most 3x the sort. The first
// contract planning of a program in a process is shown beside them: it runs the cut-rank
// method's quick order search, whose answer later plannings of the same program reuse.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "planner/choice.hpp"
#include "planner/distance.hpp"
#include "planner/kept.hpp"
#include "planner/planner.hpp"
#include "planner/reasoning.hpp"

namespace {

using vop::planner::Json;

constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 32;

double median_ms(const std::function<void()>& work, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string ghz(unsigned n) {
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; bit[" +
                       std::to_string(n) + "] c; h q[0];";
    for (unsigned i = 1; i < n; ++i) text += " cx q[" + std::to_string(i - 1) + "], q[" + std::to_string(i) + "];";
    return text + " c = measure q;";
}

std::string clifford(unsigned n) {
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; bit[" +
                       std::to_string(n) + "] c;";
    for (unsigned i = 0; i < n; ++i) text += " h q[" + std::to_string(i) + "]; s q[" + std::to_string((i * 7) % n) + "];";
    for (unsigned i = 0; i + 1 < n; ++i) text += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    return text + " c = measure q;";
}

std::string t_heavy(unsigned n) {
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; bit[" +
                       std::to_string(n) + "] c; h q;";
    for (unsigned layer = 0; layer < 4; ++layer) {
        for (unsigned i = 0; i < n; ++i) text += " t q[" + std::to_string(i) + "];";
        for (unsigned i = 0; i + 1 < n; ++i) text += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    }
    return text + " c = measure q;";
}

struct BenchJob {
    const char* name;
    Json request;
};

}  // namespace

int main() {
    std::vector<BenchJob> jobs = {
        {"bell", Json{{"qasm", ghz(2)}, {"shots", 1000}}},
        {"ghz-20", Json{{"qasm", ghz(20)}, {"shots", 1000}}},
        {"clifford-100", Json{{"qasm", clifford(100)}, {"shots", 1000}}},
        {"noisy-8", Json{{"qasm", ghz(8)}, {"shots", 1000}, {"noise", {{"depolarizing_1q", 0.01}}}}},
        {"t-heavy-12", Json{{"qasm", t_heavy(12)}, {"shots", 1000}}},
    };
    const Json contract{{"exactness", "exact"}, {"deadline_seconds", 10}};
    const auto& registry = vop::registry::builtin_registry();
    std::printf("%-14s %10s %10s %10s %7s %10s %7s\n", "job", "plain ms", "first ms", "contract", "ratio", "check ms",
                "ratio");
    for (const BenchJob& job : jobs) {
        Json under = job.request;
        under["contract"] = contract;
        const auto first_start = std::chrono::steady_clock::now();
        auto outcome = vop::planner::route_choice(registry, under, vop::planner::PlannerHost{{}, kJobBytes});
        const double first =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_start).count();
        if (!outcome) {
            std::printf("%-14s refused: %s\n", job.name, outcome.error().c_str());
            continue;
        }
        // A result as the chosen route would give it, with its kept record.
        Json result = Json::object();
        const Json& choice = outcome->document["choice"];
        if (choice.is_string()) result["method"] = choice.get<std::string>().substr(7);
        result["accuracy"] = {{"class", contract["exactness"]}};
        result["elapsed_ms"] = 1;
        result["planner"] = outcome->document;
        vop::planner::planner_kept_record(under, result, false, 0);

        const double plain = median_ms([&] { (void)vop::planner::read_plan_request(registry, job.request, kJobBytes); }, 15);
        const double planned = median_ms([&] { (void)vop::planner::plan_request(registry, under, kJobBytes); }, 15);
        const double checked = median_ms([&] { (void)vop::planner::planner_document_problems(under, result); }, 15);
        std::printf("%-14s %10.3f %10.3f %10.3f %6.1fx %10.3f %6.2fx   (limits: 20x and 20 ms; 1.5x)\n", job.name, plain,
                    first, planned, planned / plain, checked, checked / planned);
    }

    // Two count lists of 65,536 outcomes of 20 bits each.
    std::uint64_t state = 58;
    Json provider = Json::object();
    Json shadow = Json::object();
    std::vector<std::string> texts;
    // An odd multiplier permutes the 20-bit values: each list's outcomes are distinct.
    auto outcome_text = [](std::uint64_t i) {
        std::string text(20, '0');
        const std::uint64_t bits = (i * 2654435761ULL) & ((1u << 20) - 1);
        for (int b = 0; b < 20; ++b) text[static_cast<std::size_t>(b)] = (bits >> b) & 1 ? '1' : '0';
        return text;
    };
    std::uint64_t shots = 0;
    std::uint64_t first = 0;
    for (Json* list : {&provider, &shadow}) {
        std::vector<std::pair<std::string, std::uint64_t>> items;
        for (std::uint64_t i = first; i < first + 65536; ++i) items.emplace_back(outcome_text(i), 1 + vop::splitmix64_next(state) % 4);
        first += 30000;  // the lists share about half their outcomes
        std::uint64_t total = 0;
        Json built = Json::object();
        // Members pushed straight into the object's storage: every text here is new.
        for (auto& [text, count] : items) {
            texts.push_back(text);
            total += count;
            built.get_ref<Json::object_t&>().emplace_back(text, count);
        }
        *list = std::move(built);
        shots = std::max(shots, total);
    }
    const double distance = median_ms([&] { (void)vop::planner::compare_counts(provider, shadow, shots); }, 9);
    std::vector<std::vector<std::string>> copies(9, texts);
    std::size_t next_copy = 0;
    const double sorted = median_ms([&] { std::sort(copies[next_copy].begin(), copies[next_copy].end()); ++next_copy; }, 9);
    std::printf("compare_counts %10.3f ms, one sort of 131072 texts %10.3f ms: %.2fx (limit 3x)\n", distance, sorted,
                distance / sorted);
    return 0;
}
