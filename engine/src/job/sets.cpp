/*
 * Expands a request for a set of jobs into its items, and checks a finished set against the
 * request it answers. derive_set_items turns "programs" or a "sweep" into one job per item and
 * stops at the first refusal, returned as an error. check_set works from the other end: it tests
 * the items' form, that they follow from the request, each item's own receipt, and the Merkle root
 * and paths, adding its findings to a JobReport. Both sides strip the same members from the
 * request to get the base that items inherit, so a change to one derivation needs the same change
 * in the other.
 */
#include "job/sets.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "job/seal.hpp"
#include "json/json_write.hpp"
#include "qasm/lex.hpp"
#include "qasm/unroll.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "receipt/merkle.hpp"

namespace vop {

namespace {

bool is_hash_text(const Json& value) { return decode_hash(&value).has_value(); }

// A non-negative integer held as one (3, not 3.0) equal to n: the set's own check reads an index
// and the count as its Merkle path does, so that no answer calls a set valid whose items it
// cannot call sealed.
bool set_whole_equals(const Json* value, std::size_t n) {
    if (!value) return false;
    // Unsigned is tested first because is_number_integer is true for unsigned values too. A float
    // such as 3.0 passes neither test.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>() == n;
    return value->is_number_integer() && value->get<std::int64_t>() >= 0 &&
           static_cast<std::uint64_t>(value->get<std::int64_t>()) == n;
}

// The gate for the rest of check_set: item_is_good and the leaf loop read "request" and "error"
// without testing them again, so whatever they rely on has to be required here.
bool item_has_form(const Json& item, std::size_t i) {
    if (!item.is_object()) return false;
    if (!set_whole_equals(json_member(item, "index"), i)) return false;
    const Json* request = json_member(item, "request");
    if (!request || !request->is_object()) return false;
    const Json* result = json_member(item, "result");
    const Json* error = json_member(item, "error");
    // Exactly one of "result" and "error" must be there: the comparison is true both when an item
    // has the two and when it has neither.
    if ((result != nullptr) == (error != nullptr)) return false;
    if (result && !result->is_object()) return false;
    if (error && !error->is_string()) return false;
    const Json* path = json_member(item, "path");
    if (!path || !path->is_array()) return false;
    for (const Json& step : *path)
        if (!is_hash_text(step)) return false;
    return true;
}

// A null member counts as absent, so "sweep": null beside a list of programs still leaves a set of
// programs.
bool present(const Json* value) { return value && !value->is_null(); }

// The item's request as an object, without its "qasm", which must be text.
std::optional<Json> request_without_program(const Json* request) {
    // A missing or non-object request becomes an empty object, which has no "qasm" and so ends in
    // nullopt like a request without a program.
    Json copy = request && request->is_object() ? *request : Json::object();
    const auto it = copy.find("qasm");
    if (it == copy.end() || !it->is_string()) return std::nullopt;
    copy.erase(it);
    return copy;
}

// An item with a result is rebuilt as a document of its own and classified like a single job, then
// must carry the same key as the set. An item with an error has no receipt to check, so only its
// request is tested, for numbers a double would change.
bool item_is_good(const Json& item, const Json* set_key) {
    const Json& request = item["request"];
    if (const Json* result = json_member(item, "result")) {
        Json job = Json::object();
        job["request"] = request;
        job["result"] = *result;
        const JobReport report = classify_job_document(job);
        if (!job_report_valid(report)) return false;
        if (is_set_result(*result)) return false;  // a set is never an item of a set
        // Without a text key on the set's receipt, no item with a result can pass.
        return set_key && set_key->is_string() && report.key && *report.key == set_key->get<std::string>();
    }
    return !changed_number_path(request);
}

}  // namespace

// Takes a pointer so that a member lookup can be passed straight in: a null pointer, a non-text
// value and text that does not decode to 32 bytes all give nullopt.
std::optional<Digest32> decode_hash(const Json* text) {
    if (!text || !text->is_string()) return std::nullopt;
    const auto bytes = lower_hex_decode(text->get_ref<const std::string&>(), 32);
    if (!bytes) return std::nullopt;
    Digest32 hash{};
    std::copy(bytes->begin(), bytes->end(), hash.begin());
    return hash;
}

// One undecodable step rejects the whole path. An empty array is not a failure: it gives an empty
// list of hashes, distinct from nullopt.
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

// Stricter than the library's ==, which calls 3 and 3.0 equal: here an integer never matches a
// float, at any depth. Whether an integer is stored signed or unsigned makes no difference, nor
// does the order of an object's members.
bool json_values_identical(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float()) return false;
        if (a.is_number_float()) return a.get<double>() == b.get<double>();
        // Two integers, each unsigned or negative signed.
        const bool a_negative = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
        const bool b_negative = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
        // Signs are compared before values because -1 read as unsigned is 18446744073709551615 and
        // would match that number.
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
        // With equal sizes, finding each key of a in b is enough to show that b has no extra
        // member.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !json_values_identical(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

// The item count must be the product of the axis lengths, so axes of 3 and 4 values need 12 items.
// Each request must equal the base apart from "qasm", which differs from point to point and is
// only required to be text.
bool check_sweep_items(const Json& items, const Json& base, const Json& sweep) {
    if (!sweep.is_object() || !items.is_array() || !base.is_object()) return false;
    std::uint64_t points = 1;
    for (const Json& axis : sweep) {
        if (!axis.is_array() || axis.empty()) return false;
        // A product that wrapped round could land on the real item count, so an overflow is a
        // failure by itself.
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

// Rebuilds each request the way derive_program_items does: a text replaces "qasm", an object's
// members override the base. With "shots": 100 in the base and "shots": 5 in the entry, the item
// must say 5.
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
        // A missing request is compared as null, which never equals the expected object.
        if (!json_values_identical(request ? *request : Json(nullptr), expected)) return false;
    }
    return true;
}

// Each path is verified for its leaf's position and the total leaf count, so leaves must be in
// item order.
bool check_set_paths(const Json& result, const Json& items, const std::vector<Digest32>& leaves) {
    const auto root = decode_hash(json_member(result, "root"));
    if (!root || !items.is_array()) return false;
    for (std::size_t i = 0; i < items.size() && i < leaves.size(); ++i) {
        const auto path = decode_hash_path(json_member(items[i], "path"));
        if (!path || !merkle_verify_path(leaves[i], i, leaves.size(), *path, *root)) return false;
    }
    return true;
}

// Only a malformed item ends the checks early, because the later steps read members without
// testing them. After that each step adds its own finding, so one report can hold several.
void check_set(const Json& request, const Json& result, const Json& receipt, JobReport& report) {
    // 1. Every item in its form; the first that is not ends the set checks.
    const Json* items = json_member(result, "items");
    // An empty set is refused here, so the root below is computed from at least one leaf.
    if (!items || !items->is_array() || items->empty()) return report.add("set_items");
    for (std::size_t i = 0; i < items->size(); ++i)
        if (!item_has_form((*items)[i], i)) return report.add("set_items");

    // 2. The items follow from the programs or the sweep, and the count matches.
    Json base = request;
    // What remains is the part every item inherits; derive_set_items erases the same three names.
    for (const char* name : {"programs", "sweep", "dry_run"}) base.erase(name);
    const Json* sweep = json_member(request, "sweep");
    const Json* programs = json_member(request, "programs");
    bool derived = false;
    // With both members present, or neither, derived stays false and the set is reported under
    // "set_items".
    if (present(sweep) && !present(programs)) derived = check_sweep_items(*items, base, *sweep);
    else if (present(programs) && !present(sweep)) derived = check_program_items(*items, base, *programs);
    if (!derived || !set_whole_equals(json_member(result, "count"), items->size())) report.add("set_items");

    // 3. Every item's own job holds, signed by the set's key.
    const Json* set_key = json_member(receipt, "key");
    for (const Json& item : *items)
        if (!item_is_good(item, set_key)) {
            // One finding covers all items, so the loop stops at the first bad one.
            report.add("set_item");
            break;
        }

    // 4 and 5. The leaves lead to the root.
    std::vector<Digest32> leaves;
    leaves.reserve(items->size());
    for (const Json& item : *items) {
        const Json& item_request = item["request"];
        // Each item gives one leaf, a failed one too: its digest takes the request and the error
        // text in place of a result.
        if (const Json* item_result = json_member(item, "result")) leaves.push_back(job_digest(item_request, *item_result));
        else leaves.push_back(job_error_digest(item_request, item["error"].get<std::string>()));
    }
    const Json* root = json_member(result, "root");
    const bool root_matches = root && root->is_string() && is_hash_text(*root) &&
                              root->get<std::string>() == hex_digest(merkle_root(leaves));
    // The paths are checked only once the stated root equals the one recomputed from the leaves;
    // either failure gives the same finding.
    if (!root_matches || !check_set_paths(result, *items, leaves)) report.add("set_root");
}

namespace {

std::string set_refusal(std::string_view message) { return qasm::with_code("J007", message); }

bool set_member_present(const Json& request, const char* name) {
    const Json* value = json_member(request, name);
    return value && !value->is_null();
}

// Items keep the order of the list, and messages number them from 0, as the "index" that
// item_has_form expects.
Result<std::vector<DerivedSetItem>> derive_program_items(const Json& programs_member, const Json& request, const Json& base) {
    if (!programs_member.is_array()) return fail(set_refusal(R"("programs" is a list, each a program's text or a job)"));
    if (programs_member.empty()) return fail(set_refusal(R"("programs" lists no program)"));
    if (programs_member.size() > kSetItemLimit)
        return fail(set_refusal(std::to_string(programs_member.size()) + " programs; a set holds at most " +
                                std::to_string(kSetItemLimit)));
    if (set_member_present(request, "qasm"))
        return fail(set_refusal(R"(a set of programs gives each item's "qasm" in "programs", not one at the top)"));
    std::vector<DerivedSetItem> items;
    for (std::size_t i = 0; i < programs_member.size(); ++i) {
        const Json& entry = programs_member[i];
        const std::string item = "item " + std::to_string(i) + ": ";
        Json job = base;
        if (entry.is_string()) {
            job["qasm"] = entry;
        } else if (entry.is_object()) {
            if (set_member_present(entry, "programs") || set_member_present(entry, "sweep"))
                return fail(set_refusal(item + "a set's item is one job, not a set"));
            const Json* qasm = json_member(entry, "qasm");
            if (!qasm || !qasm->is_string()) return fail(set_refusal(item + R"(a job needs "qasm": an OpenQASM program)"));
            // Copied over the base, so the entry's own members win over those given for the whole
            // set.
            for (auto it = entry.begin(); it != entry.end(); ++it) job[it.key()] = it.value();
        } else {
            return fail(set_refusal(item + "a program's text or a job ({\"qasm\", \u2026})"));
        }
        // An item from a list has no sweep point, hence the nullopt.
        items.push_back({std::move(job), std::nullopt});
    }
    return items;
}

// One swept input. Only the list that the integer flag selects is filled, and size() reads that
// same list.
struct SweepAxis {
    std::string name;
    bool integer = false;
    std::vector<std::int64_t> integers;
    std::vector<double> numbers;
    std::size_t size() const { return integer ? integers.size() : numbers.size(); }
};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An integer held as one that fits a signed 64-bit integer.
std::optional<std::int64_t> sweep_integer(const Json& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        // From 9223372036854775808 up, the cast below would give a negative number, so such values
        // are refused.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// Runs in three stages: every declared input must get its values from the sweep or from "params",
// the axes are then read and checked, and finally each combination of values becomes one job with
// its own program text.
Result<std::vector<DerivedSetItem>> derive_sweep_items(const Json& sweep, const Json& request, const Json& base) {
    const Json* qasm = json_member(request, "qasm");
    if (!qasm || !qasm->is_string()) return fail(set_refusal(R"(a sweep runs the request's "qasm" at each point: give it)"));
    if (!sweep.is_object()) return fail(set_refusal(R"("sweep" is an object: each input's name and its list of values)"));
    if (sweep.empty()) return fail(set_refusal(R"("sweep" names no input)"));
    const std::string& text = qasm->get_ref<const std::string&>();
    auto ints = qasm::integer_inputs(text);
    if (!ints) return fail(ints.error());
    auto declarations = qasm::qasm_input_declarations(text);
    if (!declarations) return fail(declarations.error());
    std::vector<std::string> decls;
    for (const qasm::InputDeclaration& d : *declarations) decls.push_back(d.name);

    std::vector<std::string> fixed;
    // Names in "params" count as settled: they may not be swept as well, and the sweep need not
    // give them values.
    if (const Json* params = json_member(request, "params"); params && params->is_object())
        for (auto it = params->begin(); it != params->end(); ++it) fixed.push_back(it.key());
    for (const std::string& name : fixed)
        if (sweep.contains(name))
            return fail(set_refusal("`" + name + R"(` is both swept and fixed in "params": give it in one of them)"));
    for (const std::vector<std::string>* names : {&*ints, &decls})
        for (const std::string& name : *names)
            if (!sweep.contains(name) && !listed(fixed, name))
                return fail(set_refusal("the program takes `input " + name +
                                        R"(`; the sweep gives it no values (a list of one fixes it, or "params" fixes a parameter))"));

    std::vector<std::string> names;
    for (auto it = sweep.begin(); it != sweep.end(); ++it) names.push_back(it.key());
    // Sorting fixes the axis order by name, so the numbering of the points does not depend on the
    // order in which the request lists its inputs.
    std::sort(names.begin(), names.end());
    std::vector<SweepAxis> axes;
    std::size_t points = 1;
    for (const std::string& name : names) {
        const Json& values = sweep[name];
        if (!values.is_array() || values.empty()) return fail(set_refusal("sweep " + name + ": a list of values, at least one"));
        // The limit is tested after each axis, so the product entering the next multiplication is
        // never above kSetItemLimit.
        points *= values.size();
        if (points > kSetItemLimit)
            return fail(set_refusal("the sweep has more points than a set holds (" + std::to_string(kSetItemLimit) + ")"));
        SweepAxis axis;
        axis.name = name;
        // The integer list is asked first, so a name found in both lists becomes an integer axis
        // and its values must be whole numbers held as integers; 3.0 is refused.
        if (listed(*ints, name)) {
            axis.integer = true;
            for (const Json& value : values) {
                const auto v = sweep_integer(value);
                if (!v)
                    return fail(set_refusal("sweep " + name + ": `" + name + "` is an integer input; " +
                                            compact_json_text(value) + " is not a whole number"));
                axis.integers.push_back(*v);
            }
        } else if (listed(decls, name)) {
            for (const Json& value : values) {
                // Integers are welcome on this kind of axis and are stored as doubles, so 1
                // becomes 1.0.
                if (!value.is_number() || !std::isfinite(value.get<double>()))
                    return fail(set_refusal("sweep " + name + ": " + compact_json_text(value) + " is not a number"));
                axis.numbers.push_back(value.get<double>());
            }
        } else {
            return fail(set_refusal("sweep " + name + ": the program declares no `input " + name +
                                    "` (an integer, float or angle input)"));
        }
        axes.push_back(std::move(axis));
    }

    std::vector<DerivedSetItem> items;
    for (std::size_t j = 0; j < points; ++j) {
        std::vector<std::size_t> digits(axes.size());
        std::size_t rest = j;
        // Reads j as a number with one digit per axis, the last axis changing fastest. With axes
        // of 2 and 3 values, j = 4 gives 4 % 3 = 1 for the second and 4 / 3 = 1, then 1 % 2 = 1,
        // for the first.
        for (std::size_t a = axes.size(); a-- > 0;) {
            digits[a] = rest % axes[a].size();
            rest /= axes[a].size();
        }
        Json point = Json::object();
        qasm::FloatInputs numbers;
        qasm::ProgramInputs integers;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            const SweepAxis& axis = axes[a];
            if (axis.integer) {
                point[axis.name] = axis.integers[digits[a]];
                integers[axis.name] = axis.integers[digits[a]];
            } else {
                point[axis.name] = axis.numbers[digits[a]];
                numbers[axis.name] = axis.numbers[digits[a]];
            }
        }
        // Each point starts again from the request's text, since binding replaces the program.
        // Float values go in first, and the integer step works on the text that leaves.
        std::string program = text;
        if (!numbers.empty()) {
            auto bound = qasm::qasm_bind_inputs(program, numbers);
            if (!bound) return fail(bound.error());
            program = std::move(*bound);
        }
        if (!integers.empty()) {
            auto fixed_text = qasm::qasm_instantiate(program, integers);
            if (!fixed_text) return fail(fixed_text.error());
            program = std::move(*fixed_text);
        }
        Json job = base;
        // The base still holds the unbound program from the request; this replaces it with the
        // point's own.
        job["qasm"] = std::move(program);
        items.push_back({std::move(job), std::move(point)});
    }
    return items;
}

}  // namespace

// Settles which of the two forms the request uses, then hands over to that form's function. The
// lookups by name below rely on this, as they read a member already known to be present.
Result<std::vector<DerivedSetItem>> derive_set_items(const Json& request) {
    const bool has_programs = set_member_present(request, "programs");
    const bool has_sweep = set_member_present(request, "sweep");
    if (has_programs && has_sweep) return fail(set_refusal(R"(a set gives "programs" or a "sweep", not both)"));
    if (!has_programs && !has_sweep)
        return fail(set_refusal(
            R"(a set gives "programs" (a list of programs or jobs) or a "sweep" (values for the program's inputs))"));
    Json base = request.is_object() ? request : Json::object();
    for (const char* name : {"programs", "sweep", "dry_run"}) base.erase(name);
    auto items = has_programs ? derive_program_items(request["programs"], request, base)
                              : derive_sweep_items(request["sweep"], request, base);
    if (!items) return items;
    // Tested on the finished jobs, so it catches a contract inherited from the request as well as
    // one given in a single program's entry.
    for (const DerivedSetItem& item : *items)
        if (set_member_present(item.job, "contract"))
            return fail(qasm::with_code("J073", "a contract is one job's: send each program alone under its own, since a "
                                                "set's receipt binds no planner's reasoning"));
    return items;
}

}  // namespace vop
