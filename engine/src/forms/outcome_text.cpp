/*
 * Turns a sampled outcome into the text of the program's classical bits and settles how many
 * trajectories to run. The public text functions differ only in how they find a qubit's value.
 * Each passes that rule as a callable to a shared template, which walks the measurement pairs and
 * writes the characters.
 */
#include "forms/outcome_text.hpp"

#include <algorithm>
#include <optional>

namespace vop::qasm {

namespace {

// The value of word bit `bit`, 0 for a bit outside the word.
bool word_bit(std::uint64_t word, std::uint64_t bit) { return bit < 64 && ((word >> bit) & 1) != 0; }

// Pairs in program order, each writing its bit whatever it reads, so the last one stands.
template <class ValueOf>
std::string outcome_text_with(const Program& program, ValueOf&& value_of) {
    // Starting from all '0' gives unmeasured bits their value. Bit 0 is the last character: with 3
    // bits, bit 0 is at index 2.
    std::string text(program.num_bits, '0');
    for (const MeasurementPair& pair : program.measurements) {
        if (pair.bit >= program.num_bits) continue;  // elaboration never makes one
        text[program.num_bits - 1 - pair.bit] = value_of(pair.qubit) ? '1' : '0';
    }
    return text;
}

template <class BitOf>
std::string outcome_text_with(const Program& program, std::uint64_t outcome, BitOf&& bit_of) {
    // Adapts a rule from qubit to word position into one from qubit to value; no position reads as
    // 0.
    return outcome_text_with(program, [&](std::uint32_t q) {
        const std::optional<std::uint64_t> bit = bit_of(q);
        return bit && word_bit(outcome, *bit);
    });
}

}  // namespace

std::vector<MeasurementPair> bit_readings(const Program& program) {
    // A separate flag is needed because qubit 0 is a valid reading and cannot mark an unwritten
    // bit.
    std::vector<std::uint8_t> named(program.num_bits, 0);
    std::vector<std::uint32_t> qubit_of(program.num_bits, 0);
    for (const MeasurementPair& pair : program.measurements) {
        if (pair.bit >= program.num_bits) continue;
        named[pair.bit] = 1;
        qubit_of[pair.bit] = pair.qubit;
    }
    std::vector<MeasurementPair> out;
    for (std::uint32_t b = 0; b < program.num_bits; ++b) {
        if (named[b] != 0) out.push_back(MeasurementPair{qubit_of[b], b});
    }
    return out;
}

std::string outcome_text_big_endian(const Program& program, std::uint64_t outcome, std::uint32_t n) {
    return outcome_text_with(program, outcome, [n](std::uint32_t q) -> std::optional<std::uint64_t> {
        // Without this test the unsigned subtraction below would wrap. With n = 3, qubit 0 is bit
        // 2, so outcome 4 sets it.
        if (q >= n) return std::nullopt;
        return std::uint64_t{n} - 1 - q;
    });
}

std::string outcome_text_little_endian(const Program& program, std::uint64_t outcome) {
    return outcome_text_with(program, outcome, [](std::uint32_t q) -> std::optional<std::uint64_t> { return q; });
}

std::string outcome_text_on_layout(const Program& program, std::uint64_t outcome, std::uint32_t n,
                                   std::span<const std::uint32_t> layout) {
    return outcome_text_with(program, outcome, [n, layout](std::uint32_t q) -> std::optional<std::uint64_t> {
        // Both the entry's existence and its range are checked. With n = 5, layout[1] = 3 reads
        // bit 1.
        if (q >= layout.size() || layout[q] >= n) return std::nullopt;
        return std::uint64_t{n} - 1 - layout[q];
    });
}

std::string outcome_text_of_qubits(const Program& program, std::span<const std::uint8_t> qubits) {
    // Only the exact value 1 counts; any other byte reads 0.
    return outcome_text_with(program, [qubits](std::uint32_t q) { return q < qubits.size() && qubits[q] == 1; });
}

std::uint64_t trajectory_count(std::uint64_t shots, const nlohmann::ordered_json& options) {
    std::uint64_t count = shots != 0 ? shots : 1000;
    if (options.is_object()) {
        const auto member = options.find("trajectories");
        // Only an unsigned integer as written: -5, 2.5, 1000.0 and 1e3 read as other kinds.
        if (member != options.end() && member->is_number_unsigned()) count = member->get<std::uint64_t>();
    }
    // An explicit 0 lands here and gives 1, not the default of 1000, which replaces only a shot
    // count of 0.
    if (count == 0) return 1;
    return std::min(count, max_trajectories);
}

}  // namespace vop::qasm
