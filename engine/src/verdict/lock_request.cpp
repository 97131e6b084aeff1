/*
 * Reads what a caller sends about edit locks and turns it into plain values: held regions from
 * marker lines in a text, rules from an object or a positional list, and program inputs by name.
 * Both forms of the rules go through one member reader, so they accept the same values and word
 * their errors alike. The first value of the wrong type ends the reading with a message naming its
 * place, what was found and what was expected.
 */
#include "verdict/lock_request.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/line_diff.hpp"
#include "core/unicode_props.hpp"

namespace vop::verdict {
namespace {

// The order is the meaning of the list form: item i is read as the member named here at i. The
// object form is read in this order too, so it decides which of two bad members is reported. The
// message in read_locks repeats the count and the names and must change with it.
constexpr std::array<const char*, 5> positions{"gates", "qubits", "avoid_gates", "avoid_text", "region"};

// Words a value for an error message. The JSON library keeps parsed whole numbers of 0 or more as
// unsigned, so 3 becomes "the whole number 3", while -3 and 2.5 become "the number -3" and "the
// number 2.5".
std::string kind_of(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_unsigned: return "the whole number " + value.dump();
        case Json::value_t::number_integer: return "the number " + value.dump();
        default: return "the number " + value.dump();
    }
}

// For example, a null second gate gives "gates[1]: found null where a text was expected".
std::string found_where(const Json& value, const std::string& place, const std::string& expected) {
    return place + ": found " + kind_of(value) + " where " + expected + " was expected";
}

Result<std::vector<std::string>> text_list(const Json& value, const std::string& place) {
    if (!value.is_array()) return fail(found_where(value, place, "a list of texts"));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) {
            return fail(found_where(value[i], place + "[" + std::to_string(i) + "]", "a text"));
        }
        out.push_back(value[i].get<std::string>());
    }
    return out;
}

// Null leaves "gates" and "region" unset, which means no limit. The avoid lists and "qubits" have
// no unset state, so null is an error for them.
Status read_member(Locks& locks, const std::string& key, const Json& value) {
    if (key == "gates") {
        if (value.is_null()) return {};
        auto list = text_list(value, key);
        if (!list) return std::move(list).take_error();
        locks.gates = std::move(*list);
    } else if (key == "avoid_gates" || key == "avoid_text") {
        auto list = text_list(value, key);
        if (!list) return std::move(list).take_error();
        (key == "avoid_gates" ? locks.avoid_gates : locks.avoid_text) = std::move(*list);
    } else if (key == "qubits") {
        if (!value.is_boolean()) return fail(found_where(value, key, "true or false"));
        locks.qubits = value.get<bool>();
    } else if (key == "region") {
        if (value.is_null()) return {};
        if (!value.is_array() || value.size() != 2) return fail(found_where(value, key, "a list of two whole numbers"));
        for (std::size_t i = 0; i < 2; ++i) {
            // The unsigned test turns away negative numbers and fractions; the order of the two
            // ends is tested in read_locks.
            if (!value[i].is_number_unsigned()) {
                return fail(found_where(value[i], "region[" + std::to_string(i) + "]", "a whole number of 0 or more"));
            }
        }
        locks.region = std::make_pair(value[0].get<std::uint64_t>(), value[1].get<std::uint64_t>());
    }
    return {};
}

}  // namespace

std::vector<LockRegion> lock_regions(std::string_view text) {
    std::vector<LockRegion> regions;
    std::uint64_t line = 0;
    std::uint64_t open = 0;  // the line of the lock being read; 0 outside one
    // Lines as the program reader ends them, so a held line is the line it reads.
    for (const std::string_view piece : split_lines(text)) {
        ++line;
        const std::string_view trimmed = trim_white_space(piece);
        if (open == 0) {
            if (trimmed.starts_with("// @lock")) open = line;
        } else if (trimmed.starts_with("// @unlock")) {
            regions.push_back(LockRegion{open, line});
            open = 0;
        }
    }
    if (open != 0) regions.push_back(LockRegion{open, line});
    return regions;
}

Result<Locks> read_locks(const Json& value) {
    Locks locks;
    if (value.is_object()) {
        // Only known keys are looked up, so other members of the object are ignored and missing
        // ones keep their defaults.
        for (const char* key : positions) {
            if (auto found = value.find(key); found != value.end()) {
                if (auto read = read_member(locks, key, *found); !read) return fail("not the rules: " + read.error());
            }
        }
    } else if (value.is_array()) {
        if (value.size() > positions.size()) {
            return fail("not the rules: found a list of " + std::to_string(value.size()) +
                        " where at most 5 (gates, qubits, avoid_gates, avoid_text, region) were expected");
        }
        // A shorter list is allowed; the positions it does not reach keep their defaults.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto read = read_member(locks, positions[i], value[i]); !read) return fail("not the rules: " + read.error());
        }
    } else {
        return fail("not the rules: " + found_where(value, "the rules", "an object"));
    }
    // Tested after both forms have been read, so one rule covers them: [4, 4] is a single line,
    // while [0, 3] and [5, 4] are refused.
    if (locks.region && (locks.region->first < 1 || locks.region->first > locks.region->second)) {
        return fail("region [" + std::to_string(locks.region->first) + ", " + std::to_string(locks.region->second) +
                    "]: lines count from 1, the first no later than the last");
    }
    return locks;
}

std::vector<std::string> gate_name_set(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        std::string lowered(trim_white_space(name));
        for (char& c : lowered) {
            // Only the bytes of A to Z change, so the bytes of other UTF-8 characters stay as they
            // were.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (!lowered.empty()) out.push_back(std::move(lowered));
    }
    std::sort(out.begin(), out.end());
    // std::unique drops only equal neighbours, so the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Result<std::string> read_base_member(const Json& args, const std::string& command) {
    if (args.is_object()) {
        if (auto found = args.find("base"); found != args.end() && found->is_string()) return found->get<std::string>();
    }
    return fail(command + ": give \"base\"");
}

Result<qasm::ProgramInputs> read_inputs_value(const Json& value) {
    if (!value.is_object()) return fail(found_where(value, "inputs", "an object"));
    qasm::ProgramInputs inputs;
    for (const auto& [name, item] : value.items()) {
        // An unsigned value may exceed the signed range, so it is compared before the conversion:
        // 9223372036854775807 fits and 9223372036854775808 is refused. A number written 2.0 is a
        // fraction type to the JSON library and is refused too.
        const bool fits = item.is_number_integer() &&
                          (!item.is_number_unsigned() ||
                           item.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        if (!fits) return fail(found_where(item, name, "a signed 64-bit whole number"));
        inputs[name] = item.get<std::int64_t>();
    }
    return inputs;
}

Result<qasm::ProgramInputs> read_inputs_member(const Json& args, const std::string& command) {
    if (!args.is_object()) return qasm::ProgramInputs{};
    auto found = args.find("inputs");
    if (found == args.end() || found->is_null()) return qasm::ProgramInputs{};
    auto inputs = read_inputs_value(*found);
    // The command goes in front, as in "held: inputs: n: found a text where a signed 64-bit whole
    // number was expected".
    if (!inputs) return fail(command + ": inputs: " + inputs.error());
    return inputs;
}

}  // namespace vop::verdict
