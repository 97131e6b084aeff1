// The refusals of the matrix-product-state chain (one site per qubit) and their messages.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vop::mps {

// The largest number of qubits a chain holds.
inline constexpr std::uint64_t chain_max_sites = 4096;

struct TooManySites {
    std::uint64_t qubits = 0;
};
struct NotOnChain {
    std::uint64_t gate = 0;  // position in the operation list, from 0
};
struct ChainMessage {
    std::string text;
};
struct OverBudget {};

using ChainError = std::variant<TooManySites, NotOnChain, ChainMessage, OverBudget>;
using MpsError = ChainError;

// Appends the error's message to `out`.
void fmt_chain_error(const ChainError& error, std::string& out);
std::string chain_error_text(const ChainError& error);

}  // namespace vop::mps
