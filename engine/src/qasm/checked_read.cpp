/*
 * Runs the front end in its checking mode and turns a diagnostic into ordered JSON, looking up its
 * outcome in the code catalogue.
 */
#include "qasm/checked_read.hpp"

#include "qasm/catalog.hpp"

namespace vop::qasm {

QasmResult<Program> qasm_read_with_diagnostics(std::string_view text, const ProgramInputs& inputs) {
    return qasm_front_end(text, inputs, true);
}

nlohmann::ordered_json write_diagnostics(const Diagnostic& diagnostic) {
    const CodeEntry* row = find_code(diagnostic.code);
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["code"] = std::string(diagnostic.code);
    // A code without a row counts as refused, so the null pointer is never followed.
    out["outcome"] = std::string(outcome_word(row ? row->outcome : Outcome::Refused));
    out["message"] = diagnostic.message;
    // Without a position the three location keys are absent, not null.
    if (diagnostic.position) {
        out["line"] = diagnostic.position->line;
        out["column"] = diagnostic.position->column;
        out["length"] = diagnostic.position->length;
    }
    return out;
}

}  // namespace vop::qasm
