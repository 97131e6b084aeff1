/*
 * Turns a routine tree into the counts of one estimate, and writes counts back out as a routine
 * document. For reading, routine_counts first has the form checked, then rolls resources up from
 * the leaves, maps the totals' names to counts, and fills gaps from port sizes and defaults. A
 * value that is an unread expression travels as a ready message in place of its number, and
 * becomes a refusal only if that total is needed. The later steps index members directly, which
 * relies on the form check having run first.
 */
#include "estimate/routine/resources.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/double_text.hpp"
#include "core/quoted_character.hpp"
#include "core/saturating.hpp"
#include "core/unicode_props.hpp"
#include "estimate/routine/check.hpp"
#include "json/json_write.hpp"
#include "receipt/receipt.hpp"

namespace vop::estimate {

namespace {

// This is 2^53 − 1. Up to here neighbouring whole numbers have distinct doubles; above it a value
// read as a double might stand for another whole number nearby.
constexpr double whole_limit = 9007199254740991.0;

const Json* resources_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const Json& object, const char* name) {
    const Json* value = resources_member(object, name);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// Only the first text is lowered, so the second must already be in lower case. Letters outside
// ASCII are compared byte for byte.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with an optional point (a digit on one side at
// least), an optional exponent; or inf, infinity, nan in any case. Past the range of a double
// it is infinite, below it zero.
std::optional<double> decimal_number(std::string_view text) {
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading plus. A second sign is
    // refused, as no digit would then come first.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (equal_ignoring_case(text, "inf") || equal_ignoring_case(text, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equal_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
    // The scan settles the grammar itself, since from_chars would accept a valid prefix and leave
    // the rest. It also tracks the size of the number: "123.4" gives magnitude 3, and "0.005"
    // gives -2, one step down for each zero after the point before the 5.
    std::size_t i = 0;
    std::size_t digits = 0;
    long long magnitude = 0;  // the power of ten of the leading nonzero digit, plus one
    bool seen_nonzero = false;
    std::size_t integer_digits = 0;
    while (i < text.size() && digit(text[i])) {
        if (text[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++integer_digits;
        ++i;
        ++digits;
    }
    magnitude = static_cast<long long>(integer_digits);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && digit(text[i])) {
            if (!seen_nonzero) {
                if (text[i] != '0') seen_nonzero = true;
                else --magnitude;
            }
            ++i;
            ++digits;
        }
    }
    // Refuses empty text, a lone point and an exponent with nothing before it, while "5." and ".5"
    // pass.
    if (digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
        if (i == text.size()) return std::nullopt;
        while (i < text.size() && digit(text[i])) {
            // Growth stops once the exponent reaches 100000, so a long run of digits cannot
            // overflow it. The largest value it can hold is 999999.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars reports too large and too small alike and leaves value unset, so the magnitude
    // tells them apart: "1e400" gives 1 + 400, above zero, hence infinity, and "1e-400" gives
    // -399, hence zero.
    if (read.ec == std::errc::result_out_of_range) {
        value = seen_nonzero && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Infinity and NaN become null, which read_whole_count then refuses as not being a number.
Json finite_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Merges a child's total into the inherited list.
void merge_total(std::vector<RoutineResource>& inherited, const RoutineResource& e) {
    const auto found = std::find_if(inherited.begin(), inherited.end(), [&](const RoutineResource& x) { return x.name == e.name; });
    if (found == inherited.end()) {
        if (e.type != "other") inherited.push_back(e);
        return;
    }
    RoutineResource& x = *found;
    // A message wins over any number and the first message stays, since a total with one unknown
    // part is itself unknown.
    if (std::holds_alternative<std::string>(x.value)) return;
    if (std::holds_alternative<std::string>(e.value)) {
        x.value = e.value;
        return;
    }
    const double a = std::get<double>(x.value), b = std::get<double>(e.value);
    if (e.type == "additive") x.value = a + b;
    else if (e.type == "multiplicative") x.value = a * b;
    else if (e.type == "qubits") x.value = std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}

enum class CountName { t, toffolis, rotations, rotation_depth, measurements, qubits, none };

// The match is exact and heeds case, so a spelling outside the table, such as "t", gives none.
CountName count_name(std::string_view name) {
    struct Row {
        std::string_view name;
        CountName count;
    };
    static constexpr std::array<Row, 21> rows = {{
        {"T", CountName::t},
        {"T_gates", CountName::t},
        {"t_gates", CountName::t},
        {"T_count", CountName::t},
        {"t_count", CountName::t},
        {"ccz", CountName::toffolis},
        {"CCZ", CountName::toffolis},
        {"ccix", CountName::toffolis},
        {"toffs", CountName::toffolis},
        {"toffoli", CountName::toffolis},
        {"Toffoli", CountName::toffolis},
        {"toffolis", CountName::toffolis},
        {"rotations", CountName::rotations},
        {"rotation_count", CountName::rotations},
        {"arbitrary_rotations", CountName::rotations},
        {"rotation_depth", CountName::rotation_depth},
        {"measurements", CountName::measurements},
        {"measurement_count", CountName::measurements},
        {"qubits", CountName::qubits},
        {"num_qubits", CountName::qubits},
        {"logical_qubits", CountName::qubits},
    }};
    for (const Row& row : rows) {
        if (row.name == name) return row.count;
    }
    return CountName::none;
}

// A total's number as a whole count; a deferred message is the failure.
Result<std::uint64_t> total_count(const RoutineResource& total) {
    if (const auto* message = std::get_if<std::string>(&total.value)) return fail(*message);
    return read_whole_count(finite_number(std::get<double>(total.value)), total.name);
}

// Makes any name acceptable to is_identifier, so that the written document passes the form check:
// "my prog" becomes "my_prog", and "2x" becomes "_2x".
std::string identifier_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // In UTF-8 the bytes after the first of a character have the top bits 10. Skipping them
        // turns a two-byte letter into one underscore.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (kept) out.push_back(c);
        else if (!continuation) out.push_back('_');  // one for each character, not each byte
    }
    if (out.empty()) return "program";
    if (digit(out[0])) out.insert(out.begin(), '_');
    return out;
}

}  // namespace

// There are three outcomes: nothing for an absent or null value, a number, or a message for text
// that is not a number. The message is returned as a value and not as a failure, so an expression
// in a resource that the estimate does not use does no harm.
std::optional<ResourceValue> read_resource_value(const Json* value, std::string_view context) {
    if (!value) return std::nullopt;
    if (value->is_number()) return ResourceValue(value->get<double>());
    if (!value->is_string()) return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    if (const auto number = decimal_number(trim_white_space(text))) return ResourceValue(*number);
    return ResourceValue(std::string(context) + " is " + quoted_debug_text(text) +
                         ", an expression in the routine's parameters: give the routine with its values [QE07]");
}

Result<std::uint64_t> read_whole_count(const Json& value, std::string_view context) {
    if (!value.is_number()) {
        return fail(std::string(context) + " is a number, not " + quoted_json_value(value) + " [QE07]");
    }
    const double x = value.get<double>();
    // The negated form also refuses NaN, for which every comparison is false. What passes is whole
    // and in range, so the cast below is exact.
    if (!(x >= 0 && x <= whole_limit && std::floor(x) == x)) {
        return fail(std::string(context) + " is a whole number from 0 to 2^53 \u2212 1, not " + double_plain_text(x) +
                    " [QE07]");
    }
    return static_cast<std::uint64_t>(x);
}

// Works from the bottom up: each call returns the routine's own resources followed by those
// inherited from its children. It expects a tree that has passed the form check, and skips members
// of the wrong kind without a message.
Result<std::vector<RoutineResource>> roll_up_resources(const Json& routine, std::string_view parent_path) {
    const std::string* name = string_member(routine, "name");
    const std::string path = routine_path(parent_path, name ? *name : std::string());
    // Refused outright because nothing here multiplies totals by a repeat count, so the sums would
    // come out for a single pass.
    if (const Json* repetition = resources_member(routine, "repetition"); repetition && !repetition->is_null()) {
        return fail(path + " repeats (`repetition`), which is not read here: give its totals as its resources [QE07]");
    }
    std::vector<RoutineResource> own;
    if (const Json* resources = resources_member(routine, "resources"); resources && resources->is_array()) {
        for (const Json& resource : *resources) {
            RoutineResource total;
            if (const std::string* n = string_member(resource, "name")) total.name = *n;
            if (const std::string* t = string_member(resource, "type")) total.type = *t;
            auto value = read_resource_value(resources_member(resource, "value"), routine_path(path, total.name));
            // A resource without a value is left out of the own list, so a total of the same name
            // from the children can still come through.
            if (!value) continue;
            total.value = std::move(*value);
            own.push_back(std::move(total));
        }
    }
    std::vector<RoutineResource> inherited;
    if (const Json* children = resources_member(routine, "children"); children && children->is_array()) {
        for (const Json& child : *children) {
            auto totals = roll_up_resources(child, path);
            if (!totals) return fail(totals.error());
            for (const RoutineResource& e : *totals) merge_total(inherited, e);
        }
    }
    for (RoutineResource& e : inherited) {
        // A routine's own figure replaces the children's and is not added to it: with its own T of
        // 10 and children adding up to 7, the total is 10.
        const bool overridden = std::any_of(own.begin(), own.end(), [&](const RoutineResource& x) { return x.name == e.name; });
        if (!overridden) own.push_back(std::move(e));
    }
    return own;
}

Result<DeclaredCounts> routine_counts(const Json& document) {
    if (auto checked = check_routine_document(document); !checked) return fail(checked.error());
    const Json& program = document["program"];
    auto totals = roll_up_resources(program, "");
    if (!totals) return fail(totals.error());

    // Empty means not given, which differs from a given 0: missing qubits fall back to the ports,
    // and a missing depth to the rotations.
    std::optional<std::uint64_t> t, toffolis, rotations, depth, measurements, qubits;
    DeclaredCounts declared;
    for (const RoutineResource& total : *totals) {
        const CountName which = count_name(total.name);
        // Names with no count are only listed, and their values are never looked at. A resource of
        // type qubits goes on whatever its name is.
        if (which == CountName::none && total.type != "qubits") {
            declared.not_read.push_back(total.name);
            continue;
        }
        auto count = total_count(total);
        if (!count) return fail(count.error());
        switch (which) {
            case CountName::t: t = *count; break;
            case CountName::toffolis: toffolis = *count; break;
            case CountName::rotations: rotations = *count; break;
            case CountName::rotation_depth: depth = *count; break;
            case CountName::measurements: measurements = *count; break;
            case CountName::qubits: qubits = *count; break;
            // Reached only for a resource of type qubits under a name outside the table; the
            // larger figure stands, so 5 and then 8 give 8.
            case CountName::none: qubits = qubits ? std::max(*qubits, *count) : *count; break;
        }
    }

    if (!qubits) {
        std::uint64_t in = 0, out = 0;
        if (const Json* ports = resources_member(program, "ports"); ports && ports->is_array()) {
            for (const Json& port : *ports) {
                const std::string context = "the port " + port["name"].get<std::string>();
                auto size = read_resource_value(resources_member(port, "size"), context);
                if (!size) return fail(context + " has no size, and no `qubits` resource gives the program's qubits [QE07]");
                if (const auto* message = std::get_if<std::string>(&*size)) return fail(*message);
                auto count = read_whole_count(finite_number(std::get<double>(*size)), context);
                if (!count) return fail(count.error());
                const std::string& direction = port["direction"].get_ref<const std::string&>();
                // A through port counts on both sides. With input 3, through 2 and output 4, in is
                // 5 and out is 6, so the program is given 6 qubits. The sums saturate and do not
                // wrap.
                if (direction != "output") in = sat_add(in, *count);
                if (direction != "input") out = sat_add(out, *count);
            }
        }
        qubits = std::max(in, out);
    }

    const std::uint64_t r = rotations.value_or(0);
    // With no depth given, every rotation is taken to have a layer of its own, the largest depth
    // the check below allows: 10 rotations give a depth of 10, and the result is marked as left
    // out.
    const std::uint64_t d = depth.value_or(r);
    if (d == 0 && r != 0) {
        return fail("the routine has rotations and a rotation_depth of 0: give the layers holding a rotation, at least 1 [QE07]");
    }
    // A layer holds at least one rotation, so there cannot be more layers than rotations. A
    // positive depth without any rotations is refused here too.
    if (d > r) {
        return fail("rotation_depth " + std::to_string(d) + " is more than the routine's " + std::to_string(r) +
                    " rotations [QE07]");
    }
    declared.qubits = *qubits;
    declared.t_gates = t.value_or(0);
    declared.toffolis = toffolis.value_or(0);
    declared.measurements = measurements.value_or(0);
    declared.rotations = r;
    declared.rotation_depth = d;
    declared.rotation_depth_left_out = !depth && r != 0;
    return declared;
}

// The count rows use names that count_name knows, so routine_counts can read the document back.
// The two optional rows of type other, depth and t_depth, would be listed there as not read.
// Members keep the order in which they are set, because Json is an ordered type.
Json write_routine_document(const CountOutcome& counts, std::string_view name) {
    const LogicalTally& tally = counts.tally;
    Json resources = Json::array();
    const auto row = [&](const char* row_name, const char* type, std::uint64_t value) {
        Json resource = Json::object();
        resource["name"] = row_name;
        resource["type"] = type;
        resource["value"] = value;
        resources.push_back(std::move(resource));
    };
    row("T_gates", "additive", tally.t_gates);
    if (counts.depth) row("depth", "other", *counts.depth);
    row("measurements", "additive", tally.measurements);
    row("qubits", "qubits", tally.logical_qubits);
    row("rotation_depth", "additive", tally.rotation_layers);
    row("rotations", "additive", tally.rotations);
    if (counts.t_depth) row("t_depth", "other", *counts.t_depth);
    row("toffs", "additive", tally.toffolis);

    Json estimate = Json::object();
    estimate["format"] = "vop.rodavar.estimate/1";
    estimate["origin"] = counts.origin;
    estimate["digest"] = hex_digest(counts.digest);
    estimate["ancillas"] = counts.ancillas;
    estimate["rotation_t"] = counts.rotation_t;
    // The figure is null when there are no rotations to share the error, and also when it is not
    // finite, as JSON has no infinity or NaN.
    estimate["epsilon_each"] = tally.rotations != 0 && std::isfinite(counts.each) ? Json(counts.each) : Json(nullptr);
    const Json* bound = resources_member(counts.counts, "bound");
    estimate["bound"] = bound ? *bound : Json(nullptr);
    Json meta = Json::object();
    meta["vop.rodavar.estimate"] = std::move(estimate);

    Json port = Json::object();
    port["name"] = "q";
    port["direction"] = "through";
    // The qubits row above takes precedence over port sizes on reading, so this size does not
    // decide the count there.
    port["size"] = counts.qubits;
    Json program = Json::object();
    program["name"] = identifier_name(name);
    program["ports"] = Json::array({std::move(port)});
    program["resources"] = std::move(resources);
    program["meta"] = std::move(meta);

    Json document = Json::object();
    document["version"] = "v1";
    document["program"] = std::move(program);
    return document;
}

}  // namespace vop::estimate
