/*
 * Checks a specification, expands its input lists into sizes, reads the reference at each and
 * lowers the gate names. The first refusal ends the work, so a `PreparedSpec` exists only when the
 * reference could be read at every size.
 */
#include "discover/prepare.hpp"

#include <algorithm>

#include "qasm/elab.hpp"

namespace vop::discover {

std::string size_label(const SizeInputs& inputs) {
    std::string out;
    for (const auto& [name, value] : inputs) {
        if (!out.empty()) out += ", ";
        out += name + " = " + std::to_string(value);
    }
    return out;
}

Result<Size> read_size(const std::string& reference, const SizeInputs& inputs) {
    auto program = qasm::qasm_read_with_inputs(reference, inputs);
    if (!program) return fail("the reference at " + size_label(inputs) + ": " + program.error());
    // Steps are kept only when the run depends on what was measured.
    if (program->steps) {
        return fail("the reference at " + size_label(inputs) +
                    " measures in the middle or acts on what it measured; the workbench compares circuits whose "
                    "measurements all come at the end");
    }
    return Size{inputs, std::move(program).value()};
}

Result<PreparedSpec> prepare_specification(Spec spec) {
    if (auto checked = check_specification(spec); !checked) return fail(checked.error());
    // Starts from one empty assignment, so a specification without inputs still gets one size.
    // With m = {2, 3} and n = {4, 5} the list grows from {} to m = 2, 3 and then to (2,4), (2,5),
    // (3,4), (3,5).
    std::vector<SizeInputs> combinations(1);
    for (const auto& [name, written] : spec.inputs) {
        std::vector<std::int64_t> values = written;
        // Sorting puts the largest values last, and dropping repeats keeps a value written twice
        // from being checked twice.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::vector<SizeInputs> next;
        next.reserve(combinations.size() * values.size());
        for (const SizeInputs& assignment : combinations) {
            for (std::int64_t v : values) {
                SizeInputs extended = assignment;
                extended[name] = v;
                next.push_back(std::move(extended));
            }
        }
        combinations = std::move(next);
    }
    PreparedSpec prepared;
    for (const SizeInputs& assignment : combinations) {
        auto size = read_size(spec.reference, assignment);
        if (!size) return fail(size.error());
        prepared.sizes.push_back(std::move(size).value());
    }
    // An unset list stays unset, which is not the same as an empty set. Only ASCII letters are
    // lowered; other bytes pass unchanged.
    if (spec.gates) {
        std::set<std::string> lowered;
        for (std::string name : *spec.gates) {
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            lowered.insert(std::move(name));
        }
        prepared.gates = std::move(lowered);
    }
    // Moved last, because the loops above still read the reference and the gates from it.
    prepared.spec = std::move(spec);
    return prepared;
}

}  // namespace vop::discover
