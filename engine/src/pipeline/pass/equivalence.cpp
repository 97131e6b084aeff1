/*
 * Wraps gate lists as programs for the equivalence ladder. The local check first narrows both
 * lists to the qubits they touch, so its width follows the rewrite and not the register; the
 * whole-circuit check keeps the full register and cuts the outcome down to two members.
 */
#include "pipeline/pass/equivalence.hpp"

#include <algorithm>
#include <vector>

#include "compile/splice.hpp"
#include "equiv/ladder/gate_lists.hpp"
#include "equiv/ladder/ladder.hpp"

namespace vop {

bool check_local_equivalence(std::span<const qasm::Op> a, std::span<const qasm::Op> b) {
    std::vector<std::uint32_t> reg;
    for (const auto list : {a, b}) {
        for (const qasm::Op& op : list) reg.insert(reg.end(), op.qubits.begin(), op.qubits.end());
    }
    // Both lists are relabelled through this one sorted register, so they agree on what each qubit
    // is called: ops on 7 and 3 against an op on 3 give {3, 7} and width 2.
    std::sort(reg.begin(), reg.end());
    reg.erase(std::unique(reg.begin(), reg.end()), reg.end());
    const auto width = static_cast<std::uint32_t>(reg.size());
    return equiv::check_ops_equivalence(equiv::program_of_ops(relabel_ops(reg, a), width),
                                        equiv::program_of_ops(relabel_ops(reg, b), width));
}

nlohmann::ordered_json check_whole_circuit(std::uint32_t qubits, std::span<const qasm::Op> before,
                                           std::span<const qasm::Op> after) {
    const nlohmann::ordered_json outcome =
        equiv::check_equivalence(equiv::program_of_ops({before.begin(), before.end()}, qubits),
                                 equiv::program_of_ops({after.begin(), after.end()}, qubits));
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto verdict = outcome.find("verdict");
    // A missing verdict becomes null, so the member is there for callers that read it with at().
    out["verdict"] = verdict != outcome.end() ? *verdict : nlohmann::ordered_json();
    const auto how = outcome.find("how");
    out["how"] = (how != outcome.end() && how->is_string()) ? *how : nlohmann::ordered_json("none");
    return out;
}

}  // namespace vop
