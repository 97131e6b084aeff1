#include "main/verdict_commands.hpp"

#include <optional>

#include "core/unicode_props.hpp"
#include "job/verify.hpp"
#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "pulse/refused_verdict.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "verdict/job_check.hpp"
#include "verdict/locks.hpp"

namespace vop::desktop {

namespace {

Json sealed_as(Json doc, bool sealed) {
    doc["sealed"] = sealed;
    return doc;
}

// Why the job's receipt does not verify, as `verify` judges it, or nothing when it does.
std::optional<std::string> receipt_fault(std::string_view job_text) {
    const Json check = verify_command(job_text);
    if (check.value("valid", false)) return std::nullopt;
    std::string words;
    for (const Json& reason : check.value("reasons", Json::array()))
        if (reason.is_string()) words += (words.empty() ? "" : ", ") + reason.get<std::string>();
    return "the receipt does not verify (" + (words.empty() ? std::string("no reason given") : words) + ")";
}

}  // namespace

std::string verify_sealed_job(std::string_view job_text, std::string_view intent_text, std::uint64_t budget) {
    auto job = read_json_text(job_text);
    if (!job) return error_reply("the job is not JSON: " + job.error());
    std::optional<Json> intent;
    if (const std::string_view trimmed = trim_white_space(intent_text); !trimmed.empty()) {
        auto read = read_json_text(trimmed);
        if (!read) return error_reply("the intent is not JSON: " + read.error());
        intent = std::move(*read);
    }
    const std::string not_a_job = qasm::with_code("J001", "expected a job: {\"request\": \u2026, \"result\": \u2026}");
    if (!job->is_object()) return error_reply(not_a_job);
    const Json request = job->contains("request") ? (*job)["request"] : Json(nullptr);

    // A job that ended in an error: the verdict of its refusal.
    if (auto error = job->find("error"); error != job->end() && error->is_string()) {
        return compact_json_text(sealed_as(pulse::refused_job_verdict(request, error->get<std::string>()), false));
    }
    auto result = job->find("result");
    if (result == job->end()) return error_reply(not_a_job);

    // No intent: the verdict the result holds, sealed only when the job's receipt verifies, so
    // that a hand-written or altered verdict is never shown as signed. A stored verdict of any
    // other kind counts as none.
    if (!intent && result->is_object()) {
        if (auto stored = result->find("verdict"); stored != result->end() && (stored->is_object() || stored->is_null())) {
            if (!result->contains("receipt")) {
                Json doc = sealed_as(*stored, false);
                doc["sealed_why"] = "the job carries no receipt, so nothing vouches for the verdict it holds";
                return compact_json_text(std::move(doc));
            }
            const std::optional<std::string> broken = receipt_fault(job_text);
            Json doc = sealed_as(*stored, !broken);
            if (broken) doc["sealed_why"] = *broken;
            return compact_json_text(std::move(doc));
        }
    }
    Json req = request;
    if (intent) {
        if (req.is_object() || req.is_null()) req["intent"] = *intent;
    }
    if (!req.is_object() || !req.contains("qasm") || !req["qasm"].is_string()) {
        return error_reply(qasm::with_code("J001", "the job's request carries no \"qasm\""));
    }
    auto outcome = verdict::check_intent_for(req, *result, budget, verdict::JudgedJob::Stored);
    if (!outcome) return error_reply(outcome.error());
    // Made now, so no receipt vouches for it, whatever the job's receipt says.
    Json doc = sealed_as(std::move(*outcome), false);
    doc["sealed_why"] = intent ? "the verdict is made now against the intent given, and is not signed"
                               : "the job holds no verdict, so this one is made now and is not signed";
    return compact_json_text(std::move(doc));
}

shell::CommandReply verdict_command(Caldra& caldra, const CallArgs& args) {
    return {true, verify_sealed_job(args.text(1), args.text(2), caldra.job_bytes)};
}

shell::CommandReply locks_command(Caldra&, const CallArgs& args) {
    auto answer = verdict::locks(args.text(0), args.text(1));
    if (!answer) return {true, error_reply(answer.error())};
    return {true, std::move(*answer)};
}

}  // namespace vop::desktop
