/*
 * Compares the TikZ text made from a circuit with exact expected lines. Most tests hand
 * latex_layout_picture a small JSON layout, so that marks, joins and notes are checked apart from
 * the layout step, while one goes from program text through latex_picture. The expected
 * coordinates follow a fixed grid: columns stand 1.1 apart from x = 1.1, and qubit rows go down by
 * 0.8 from y = 0.
 */
#include <gtest/gtest.h>

#include "draw/latex.hpp"
#include "draw_support.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::draw::latex_layout_picture;

// Whole pictures are compared with this text byte for byte, so a change to the styles or to the
// leading TeX comment has to be made here too.
const std::string header =
    "% The circuit, drawn by vop-quantum; it needs \\usepackage{tikz}.\n"
    "\\begin{tikzpicture}[x=1cm, y=1cm, every node/.style={font=\\small}, gate/.style={draw, fill=white, minimum "
    "height=0.55cm, minimum width=0.55cm, inner sep=2pt}]\n";

// Builds {"columns":[[{"cells":[[0,text]]}]]}, with no qubit count, joined flag, op or legend, so
// the picture must cope without those keys.
Json one_mark(const std::string& text) {
    Json layout = Json::object();
    layout["columns"] = Json::array({Json::array({Json{{"cells", Json::array({Json::array({0, text})})}}})});
    return layout;
}

// The line the mark's node or drawing makes, in the first column on qubit 0.
std::string mark_lines(const std::string& text) {
    // Cuts out what lies between the name of qubit 0 and the end of the picture. That is the mark
    // alone only because this layout has no legend, whose notes would otherwise come in between.
    const auto picture = latex_layout_picture(1, one_mark(text));
    const std::string after_name = "{$q_{0}$};\n";
    const auto start = picture.find(after_name) + after_name.size();
    const auto end = picture.find("\\end{tikzpicture}");
    return picture.substr(start, end - start);
}

// With no qubits there is no wire and no name, so the header is followed directly by the closing
// line.
TEST(LatexPicture, NoQubitsIsHeaderAndEnd) {
    EXPECT_EQ(latex_layout_picture(0, Json::parse("{\"qubits\":0,\"columns\":[],\"legend\":[]}")),
              header + "\\end{tikzpicture}\n");
}

// The wire ends one column step past the last column: 1.1 * (1 + 1) = 2.2.
TEST(LatexPicture, OneHadamard) {
    EXPECT_EQ(latex_layout_picture(1, one_mark("H")),
              header + "  \\draw (0,0) -- (2.2,0);\n  \\node[left] at (0,0) {$q_{0}$};\n  \\node[gate] at (1.1,0) "
                       "{$H$};\n\\end{tikzpicture}\n");
}

