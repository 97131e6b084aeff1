// The options a method reads, each with its kind and range; a value of another kind, or out of
// range, is refused rather than run as the default or as the nearest end of the range.
#include "catalog/job_options.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "core/double_text.hpp"
#include "json/json_write.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::run {

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

// The options the circuit methods read (their meanings are in the method catalogue); the
// ranges are those the methods run: fusion and max_bond as the state vector and the matrix
// product state hold them, trajectories up to the noisy stabilizer's frames (the trajectories
// method itself runs at most a million), epsilon and confidence checked where they are read.
constexpr JobOptionRule job_option_table[] = {
    {"fusion", JobOptionKind::Whole, "3", 1, 5},
    {"max_bond", JobOptionKind::Whole, "64", 1, 256},
    {"path_restarts", JobOptionKind::Whole, "8", 1, 64},
    {"trajectories", JobOptionKind::Whole, "1000", 1, 10000000},
    {"memory_gb", JobOptionKind::Whole, "8", 0, unbounded},
    {"max_weight", JobOptionKind::Whole, "8", 0, 4294967295.0},
    {"max_terms", JobOptionKind::Whole, "100000", 1, unbounded},
    {"terms", JobOptionKind::Whole, "1000", 1, 100000000},
    {"cutoff", JobOptionKind::Number, "1e-12", 0, 0.01},
    {"threshold", JobOptionKind::Number, "1e-5", 0, 1},
    {"epsilon", JobOptionKind::Number, "0.01", -unbounded, unbounded},
    {"confidence", JobOptionKind::Number, "0.95", -unbounded, unbounded},
    {"ladder", JobOptionKind::Boolean, "true", 0, 0},
};

bool job_option_holds(const JobOptionRule& rule, const Json& value) {
    switch (rule.kind) {
        case JobOptionKind::Whole: return whole_number(value).has_value();
        case JobOptionKind::Number: return value.is_number();
        case JobOptionKind::Boolean: return value.is_boolean();
    }
    return false;
}

bool job_option_in_range(const JobOptionRule& rule, const Json& value) {
    if (rule.kind == JobOptionKind::Boolean) return true;
    const double v = rule.kind == JobOptionKind::Whole ? static_cast<double>(*whole_number(value)) : value.get<double>();
    return v >= rule.least && v <= rule.most;
}

std::string job_option_bound_text(const JobOptionRule& rule, double bound) {
    if (rule.kind == JobOptionKind::Whole) return std::to_string(static_cast<std::uint64_t>(bound));
    return double_plain_text(bound);
}

const char* job_option_kind_text(const JobOptionRule& rule) {
    return rule.kind == JobOptionKind::Whole ? "a whole number" : "a number";
}

std::string job_option_takes(const JobOptionRule& rule) {
    if (rule.kind == JobOptionKind::Boolean) return "true or false";
    return std::string(job_option_kind_text(rule)) + " such as " + rule.example;
}

std::string job_option_range(const JobOptionRule& rule) {
    const std::string kind = job_option_kind_text(rule);
    if (std::isinf(rule.most)) return kind + " of at least " + job_option_bound_text(rule, rule.least);
    return kind + " from " + job_option_bound_text(rule, rule.least) + " to " + job_option_bound_text(rule, rule.most);
}

Error job_option_refused(std::string message) { return fail(qasm::with_code("J003", std::move(message))); }

}  // namespace

std::span<const JobOptionRule> job_option_rules() { return job_option_table; }

Status check_option_kinds(const Json* options) {
    if (options == nullptr || options->is_null()) return {};
    if (!options->is_object()) {
        return job_option_refused("\"options\" is an object of the method's options, such as {\"max_bond\": 128}, not " +
                                  compact_json_text(*options));
    }
    for (const JobOptionRule& rule : job_option_table) {
        const auto it = options->find(rule.name);
        if (it == options->end() || it->is_null()) continue;
        if (!job_option_holds(rule, *it)) {
            return job_option_refused(std::string("options.") + rule.name + " is " + job_option_takes(rule) + ", not " +
                                      compact_json_text(*it));
        }
        if (!job_option_in_range(rule, *it)) {
            return job_option_refused(std::string("options.") + rule.name + " is " + job_option_range(rule) + ", not " +
                                      compact_json_text(*it));
        }
    }
    return {};
}

}  // namespace vop::run
