// The options a method reads, each with its kind; a value of another kind is refused rather
// than run as the default.
#include "catalog/job_options.hpp"

#include <string>

#include "json/json_write.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::run {

namespace {

enum class OptionKind { Whole, Number, Boolean };

struct OptionRule {
    const char* name;
    OptionKind kind;
    const char* example;  // a value of the kind, in the message
};

// The options the circuit methods read (their meanings are in the method catalogue).
constexpr OptionRule job_option_rules[] = {
    {"fusion", OptionKind::Whole, "3"},          {"max_bond", OptionKind::Whole, "64"},
    {"path_restarts", OptionKind::Whole, "8"},   {"trajectories", OptionKind::Whole, "1000"},
    {"memory_gb", OptionKind::Whole, "8"},       {"max_weight", OptionKind::Whole, "8"},
    {"max_terms", OptionKind::Whole, "100000"},  {"terms", OptionKind::Whole, "1000"},
    {"cutoff", OptionKind::Number, "1e-12"},     {"threshold", OptionKind::Number, "1e-5"},
    {"epsilon", OptionKind::Number, "0.01"},     {"confidence", OptionKind::Number, "0.95"},
    {"ladder", OptionKind::Boolean, "true"},
};

bool job_option_holds(const OptionRule& rule, const Json& value) {
    switch (rule.kind) {
        case OptionKind::Whole: return whole_number(value).has_value();
        case OptionKind::Number: return value.is_number();
        case OptionKind::Boolean: return value.is_boolean();
    }
    return false;
}

std::string job_option_takes(const OptionRule& rule) {
    switch (rule.kind) {
        case OptionKind::Whole: return std::string("a whole number such as ") + rule.example;
        case OptionKind::Number: return std::string("a number such as ") + rule.example;
        case OptionKind::Boolean: break;
    }
    return "true or false";
}

Error job_option_refused(std::string message) { return fail(qasm::with_code("J003", std::move(message))); }

}  // namespace

Status check_option_kinds(const Json* options) {
    if (options == nullptr || options->is_null()) return {};
    if (!options->is_object()) {
        return job_option_refused("\"options\" is an object of the method's options, such as {\"max_bond\": 128}, not " +
                                  compact_json_text(*options));
    }
    for (const OptionRule& rule : job_option_rules) {
        const auto it = options->find(rule.name);
        if (it == options->end() || it->is_null() || job_option_holds(rule, *it)) continue;
        return job_option_refused(std::string("options.") + rule.name + " is " + job_option_takes(rule) + ", not " +
                                  compact_json_text(*it));
    }
    return {};
}

}  // namespace vop::run