TEST(LatexPicture, MarksAsNodes) {
    struct Case {
        const char* mark;
        const char* lines;
    };
    // A condition is a "?" followed by digits, with an optional plus sign; "X?-2" and "X?" stay
    // plain text in a solid box. An M followed by a number gets a subscript, but the eleven digits
    // of M99999999999 are left as they are. A dot drops its condition altogether, and a ring shows
    // it by dashes without the number.
    const Case cases[] = {
        {"Rx(π/2)", "  \\node[gate] at (1.1,0) {$R_{x}(\\pi/2)$};\n"},
        {"U(π/2,0,π)", "  \\node[gate] at (1.1,0) {$U(\\pi/2,\\,0,\\,\\pi)$};\n"},
        {"X?2", "  \\node[gate, dashed] at (1.1,0) {$X^{?2}$};\n"},
        {"X?+2", "  \\node[gate, dashed] at (1.1,0) {$X^{?+2}$};\n"},
        {"X?-2", "  \\node[gate] at (1.1,0) {$X?-2$};\n"},
        {"X?", "  \\node[gate] at (1.1,0) {$X?$};\n"},
        {"M", "  \\node[gate] at (1.1,0) {$M$};\n"},
        {"M7", "  \\node[gate] at (1.1,0) {$M_{7}$};\n"},
        {"M0?1", "  \\node[gate, dashed] at (1.1,0) {$M_{0}^{?1}$};\n"},
        {"M99999999999", "  \\node[gate] at (1.1,0) {$M99999999999$};\n"},
        {"●", "  \\fill (1.1,0) circle (2.5pt);\n"},
        {"●?1", "  \\fill (1.1,0) circle (2.5pt);\n"},
        {"×", "  \\draw (1.1,0) +(-4pt,-4pt) -- +(4pt,4pt) (1.1,0) +(-4pt,4pt) -- +(4pt,-4pt);\n"},
        {"⊕?1",
         "  \\draw[fill=white, dashed] (1.1,0) circle (6pt);\n  \\draw (1.1,0) +(-6pt,0) -- +(6pt,0) (1.1,0) "
         "+(0,-6pt) -- +(0,6pt);\n"},
        // A reset needs no amsmath, and a condition on an adjoint is no double superscript.
        {"|0⟩", "  \\node[gate] at (1.1,0) {$\\vert 0\\rangle$};\n"},
        {"|0⟩?1", "  \\node[gate, dashed] at (1.1,0) {$\\vert 0\\rangle^{?1}$};\n"},
        {"S†?1", "  \\node[gate, dashed] at (1.1,0) {${S^\\dagger}^{?1}$};\n"},
        {"T†", "  \\node[gate] at (1.1,0) {$T^\\dagger$};\n"},
        {"√X†?3", "  \\node[gate, dashed] at (1.1,0) {${\\sqrt{X}^\\dagger}^{?3}$};\n"},
        {"√X", "  \\node[gate] at (1.1,0) {$\\sqrt{X}$};\n"},
        {"iSWAP", "  \\node[gate] at (1.1,0) {$i\\mathrm{SWAP}$};\n"},
        {"Rzz(π/4)?1", "  \\node[gate, dashed] at (1.1,0) {$R_{zz}(\\pi/4)^{?1}$};\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(mark_lines(c.mark), c.lines) << c.mark;
}

TEST(LatexPicture, UGateProgramLine) {
    // Runs the whole way from source text, so the angles pass through the parser and the label
    // before they are turned into TeX. The leading line break in the searched text makes sure the
    // node starts its own line.
    const auto picture = vop::draw::latex_picture(draw_test::read("OPENQASM 3.0;\nqubit[1] q;\nU(pi/2, 0, pi) q[0];\n"));
    EXPECT_NE(picture.find("\n  \\node[gate] at (1.1,0) {$U(\\pi/2,\\,0,\\,\\pi)$};\n"), std::string::npos);
}

TEST(LatexPicture, JoinsAndNotes) {
    const auto picture = latex_layout_picture(
        4, Json::parse("{\"columns\":[[{\"cells\":[[3,\"●\"],[0,\"⊕\"]],\"joined\":true}]],\"legend\":[\"c ≠ 1\",2]}"));
    // The control is listed first but stands on the lower row: qubit 3 is at -0.8 * 3 = -2.4, and
    // the line still runs from the top row down.
    EXPECT_NE(picture.find("  \\draw (1.1,0) -- (1.1,-2.4);\n"), std::string::npos);
    // The first note stands one row below the last qubit, at -0.8 * 4 = -3.2.
    EXPECT_NE(picture.find("  \\node[right] at (0,-3.2) {\\footnotesize $?1$: c $\\neq$ 1};\n"), std::string::npos);
    // The second legend entry is a number and not a string, so it makes no note.
    EXPECT_EQ(picture.find("$?2$"), std::string::npos);
}

TEST(LatexPicture, DrawsAtMost400Columns) {
    Json cols = Json::array();
    for (int i = 0; i < 401; ++i) cols.push_back(Json::parse("[{\"cells\":[[0,\"H\"]]}]"));
    Json layout = Json::object();
    layout["columns"] = cols;
    layout["legend"] = Json::array({"a"});
    const auto picture = latex_layout_picture(1, layout);
    // The wire is sized for the 400 drawn columns, 1.1 * 401 = 441.1, and not for all 401.
    EXPECT_NE(picture.find("  \\draw (0,0) -- (441.1,0);\n"), std::string::npos);
    EXPECT_NE(picture.find("  \\node[gate] at (440,0) {$H$};\n"), std::string::npos);
    // Column 401 would stand at x = 441.1, so a mark there would mean that the limit had slipped.
    EXPECT_EQ(picture.find("(441.1,0) {$H$}"), std::string::npos);
    // The note on the cut comes after the legend: its one line is at -0.8, and the next note 0.45
    // lower, at -1.25.
    const std::string tail =
        "  \\node[right] at (0,-1.25) {\\footnotesize the first 400 of 401 columns};\n\\end{tikzpicture}\n";
    EXPECT_EQ(picture.substr(picture.size() - tail.size()), tail);
}

}  // namespace
