/*
 * Judges the text of a stored job and answers in JSON whether it holds and why not. A strict
 * reading keeps numbers as written, so those that would change are found there; the same reading
 * is then converted to a general JSON value for classification. Number checks run under both
 * receipt rules beforehand, since the receipt's form is known only after classification. The
 * problems are then sorted and shaped into a plain or a set answer, and the coverage members are
 * added last because they depend on the final "valid".
 */
#include "job/verify.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "job/documents.hpp"
#include "job/kind_checks.hpp"
#include "job/sets.hpp"
#include "receipt/did_key.hpp"
#include "core/utf8.hpp"

namespace vop {

namespace {

// Plain decimal digits (one leading minus allowed) whose value a 64-bit integer holds.
bool fits_64_bits(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Turns away "", a lone "-", and forms such as "1.5" or "1e3".
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Leading zeros would spoil the length comparison below. For "000" the search finds nothing,
    // and the clamp to the size empties the text, which then passes as zero.
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    // The lowest signed and the highest unsigned 64-bit values. Digit strings of equal length
    // compare as text just as they do as numbers, so 18446744073709551615 passes and
    // 18446744073709551616 does not.
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    if (negative && text.empty()) return false;  // -0 is no magnitude from 1 up
    return text.size() < limit.size() || (text.size() == limit.size() && text <= limit);
}

bool ijson_is_set_result(const IjsonValue& result) {
    const IjsonValue* format = result.find("format");
    return format && format->kind == IjsonKind::string && format->text == kSetFormat;
}

// The item's receipt is of the first form: not an object, or without "canon".
bool item_first_form(const IjsonValue& item) {
    const IjsonValue* result = item.find("result");
    const IjsonValue* receipt = result ? result->find("receipt") : nullptr;
    // An item with no receipt at all gives false, and is thus judged by the stricter rule without
    // the integer exemption.
    return receipt && (receipt->kind != IjsonKind::object || !receipt->find("canon"));
}

// Null when the key is missing, is not text, or is refused by public_key_from_hex.
Json signer_of(const Json* key) {
    if (!key || !key->is_string()) return nullptr;
    const auto text = public_key_from_hex(key->get_ref<const std::string&>());
    return text ? Json(*text) : Json(nullptr);
}

// The general reading of a text the strict reader took: the same values, numbers held the way
// the general reader holds them (integers that fit 64 bits as integers, others as doubles).
// Members go straight into place: the strict reader already refused duplicate names, and the
// general reader's own check of each new name against all before it is quadratic in an
// object's size.
Json general_value(const IjsonValue& value) {
    switch (value.kind) {
    case IjsonKind::null: return nullptr;
    case IjsonKind::boolean: return value.boolean;
    case IjsonKind::string: return value.text;
    case IjsonKind::number: {
        const std::string& t = value.text;
        const char* first = t.data();
        const char* last = t.data() + t.size();
        // Text without a point or exponent is tried as an integer: unsigned without a minus,
        // signed with one. If it overflows, as 18446744073709551616 does, it falls through and is
        // held as a double.
        if (t.find_first_of(".eE") == std::string::npos) {
            if (t.front() != '-') {
                std::uint64_t u = 0;
                if (const auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) return u;
            } else {
                std::int64_t i = 0;
                if (const auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) return i;
            }
        }
        double d = 0;
        std::from_chars(first, last, d);
        return d;
    }
    case IjsonKind::array: {
        Json array = Json::array();
        auto& items = array.get_ref<Json::array_t&>();
        items.reserve(value.items.size());
        for (const IjsonValue& item : value.items) items.push_back(general_value(item));
        return array;
    }
    case IjsonKind::object: {
        Json object = Json::object();
        // The ordered object type derives from a vector of pairs; the cast reaches that vector's
        // own emplace_back, which appends without searching for the name and keeps the order of
        // the text. This is correct only while names are known to be unique.
        auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(object.get_ref<Json::object_t&>());
        members.reserve(value.members.size());
        for (const IjsonMember& m : value.members) members.emplace_back(m.name, general_value(m.value));
        return object;
    }
    }
    return nullptr;
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// "key" and "form" appear even when unknown, as null, whereas the four optional records are left
// out when absent.
Json plain_answer(const JobReport& report) {
    Json answer = Json::object();
    answer["valid"] = job_report_valid(report);
    answer["reasons"] = report.problems;
    answer["key"] = optional_text(report.key);
    answer["form"] = optional_text(report.receipt_form);
    if (report.provider) answer["provider"] = *report.provider;
    if (report.planner) answer["planner"] = *report.planner;
    if (report.wasmq) answer["wasmq"] = *report.wasmq;
    if (report.landscape) answer["landscape"] = *report.landscape;
    const Json key = optional_text(report.key);
    answer["signer"] = signer_of(&key);
    return answer;
}

// Starts from verify_set's answer and overwrites the members that the report decides, so a "valid"
// set there does not survive unless both sides agree.
Json set_answer(const Json& document, const JobReport& report) {
    Json answer = verify_set(document);
    const Json* derived = answer.is_object() && answer.contains("derived") ? &answer["derived"] : nullptr;
    // Copied to a plain bool before new members are added, since an insertion may move the members
    // and invalidate the pointer. A missing or non-boolean "derived" counts as false.
    const bool is_derived = derived && derived->is_boolean() && derived->get<bool>();
    answer["reasons"] = report.problems;
    answer["form"] = optional_text(report.receipt_form);
    answer["valid"] = job_report_valid(report) && is_derived;
    // The signer comes from the key in the set's answer, not from the report's key as in a plain
    // answer.
    const Json key = answer.contains("key") ? answer["key"] : Json(nullptr);
    answer["signer"] = signer_of(&key);
    return answer;
}

// What a valid receipt vouches for, and the document's members it leaves outside (a run
// answer's "status", "method", "why", … beside its request and result), so that whoever shows
// the document can tell the signed from the rest.
void with_coverage(Json& answer, const Json* document) {
    // Reads the finished "valid", so it must follow the answer's making. A document with
    // "request", "result" and "status" lists "status" as outside; an unreadable one gives an empty
    // list.
    const bool valid = answer.value("valid", false);
    answer["vouches_for"] = valid ? Json::array({"request", "result"}) : Json::array();
    Json outside = Json::array();
    if (document != nullptr && document->is_object()) {
        for (const auto& [name, value] : document->items())
            if (name != "request" && name != "result") outside.push_back(name);
    }
    answer["outside"] = std::move(outside);
}

}  // namespace

bool ijson_has_changed_number(const IjsonValue& value, bool first_form) {
    switch (value.kind) {
    case IjsonKind::number:
        // Under the first form an integer within 64 bits is accepted here without the text test;
        // anything else, a larger integer included, goes on to exact_number_text.
        if (first_form && fits_64_bits(value.text)) return false;
        return !exact_number_text(value.text);
    case IjsonKind::array:
        return std::any_of(value.items.begin(), value.items.end(),
                           [&](const IjsonValue& item) { return ijson_has_changed_number(item, first_form); });
    case IjsonKind::object:
        return std::any_of(value.members.begin(), value.members.end(),
                           [&](const IjsonMember& m) { return ijson_has_changed_number(m.value, first_form); });
    default:
        return false;
    }
}

bool job_has_changed_number(const IjsonValue& document, bool first_form) {
    if (const IjsonValue* request = document.find("request"); request && ijson_has_changed_number(*request, first_form))
        return true;
    const IjsonValue* result = document.find("result");
    if (!result || result->kind != IjsonKind::object) return false;
    const bool is_set = ijson_is_set_result(*result);
    for (const IjsonMember& m : result->members) {
        // A set's items are left to verify_command, which judges each by the form of its own
        // receipt. In a result that is not a set, "items" is checked like any other member.
        if (m.name == "receipt" || (is_set && m.name == "items")) continue;
        if (ijson_has_changed_number(m.value, first_form)) return true;
    }
    return false;
}

Json verify_command(std::string_view job_text) {
    JobReport report;
    std::optional<Json> document;
    bool set_item_changed = false;
    bool changed_first = false;
    bool changed_canonical = false;

    // Bad UTF-8 and a failed strict reading both leave this empty, which ends in the single
    // problem "unreadable".
    const std::optional<IjsonValue> strict = [&]() -> std::optional<IjsonValue> {
        if (!utf8_valid(job_text)) return std::nullopt;
        auto read = ijson_read_document(job_text, true);
        if (!read) return std::nullopt;
        return std::move(read).value();
    }();
    if (strict) {
        changed_first = job_has_changed_number(*strict, true);
        changed_canonical = job_has_changed_number(*strict, false);
        const IjsonValue* result = strict->find("result");
        const IjsonValue* items = result && ijson_is_set_result(*result) ? result->find("items") : nullptr;
        if (items && items->kind == IjsonKind::array)
            for (const IjsonValue& item : items->items)
                if (job_has_changed_number(item, item_first_form(item))) {
                    set_item_changed = true;
                    break;
                }
        document = general_value(*strict);
    }

    if (!document) {
        report.add("unreadable");
    } else {
        report = classify_job_document(*document);
        // Relies on the order in which classification added its problems, so it must be read
        // before the sort below.
        const std::string first = report.problems.empty() ? std::string() : report.problems.front();
        if (first != "not_a_job" && first != "no_receipt" && first != "unreadable") {
            // A report without a form compares unequal to "first" and so takes the canonical rule.
            if (report.receipt_form == "first" ? changed_first : changed_canonical) report.add("inexact_number");
            if (is_set_result((*document)["result"]) && set_item_changed) report.add("set_item");
        }
    }
    // Makes the order of "reasons" independent of the order of the checks.
    std::sort(report.problems.begin(), report.problems.end());

    // Guards the indexing of "result" below: on a non-const value, [] would insert a missing
    // member or throw on an array.
    const bool readable_job = document && !report.has("not_a_job") && !report.has("unreadable") && !report.has("no_receipt");
    Json answer = readable_job && is_set_result((*document)["result"]) ? set_answer(*document, report) : plain_answer(report);
    with_coverage(answer, document ? &*document : nullptr);
    return answer;
}

}  // namespace vop
