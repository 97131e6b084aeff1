// The memory a job's answer takes beyond its plan: five byte figures estimated from the request,
// the checked job and its plan before anything runs. Every figure saturates at 2^64 - 1.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "catalog/run_method.hpp"

namespace vop::planner {

// In this order: the counts map, checking the job's intents, the program's diagnostics,
// a reserved figure (0 here), and the rest of the answer document with its slack.
struct AnswerMemory {
    std::uint64_t counts = 0;
    std::uint64_t verdict = 0;
    std::uint64_t diagnostics = 0;
    std::uint64_t reserved = 0;
    std::uint64_t document = 0;

    std::uint64_t total() const;
    friend bool operator==(const AnswerMemory&, const AnswerMemory&) = default;
};

// A plan alone (a contract's route choice, or a method that gives no figures), or a plan with
// the memory of its answer.
enum class PlannedKind : std::uint8_t { PlanOnly = 0, WithAnswerMemory = 1 };

struct PlannedJob {
    run::Plan plan;
    PlannedKind kind = PlannedKind::WithAnswerMemory;
    AnswerMemory answer;
};

AnswerMemory answer_memory(const nlohmann::ordered_json& request, const run::CircuitJob& job, const run::Plan& plan);

}  // namespace vop::planner
