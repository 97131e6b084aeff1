#include "draw/views.hpp"

#include "compile/written_program.hpp"
#include "draw/describe.hpp"
#include "draw/layout.hpp"

namespace vop::draw {

namespace {

constexpr std::uint64_t view_qubits = 64;
constexpr std::uint64_t view_operations = 4000;

nlohmann::ordered_json not_drawn(std::string why) {
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    view["layout"] = nullptr;
    view["why"] = std::move(why);
    return view;
}

}  // namespace

nlohmann::ordered_json draw_answer_program(std::optional<std::string_view> qasm) {
    if (!qasm) return not_drawn("the answer names no program to draw");
    auto program = written_program(*qasm);
    if (!program) return not_drawn("Not drawn: " + program.error());
    const std::uint64_t qubits = program->num_qubits;
    const std::uint64_t gates = program->ops.size();
    if (qubits > view_qubits || gates > view_operations) {
        return not_drawn("Not drawn: " + std::to_string(qubits) + " qubits and " + std::to_string(gates) +
                         " operations, past what a view draws (64 qubits, 4000 operations); draw_circuit gives it "
                         "as text.");
    }
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    const CircuitLayout layout = layout_columns(*program);
    view["layout"] = circuit_layout_json(program->num_qubits, layout);
    view["description"] = describe_layout(*program, layout);
    return view;
}

}  // namespace vop::draw
