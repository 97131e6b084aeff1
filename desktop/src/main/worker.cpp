#include "main/worker.hpp"

#include "core/utf8.hpp"

namespace vop::desktop {

namespace {

std::string answer_text(const Json& answer) { return answer.dump() + "\n"; }

std::string error_answer(std::string message) { return answer_text(Json{{"error", std::move(message)}}); }

}  // namespace

std::string worker_read_failure(std::string_view reason) {
    return error_answer("the job did not arrive: " + std::string(reason));
}

std::string worker_answer(std::string_view input) {
    if (auto bad = utf8_first_invalid(input)) {
        return worker_read_failure("stream did not contain valid UTF-8 (byte " + std::to_string(*bad) + ")");
    }
    auto document = read_json_text(input);
    if (!document) return worker_read_failure(document.error());
    Json request = nullptr;
    std::uint64_t job_bytes = default_job_bytes;
    if (document->is_object()) {
        if (auto it = document->find("request"); it != document->end()) request = *it;
        if (auto it = document->find("job_bytes"); it != document->end() && it->is_number_unsigned()) {
            job_bytes = it->get<std::uint64_t>();
        }
    }
    auto run = run_worker_job(request, job_bytes);
    if (!run) return error_answer(run.error());
    Json answer = Json::object();
    answer["plan"] = std::move(run->plan);
    answer["result"] = std::move(run->result);
    return answer_text(answer);
}

}  // namespace vop::desktop
