// The SVG picture of a program: one wire per qubit with its name, the layout's columns with
// one glyph per mark, a tooltip title on every operation, a join line for operations that span
// rows and numbered notes for conditions. One line of text, its stylesheet inside, every colour
// "currentColor" or the page's theme variable, so it follows a light or a dark page. At most
// 400 columns are drawn; a note says how many there were.
//
// A layout given as JSON may have any shape: what does not fit is read as no columns, no cells,
// no marks, no notes or no index (draw/layout_reading.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "draw/layout.hpp"
#include "qasm/elab/program.hpp"

namespace vop::draw {

inline constexpr std::uint64_t picture_column_limit = 400;

enum class GlyphKind : std::uint8_t { Control = 0, Target = 1, Swap = 2, Measure = 3, Reset = 4, Gate = 5 };

// What one mark's text is drawn as: its text without the condition suffix, the digits of
// that suffix ("X?3" gives "X" and "3"), and the room it needs.
struct MarkGlyph {
    GlyphKind kind = GlyphKind::Gate;
    std::string text;
    std::optional<std::string> condition;
    double width = 28;
};

MarkGlyph mark_glyph(std::string_view text);

// Rounded to two decimals, trailing zeros and point dropped, "-0" written "0".
std::string picture_number(double x);

// `"`, `&`, `<` and `>` as entities; everything else unchanged.
std::string svg_escape(std::string_view text);

void svg_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view css_class);
void svg_text(std::string& out, double x, double y, std::string_view content, std::string_view css_class);

std::string svg_picture(const qasm::Program& program);

// The picture of a layout on `qubits` rows, given as `circuit_layout` writes it or as made.
std::string svg_layout_picture(std::uint32_t qubits, const nlohmann::ordered_json& layout);
std::string svg_layout_picture(std::uint32_t qubits, const CircuitLayout& layout);

}  // namespace vop::draw
