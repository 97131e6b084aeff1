#include "main/worker.hpp"

#include <optional>

#include "core/utf8.hpp"
#include "json/json_write.hpp"
#include "registry/stamp.hpp"

namespace vop::desktop {

namespace {

// A message that quotes bytes cut inside a character must still be written, not end the worker.
std::string error_answer(std::string message) {
    std::string text = compact_json_text(Json{{"error", std::move(message)}});
    text += '\n';
    return text;
}

std::string not_arrived(std::string_view reason) { return "the job did not arrive: " + std::string(reason); }

// The pieces a large answer goes out in: small enough that their buffer's pages stay few and in
// cache, large enough that each write moves much.
constexpr std::size_t answer_piece = std::size_t{256} << 10;

// {"plan", "result"} written straight from the two documents, without a document around them.
void write_answer(const Json& plan, const Json& result, const AnswerSink& sink) {
    std::string buffer;
    buffer.reserve(answer_piece + (std::size_t{64} << 10));
    buffer += "{\"plan\":";
    append_compact_json(buffer, plan);
    buffer += ",\"result\":";
    stream_compact_json(buffer, result, answer_piece, [&](std::string& full) {
        sink(full);
        full.clear();
    });
    buffer += "}\n";
    sink(buffer);
}

void write_job_answer(const WorkerJob& job, const AnswerSink& sink, AfterAnswer after = AfterAnswer::Free) {
    write_run_answer(run_worker_job(job.request, job.job_bytes), sink, after);
}

std::string collected(const std::function<void(const AnswerSink&)>& write) {
    std::string text;
    write([&](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace

std::string worker_read_failure(std::string_view reason) { return error_answer(not_arrived(reason)); }

void write_run_answer(Result<WorkerRun> run, const AnswerSink& sink, AfterAnswer after) {
    if (!run) return sink(error_answer(run.error()));
    write_answer(run->plan, run->result, sink);
    if (after == AfterAnswer::LeaveToExit) {
        // Reachable to the end, so a leak checker does not count it.
        static auto* kept = new std::optional<WorkerRun>;
        *kept = std::move(*run);
    }
}

Result<WorkerJob> read_worker_job(std::string_view input) {
    if (auto bad = utf8_first_invalid(input)) {
        return fail(not_arrived("stream did not contain valid UTF-8 (byte " + std::to_string(*bad) + ")"));
    }
    std::optional<std::string> wide;
    auto document = read_json_text(input, wide);
    if (!document) return fail(not_arrived(document.error()));
    // An integer of the request no receipt binds is the request check's refusal, made here
    // where its text is seen: past 64 bits the request holds only a double.
    if (wide && wide->starts_with("request.")) return wide_integer_refusal(wide->substr(8));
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
    return collected([&](const AnswerSink& sink) { write_job_answer(job, sink); });
}

std::string worker_answer(std::string_view input) {
    return collected([&](const AnswerSink& sink) { write_worker_answer(input, sink); });
}

void write_worker_answer(std::string_view input, const AnswerSink& sink, AfterAnswer after) {
    auto job = read_worker_job(input);
    if (!job) return sink(error_answer(job.error()));
    write_job_answer(*job, sink, after);
}

}  // namespace vop::desktop
