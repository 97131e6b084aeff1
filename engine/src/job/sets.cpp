#include "job/sets.hpp"

#include <nlohmann/json.hpp>

#include "job/seal.hpp"
#include "receipt/merkle.hpp"

namespace vop {

namespace {

bool is_hash_text(const Json& value) { return decode_hash(&value).has_value(); }

// A number equal to n when both are read as doubles.
bool number_equals(const Json* value, std::size_t n) {
    return value && value->is_number() && value->get<double>() == static_cast<double>(n);
}

bool item_has_form(const Json& item, std::size_t i) {
    if (!item.is_object()) return false;
    if (!number_equals(json_member(item, "index"), i)) return false;
    const Json* request = json_member(item, "request");
    if (!request || !request->is_object()) return false;
    const Json* result = json_member(item, "result");
    const Json* error = json_member(item, "error");
    if ((result != nullptr) == (error != nullptr)) return false;
    if (result && !result->is_object()) return false;
    if (error && !error->is_string()) return false;
    const Json* path = json_member(item, "path");
    if (!path || !path->is_array()) return false;
    for (const Json& step : *path)
        if (!is_hash_text(step)) return false;
    return true;
}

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
    if (const Json* result = json_member(item, "result")) {
        Json job = Json::object();
        job["request"] = request;
        job["result"] = *result;
        const JobReport report = classify_job_document(job);
        if (!job_report_valid(report)) return false;
        if (is_set_result(*result)) return false;  // a set is never an item of a set
        return set_key && set_key->is_string() && report.key && *report.key == set_key->get<std::string>();
    }
    return !changed_number_path(request);
}

}  // namespace

std::optional<Digest32> decode_hash(const Json* text) {
    if (!text || !text->is_string()) return std::nullopt;
    const auto bytes = lower_hex_decode(text->get_ref<const std::string&>(), 32);
    if (!bytes) return std::nullopt;
    Digest32 hash{};
    std::copy(bytes->begin(), bytes->end(), hash.begin());
    return hash;
}

std::optional<std::vector<Digest32>> decode_hash_path(const Json* path) {
    if (!path || !path->is_array()) return std::nullopt;
    std::vector<Digest32> hashes;
    hashes.reserve(path->size());
    for (const Json& step : *path) {
        const auto hash = decode_hash(&step);
        if (!hash) return std::nullopt;
        hashes.push_back(*hash);
    }
    return hashes;
}

bool is_set_result(const Json& result) {
    const Json* format = json_member(result, "format");
    return format && format->is_string() && *format == kSetFormat;
}

bool json_values_identical(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float()) return false;
        if (a.is_number_float()) return a.get<double>() == b.get<double>();
        // Two integers, each unsigned or negative signed.
        const bool a_negative = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
        const bool b_negative = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
        if (a_negative != b_negative) return false;
        return a_negative ? a.get<std::int64_t>() == b.get<std::int64_t>() : a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!json_values_identical(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !json_values_identical(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

bool check_sweep_items(const Json& items, const Json& base, const Json& sweep) {
    if (!sweep.is_object() || !items.is_array() || !base.is_object()) return false;
    std::uint64_t points = 1;
    for (const Json& axis : sweep) {
        if (!axis.is_array() || axis.empty()) return false;
        if (__builtin_mul_overflow(points, static_cast<std::uint64_t>(axis.size()), &points)) return false;
    }
    if (items.size() != points) return false;
    Json expected = base;
    expected.erase("qasm");
    for (const Json& item : items) {
        const auto request = request_without_program(json_member(item, "request"));
        if (!request || !json_values_identical(*request, expected)) return false;
    }
    return true;
}

bool check_program_items(const Json& items, const Json& base, const Json& programs) {
    if (!programs.is_array() || !items.is_array() || !base.is_object() || programs.size() != items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Json expected = base;
        const Json& program = programs[i];
        if (program.is_string()) expected["qasm"] = program;
        else if (program.is_object())
            for (auto it = program.begin(); it != program.end(); ++it) expected[it.key()] = it.value();
        else return false;
        const Json* request = json_member(items[i], "request");
        if (!json_values_identical(request ? *request : Json(nullptr), expected)) return false;
    }
    return true;
}

bool check_set_paths(const Json& result, const Json& items, const std::vector<Digest32>& leaves) {
    const auto root = decode_hash(json_member(result, "root"));
    if (!root || !items.is_array()) return false;
    for (std::size_t i = 0; i < items.size() && i < leaves.size(); ++i) {
        const auto path = decode_hash_path(json_member(items[i], "path"));
        if (!path || !merkle_verify_path(leaves[i], i, leaves.size(), *path, *root)) return false;
    }
    return true;
}

void check_set(const Json& request, const Json& result, const Json& receipt, JobReport& report) {
    // 1. Every item in its form; the first that is not ends the set checks.
    const Json* items = json_member(result, "items");
    if (!items || !items->is_array() || items->empty()) return report.add("set_items");
    for (std::size_t i = 0; i < items->size(); ++i)
        if (!item_has_form((*items)[i], i)) return report.add("set_items");

    // 2. The items follow from the programs or the sweep, and the count matches.
    Json base = request;
    for (const char* name : {"programs", "sweep", "dry_run"}) base.erase(name);
    const Json* sweep = json_member(request, "sweep");
    const Json* programs = json_member(request, "programs");
    bool derived = false;
    if (present(sweep) && !present(programs)) derived = check_sweep_items(*items, base, *sweep);
    else if (present(programs) && !present(sweep)) derived = check_program_items(*items, base, *programs);
    if (!derived || !number_equals(json_member(result, "count"), items->size())) report.add("set_items");

    // 3. Every item's own job holds, signed by the set's key.
    const Json* set_key = json_member(receipt, "key");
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
        if (const Json* item_result = json_member(item, "result")) leaves.push_back(job_digest(item_request, *item_result));
        else leaves.push_back(job_error_digest(item_request, item["error"].get<std::string>()));
    }
    const Json* root = json_member(result, "root");
    const bool root_matches = root && root->is_string() && is_hash_text(*root) &&
                              root->get<std::string>() == hex_digest(merkle_root(leaves));
    if (!root_matches || !check_set_paths(result, *items, leaves)) report.add("set_root");
}

}  // namespace vop
