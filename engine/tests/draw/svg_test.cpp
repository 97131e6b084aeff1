/*
 * Checks the SVG text of a circuit, from the small helpers for numbers, escaping and glyphs up to
 * whole pictures. Pictures are made from JSON layouts written by hand, which also allows missing
 * keys and malformed entries. Expected pieces are searched for as exact text, so attribute order
 * and number format matter. In the pictures here rows are 40 apart with qubit 0 at y = 25, and the
 * first column of narrow marks is centred on x = 74.
 */
#include <gtest/gtest.h>

#include "draw/svg.hpp"
#include "draw_support.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::draw::GlyphKind;
using vop::draw::mark_glyph;
using vop::draw::picture_number;
using vop::draw::svg_escape;
using vop::draw::svg_layout_picture;

const std::string svg_head = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";

// The text is pasted into JSON source as it is, so it must not hold a quote or a backslash that
// JSON would read.
Json one_cell_layout(const char* text) {
    return Json::parse(std::string("{\"qubits\":1,\"columns\":[[{\"cells\":[[0,\"") + text +
                       "\"]],\"joined\":false,\"op\":0}]],\"legend\":[]}");
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
    // "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Trailing zeros are dropped, and a value that rounds to zero loses its minus sign: -0.001 gives
// "0", not "-0".
TEST(PictureNumber, RoundsToTwoDecimals) {
    EXPECT_EQ(picture_number(40), "40");
    EXPECT_EQ(picture_number(36.2), "36.2");
    EXPECT_EQ(picture_number(74.5), "74.5");
    EXPECT_EQ(picture_number(-0.8), "-0.8");
    EXPECT_EQ(picture_number(-0.001), "0");
    EXPECT_EQ(picture_number(1.0 / 3), "0.33");
    EXPECT_EQ(picture_number(-0.0), "0");
    EXPECT_EQ(picture_number(441.1), "441.1");
}

// Attributes in the picture are written in double quotes, so an apostrophe cannot end one and may
// stay as it is.
TEST(SvgEscape, EscapesMarkupButNotApostrophes) {
    EXPECT_EQ(svg_escape("a<b&\"c\">'d'"), "a&lt;b&amp;&quot;c&quot;&gt;'d'");
}

TEST(MarkGlyph, KindsWidthsAndConditions) {
    struct Case {
        const char* text;
        GlyphKind kind;
        const char* base;
        // Null where the mark has no condition; otherwise the digits after the "?".
        const char* condition;
        double width;
    };
    // A gate is 7.4 per character plus 14 wide, but at least 28: "X?" gives 28.8, while "X" would
    // give 21.4 and gets 28. Characters are counted and not bytes, so |0⟩ counts as three and
    // gives 36.2. The condition adds nothing to the width, and M12 stays at 28 as a measurement.
    // An M without digits is an ordinary gate.
    const Case cases[] = {
        {"●", GlyphKind::Control, "●", nullptr, 28},
        {"⊕?2", GlyphKind::Target, "⊕", "2", 28},
        {"×", GlyphKind::Swap, "×", nullptr, 28},
        {"M12", GlyphKind::Measure, "M12", nullptr, 28},
        {"M", GlyphKind::Gate, "M", nullptr, 28},
        {"", GlyphKind::Gate, "", nullptr, 28},
        {"|0⟩", GlyphKind::Reset, "|0⟩", nullptr, 36.2},
        {"X?3", GlyphKind::Gate, "X", "3", 28},
        {"X?", GlyphKind::Gate, "X?", nullptr, 28.8},
        {"X?a", GlyphKind::Gate, "X?a", nullptr, 36.2},
        {"Rz(π/2)", GlyphKind::Gate, "Rz(π/2)", nullptr, 7.4 * 7 + 14},
    };
    for (const auto& c : cases) {
        const auto g = mark_glyph(c.text);
        EXPECT_EQ(g.kind, c.kind) << c.text;
        EXPECT_EQ(g.text, c.base) << c.text;
        EXPECT_EQ(g.condition.has_value(), c.condition != nullptr) << c.text;
        // The expectation above does not stop the test, so both sides are checked before either is
        // read.
        if (c.condition && g.condition) {
            EXPECT_EQ(*g.condition, c.condition);
        }
        EXPECT_DOUBLE_EQ(g.width, c.width) << c.text;
    }
}

TEST(SvgPicture, NoQubitsDrawsStyleAndBackgroundOnly) {
    const auto svg = svg_layout_picture(0, Json::parse("{\"qubits\":0,\"columns\":[],\"legend\":[]}"));
    EXPECT_EQ(svg.substr(0, svg_head.size()), svg_head);
    // With no rows and no columns only the margins remain, 68 by 10.
    EXPECT_NE(svg.find("width=\"68\" height=\"10\" viewBox=\"0 0 68 10\""), std::string::npos);
    EXPECT_NE(svg.find("aria-label=\"The circuit: 0 qubits, 0 operations in 0 columns\""), std::string::npos);
    const auto style_end = svg.find("</style>");
    // Must stop the test here: npos plus 8 would wrap round to 7 and the next check would read the
    // wrong text.
    ASSERT_NE(style_end, std::string::npos);
    // 8 is the length of "</style>", so this compares everything after the stylesheet.
    EXPECT_EQ(svg.substr(style_end + 8),
              "<rect class=\"qc-bg\" fill=\"none\" x=\"0\" y=\"0\" width=\"68\" height=\"10\"/></svg>");
}

TEST(SvgPicture, OneHadamardIs108By50) {
    const auto one = svg_layout_picture(1, one_cell_layout("H"));
    // One column of a 28-wide box adds 40 to the empty width of 68, and one row adds 40 to the
    // height of 10.
    EXPECT_NE(one.find("width=\"108\" height=\"50\" viewBox=\"0 0 108 50\""), std::string::npos);
    EXPECT_NE(one.find("aria-label=\"The circuit: 1 qubit, 1 operation in 1 column\""), std::string::npos);
    EXPECT_NE(one.find("<line x1=\"40\" y1=\"25\" x2=\"94\" y2=\"25\" class=\"qc-wire\" stroke=\"currentColor\" "
                       "data-q=\"0\"/>"),
              std::string::npos);
    // The box is centred on the wire: 60 + 28 / 2 = 74 across and 12 + 26 / 2 = 25 down, which is
    // where the label goes.
    EXPECT_NE(one.find("<g class=\"qc-item\" data-op=\"0\"><title>H on q0</title><g class=\"qc-gate\"><rect x=\"60\" "
                       "y=\"12\" width=\"28\" height=\"26\" rx=\"5\" class=\"qc-box\" fill=\"none\" "
                       "stroke=\"currentColor\"/><text x=\"74\" y=\"25\" class=\"qc-label\" fill=\"currentColor\" "
                       "text-anchor=\"middle\" dominant-baseline=\"central\">H</text></g></g>"),
              std::string::npos);
    // The picture has to stay on one line.
    EXPECT_EQ(one.find('\n'), std::string::npos);
}

TEST(SvgPicture, StylesheetHoldsFixedAndAuthorRules) {
    // An empty object is enough, since the stylesheet does not depend on the columns or the
    // legend.
    const auto svg = svg_layout_picture(0, Json::object());
    const auto start = svg.find("<style>") + 7;
    const auto end = svg.find("</style>");
    const std::string style = svg.substr(start, end - start);
    const std::string first_author =
        ".vq-circuit .qc-by-person .qc-box,.vq-circuit .qc-by-person .qc-ring{stroke:#d4a574;stroke-width:2.2}"
        ".vq-circuit .qc-key-person{fill:#d4a574}";
    const auto author = style.find(".vq-circuit .qc-by-person");
    // substr would throw if the author rules were not found.
    ASSERT_NE(author, std::string::npos);
    // This is the length of the fixed rules that come first, so an edit that changes their length
    // must change this number too.
    EXPECT_EQ(author, 1029u);
    EXPECT_EQ(style.substr(author, first_author.size()), first_author);
    EXPECT_NE(style.find(".qc-by-agent_then_person .qc-ring{stroke:#d4a574;stroke-width:2.2;stroke-dasharray:3 2}"),
              std::string::npos);
    // Each rule has one closing brace: 15 fixed rules and 14 author rules.
    EXPECT_EQ(count(style, "}"), 15u + 14u);
}

TEST(SvgPicture, ConditionsMeasurementsAndNotes) {
    const auto svg = svg_layout_picture(
        1, Json::parse("{\"columns\":[[{\"cells\":[[0,\"X?3\"]],\"joined\":false,\"op\":null}],[{\"cells\":[[0,"
                       "\"M12\"]]}]],\"legend\":[\"a\",5,\"b\"]}"));
    EXPECT_NE(svg.find("<g class=\"qc-gate qc-cond\"><rect"), std::string::npos);
    EXPECT_NE(svg.find("class=\"qc-sub\" fill=\"currentColor\" text-anchor=\"middle\" dominant-baseline=\"central\">3"
                       "</text></g>"),
              std::string::npos);
    EXPECT_NE(svg.find(">12</text>"), std::string::npos);
    // Notes are numbered by the strings alone: the 5 is skipped without using up a number, so "b"
    // becomes ?2.
    EXPECT_NE(svg.find(">?1  a</text>"), std::string::npos);
    EXPECT_NE(svg.find(">?2  b</text>"), std::string::npos);
    EXPECT_EQ(svg.find("?3  "), std::string::npos);
    // Neither a null op nor a missing one may leave a data-op attribute.
    EXPECT_EQ(svg.find("data-op"), std::string::npos);
}

TEST(SvgPicture, OddShapesAreSkipped) {
    // Mixes a column that is no array, a cell that is no object, a mark without text, a mark with
    // a text for its qubit, and ops that are negative or fractional. The usable marks must still
    // be drawn.
    const auto svg = svg_layout_picture(
        2, Json::parse("{\"columns\":[7,[3,{\"cells\":[[0,\"<&'\"],[1],[\"x\",\"y\"]],\"joined\":true,\"op\":-1},"
                       "{\"cells\":[[1,\"H\"]],\"op\":1.5}]],\"legend\":{}}"));
    EXPECT_NE(svg.find("<title>&lt;&amp;' on q0</title>"), std::string::npos);
    // The cell asks to be joined, but only one of its marks is usable, so there is nothing to
    // connect.
    EXPECT_EQ(svg.find("class=\"qc-join\""), std::string::npos);
    EXPECT_EQ(svg.find("data-op"), std::string::npos);
    // An entry that yields no marks still leaves its group, with an empty title.
    EXPECT_NE(svg.find("<g class=\"qc-item\"><title></title></g>"), std::string::npos);
}

TEST(SvgPicture, DrawsAtMost400Columns) {
    // Builds the given number of equal columns, each with one H, so that each drawn column adds
    // one title to count.
    auto layout_of = [](int columns) {
        Json cols = Json::array();
        for (int i = 0; i < columns; ++i) cols.push_back(Json::parse("[{\"cells\":[[0,\"H\"]],\"op\":0}]"));
        Json layout = Json::object();
        layout["columns"] = cols;
        return layout;
    };
    const auto at400 = svg_layout_picture(1, layout_of(400));
    // The limit itself is still drawn in full, so the note must not appear at exactly 400.
    EXPECT_EQ(at400.find("columns are drawn"), std::string::npos);
    EXPECT_EQ(count(at400, "<title>"), 400u);
    const auto at401 = svg_layout_picture(1, layout_of(401));
    EXPECT_EQ(count(at401, "<title>"), 400u);
    EXPECT_NE(at401.find(">the first 400 of 401 columns are drawn</text>"), std::string::npos);
    // The label for screen readers counts the whole circuit, not just the drawn part.
    EXPECT_NE(at401.find("1 qubit, 401 operations in 401 columns"), std::string::npos);
}

TEST(SvgPicture, JoinLinesSpanTheMarkedRows) {
    const auto svg = vop::draw::svg_layout_picture(
        3, Json::parse("{\"columns\":[[{\"cells\":[[2,\"●\"],[0,\"⊕\"]],\"joined\":true,\"op\":0}]]}"));
    // The line runs from the topmost marked row to the lowest, 25 to 25 + 2 * 40 = 105, though the
    // lower mark is listed first.
    EXPECT_NE(svg.find("<line x1=\"74\" y1=\"25\" x2=\"74\" y2=\"105\" class=\"qc-join\" stroke=\"currentColor\"/>"),
              std::string::npos);
    // The title keeps the order of the marks, unlike the line.
    EXPECT_NE(svg.find("<title>● on q2, ⊕ on q0</title>"), std::string::npos);
    EXPECT_NE(svg.find("<circle cx=\"74\" cy=\"105\" r=\"5\" class=\"qc-dot\" fill=\"currentColor\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find("<circle cx=\"74\" cy=\"25\" r=\"10\" class=\"qc-ring\" fill=\"none\" stroke=\"currentColor\"/>"),
              std::string::npos);
}

}  // namespace
