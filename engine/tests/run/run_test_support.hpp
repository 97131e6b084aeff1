// Shared helpers of the run-method tests: a checked job made straight from program text.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "catalog/run_method.hpp"
#include "qasm/elab.hpp"

namespace run_test {

inline vop::run::CircuitJob job_of(std::string_view text, std::uint64_t shots = 0, bool whole = false) {
    auto program = vop::qasm::qasm_front_end(text, {}, whole);
    EXPECT_TRUE(program.ok()) << (program.ok() ? "" : vop::qasm::diagnostic_text(program.diagnostic()));
    vop::run::CircuitJob job;
    if (program.ok()) job.program = std::move(program).value();
    job.shots = shots;
    return job;
}

}  // namespace run_test
