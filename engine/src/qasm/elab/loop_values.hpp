// The values a `for` loop runs over, decided before its first pass: a range, a set, or an
// array or bits value known on reading.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// start + k * step for k from 0 to count - 1.
struct LoopRange {
    Int128 start = 0;
    Int128 step = 1;
    Int128 count = 0;
};

// The values of a set or the elements of an array, in order.
struct LoopList {
    std::vector<ClassicalValue> values;
};

// The elements of a bits value, element 0 first, each 0 or 1.
struct LoopBits {
    std::vector<std::uint8_t> bits;
};

using LoopValues = std::variant<LoopRange, LoopList, LoopBits>;

// Q313 for a range without its start or end, a zero step, or an iterable that is no range, set
// or array; Q312 for a range of more than 20,000,000 values; Q116 for measured bits.
QasmResult<LoopValues> qasm_loop_values(ElabContext& context, const Expression& iterable);

// How many passes the values make.
std::uint64_t loop_value_count(const LoopValues& values);

// The value of pass k (below the count): a bits value's elements read as bools.
ClassicalValue loop_value_at(const LoopValues& values, std::uint64_t k);

}  // namespace vop::qasm
