// The streamed reading's plain calls (qasm/parse/plain_calls.hpp), `cx q[1], q[2];`,
// elaborated as the statement walker elaborates the gate call statement each stands for: the
// same charges, checks and count of gates, but the gate's row of the library and each
// register's binding looked up once per name (the gate's by the reader), not once per call, and
// each gate written as a `PlainGate`, with no op, qubit list or step.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/parse/plain_calls.hpp"

namespace vop::qasm {

// What the plain calls keep from one to the next: the register names they number and the
// registers looked up so far by those numbers. The registers hold bindings of the context's
// scopes: forget them before any statement that is walked the general way, which may bind.
class PlainCallCache {
public:
    void forget_registers() { registers_.clear(); }

    // The names a stretch numbers first, before its calls are elaborated.
    void add_names(const PlainCallStretch& stretch);

    // The qubits of the operand's register in scope, or null when it names no qubit register.
    const std::vector<std::uint32_t>* qubits(const ElabContext& context, const PlainCallOperand& operand) {
        if (operand.name_number < registers_.size() && registers_[operand.name_number].looked_up) {
            return registers_[operand.name_number].qubits;
        }
        return look_up(context, operand);
    }

private:
    struct Row {
        const std::vector<std::uint32_t>* qubits = nullptr;
        bool looked_up = false;
    };
    const std::vector<std::uint32_t>* look_up(const ElabContext& context, const PlainCallOperand& operand);

    std::vector<std::string> names_;
    std::vector<Row> registers_;
};

// The top-level plain calls [from, to) of a stretch, one after another, each elaborated as the
// walker elaborates its statement, their gates appended to `gates` (counted among the
// context's gates as handed on). False at the first where the walker would give a diagnostic,
// or would take a road other than its direct one (a register that is not one of qubits, a
// position out of range: there it gives a diagnostic too), or that makes the program dynamic:
// a streamed reading that meets a false declines, as it does at any diagnostic.
bool qasm_streamed_plain_calls(ElabContext& context, PlainCallCache& cache, const PlainCallStretch& plain,
                               std::size_t from, std::size_t to, std::vector<PlainGate>& gates);

}  // namespace vop::qasm
