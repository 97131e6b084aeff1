// Measurement into bits, reset steps, the per-qubit marks and the bits known on reading.
// Bits are written at run time only by measurement; everything else a program does to a bit
// happens on reading and is kept in the context, never in the steps.
#include <algorithm>
#include <charconv>
#include <string>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// Reads `$` followed by decimal digits: `$12` gives 12 and `$007` gives 7. A lone `$`, any other
// character, or a number beyond 32 bits gives nullopt.
std::optional<std::uint32_t> qasm_physical_qubit(std::string_view name) {
    if (name.size() < 2 || name.front() != '$') return std::nullopt;
    const std::string_view digits = name.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Growing keeps the marks already made and starts new qubits at 0; a smaller count drops the marks
// above it.
void qasm_set_qubit_count(ElabContext& context, std::uint32_t count) {
    context.qubit_count = count;
    context.measured_qubits.resize(count, 0);
    context.qubits_in_gates.resize(count, 0);
}

// A qubit beyond the end of a mark vector counts as unused, so the vectors may be shorter than the
// highest qubit number.
bool qasm_any_qubit_used(std::span<const std::uint32_t> qubits, const std::vector<std::uint8_t>& in_gates,
                         const std::vector<std::uint8_t>& measured) {
    for (const std::uint32_t q : qubits) {
        if ((q < in_gates.size() && in_gates[q] != 0) || (q < measured.size() && measured[q] == 1)) return true;
    }
    return false;
}

void qasm_append_resets(std::vector<Step>& steps, std::span<const std::uint32_t> qubits) {
    for (const std::uint32_t q : qubits) steps.push_back(Step{Step::Reset{q}});
}

// Resetting a qubit no gate or measurement has touched leaves the program static. A reset after
// use, or under a condition on measured bits, makes it dynamic.
void qasm_reset_qubits(ElabContext& context, std::span<const std::uint32_t> qubits) {
    if (context.measured_condition_depth != 0 ||
        qasm_any_qubit_used(qubits, context.qubits_in_gates, context.measured_qubits)) {
        context.dynamic = true;
    }
    qasm_append_resets(context.steps, qubits);
}

QasmStatus qasm_measure_into_bits(ElabContext& context, std::span<const std::uint32_t> qubits,
                                  std::span<const std::uint32_t> bits, const Span& span) {
    // Checked before anything is recorded, so a mismatch leaves the context as it was.
    if (qubits.size() != bits.size()) {
        return qasm_error(context, "Q321", span,
                          std::to_string(qubits.size()) + " qubits measured into " + std::to_string(bits.size()) +
                              " bits");
    }
    // Stays empty when the targets are all local bits, and then the bit count is not touched.
    std::optional<std::uint32_t> largest_program_bit;
    for (std::size_t i = 0; i < qubits.size(); ++i) {
        const std::uint32_t q = qubits[i];
        const std::uint32_t b = bits[i];
        // Must run before the erase below, which removes the very entry it looks for.
        if (context.measured_condition_depth != 0 && context.bits_set_on_reading.count(b) != 0) {
            return qasm_error(context, "Q319", span,
                              "a bit set to 1 on reading is measured here only under a condition on measured bits: "
                              "the runs that skip the measurement would read it as 0; measure it, or set it, on "
                              "every run");
        }
        // A measured bit is no longer known on reading, so it moves from one record to the other.
        context.bits_set_on_reading.erase(b);
        context.measured_bits.insert(b);
        // The sum is taken as std::size_t because the highest 32-bit qubit number plus 1 would
        // wrap to 0.
        if (q >= context.measured_qubits.size()) context.measured_qubits.resize(std::size_t{q} + 1, 0);
        // Bit numbers below local_bit_base belong to the program; those from it upward are handed
        // out by qasm_local_bits.
        if (b < local_bit_base) {
            // Measured again with nothing between (a gate or reset since would have made the
            // program dynamic): the same value into one more bit, still a final measurement.
            if (context.measured_qubits[q] == 0 || !context.dynamic) {
                context.measurement_pairs.push_back(MeasurementPair{q, b});
            }
            context.measured_qubits[q] = 1;
            largest_program_bit = std::max(largest_program_bit.value_or(0), b);
        } else {
            // A measurement into a local bit enters no measurement pair and appears in the steps
            // alone, so the program has to count as dynamic.
            context.dynamic = true;
            context.measured_qubits[q] = 1;
        }
        // Recorded for both kinds of bit, so the steps keep the full order even where no pair was
        // added.
        context.steps.push_back(Step{Step::Measure{q, b}});
    }
    // Without declarations the count follows use: measuring into bits 0 and 4 makes it at least 5,
    // and it does not shrink.
    if (!context.bits_declared && largest_program_bit) {
        context.bit_count = std::max(context.bit_count, *largest_program_bit + 1);
    }
    return {};
}

// Brings the record of bits known to be 1 in line with an assigned value. Elements pair with bits
// by position; bits past the shorter length keep their state, and a value that is not bits changes
// nothing.
void qasm_set_bits_on_reading(ElabContext& context, std::span<const std::uint32_t> bits,
                              const ClassicalValue& value) {
    if (value.kind() != ValueKind::Bits) return;
    const std::vector<std::uint8_t>& held = value.as_bits();
    const std::size_t count = std::min(held.size(), bits.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (held[i] == 1) {
            context.bits_set_on_reading.insert(bits[i]);
        } else {
            context.bits_set_on_reading.erase(bits[i]);
        }
    }
}

// Numbers continue from the running total: widths 3 and then 2 give offsets 0 to 2 and then 3 to
// 4. The total grows after the loop because the loop still needs the old one.
RegisterList qasm_local_bits(ElabContext& context, std::uint32_t width) {
    std::vector<std::uint32_t> numbers(width);
    for (std::uint32_t k = 0; k < width; ++k) numbers[k] = local_bit_base + context.local_bit_count + k;
    context.local_bit_count += width;
    return make_register_list(std::move(numbers));
}

Diagnostic qasm_too_many_bits(std::string_view text, const Span& span) {
    return qasm_diagnostic(text, "Q112", span, "too many bits");
}

}  // namespace vop::qasm
