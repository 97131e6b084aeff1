// What a compile answers: the compiled program, its OpenQASM 3 text, the circuit after each pass
// when asked, and the certificate; and the "compiled" member a job result keeps of it. Kept low,
// beside the options, so that the job check and the dispatch name the same type as the compile.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "job/compile_options.hpp"
#include "qasm/elab/program.hpp"

namespace vop {

struct CompileOutcome {
    // The final gates, the source's measurements, qubit and bit counts; no dynamic steps.
    qasm::Program program;
    std::string qasm;
    // (pass name, circuit text) per pass run, only when the options ask for stages.
    std::vector<std::pair<std::string, std::string>> stages;
    // The seconds each pass took, in pass order (for the benchmark; no document shows them).
    std::vector<double> pass_seconds;
    // The certificate "vop.rodavar.compile/1".
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
};

// "basis", "level", "epsilon", "distance", "verdict", "source", "output", "certificate" (the
// BLAKE3 of the certificate's canonical JSON) and "note", read from the certificate alone; a
// member the certificate lacks is null.
nlohmann::ordered_json write_compiled_member(const CompileOutcome& outcome);

// The pass names a basis and level run before any extra pass; a level above 1 is level 2.
std::vector<std::string_view> default_passes(CompileBasis basis, unsigned level);

}  // namespace vop
