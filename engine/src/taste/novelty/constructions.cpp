/*
 * Builds the reference programs for a given qubit count. The GHZ and superposition texts are fixed
 * and take n as an input when read, whereas the Fourier transform is written out gate by gate for
 * its n. known_constructions gathers those that read, always in the same order.
 */
#include "taste/novelty/constructions.hpp"

#include "compile/program_text.hpp"

namespace vop::taste {

const std::string_view ghz_chain_text =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [0:n-2] {\n  cx q[i], q[i + 1];\n}\n";
// Each round k copies from the first 2**k qubits to the next 2**k. With n = 4, round 0 gives 0→1,
// round 1 gives 0→2 and 1→3, and later rounds fail the 2**k < n test.
const std::string_view ghz_doubling_text =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\nfor uint k in [0:n] {\n  for uint i in [0:2**k - 1] {\n"
    "    if (2**k < n && i + 2**k < n) {\n      cx q[i], q[i + 2**k];\n    }\n  }\n}\n";
const std::string_view ghz_fan_out_text =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [1:n-1] {\n  cx q[0], q[i];\n}\n";
const std::string_view uniform_superposition_text =
    "OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\nfor uint i in [0:n-1] {\n  h q[i];\n}\n";

void add_reference(const qasm::ProgramInputs& inputs, std::vector<NoveltyReference>& list, std::string_view name,
                   std::string_view text) {
    auto program = qasm::qasm_read_with_inputs(text, inputs);
    if (!program) return;
    list.push_back(NoveltyReference{std::move(program).value(), std::string(name), true});
}

// The shift reaches n, so n must stay below 64. Neighbouring qubits get 2π/4, the next 2π/8.
std::string qft_text(std::uint32_t n) {
    std::string out = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\n";
    for (std::uint32_t j = 0; j < n; ++j) {
        out += "h q[" + std::to_string(j) + "];\n";
        for (std::uint32_t m = j + 1; m < n; ++m) {
            out += "cp(2*pi/" + std::to_string(std::uint64_t{1} << (m - j + 1)) + ") q[" + std::to_string(m) + "],q[" +
                   std::to_string(j) + "];\n";
        }
    }
    // Reverses the qubit order, each swap written as three CNOTs; an odd n leaves the middle qubit
    // alone.
    for (std::uint32_t i = 0; i < n / 2; ++i) {
        const std::string a = std::to_string(i);
        const std::string b = std::to_string(n - 1 - i);
        out += "cx q[" + a + "],q[" + b + "];\n";
        out += "cx q[" + b + "],q[" + a + "];\n";
        out += "cx q[" + a + "],q[" + b + "];\n";
    }
    return out;
}

std::vector<NoveltyReference> known_constructions(std::uint32_t n) {
    std::vector<NoveltyReference> list;
    if (n == 0 || n > construction_max_qubits) return list;
    const qasm::ProgramInputs inputs{{"n", static_cast<std::int64_t>(n)}};
    if (n >= 2) add_reference(inputs, list, "GHZ, by a chain of CNOTs", ghz_chain_text);
    // With two qubits all three GHZ texts give the same gates, and with three qubits doubling and
    // fan-out still coincide.
    if (n >= 4) {
        add_reference(inputs, list, "GHZ, by doubling", ghz_doubling_text);
        add_reference(inputs, list, "GHZ, by fan-out from one qubit", ghz_fan_out_text);
    }
    add_reference(inputs, list, "the uniform superposition", uniform_superposition_text);
    if (auto qft = program_from_qasm(qft_text(n))) {
        list.push_back(NoveltyReference{std::move(qft).value(), "the quantum Fourier transform", false});
    }
    return list;
}

}  // namespace vop::taste
