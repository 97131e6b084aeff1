/*
 * Turns JSON into a `Spec` in two stages and gives a `Spec` its digest. The first stage looks at
 * shape alone: small readers each return a value or a `Problem`, and the first problem ends the
 * reading. The second, `check_specification`, looks at meaning, such as known measures, usable
 * weights, inputs that match the reference and a bounded number of sizes. It takes a plain `Spec`,
 * so `prepare_specification` applies the same rules to one that never was JSON.
 */
#include "discover/spec.hpp"

#include <algorithm>
#include <cmath>

#include "core/double_text.hpp"
#include "json/json_text.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "receipt/sealed_numbers.hpp"
#include "qasm/lex.hpp"

namespace vop::discover {

namespace {

// 2^53 - 1, or 9007199254740991: up to here a double holds each whole number apart from its
// neighbours.
constexpr std::int64_t kMaxSealed = (std::int64_t(1) << 53) - 1;

// A reading failure: the reader's problem text, before the "the specification: " prefix.
struct Problem {
    // The text becomes part of a message the user reads, so it names the field or the type
    // expected and not the place in the code.
    std::string text;
    bool whole = false;  // the whole message, without the prefix
};
template <class T>
using Read = ValueOr<T, Problem>;

Problem missing_field(std::string_view name) { return {"missing field `" + std::string(name) + "`"}; }
Problem wrong_type(const Json& v, std::string_view expected) { return {invalid_type_text(v, expected)}; }
Problem wrong_length(std::size_t n, std::string_view expected) {
    return {"invalid length " + std::to_string(n) + ", expected " + std::string(expected)};
}

Read<std::string> spec_string(const Json& v) {
    if (!v.is_string()) return wrong_type(v, "a string");
    return v.get<std::string>();
}

// An enumeration: its word, or a one-member object naming it with a null value.
Read<std::uint8_t> spec_variant(const Json& v, std::string_view a, std::string_view b, std::string_view type) {
    std::string word;
    if (v.is_string()) {
        word = v.get<std::string>();
    } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
        // The object form {"line": null} reads the same as the string "line"; an object with a
        // second member or another value is a type problem.
        word = v.begin().key();
    } else {
        return wrong_type(v, type);
    }
    if (word == a) return std::uint8_t{0};
    if (word == b) return std::uint8_t{1};
    return Problem{"unknown variant `" + word + "`, expected `" + std::string(a) + "` or `" + std::string(b) + "`"};
}

// The JSON library counts unsigned numbers as integers too and parses non-negative ones as
// unsigned, so both kinds must be handled. A fraction such as 2.5, or a whole number written as
// 3.0, is a type problem.
Read<std::int64_t> spec_i64(const Json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return Problem{invalid_value_text(v, "i64")};
        return static_cast<std::int64_t>(u);
    }
    return wrong_type(v, "i64");
}

Read<double> spec_f64(const Json& v) {
    if (!v.is_number()) return wrong_type(v, "f64");
    return v.get<double>();
}

// A negative whole number has the right type but a wrong value, and its message says so; a
// fraction is a type problem.
Read<std::uint64_t> spec_u64(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
        return Problem{invalid_value_text(v, "u64")};
    }
    return wrong_type(v, "u64");
}

Read<std::map<std::string, std::vector<std::int64_t>>> spec_inputs(const Json& v) {
    if (!v.is_object()) return wrong_type(v, "a map");
    std::map<std::string, std::vector<std::int64_t>> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_array()) return wrong_type(it.value(), "a sequence");
        std::vector<std::int64_t> values;
        for (const Json& item : it.value()) {
            // A whole number past 64 bits is past the bound a seal keeps as well: name that one.
            const bool past_64_bits = item.is_number_unsigned() ? item.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)
                                      : item.is_number_float()  ? std::isfinite(item.get<double>()) &&
                                                                     std::trunc(item.get<double>()) == item.get<double>() &&
                                                                     std::fabs(item.get<double>()) > static_cast<double>(kMaxSealed)
                                                                : false;
            // 9223372036854775808 arrives as unsigned and 1e20 as a double, and both are refused
            // here. A value such as 9007199254740993 still fits 64 bits, so it passes this test
            // and is refused by `check_specification`. Since earlier items were all pushed,
            // `values.size()` is the index of the one at fault.
            if (past_64_bits) {
                return Problem{"the specification's " + unsealable_number_text("inputs." + it.key() + "[" +
                                                                             std::to_string(values.size()) + "]"),
                               true};
            }
            auto n = spec_i64(item);
            if (!n) return n.error();
            values.push_back(*n);
        }
        out[it.key()] = std::move(values);
    }
    return out;
}

