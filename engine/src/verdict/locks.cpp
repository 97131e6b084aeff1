/*
 * Parses the arguments once, picks one of three answers by name and writes the JSON it gets back
 * as compact text. All three find held lines or rules through the readers of lock_request: one
 * lists the held regions and the operations on them, one gathers the texts and rules for
 * check_proposal, and one words the rules as sentences. An error from a reader is returned as it
 * stands, and nothing is kept between calls.
 */
#include "verdict/locks.hpp"

#include <algorithm>

#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "qasm/elab.hpp"
#include "verdict/proposal.hpp"

namespace vop::verdict {
namespace {

// A missing member and one that is not text give the same message, such as "check: give
// "proposed"".
Result<std::string> required_text(const Json& args, const std::string& op, const char* member) {
    if (args.is_object()) {
        if (auto found = args.find(member); found != args.end() && found->is_string()) return found->get<std::string>();
    }
    return fail(op + ": give \"" + member + "\"");
}

// args' "locks": absent or null gives the defaults.
Result<Locks> read_locks_member(const Json& args) {
    if (!args.is_object()) return Locks{};
    auto found = args.find("locks");
    if (found == args.end() || found->is_null()) return Locks{};
    return read_locks(*found);
}

// Each region becomes a pair of line numbers, so {2, 5} and {7, 9} give [[2,5],[7,9]].
Json regions_json(const std::vector<LockRegion>& regions) {
    Json held = Json::array();
    for (const LockRegion& region : regions) held.push_back(Json::array({region.first, region.last}));
    return held;
}

// Regions come from the text alone, so they are answered even when the program does not read. In
// that case "ops" is null, whereas an empty list means that it read and no operation lies on a
// held line.
Result<Json> held(const Json& args, const std::string& op) {
    auto source = required_text(args, op, "source");
    if (!source) return std::move(source).take_error();
    const std::vector<LockRegion> regions = lock_regions(*source);
    auto inputs = read_inputs_member(args, op);
    if (!inputs) return std::move(inputs).take_error();
    Json ops = nullptr;
    if (auto program = qasm::qasm_read_with_inputs(*source, *inputs)) {
        ops = Json::array();
        // The shorter length bounds the loop, so an operation without a recorded line is not
        // looked up.
        const std::size_t steps = std::min(program->ops.size(), program->op_lines.size());
        for (std::size_t i = 0; i < steps; ++i) {
            const std::uint64_t line = program->op_lines[i];
            // Regions are in text order and never overlap: the first one ending at or after the line.
            auto region = std::lower_bound(regions.begin(), regions.end(), line,
                                           [](const LockRegion& r, std::uint64_t l) { return r.last < l; });
            if (region != regions.end() && region->first <= line) ops.push_back(i);
        }
    }
    Json answer = Json::object();
    answer["held"] = regions_json(regions);
    answer["ops"] = std::move(ops);
    return answer;
}

// Members are read in a fixed order, so with several wrong ones the caller hears of the base
// first, then the proposal, the locks and the inputs.
Result<Json> check(const Json& args, const std::string& op) {
    auto base = read_base_member(args, op);
    if (!base) return std::move(base).take_error();
    auto proposed = required_text(args, op, "proposed");
    if (!proposed) return std::move(proposed).take_error();
    auto rules = read_locks_member(args);
    if (!rules) return std::move(rules).take_error();
    auto inputs = read_inputs_member(args, op);
    if (!inputs) return std::move(inputs).take_error();
    return check_proposal(*base, *proposed, *rules, *inputs);
}

// Reads the locks before the base, so bad rules are reported even when the base is missing too.
// Each sentence appears only if its rule is set.
Result<Json> brief(const Json& args, const std::string& op) {
    auto rules = read_locks_member(args);
    if (!rules) return std::move(rules).take_error();
    auto base = read_base_member(args, op);
    if (!base) return std::move(base).take_error();
    const std::vector<LockRegion> regions = lock_regions(*base);

    Json sentences = Json::array();
    if (!regions.empty()) {
        std::string lines;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            // Regions {2, 5} and {7, 9} are written "2 to 5, 7 to 9".
            lines += (i ? ", " : "") + std::to_string(regions[i].first) + " to " + std::to_string(regions[i].last);
        }
        sentences.push_back("Leave the lines between `// @lock` and `// @unlock` exactly as they are, the comments "
                            "included (lines " + lines + ").");
    }
    if (rules->region) {
        sentences.push_back("Change only lines " + std::to_string(rules->region->first) + " to " +
                            std::to_string(rules->region->second) + "; every other line stays as it is.");
    }
    // An absent gate list sets no limit and adds no sentence. Names go through gate_name_set, so "
    // CX" and "cx" are listed once, as "cx".
    if (rules->gates) sentences.push_back("Use only these gates in what you add: " + joined_names(gate_name_set(*rules->gates)) + ".");
    if (rules->qubits) sentences.push_back("Keep the qubit declarations as they are.");
    if (!rules->avoid_gates.empty()) {
        sentences.push_back("Add none of these gates: " + joined_names(gate_name_set(rules->avoid_gates)) + ".");
    }
    for (const std::string& entry : rules->avoid_text) {
        sentences.push_back("Add no line holding `" + normalise_white_space(entry) + "`.");
    }
    // Taken before the list is moved into the answer, since the move empties `sentences`.
    const bool none = sentences.empty();
    Json answer = Json::object();
    answer["rules"] = std::move(sentences);
    answer["none"] = none;
    return answer;
}

}  // namespace

// The arguments are parsed before the name is looked at, so text that is not JSON is reported even
// for an unknown name.
Result<std::string> locks(const std::string& name, std::string_view args) {
    auto value = read_json_text(args);
    if (!value) return fail(name + ": the arguments are not JSON: " + value.error());
    // A placeholder: each known name assigns its own answer, and an unknown one returns before
    // this is read.
    Result<Json> answer = fail("");
    if (name == "held") {
        answer = held(*value, name);
    } else if (name == "check") {
        answer = check(*value, name);
    } else if (name == "brief") {
        answer = brief(*value, name);
    } else {
        return fail(name + ": no such call on the rules");
    }
    if (!answer) return std::move(answer).take_error();
    return compact_json_text(*answer);
}

}  // namespace vop::verdict
