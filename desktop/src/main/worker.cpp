#include "main/worker.hpp"

#include "core/utf8.hpp"
#include "json/json_write.hpp"

namespace vop::desktop {

namespace {

// A message that quotes bytes cut inside a character must still be written, not end the worker;
// a large answer's keys are copied whole.
std::string answer_text(const Json& answer) {
    std::string text;
    text.reserve(compact_json_length(answer) + 1);
    append_compact_json(text, answer);
    text += '\n';
    return text;
}

// {"plan", "result"} written straight into one buffer sized beforehand: the result (counts of
// megabytes) is neither copied into a wrapping document nor written twice.
std::string answer_text(const Json& plan, const Json& result) {
    static constexpr std::string_view open_plan = "{\"plan\":", open_result = ",\"result\":", close = "}\n";
    std::string text;
    text.reserve(open_plan.size() + compact_json_length(plan) + open_result.size() + compact_json_length(result) +
                 close.size());
    text += open_plan;
    append_compact_json(text, plan);
    text += open_result;
    append_compact_json(text, result);
    text += close;
    return text;
}

std::string error_answer(std::string message) { return answer_text(Json{{"error", std::move(message)}}); }

std::string not_arrived(std::string_view reason) { return "the job did not arrive: " + std::string(reason); }

}  // namespace

std::string worker_read_failure(std::string_view reason) { return error_answer(not_arrived(reason)); }

Result<WorkerJob> read_worker_job(std::string_view input) {
    if (auto bad = utf8_first_invalid(input)) {
        return fail(not_arrived("stream did not contain valid UTF-8 (byte " + std::to_string(*bad) + ")"));
    }
    auto document = read_json_text(input);
    if (!document) return fail(not_arrived(document.error()));
    WorkerJob job;
    if (document->is_object()) {
        if (auto it = document->find("request"); it != document->end()) job.request = std::move(*it);
        if (auto it = document->find("job_bytes"); it != document->end() && it->is_number_unsigned()) {
            job.job_bytes = it->get<std::uint64_t>();
        }
    }
    return job;
}

std::string answer_worker_job(const WorkerJob& job) {
    auto run = run_worker_job(job.request, job.job_bytes);
    if (!run) return error_answer(run.error());
    return answer_text(run->plan, run->result);
}

std::string worker_answer(std::string_view input) {
    auto job = read_worker_job(input);
    if (!job) return error_answer(job.error());
    return answer_worker_job(*job);
}

}  // namespace vop::desktop
