// What one error-correction call may spend: the job's memory budget, a fixed work budget for a
// decode's shots, and a stop the user may ask for while it runs (the desktop's `cancel`). The
// circuit-level work is planned against the budgets before its decoders are built, from the sizes of the circuit and the model, and
// refused up front when it would not fit; the shot loops look at the stop once per shot, so a
// stopped call ends within one shot's decoding and answers "cancelled".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/result.hpp"
#include "sim/detector/circuit.hpp"
#include "sim/detector/unroll.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::qec {

struct QecBounds {
    std::uint64_t job_bytes = ~std::uint64_t{0};
    std::function<bool()> stop_asked;  // empty: nobody can stop the call

    bool stopped() const { return stop_asked && stop_asked(); }
};

// The whole message of a call stopped by the user, as a stopped run answers.
inline const std::string cancelled_message = "cancelled";

// Bytes held while a circuit-level decoder decodes: the circuit (when there is one; counted as
// its builder counts it), its model, the decoder's tables and one shot's working space,
// estimated from their sizes.
std::uint64_t model_bytes(const detector::DetectorErrorModel& model);
std::uint64_t decoder_bytes(const std::string& decoder, const detector::DetectorErrorModel& model);

// The work of sampling and decoding `shots` shots with a circuit-level decoder, in steps of its
// inner loops (messages passed, words eliminated, edges relaxed), estimated from the model's
// sizes and its expected fired detectors a shot, saturating; the decoder's own build is
// counted once. An unknown decoder name costs nothing here: building it refuses it. A
// union-find step (an edge looked at, an event, a merge, a neighbour peeled: what its workspace
// counts) walks scattered memory and costs `union_find_step_cost` of the other decoders' steps,
// so one limit holds every decoder to about the same time.
inline constexpr std::uint64_t union_find_step_cost = 40;
std::uint64_t decode_work(const std::string& decoder, const detector::DetectorErrorModel& model, std::uint64_t shots);

// The most work one decode may plan, as a run has its work budget.
inline constexpr std::uint64_t decode_work_limit = 200000000000ull;

// Nothing when `bytes` fit the budget, else "{what}: about {bytes} bytes, and a job here takes
// at most {job_bytes}; {change}" with its code.
Status check_job_bytes(const std::string& what, std::uint64_t bytes, std::uint64_t job_bytes,
                       const std::string& change);

}  // namespace vop::qec
