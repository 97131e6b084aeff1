// Patching the forward jumps of the step list.
#include <stdexcept>

#include "qasm/elab/program.hpp"

namespace vop::qasm {

// Writes `target` into each listed step, whichever of the two jump forms its payload holds.
// Indices are handled in turn, so when one lies past the end and throws, the jumps before it are
// already patched.
void qasm_patch_jumps(std::vector<Step>& steps, const std::vector<std::uint64_t>& indices, std::uint64_t target) {
    for (const std::uint64_t index : indices) {
        if (index >= steps.size()) throw std::logic_error("internal error: a patched jump lies past the steps");
        Step& step = steps[index];
        if (auto* jump = std::get_if<Step::JumpIf>(&step.payload)) {
            jump->target = target;
        } else if (auto* go = std::get_if<Step::Goto>(&step.payload)) {
            go->target = target;
        } else {
            throw std::logic_error("internal error: entered unreachable code: only jumps are patched");
        }
    }
}

}  // namespace vop::qasm
