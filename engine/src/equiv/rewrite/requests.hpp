// The engine side of the `rewrite` command: "options" lists the rewrites of a text, "apply"
// gives the text after one of them, "simplify" runs the rules to the end and writes the result
// out, "prove" tries to show two programs the same unitary by rewriting, and "explain" rewrites
// two programs side by side and says whether they meet. A failure is a plain message.
#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "equiv/rewrite/rules.hpp"
#include "qasm/elab/program.hpp"

namespace vop::equiv {

Result<nlohmann::ordered_json> rewrite_request(std::string_view name, const nlohmann::ordered_json& args);

// The text in `member`, read with the request's "inputs".
Result<qasm::Program> read_program_argument(const nlohmann::ordered_json& args, std::string_view operation,
                                            std::string_view member);

// {"verdict": "unproved", "how": "rewrites", "why": ...}: no proof found, which concludes nothing.
nlohmann::ordered_json unproved_document();

// A program of these gates with the template's final measurements, qubits and bits.
qasm::Program program_with_ops(const qasm::Program& shape, std::vector<qasm::Op> ops);

// One {"rule", "why"} per rewrite.
nlohmann::ordered_json rewrites_to_json(std::span<const Rewrite> rewrites);

}  // namespace vop::equiv
