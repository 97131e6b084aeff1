/*
 * Checks the result of a job that is a set of jobs. check_set first demands that each item has its
 * form, because its later steps index into the items without looking again. It then compares the
 * item requests with what the set's request implies, runs the single-job check on the items, and
 * hashes them into leaves that must lead to the stated root. A malformed item list ends the work;
 * other failures are added to the report and the next step still runs.
 */
#include "engine/job_sets.hpp"

#include <nlohmann/json.hpp>

#include "engine/job_seal.hpp"
#include "merkle.hpp"

namespace vop {

namespace {

// The pointer leads into the object itself, so it lasts only while that object is left unchanged.
// A member whose value is JSON null still gives a pointer; nullptr means no such member or not an
// object.
const Json* member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool is_hash_text(const Json& value) { return value.is_string() && lower_hex_decode(value.get<std::string>(), 32); }

// A number equal to n when both are read as doubles.
bool number_equals(const Json* value, std::size_t n) {
    // An index or count written 3.0 passes for 3, while the text "3" or a missing value does not.
    return value && value->is_number() && value->get<double>() == static_cast<double>(n);
}

// item_is_good and check_set read "request" and "error" with operator[] on a const value, which
// nlohmann leaves undefined for a missing key, so this must have passed for every item first.
bool item_has_form(const Json& item, std::size_t i) {
    if (!item.is_object()) return false;
    if (!number_equals(member(item, "index"), i)) return false;
    const Json* request = member(item, "request");
    if (!request || !request->is_object()) return false;
    const Json* result = member(item, "result");
    const Json* error = member(item, "error");
    // Equal truth values mean both or neither is there, and an item has exactly one of the two. A
    // result of null counts as there and then fails the object test below.
    if ((result != nullptr) == (error != nullptr)) return false;
    if (result && !result->is_object()) return false;
    if (error && !error->is_string()) return false;
    const Json* path = member(item, "path");
    if (!path || !path->is_array()) return false;
    for (const Json& step : *path)
        if (!is_hash_text(step)) return false;
    return true;
}

// A sweep or programs member set to null counts as not given, so a request with a list of programs
// and a null sweep is still a set of programs.
bool present(const Json* value) { return value && !value->is_null(); }

// The item's request as an object, without its "qasm", which must be text.
std::optional<Json> request_without_program(const Json* request) {
    Json copy = request && request->is_object() ? *request : Json::object();
    const auto it = copy.find("qasm");
    if (it == copy.end() || !it->is_string()) return std::nullopt;
    copy.erase(it);
    return copy;
}

bool item_is_good(const Json& item, const Json* set_key) {
    const Json& request = item["request"];
    if (const Json* result = member(item, "result")) {
        Json job = Json::object();
        job["request"] = request;
        job["result"] = *result;
        const JobReport report = classify_job_document(job);
        if (!job_report_valid(report)) return false;
        if (is_set_result(*result)) return false;  // a set is never an item of a set
        return set_key && set_key->is_string() && report.key && *report.key == set_key->get<std::string>();
    }
    // An item that ended in an error has no result to classify; its error text is tied to the set
    // through its leaf in check_set.
    return !changed_number_path(request);
}

}  // namespace

bool is_set_result(const Json& result) {
    const Json* format = member(result, "format");
    return format && format->is_string() && *format == kSetFormat;
}

// Stricter than nlohmann's ==, which converts between number kinds: 1 and 1.0 differ here, at any
// depth. A 1 stored as signed and a 1 stored as unsigned are still equal.
bool json_values_equal(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float()) return false;
        if (a.is_number_float()) return a.get<double>() == b.get<double>();
        // Two integers, each unsigned or negative signed.
        const bool a_negative = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
        const bool b_negative = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
        // Without this, -1 read as unsigned would equal 18446744073709551615.
        if (a_negative != b_negative) return false;
        return a_negative ? a.get<std::int64_t>() == b.get<std::int64_t>() : a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!json_values_equal(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !json_values_equal(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

// The axes multiply: lengths 3 and 2 call for 6 items, and a sweep without axes for one. Each item
// request must equal the base apart from "qasm", which has to be text.
bool check_sweep_items(const Json& items, const Json& base, const Json& sweep) {
    if (!sweep.is_object() || !items.is_array() || !base.is_object()) return false;
    std::uint64_t points = 1;
    for (const Json& axis : sweep) {
        if (!axis.is_array() || axis.empty()) return false;
        // A product past 64 bits fails here, since a wrapped one could match a small item count.
        if (__builtin_mul_overflow(points, static_cast<std::uint64_t>(axis.size()), &points)) return false;
    }
    if (items.size() != points) return false;
    Json expected = base;
    expected.erase("qasm");
    for (const Json& item : items) {
        const auto request = request_without_program(member(item, "request"));
        if (!request || !json_values_equal(*request, expected)) return false;
    }
    return true;
}

bool check_program_items(const Json& items, const Json& base, const Json& programs) {
    if (!programs.is_array() || !items.is_array() || !base.is_object() || programs.size() != items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A fresh copy per item, so that one program's overrides do not reach the next. A text
        // program replaces "qasm" alone; an object replaces or adds each member it names and keeps
        // the rest of the base.
        Json expected = base;
        const Json& program = programs[i];
        if (program.is_string()) expected["qasm"] = program;
        else if (program.is_object())
            for (auto it = program.begin(); it != program.end(); ++it) expected[it.key()] = it.value();
        else return false;
        const Json* request = member(items[i], "request");
        if (!json_values_equal(request ? *request : Json(nullptr), expected)) return false;
    }
    return true;
}

bool check_set_paths(const Json& result, const Json& items, const std::vector<Digest32>& leaves) {
    const Json* root_text = member(result, "root");
    const auto root_bytes = root_text && root_text->is_string() ? lower_hex_decode(root_text->get<std::string>(), 32) : std::nullopt;
    if (!root_bytes || !items.is_array()) return false;
    Digest32 root{};
    std::copy(root_bytes->begin(), root_bytes->end(), root.begin());
    // The position i goes into the check, so the leaves must be in item order, as check_set builds
    // them.
    for (std::size_t i = 0; i < items.size() && i < leaves.size(); ++i) {
        const Json* path = member(items[i], "path");
        if (!path || !path->is_array()) return false;
        std::vector<Digest32> hashes;
        for (const Json& step : *path) {
            const auto bytes = step.is_string() ? lower_hex_decode(step.get<std::string>(), 32) : std::nullopt;
            if (!bytes) return false;
            hashes.emplace_back();
            std::copy(bytes->begin(), bytes->end(), hashes.back().begin());
        }
        if (!merkle_verify_path(leaves[i], i, leaves.size(), hashes, root)) return false;
    }
    return true;
}

void check_set(const Json& request, const Json& result, const Json& receipt, JobReport& report) {
    // 1. Every item in its form; the first that is not ends the set checks.
    const Json* items = member(result, "items");
    if (!items || !items->is_array() || items->empty()) return report.add("set_items");
    for (std::size_t i = 0; i < items->size(); ++i)
        if (!item_has_form((*items)[i], i)) return report.add("set_items");

    // 2. The items follow from the programs or the sweep, and the count matches.
    Json base = request;
    for (const char* name : {"programs", "sweep", "dry_run"}) base.erase(name);
    const Json* sweep = member(request, "sweep");
    const Json* programs = member(request, "programs");
    // Both members or neither leave this false, so the set fails even if its items are in order.
    bool derived = false;
    if (present(sweep) && !present(programs)) derived = check_sweep_items(*items, base, *sweep);
    else if (present(programs) && !present(sweep)) derived = check_program_items(*items, base, *programs);
    if (!derived || !number_equals(member(result, "count"), items->size())) report.add("set_items");

    // 3. Every item's own job holds, signed by the set's key.
    const Json* set_key = member(receipt, "key");
    for (const Json& item : *items)
        if (!item_is_good(item, set_key)) {
            report.add("set_item");
            break;
        }

    // 4 and 5. The leaves lead to the root.
    std::vector<Digest32> leaves;
    leaves.reserve(items->size());
    for (const Json& item : *items) {
        const Json& item_request = item["request"];
        if (const Json* item_result = member(item, "result")) leaves.push_back(job_digest(item_request, *item_result));
        else leaves.push_back(job_error_digest(item_request, item["error"].get<std::string>()));
    }
    const Json* root = member(result, "root");
    const bool root_matches = root && root->is_string() && is_hash_text(*root) &&
                              root->get<std::string>() == hex_digest(merkle_root(leaves));
    // A wrong root skips the path checks; either failure gives the same single entry.
    if (!root_matches || !check_set_paths(result, *items, leaves)) report.add("set_root");
}

}  // namespace vop
