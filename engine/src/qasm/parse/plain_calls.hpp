// The streamed read that keeps the commonest statement out of the tree: a call of a standard
// gate that takes no parameters, without modifiers or a duration, on qubits each written as a
// register and a position (`cx q[3], q[7];`). Such a call, read as a small record instead of
// a statement, costs the reader no nodes and its taker no walk through them; every other
// statement is parsed as `qasm_read_stretches` parses it, and the stretches, their order and
// the first diagnostic are the same.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/library.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm {

// One operand of a plain call: the register by the number of its name (names are numbered in
// the order the read first meets them) and the position in it.
struct PlainCallOperand {
    std::uint32_t position = 0;  // below 2^32: a larger one is written in a statement
    std::uint32_t name_number = 0;
};

// One plain call, where the parser would have made a gate call statement on the same line,
// of the same gate and operands.
struct PlainCall {
    std::uint32_t line = 0;               // of the call's name
    std::uint32_t statements_before = 0;  // the stretch's statements that come before it
    std::uint32_t operands_at = 0;        // its first operand in the stretch's operands
    GateKind gate = GateKind::Id;         // its name's row of the library (gate_kind_from_name)
    std::uint8_t operand_count = 0;
};

// The plain calls of one stretch, in order, and the register names its calls number first.
struct PlainCallStretch {
    std::vector<PlainCall> calls;
    std::vector<PlainCallOperand> operands;
    std::vector<std::string> new_names;  // numbered from `first_new_name` on
    std::uint32_t first_new_name = 0;

    void clear() {
        calls.clear();
        operands.clear();
        new_names.clear();
        first_new_name = 0;
    }
    std::span<const PlainCallOperand> operands_of(const PlainCall& call) const {
        return std::span<const PlainCallOperand>(operands).subspan(call.operands_at, call.operand_count);
    }
};

using PlainStretchTake = std::function<bool(QasmVersion, std::span<const Statement>, const PlainCallStretch&)>;

// `qasm_read_stretches` with the plain calls of each stretch beside its other statements. Its
// stretches are longer by default, for a plain call costs the taker little: the read hands
// over, and wakes the taker, half as often.
QasmResult<bool> qasm_read_plain_stretches(std::string_view text, const PlainStretchTake& take,
                                           std::size_t window_tokens = 1 << 12);
QasmResult<bool> qasm_read_plain_stretches(FedText& fed, const PlainStretchTake& take,
                                           std::size_t window_tokens = 1 << 12);

}  // namespace vop::qasm
