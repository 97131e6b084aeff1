// `instantiate` as the tests read it: the written text, or the failure text.
#pragma once

#include <string>

#include "qasm/unroll.hpp"

namespace unroll_test {

inline std::string instantiate(const std::string& text, const vop::qasm::ProgramInputs& inputs = {}) {
    auto written = vop::qasm::qasm_instantiate(text, inputs);
    return written ? *written : written.error();
}

struct Case {
    const char* text;
    vop::qasm::ProgramInputs inputs;
    const char* expected;  // the written text, or the failure text
};

}  // namespace unroll_test
