/*
 * Turns a chain refusal into text: the appending form tries the variant's alternatives in turn,
 * leaving the budget message for the last, and the string form runs it on an empty string.
 */
#include "sim/mps/chain_error.hpp"

namespace vop::mps {

void fmt_chain_error(const ChainError& error, std::string& out) {
    if (const auto* e = std::get_if<TooManySites>(&error)) {
        out += std::to_string(e->qubits) + " qubits; a chain holds at most " + std::to_string(chain_max_sites);
    } else if (const auto* e = std::get_if<NotOnChain>(&error)) {
        out += "gate " + std::to_string(e->gate) + " is not a one- or two-qubit gate on the chain";
    } else if (const auto* e = std::get_if<ChainMessage>(&error)) {
        out += e->text;
    } else {
        out += "the work passed the run's budget";
    }
}

std::string chain_error_text(const ChainError& error) {
    std::string out;
    fmt_chain_error(error, out);
    return out;
}

}  // namespace vop::mps
