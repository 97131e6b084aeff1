// The small searches and comparisons the course check is built from: the smells of a critique
// of some kinds, line numbers as texts, and the gate positions at which the programs of the
// cases differ, with a copy of a program that takes one position from another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::course {

using Json = nlohmann::ordered_json;

// The smells of a critique's "smells" list whose "kind" is one of `kinds`, one at a time, in
// list order; elements that are not objects or have no text "kind" are passed over.
class SmellSearch {
public:
    SmellSearch(const Json& critique, std::vector<std::string> kinds);
    const Json* next();

private:
    const Json* smells_ = nullptr;
    std::vector<std::string> kinds_;
    std::size_t at_ = 0;
};

// The elements that are non-negative integers, in order.
std::vector<std::uint64_t> line_numbers(const Json& value);
std::vector<std::string> number_texts(const std::vector<std::uint64_t>& numbers);
// "3, 7".
std::string lines_text(const std::vector<std::uint64_t>& numbers);

// Two gate steps are equal when kind, qubits and parameters are (parameters as numbers, so a
// not-a-number differs from itself).
bool same_gate_step(const qasm::Op& a, const qasm::Op& b);

// The positions from `start` below the reference's gate count at which some program's gate
// step differs from the reference's. Every program must have at least as many gate steps.
class DifferingGates {
public:
    DifferingGates(const std::vector<const qasm::Program*>& programs, const qasm::Program& reference, std::size_t start = 0);
    std::optional<std::size_t> next();

private:
    const std::vector<const qasm::Program*>& programs_;
    const qasm::Program& reference_;
    std::size_t at_;
};

// A copy of `target` whose gate step at `position` is the source's.
qasm::Program with_gate_from(std::size_t position, const qasm::Program& source, const qasm::Program& target);

}  // namespace vop::course
