/*
 * Reads the program text once, hands it to the writer picked by the format name, and wraps the
 * text that comes back in a JSON object.
 */
#include "draw/picture.hpp"

#include "compile/written_program.hpp"
#include "draw/describe.hpp"
#include "draw/latex.hpp"
#include "draw/layout.hpp"
#include "draw/svg.hpp"
#include "json/json_write.hpp"

namespace vop::draw {

Result<std::string> render_picture(std::string_view qasm, std::string_view format) {
    auto program = written_program(qasm);
    if (!program) return fail(program.error());
    std::string text;
    if (format == "svg") {
        text = svg_picture(*program);
    } else if (format == "latex") {
        text = latex_picture(*program);
    } else if (format == "description") {
        text = describe_program(*program);
    } else {
        return fail(std::string(format) + ": the formats are svg, latex and description");
    }
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    // The key is the format argument itself, by now one of the three accepted names; writing it as
    // JSON escapes the quotes in the markup.
    answer[std::string(format)] = std::move(text);
    return compact_json_text(answer);
}

}  // namespace vop::draw