Read<std::map<std::string, double>> spec_cost(const Json& v) {
    if (!v.is_object()) return wrong_type(v, "a map");
    std::map<std::string, double> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        auto w = spec_f64(it.value());
        if (!w) return w.error();
        out[it.key()] = *w;
    }
    return out;
}

Read<std::vector<std::string>> spec_strings(const Json& v) {
    if (!v.is_array()) return wrong_type(v, "a sequence");
    std::vector<std::string> out;
    for (const Json& item : v) {
        auto s = spec_string(item);
        if (!s) return s.error();
        out.push_back(std::move(*s));
    }
    return out;
}

Read<std::pair<std::string, std::string>> spec_axes(const Json& v) {
    constexpr std::string_view pair = "an array of length 2";
    if (!v.is_array()) return wrong_type(v, pair);
    if (v.size() != 2) return wrong_length(v.size(), pair);
    auto a = spec_string(v[0]);
    if (!a) return a.error();
    auto b = spec_string(v[1]);
    if (!b) return b.error();
    return std::pair{std::move(*a), std::move(*b)};
}

// Null means the limit is not set, the same as leaving the member out.
Read<std::optional<std::uint64_t>> budget_u64(const Json& v) {
    if (v.is_null()) return std::optional<std::uint64_t>{};
    auto n = spec_u64(v);
    if (!n) return n.error();
    return std::optional<std::uint64_t>{*n};
}

Read<std::optional<double>> budget_f64(const Json& v) {
    if (v.is_null()) return std::optional<double>{};
    auto n = spec_f64(v);
    if (!n) return n.error();
    return std::optional<double>{*n};
}

Read<Budget> spec_budget(const Json& v) {
    Budget budget;
    // Shared by the object and the array form, which differ only in where the name comes from. A
    // name it does not know is ignored.
    const auto member = [&](std::string_view name, const Json& value) -> std::optional<Problem> {
        if (name == "evaluations") {
            auto n = budget_u64(value);
            if (!n) return n.error();
            budget.evaluations = *n;
        } else if (name == "seconds" || name == "joules") {
            auto n = budget_f64(value);
            if (!n) return n.error();
            (name == "seconds" ? budget.seconds : budget.joules) = *n;
        }
        return std::nullopt;
    };
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (auto p = member(it.key(), it.value())) return *p;
        }
        return budget;
    }
    if (v.is_array()) {
        // A shorter array leaves the remaining limits unset: [500] sets evaluations alone, and
        // [null, 30] sets only the seconds.
        if (v.size() > 3) return wrong_length(v.size(), "fewer elements in array");
        static const char* const names[] = {"evaluations", "seconds", "joules"};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (auto p = member(names[i], v[i])) return *p;
        }
        return budget;
    }
    return wrong_type(v, "struct Budget");
}

// The members of the table, in order; the array form takes them by position.
constexpr std::string_view spec_members[] = {"name", "gates", "task", "reference", "inputs",
                                              "connectivity", "cost", "axes", "budget"};
// `gates` stands fifth here and second above. The first seven are the ones the array form must
// give; `axes` and `budget` may be left off the end.
constexpr std::string_view positional[] = {"name",         "task", "reference", "inputs", "gates",
                                           "connectivity", "cost", "axes",      "budget"};

// Fills a `Spec` one member at a time, in whatever order they come. The flags record the members
// without a default; only the object form asks for them, since the array form can go by its
// length.
struct Reading {
    Spec spec;
    bool seen_name = false, seen_task = false, seen_reference = false, seen_inputs = false, seen_cost = false;

    // Returns nothing on success and the problem otherwise. A flag is set only after its value was
    // read, so a flagged member is present and well-formed.
    std::optional<Problem> take(std::string_view name, const Json& v) {
        if (name == "name") {
            auto s = spec_string(v);
            if (!s) return s.error();
            spec.name = std::move(*s);
            seen_name = true;
        } else if (name == "task") {
            auto t = spec_variant(v, "equivalent", "prepares", "enum Task");
            if (!t) return t.error();
            // The position of the matched word is cast straight to the enumeration, so the words
            // passed above must stand in the order of its enumerators. The same holds for the
            // connectivity below.
            spec.task = static_cast<Task>(*t);
            seen_task = true;
        } else if (name == "reference") {
            auto s = spec_string(v);
            if (!s) return s.error();
            spec.reference = std::move(*s);
            seen_reference = true;
        } else if (name == "inputs") {
            auto m = spec_inputs(v);
            if (!m) return m.error();
            spec.inputs = std::move(*m);
            seen_inputs = true;
        } else if (name == "gates") {
            if (v.is_null()) {
                // Null lifts the gate restriction, whereas an empty array is kept as a list
                // without gates.
                spec.gates.reset();
            } else {
                auto g = spec_strings(v);
                if (!g) return g.error();
                spec.gates = std::move(*g);
            }
        } else if (name == "connectivity") {
            auto c = spec_variant(v, "all", "line", "enum Connectivity");
            if (!c) return c.error();
            spec.connectivity = static_cast<Connectivity>(*c);
        } else if (name == "cost") {
            auto c = spec_cost(v);
            if (!c) return c.error();
            spec.cost = std::move(*c);
            seen_cost = true;
        } else if (name == "axes") {
            auto a = spec_axes(v);
            if (!a) return a.error();
            spec.axes = std::move(*a);
        } else if (name == "budget") {
            auto b = spec_budget(v);
            if (!b) return b.error();
            spec.budget = *b;
        }
        return std::nullopt;
    }

