#include "main/worker.hpp"

#include "core/utf8.hpp"
#include "json/json_write.hpp"

namespace vop::desktop {

namespace {

// A message that quotes bytes cut inside a character must still be written, not end the worker;
// a large answer's keys are copied whole.
std::string answer_text(const Json& answer) { return compact_json_text(answer) + "\n"; }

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
    Json answer = Json::object();
    answer["plan"] = std::move(run->plan);
    answer["result"] = std::move(run->result);
    return answer_text(answer);
}

std::string worker_answer(std::string_view input) {
    auto job = read_worker_job(input);
    if (!job) return error_answer(job.error());
    return answer_worker_job(*job);
}

}  // namespace vop::desktop
