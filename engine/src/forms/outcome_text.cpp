#include "forms/outcome_text.hpp"

#include <algorithm>
#include <optional>

namespace vop::qasm {

namespace {

// The value of word bit `bit`, 0 for a bit outside the word.
bool word_bit(std::uint64_t word, std::uint64_t bit) { return bit < 64 && ((word >> bit) & 1) != 0; }

template <class BitOf>
std::string outcome_text_with(const Program& program, std::uint64_t outcome, BitOf&& bit_of) {
    std::string text(program.num_bits, '0');
    for (const MeasurementPair& pair : program.measurements) {
        if (pair.bit >= program.num_bits) continue;  // elaboration never makes one
        const std::optional<std::uint64_t> bit = bit_of(pair.qubit);
        if (bit && word_bit(outcome, *bit)) text[program.num_bits - 1 - pair.bit] = '1';
    }
    return text;
}

}  // namespace

std::string outcome_text_big_endian(const Program& program, std::uint64_t outcome, std::uint32_t n) {
    return outcome_text_with(program, outcome, [n](std::uint32_t q) -> std::optional<std::uint64_t> {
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
        if (q >= layout.size() || layout[q] >= n) return std::nullopt;
        return std::uint64_t{n} - 1 - layout[q];
    });
}

std::uint64_t trajectory_count(std::uint64_t shots, const nlohmann::ordered_json& options) {
    std::uint64_t count = shots != 0 ? shots : 1000;
    if (options.is_object()) {
        const auto member = options.find("trajectories");
        // Only an unsigned integer as written: -5, 2.5, 1000.0 and 1e3 read as other kinds.
        if (member != options.end() && member->is_number_unsigned()) count = member->get<std::uint64_t>();
    }
    if (count == 0) return 1;
    return std::min(count, max_trajectories);
}

}  // namespace vop::qasm
