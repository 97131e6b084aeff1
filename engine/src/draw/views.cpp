/*
 * Turns program text into JSON for a drawing, with every failure also answered as JSON. Both
 * draw_answer_program overloads obtain a written program, from the text alone or from a reading
 * the caller holds, and hand the Result to view_of_written, which checks it, then the size, then
 * lays it out. program_layout_reply has the same two sources but goes straight to the layout, so
 * the view's size limits do not apply to it.
 */
#include "draw/views.hpp"

#include "compile/written_program.hpp"
#include "draw/describe.hpp"
#include "draw/layout.hpp"

namespace vop::draw {

namespace {

// Both limits are inclusive: 64 qubits with 4000 operations is drawn, 65 or 4001 is not. The
// refusal sentence in view_of_written spells the numbers out, so change them together.
constexpr std::uint64_t view_qubits = 64;
constexpr std::uint64_t view_operations = 4000;

nlohmann::ordered_json not_drawn(std::string why) {
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    view["layout"] = nullptr;
    view["why"] = std::move(why);
    return view;
}

nlohmann::ordered_json view_of_written(const Result<qasm::Program>& program) {
    if (!program) return not_drawn("Not drawn: " + program.error());
    const std::uint64_t qubits = program->num_qubits;
    const std::uint64_t gates = program->ops.size();
    if (qubits > view_qubits || gates > view_operations) {
        return not_drawn("Not drawn: " + std::to_string(qubits) + " qubits and " + std::to_string(gates) +
                         " operations, past what a view draws (64 qubits, 4000 operations); draw_circuit gives it "
                         "as text.");
    }
    nlohmann::ordered_json view = nlohmann::ordered_json::object();
    // Made once and given to both the JSON and the description.
    const CircuitLayout layout = layout_columns(*program);
    view["layout"] = circuit_layout_json(program->num_qubits, layout);
    view["description"] = describe_layout(*program, layout);
    return view;
}

}  // namespace

nlohmann::ordered_json draw_answer_program(std::optional<std::string_view> qasm) {
    if (!qasm) return not_drawn("the answer names no program to draw");
    return view_of_written(written_program(*qasm));
}

nlohmann::ordered_json draw_answer_program(const qasm::Program& read, std::string_view qasm) {
    return view_of_written(written_program(read, qasm));
}

nlohmann::ordered_json program_layout_reply(const qasm::Program* read, std::string_view qasm) {
    auto program = read != nullptr ? written_program(*read, qasm) : written_program(qasm);
    if (!program) return nlohmann::ordered_json{{"error", program.error()}};
    return circuit_layout_json(program->num_qubits, layout_columns(*program));
}

}  // namespace vop::draw