    // Names one field at a time, in this fixed order, whatever the order in the JSON.
    std::optional<Problem> missing() const {
        if (!seen_name) return missing_field("name");
        if (!seen_task) return missing_field("task");
        if (!seen_reference) return missing_field("reference");
        if (!seen_inputs) return missing_field("inputs");
        if (!seen_cost) return missing_field("cost");
        return std::nullopt;
    }
};

Read<Spec> read_spec_value(const Json& value) {
    Reading reading;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool known = std::find(std::begin(spec_members), std::end(spec_members), it.key()) !=
                               std::end(spec_members);
            // Unknown members are passed over without a look at their values, so a document may
            // carry extra ones.
            if (!known) continue;
            if (auto p = reading.take(it.key(), it.value())) return *p;
        }
        if (auto p = reading.missing()) return *p;
        return std::move(reading.spec);
    }
    if (value.is_array()) {
        const std::size_t n = value.size();
        // Checked before the loop, which would otherwise index past the end of `positional`.
        if (n > 9) return wrong_length(n, "fewer elements in array");
        for (std::size_t i = 0; i < n; ++i) {
            if (auto p = reading.take(positional[i], value[i])) return *p;
        }
        // Comes after the values are read, so a wrong type in a short array is reported before its
        // length.
        if (n < 7) return wrong_length(n, "struct Spec with 9 elements");
        return std::move(reading.spec);
    }
    return wrong_type(value, "struct Spec");
}

std::string measure_list() {
    std::string out;
    for (std::string_view m : discovery_measures()) {
        if (!out.empty()) out += ", ";
        out += m;
    }
    return out;
}

// The decimal text of a product of list lengths, exact however large: base 1e9 limbs.
std::string exact_product_text(const std::vector<std::uint64_t>& factors, bool& above_64) {
    // Lowest limb first, each below 1e9. For 40000 times 50000 the limb becomes 0 with a carry of
    // 2, giving {0, 2} and the text "2000000000". The 128-bit product keeps a limb times a 64-bit
    // factor from overflowing. Factors must not be zero, which the caller ensures by refusing
    // empty lists first.
    std::vector<std::uint64_t> limbs{1};
    constexpr std::uint64_t base = 1000000000;
    for (std::uint64_t f : factors) {
        unsigned __int128 carry = 0;
        for (auto& limb : limbs) {
            const unsigned __int128 v = static_cast<unsigned __int128>(limb) * f + carry;
            limb = static_cast<std::uint64_t>(v % base);
            carry = v / base;
        }
        while (carry != 0) {
            limbs.push_back(static_cast<std::uint64_t>(carry % base));
            carry /= base;
        }
    }
    // With factors above zero, a second limb exists only when the product is at least 1e9, so the
    // limb count alone settles the large cases.
    above_64 = limbs.size() > 1 || limbs[0] > 64;
    std::string out = std::to_string(limbs.back());
    // Starts at the limb below the highest, which was written without padding. Each lower limb
    // fills nine digits, so 5 is written as "000000005".
    for (std::size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        out += std::string(9 - part.size(), '0') + part;
    }
    return out;
}

