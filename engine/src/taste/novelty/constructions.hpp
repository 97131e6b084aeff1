// The textbook constructions a design is measured against, built at the design's own qubit
// count (1 to 12): GHZ by a chain, by doubling and by fan-out, the uniform superposition (each
// compared by the state it prepares) and the quantum Fourier transform (compared as a unitary).
// A construction that does not read is left out without a word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab.hpp"

namespace vop::taste {

struct NoveltyReference {
    qasm::Program program;
    std::string name;
    bool prepares = false;
};

inline constexpr std::uint32_t construction_max_qubits = 12;

extern const std::string_view ghz_chain_text;
extern const std::string_view ghz_doubling_text;
extern const std::string_view ghz_fan_out_text;
extern const std::string_view uniform_superposition_text;

std::vector<NoveltyReference> known_constructions(std::uint32_t n);
void add_reference(const qasm::ProgramInputs& inputs, std::vector<NoveltyReference>& list, std::string_view name,
                   std::string_view text);
std::string qft_text(std::uint32_t n);

}  // namespace vop::taste
