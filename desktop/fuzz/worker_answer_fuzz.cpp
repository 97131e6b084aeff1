// Fuzzes the worker's whole answer path on arbitrary bytes: whatever arrives, the worker answers
// one line of JSON, {"plan", "result"} or {"error"}, and never crashes.
//
// Budgets are kept small so that each input stays quick: "job_bytes" is capped just above what the
// state vector sets aside beside its state (20 qubits at most), a job whose plan expects more
// work than a fuzzing step should take, or more memory than its budget, is only planned, and the
// state vector works on one thread. Run each fuzzing process pinned to one processor (taskset
// -c N), which keeps the other simulators' threads to one as well, and with -entropic=0: on this
// target the entropic schedule's bookkeeping costs far more than the runs themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "main/worker.hpp"
#include "planner/planner.hpp"
#include "sim/statevector/drivers.hpp"

namespace {

constexpr std::uint64_t fuzz_job_bytes = (std::uint64_t{256} + 16) << 20;
constexpr std::uint64_t fuzz_work = std::uint64_t{1} << 26;

[[noreturn]] void broken(const char* what, const std::string& answer) {
    std::fprintf(stderr, "worker answer fuzz: %s: %s\n", what, answer.c_str());
    __builtin_trap();
}

void check_answer(const std::string& answer) {
    if (answer.empty() || answer.back() != '\n' || answer.find('\n') != answer.size() - 1) {
        broken("the answer is not one line", answer);
    }
    vop::desktop::Json parsed;
    try {
        parsed = vop::desktop::Json::parse(answer);
    } catch (const std::exception&) {
        broken("the answer is not JSON", answer);
    }
    if (!parsed.is_object()) broken("the answer is not an object", answer);
    const bool error = parsed.size() == 1 && parsed.contains("error") && parsed["error"].is_string();
    const bool success = parsed.size() == 2 && parsed.begin().key() == "plan" && parsed.contains("result");
    if (!error && !success) broken("the answer is neither form", answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const vop::SvProcessorOverride one_thread(1);
    auto job = vop::desktop::read_worker_job(input);
    if (!job) {
        check_answer(vop::desktop::worker_answer(input));
        return 0;
    }
    job->job_bytes = std::min(job->job_bytes, fuzz_job_bytes);
    if (auto plan = vop::planner::plan_job_request(job->request, job->job_bytes);
        plan && (plan->work > fuzz_work || plan->memory_bytes > job->job_bytes)) {
        return 0;
    }
    check_answer(vop::desktop::answer_worker_job(*job));
    return 0;
}
