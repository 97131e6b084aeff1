#include "jobs/status_reply.hpp"

#include <string>

namespace vop::qpu {

namespace {

std::string text_member(const LedgerJson& record, const char* name, std::string fallback) {
    auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get<std::string>() : fallback;
}

LedgerJson member_or_null(const LedgerJson& record, const char* name) {
    auto it = record.find(name);
    return it != record.end() ? *it : LedgerJson(nullptr);
}

const char* kRecordedNotSent =
    "it was recorded and not known to have been sent: whatever was sending it stopped, unless that is happening now";

std::string open_fate(const std::string& what, const std::string& provider) {
    return what + ". It may have reached " + provider + ", and it was not sent again: look in the provider's own list";
}

LedgerJson failure_reply(const LedgerJson& record, const char* status, const std::string& error) {
    LedgerJson reply = LedgerJson::object();
    reply["status"] = status;
    reply["method"] = "provider";
    reply["request"] = member_or_null(record, "request");
    reply["error"] = error;
    return reply;
}

}  // namespace

LedgerJson job_record_status(const LedgerJson& record) {
    const std::string state = text_member(record, "state", "");
    const std::string provider = text_member(record, "provider", "");
    LedgerJson reply;
    if (state == "done") {
        auto sealed = record.find("sealed");
        // A sealed member that is not an object cannot carry the job's id and times: such a
        // record is not one this program writes, and answers as a job whose sealing broke.
        if (sealed != record.end() && sealed->is_object()) reply = *sealed;
        else if (sealed == record.end() || sealed->is_null()) reply = LedgerJson::object();
        else reply = failure_reply(record, "failed", "its record holds a sealed result that is not a document");
    } else if (state == "submitted") {
        reply = LedgerJson::object();
        reply["status"] = "running";
        reply["method"] = "provider";
        reply["why"] = "at " + provider +
                       ", queued or running: nothing is held here while it waits. Ask again later with this id, for as "
                       "long as the provider keeps it";
        reply["request"] = member_or_null(record, "request");
    } else if (state == "failed") {
        reply = failure_reply(record, "failed", text_member(record, "error", "it failed"));
    } else if (state == "cancelled") {
        reply = failure_reply(record, "cancelled", text_member(record, "error", "cancelled"));
    } else if (state == "unknown") {
        reply = failure_reply(record, "failed", open_fate(text_member(record, "error", "the request did not complete"), provider));
    } else {
        reply = failure_reply(record, "failed", open_fate(kRecordedNotSent, provider));
    }
    // A job that ended other than done says how far it got: sent when the provider gave it an
    // id (null while that is not known), and ran when the provider finished it.
    if (state != "done" && state != "submitted") {
        auto id = record.find("id");
        if (id != record.end() && id->is_string()) reply["sent"] = true;
        else reply["sent"] = state == "failed" || state == "cancelled" ? LedgerJson(false) : LedgerJson(nullptr);
        auto ran = record.find("ran");
        reply["ran"] = ran != record.end() && *ran == true;
    }
    reply["id"] = text_member(record, "handle", "");
    reply["submitted_ms"] = member_or_null(record, "submitted_ms");
    if (auto finished = record.find("finished_ms"); finished != record.end() && !finished->is_null())
        reply["finished_ms"] = *finished;
    return reply;
}

}  // namespace vop::qpu
