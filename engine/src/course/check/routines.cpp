/*
 * Small helpers for walking critiques and comparing programs step by step. SmellSearch and
 * DifferingGates are resumable searches: each keeps its position and gives one match per call to
 * next until an empty result marks the end. Both refer to data owned by the caller, which has to
 * outlive them. The rest are plain functions on line numbers and gate steps.
 */
#include "course/check/routines.hpp"

#include <algorithm>

#include "course/texts.hpp"

namespace vop::course {

// `smells_` points into the critique, so a temporary must not be passed. Without a list it stays
// null and next ends at once.
SmellSearch::SmellSearch(const Json& critique, std::vector<std::string> kinds) : kinds_(std::move(kinds)) {
    const Json& smells = json_member(critique, "smells");
    if (smells.is_array()) smells_ = &smells;
}

const Json* SmellSearch::next() {
    if (smells_ == nullptr) return nullptr;
    while (at_ < smells_->size()) {
        // The position moves on before the tests, so the next call resumes after the smell
        // returned here.
        const Json& smell = (*smells_)[at_++];
        const Json& kind = json_member(smell, "kind");
        if (!kind.is_string()) continue;
        if (std::find(kinds_.begin(), kinds_.end(), kind.get_ref<const std::string&>()) != kinds_.end()) return &smell;
    }
    return nullptr;
}

std::vector<std::uint64_t> line_numbers(const Json& value) {
    std::vector<std::uint64_t> out;
    if (!value.is_array()) return out;
    for (const Json& item : value) {
        // Other elements are dropped without a gap, so the result can be shorter than the list.
        if (auto n = count_of(item)) out.push_back(*n);
    }
    return out;
}

std::vector<std::string> number_texts(const std::vector<std::uint64_t>& numbers) {
    std::vector<std::string> out;
    out.reserve(numbers.size());
    for (std::uint64_t n : numbers) out.push_back(std::to_string(n));
    return out;
}

std::string lines_text(const std::vector<std::uint64_t>& numbers) {
    std::string out;
    for (const std::string& text : number_texts(numbers)) {
        if (!out.empty()) out += ", ";
        out += text;
    }
    return out;
}

bool same_gate_step(const qasm::Op& a, const qasm::Op& b) {
    // Op's own == compares doubles with ==: 0 equals -0 and a NaN equals nothing.
    return a == b;
}

// The vector and the reference program are held by reference; a vector built in the call itself
// would be gone before next reads it.
DifferingGates::DifferingGates(const std::vector<const qasm::Program*>& programs, const qasm::Program& reference,
                               std::size_t start)
    : programs_(programs), reference_(reference), at_(start) {}

std::optional<std::size_t> DifferingGates::next() {
    while (at_ < reference_.ops.size()) {
        const std::size_t position = at_++;
        for (const qasm::Program* program : programs_) {
            // The first differing program settles a position, so it is reported once however many
            // differ. The subscript is unchecked, and a program with fewer steps than the
            // reference would be read past its end.
            if (!same_gate_step(program->ops[position], reference_.ops[position])) return position;
        }
    }
    return std::nullopt;
}

// `position` has to be a valid step in both programs. The target itself is not changed.
qasm::Program with_gate_from(std::size_t position, const qasm::Program& source, const qasm::Program& target) {
    qasm::Program copy = target;
    copy.ops[position] = source.ops[position];
    return copy;
}

}  // namespace vop::course