// Keeps a name with odd characters readable on one line of a message. Bytes from 0x80 up pass
// unchanged, so UTF-8 text stays whole.
void append_escaped_name(std::string& out, std::string_view name) {
    out += '"';
    for (unsigned char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\u{";
            if (c >= 16) out += hex[c >> 4];
            out += hex[c & 15];
            out += '}';
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace

// The list that cost weights and axes are checked against; its order is the order in which
// refusals print the measures.
const std::vector<std::string_view>& discovery_measures() {
    static const std::vector<std::string_view> measures = {
        "qubits", "gates", "one_qubit", "two_qubit", "three_qubit", "t_count", "non_clifford", "depth",
        "two_qubit_depth"};
    return measures;
}

bool is_measure(std::string_view name) {
    for (std::string_view m : discovery_measures()) {
        if (m == name) return true;
    }
    return false;
}

// Takes the names by value because it sorts them and drops repeats: n, m, n gives {"m", "n"}, and
// no names give {}.
std::string name_set_text(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string out = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        append_escaped_name(out, names[i]);
    }
    return out + "}";
}

// Shape problems get the prefix unless they are marked `whole`, while `check_specification` words
// its refusals in full.
Result<Spec> read_specification(const Json& value) {
    auto read = read_spec_value(value);
    if (!read) return fail(read.error().whole ? read.error().text : "the specification: " + read.error().text);
    if (auto checked = check_specification(*read); !checked) return fail(checked.error());
    return std::move(read).value();
}

// Stops at the first rule broken, in the order input values, cost, axes, input names, number of
// sizes. Names are compared before the lists are counted, so a misspelt input is reported as such.
Status check_specification(const Spec& spec) {
    // The digest writes numbers as doubles: an input value past 2^53 would share it with its
    // neighbours, and an archive of one would pass for the other's.
    for (const auto& [name, values] : spec.inputs) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::int64_t v = values[i];
            if (v > kMaxSealed || v < -kMaxSealed) {
                return fail("the specification's " + unsealable_number_text("inputs." + name + "[" + std::to_string(i) + "]"));
            }
        }
    }
    if (spec.cost.empty()) return fail("the specification gives no cost: weigh at least one measure");
    for (const auto& [name, weight] : spec.cost) {
        if (!is_measure(name)) {
            return fail("the cost names `" + name + "`, which is not a measure; the measures are " + measure_list());
        }
        // The finite test is needed beside the comparison, since NaN is not less than 0 and would
        // pass it. A weight of 0 is allowed.
        if (!std::isfinite(weight) || weight < 0) {
            return fail("the cost's weight on `" + name + "` is " + double_plain_text(weight) +
                        "; a weight is a finite number, 0 or more");
        }
    }
    for (const std::string* axis : {&spec.axes.first, &spec.axes.second}) {
        if (!is_measure(*axis)) {
            return fail("the axis `" + *axis + "` is not a measure; the measures are " + measure_list());
        }
    }
    auto declared = qasm::integer_inputs(spec.reference);
    if (!declared) return fail("the reference: " + declared.error());
    // Map keys come out sorted and unique, so only the reference's names need sorting before the
    // two lists can be compared as sets.
    std::vector<std::string> given;
    for (const auto& [name, values] : spec.inputs) given.push_back(name);
    std::vector<std::string> taken = *declared;
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    if (taken != given) {
        return fail("the reference takes inputs " + name_set_text(taken) + ", and the specification gives values for " +
                    name_set_text(given));
    }
    // Without inputs there is one size, and nothing to count.
    if (spec.inputs.empty()) return {};
    std::vector<std::uint64_t> lengths;
    for (const auto& [name, values] : spec.inputs) {
        if (values.empty()) return fail("the specification checks no size: give each input at least one value");
        lengths.push_back(values.size());
    }
    bool above = false;
    const std::string product = exact_product_text(lengths, above);
    // Lists of 8 and 8 values make 64 sizes and pass; 8 and 9 make 72 and are refused. Repeated
    // values count here, although preparation drops them later.
    if (above) return fail("the specification checks " + product + " sizes; at most 64");
    return {};
}

// Takes the specification as written: reordering an input's values or changing the case of a gate
// name gives another digest. An archive and its seals are tied to this value, so a change to the
// members or words written here would change the digest of existing specifications.
std::string specification_digest(const Spec& spec) {
    Json doc = Json::object();
    doc["name"] = spec.name;
    doc["task"] = spec.task == Task::prepares ? "prepares" : "equivalent";
    doc["reference"] = spec.reference;
    Json inputs = Json::object();
    for (const auto& [name, values] : spec.inputs) inputs[name] = values;
    doc["inputs"] = std::move(inputs);
    // Left out when unset, so no restriction and an empty list have different digests.
    if (spec.gates) doc["gates"] = *spec.gates;
    doc["connectivity"] = spec.connectivity == Connectivity::line ? "line" : "all";
    Json cost = Json::object();
    for (const auto& [name, weight] : spec.cost) cost[name] = weight;
    doc["cost"] = std::move(cost);
    doc["axes"] = Json::array({spec.axes.first, spec.axes.second});
    // Written empty whatever the budget is, so specifications that differ only in their budget
    // share a digest.
    doc["budget"] = Json::object();
    return hex_digest(blake3(canonical_json(doc)));
}

}  // namespace vop::discover
