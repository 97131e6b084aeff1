// The options a job's methods read, each with its kind and range: an object, each member a
// method reads holding its kind and lying in its range. A member that is null counts as absent
// and a name no method reads is left alone, so a request written for another build still runs;
// "controls" is read by the job check itself. A value of another kind, or out of range, is
// refused rather than run as the default or clamped to the range.
#pragma once

#include <span>

#include "catalog/run_method.hpp"

namespace vop::run {

enum class JobOptionKind { Whole, Number, Boolean };

struct JobOptionRule {
    const char* name;
    JobOptionKind kind;
    const char* example;  // a value of the kind, in the message
    double least;         // the range, both ends taken; a boolean has none
    double most;          // infinity: no upper end
};

// Every option the circuit methods read.
std::span<const JobOptionRule> job_option_rules();

// Nothing when `options` (the request's member, or null when absent) is of the kinds and ranges
// above; else the refusal naming the first member that is not and what it takes, with J003.
Status check_option_kinds(const Json* options);

}  // namespace vop::run
