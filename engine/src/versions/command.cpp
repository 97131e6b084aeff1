/*
 * Runs one named operation on a version history or on a pair of texts, with its arguments taken
 * from a JSON object. run_history_op picks the handler; the handler pulls out its members through
 * the argument readers, stopping at the first that fails, and hands them to the code that makes,
 * checks or reports on versions. Nothing is kept between calls, so operations that add a version
 * answer through history_answer for the caller to hold. The key goes to the calls that make
 * versions, while log and check_job use only its public half, as the signer expected of the seals.
 */
#include "versions/command.hpp"

#include <string>

#include "core/line_diff.hpp"
#include "receipt/did_key.hpp"
#include "verdict/lock_request.hpp"
#include "versions/accept.hpp"
#include "versions/apply_check.hpp"
#include "versions/authorship.hpp"
#include "versions/job_check.hpp"
#include "versions/make.hpp"
#include "versions/reports.hpp"

namespace vop::versions {
namespace {

// Gives null both for a missing member and for arguments that are not an object, so callers need
// one test. A member present with a JSON null is still returned, and the pointer is good only
// while `args` lives.
const Json* member(const Json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    auto found = args.find(name);
    return found == args.end() ? nullptr : &*found;
}

// Any other form than an integer in range counts as no time.
std::uint64_t at_argument(const Json& args) {
    const Json* at = member(args, "at");
    if (at == nullptr || !at->is_number_integer()) return 0;
    // Unsigned values are taken first because one above the signed range would not survive the
    // signed read below. There, -5 becomes 0, as do 1.5 and "7" at the test above.
    if (at->is_number_unsigned()) return at->get<std::uint64_t>();
    return at->get<std::int64_t>() >= 0 ? at->get<std::uint64_t>() : 0;
}

Result<std::string> text_argument(const Json& args, std::string_view op, const char* name) {
    const Json* value = member(args, name);
    if (value == nullptr || !value->is_string()) return fail(std::string(op) + ": give \"" + name + "\"");
    return value->get<std::string>();
}

Result<std::vector<Version>> history_argument(const Json& args, std::string_view op) {
    const Json* value = member(args, "history");
    if (value == nullptr) return fail(std::string(op) + ": give \"history\"");
    auto history = read_history(*value);
    // The reader's message goes out as it is, without the operation's name that the other argument
    // errors carry.
    if (!history) return fail(history.error());
    return std::move(history->versions);
}

// A missing list means that no change is accepted, not an error; a list that is present but
// malformed fails.
Result<std::vector<std::uint64_t>> accepted_argument(const Json& args, std::string_view op) {
    const Json* value = member(args, "accepted");
    if (value == nullptr) return std::vector<std::uint64_t>{};
    auto list = read_index_list(*value);
    if (!list) return fail(std::string(op) + ": accepted: " + list.error());
    return list;
}

// Missing means that nothing is blocked. A bad list is worded by blocked_argument_error instead of
// in place.
Result<std::vector<std::uint64_t>> blocked_argument(const Json& args, std::string_view op) {
    const Json* value = member(args, "blocked");
    if (value == nullptr) return std::vector<std::uint64_t>{};
    auto list = read_index_list(*value);
    if (!list) return fail(blocked_argument_error(op, list.error()));
    return list;
}

// The shared ending of commit, merge and propose. `history` must be the same object the version
// was made on, after that call has run.
Result<Json> grown(const std::vector<Version>& history, const Result<Version>& made) {
    if (!made) return fail(made.error());
    return history_answer(history, made->id);
}

// Evaluates a reader, returns its message from the enclosing function on failure, and otherwise
// names the value. The result stays in a local of its own, so the reference lasts to the end of
// the handler and may be moved from. It expands to several statements, so it cannot be the body of
// an `if` without braces. The order of TAKE lines decides which bad member is reported first.
#define TAKE(var, expr)                             \
    auto var##_read = (expr);                       \
    if (!var##_read) return fail(var##_read.error()); \
    auto& var = *var##_read

Result<Json> start_op(std::string_view op, const Json& args, std::uint64_t at, const SigningKey& key) {
    TAKE(source, text_argument(args, op, "source"));
    TAKE(by, read_by_argument(args, op));
    auto history = start_history(std::move(source), std::move(by), note_argument(args), at, key);
    if (!history) return fail(history.error());
    // A new history has one version, so its id is known without asking.
    return history_answer(*history, "v0");
}

Result<Json> commit_op(std::string_view op, const Json& args, std::uint64_t at, const SigningKey& key) {
    TAKE(history, history_argument(args, op));
    TAKE(parent, text_argument(args, op, "parent"));
    TAKE(source, text_argument(args, op, "source"));
    TAKE(by, read_by_argument(args, op));
    auto made = commit_version(history, parent, std::move(source), std::move(by), note_argument(args), at, key);
    return grown(history, made);
}

Result<Json> merge_op(std::string_view op, const Json& args, std::uint64_t at, const SigningKey& key) {
    TAKE(history, history_argument(args, op));
    TAKE(a, text_argument(args, op, "a"));
    TAKE(b, text_argument(args, op, "b"));
    TAKE(source, text_argument(args, op, "source"));
    TAKE(by, read_by_argument(args, op));
    auto made = merge_versions(history, a, b, std::move(source), std::move(by), note_argument(args), at, key);
    return grown(history, made);
}

Result<Json> propose_op(std::string_view op, const Json& args, std::uint64_t at, const SigningKey& key) {
    TAKE(history, history_argument(args, op));
    // Read before the parent and the proposal, so a malformed blocked list is reported ahead of a
    // missing "parent".
    TAKE(blocked, blocked_argument(args, op));
    TAKE(parent, text_argument(args, op, "parent"));
    TAKE(proposed, text_argument(args, op, "proposed"));
    TAKE(accepted, accepted_argument(args, op));
    TAKE(by, read_by_argument(args, op));
    auto made = accept_proposal(history, parent, proposed, accepted, blocked, std::move(by), note_argument(args), at, key);
    return grown(history, made);
}

// Works on two plain texts, with no history, author or key, so the same selection that propose
// takes can be tried without making a version.
Result<Json> apply_op(std::string_view op, const Json& args) {
    TAKE(base, text_argument(args, op, "base"));
    TAKE(proposed, text_argument(args, op, "proposed"));
    TAKE(accepted, accepted_argument(args, op));
    auto text = apply_changes(base, proposed, accepted);
    if (!text) return fail(text.error());
    Json out = Json::object();
    out["source"] = std::move(*text);
    return out;
}

Result<Json> changes_op(std::string_view op, const Json& args) {
    TAKE(base, text_argument(args, op, "base"));
    TAKE(proposed, text_argument(args, op, "proposed"));
    Json hunks = Json::array();
    // The changes are listed in the order in which the numbers in "accepted" count them, so
    // reordering this array would make callers select the wrong ones.
    for (const Hunk& h : diff_texts(base, proposed)) {
        Json one = Json::object();
        one["line"] = h.line;
        one["removed"] = h.removed;
        one["added"] = h.added;
        hunks.push_back(std::move(one));
    }
    Json out = Json::object();
    out["changes"] = std::move(hunks);
    return out;
}

Result<Json> log_op(std::string_view op, const Json& args, const SigningKey& key) {
    TAKE(history, history_argument(args, op));
    Json out = Json::object();
    out["versions"] = log_entries(history);
    // Problems in the history do not fail the call: the entries are answered together with the
    // check. Passing the user's own key makes a seal by another key count as a problem.
    out["check"] = history_check_json(check_history(history, did_key_text(key.public_key)));
    return out;
}

Result<Json> blame_op(std::string_view op, const Json& args) {
    TAKE(history, history_argument(args, op));
    TAKE(version, text_argument(args, op, "version"));
    TAKE(inputs, verdict::read_inputs_member(args, std::string(op)));
    // These two results may fail without ending the call, since both need the program to be read.
    // A version whose text the reader refuses still gets its line credits, with "authorship" and
    // "gates" null and the reader's message in "unread". Only a failure of blame_lines fails the
    // whole operation.
    auto summary = summarize_authorship(history, version, inputs);
    auto gates = hand_of_gates(history, version, inputs);
    Json out = Json::object();
    out["version"] = version;
    auto lines = blame_lines(history, version);
    if (!lines) return fail(lines.error());
    Json line_list = Json::array();
    for (const BlameLine& line : *lines) line_list.push_back(blame_line_json(line));
    out["lines"] = std::move(line_list);
    out["authorship"] = summary ? authorship_json(*summary) : Json(nullptr);
    if (gates) {
        Json hands = Json::array();
        for (Hand h : *gates) hands.push_back(hand_name(h));
        out["gates"] = std::move(hands);
    } else {
        out["gates"] = nullptr;
    }
    out["unread"] = summary ? Json(nullptr) : Json(summary.error());
    return out;
}

Result<Json> attest_op(std::string_view op, const Json& args) {
    TAKE(history, history_argument(args, op));
    TAKE(version, text_argument(args, op, "version"));
    TAKE(inputs, verdict::read_inputs_member(args, std::string(op)));
    return attest_version(history, version, inputs);
}

Result<Json> check_job_op(std::string_view op, const Json& args, const SigningKey& key) {
    TAKE(history, history_argument(args, op));
    const Json* job = member(args, "job");
    // Only presence is tested here; check_job_history judges the shape of the job.
    if (job == nullptr) return fail(std::string(op) + ": give \"job\"");
    return check_job_history(history, *job, did_key_text(key.public_key));
}

#undef TAKE

}  // namespace

Result<Json> run_history_op(std::string_view name, const Json& args, const SigningKey& key) {
    // Read for every operation, though only the four that make versions use it; this cannot fail,
    // so it never hides an unknown name.
    const std::uint64_t at = at_argument(args);
    if (name == "start") return start_op(name, args, at, key);
    if (name == "commit") return commit_op(name, args, at, key);
    if (name == "merge") return merge_op(name, args, at, key);
    if (name == "propose") return propose_op(name, args, at, key);
    if (name == "apply") return apply_op(name, args);
    if (name == "changes") return changes_op(name, args);
    if (name == "log") return log_op(name, args, key);
    if (name == "blame") return blame_op(name, args);
    if (name == "attest") return attest_op(name, args);
    if (name == "check_job") return check_job_op(name, args, key);
    return fail(std::string(name) + ": no such call on a history");
}

}  // namespace vop::versions
