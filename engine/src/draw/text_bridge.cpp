/*
 * Ties gate numbers and flat qubit numbers to byte offsets in the program text. An edit can find a
 * gate's statement with locate_gate_call, widen it with statement_range or pick a place with
 * insert_position; after the new text is indexed, find_new_gate finds the gate's number again and
 * text_change reduces both texts to one replacement. The functions share no state: they work from
 * an EditorIndex and a list giving each gate's source line, which must belong to the same text as
 * the index. Line numbers count from 1, gates and qubits from 0.
 */
#include "draw/text_bridge.hpp"

#include <algorithm>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "draw/angle_text.hpp"
#include "draw/layout_reading.hpp"

namespace vop::draw {

namespace {

using editor::EditorDeclKind;
using editor::EditorIndex;
using editor::EditorScopeKind;

// A line number outside the text gives the text's end, so callers can ask for the start of line +
// 1 even on the last line.
std::uint64_t line_start(const EditorIndex& index, std::uint64_t k) {
    if (k == 0 || k > index.line_starts.size()) return index.text.size();
    return index.line_starts[k - 1];
}

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character, and the end
// of the text counts as a boundary too.
bool is_boundary(std::string_view text, std::uint64_t p) {
    return p >= text.size() || (static_cast<unsigned char>(text[p]) & 0xC0) != 0x80;
}

// Counts at lead bytes: a character of four bytes (lead 0xF0 or above) is a surrogate pair and
// counts 2, others 1. The end should be a character boundary, since a character cut in half would
// count in full.
std::uint64_t utf16_units(std::string_view text, std::uint64_t end) {
    std::uint64_t units = 0;
    for (std::uint64_t i = 0; i < end && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

bool white_space_only(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        const std::size_t length = utf8_decode(text, pos, code);
        // Bytes that do not decode count as content, so a line holding them is not removed as
        // blank. An empty text counts as white space.
        if (length == 0 || !unicode_white_space(code)) return false;
        pos += length;
    }
    return true;
}

}  // namespace

Result<RegisterTable> register_table(const EditorIndex& index) {
    RegisterTable table;
    std::uint64_t total = 0;
    for (const auto& d : index.declarations) {
        if (d.kind != EditorDeclKind::QubitRegister || d.scope != 0) continue;
        // A declaration without a size is a single qubit.
        const std::string size_text = d.size_text ? *d.size_text : "1";
        const auto size = unsigned_decimal(size_text);
        if (!size || *size > 0xFFFFFFFFull) {
            return fail("the register " + d.name + " has the size " + size_text +
                        ", not a number: change its gates in the text");
        }
        EditRegister reg;
        reg.name = d.name;
        reg.size = static_cast<std::uint32_t>(*size);
        if (reg.size != 1) {
            reg.indexed = true;
        } else {
            // A register of size 1 can be written either way, so its declaration decides: a
            // bracket before the end of the name, as in "qubit[1] q;", means q[0], while "qubit
            // anc;" is referred to as anc.
            const auto from = std::min<std::uint64_t>(d.statement_start, index.text.size());
            const auto to = std::min<std::uint64_t>(d.name_end, index.text.size());
            reg.indexed = to > from && index.text.find('[', from) < to;
        }
        total += reg.size;
        table.registers.push_back(std::move(reg));
    }
    table.total = total;
    return table;
}

// Walks the registers with a running sum. With q of size 3 followed by a bare anc, flat qubit 2
// gives q[2] and 3 gives anc. A number past the total falls back to the name q with the flat
// number.
std::string qubit_ref(std::span<const EditRegister> registers, std::uint32_t q) {
    std::uint64_t passed = 0;
    for (const auto& reg : registers) {
        if (q < passed + reg.size) {
            if (!reg.indexed) return reg.name;
            return reg.name + "[" + std::to_string(q - passed) + "]";
        }
        passed += reg.size;
    }
    return "q[" + std::to_string(q) + "]";
}

std::vector<std::string> qubit_refs(std::span<const EditRegister> registers, std::span<const std::uint32_t> qubits) {
    std::vector<std::string> out;
    for (const auto q : qubits) out.push_back(qubit_ref(registers, q));
    return out;
}

std::vector<std::string> wire_names(std::span<const std::uint32_t> qubits) {
    std::vector<std::string> out;
    for (const auto q : qubits) out.push_back('q' + std::to_string(q));
    return out;
}

Result<GateCallSpan> locate_gate_call(const EditorIndex& index, std::span<const qasm::Op> gates,
                                      std::span<const std::uint64_t> lines, std::uint64_t g) {
    if (g >= gates.size() || g >= lines.size()) {
        return fail("the program has " + std::to_string(gates.size()) + " gates; there is no gate " + std::to_string(g));
    }
    const std::uint64_t line = lines[g];
    // lines holds one entry per gate, so counting equal entries tells how many gates this line
    // makes. More than one means that editing the statement would change other gates as well.
    const auto k = static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), line));
    if (k != 1) {
        return fail(gate_line_text(gates[g]) + " comes from line " + std::to_string(line) + ", which makes " +
                    std::to_string(k) +
                    " gates (a broadcast over a register, a gate the program defines, or a loop): change that line in "
                    "the text");
    }
    const editor::EditorGateCall* found = nullptr;
    std::uint64_t candidates = 0;
    for (const auto& call : index.gate_calls) {
        if (editor::editor_line_of(index, call.statement_start) != line) continue;
        // Calls inside gate and subroutine bodies are skipped, because they belong to a
        // definition. A call whose scope number is out of range is still counted.
        if (call.scope < index.scopes.size()) {
            const auto kind = index.scopes[call.scope].kind;
            if (kind == EditorScopeKind::GateScope || kind == EditorScopeKind::SubroutineScope) continue;
        }
        ++candidates;
        found = &call;
    }
    // found holds the last match, so it is meaningful just when there was exactly one; this test
    // also keeps it from being null below.
    if (candidates != 1) {
        return fail("line " + std::to_string(line) + " holds " + std::to_string(candidates) +
                    " gate calls: change it in the text");
    }
    return GateCallSpan{found->statement_start, found->statement_end, found->operands};
}

std::pair<std::uint64_t, std::uint64_t> statement_range(const EditorIndex& index, std::uint64_t start,
                                                        std::uint64_t end) {
    const std::string_view text = index.text;
    const std::uint64_t line = editor::editor_line_of(index, start);
    const std::uint64_t a = line_start(index, line);
    // A statement written over several lines ends on a later line: the rest of the line is
    // what follows it there, so removing it never leaves half a statement behind.
    const std::uint64_t last_line = end > start ? editor::editor_line_of(index, end - 1) : line;
    const std::uint64_t b = line_start(index, std::max(line, last_line) + 1);
    const std::string_view before = text.substr(a, start - a);
    // The clamp keeps substr from throwing when end is past the text, and the comparison keeps b -
    // end from wrapping below zero.
    const std::string_view after = text.substr(std::min<std::uint64_t>(end, text.size()), b > end ? b - end : 0);
    if (white_space_only(before) && white_space_only(after)) return {a, b};
    // Something else shares the line, so its line end stays. Removing the first statement of "x
    // q[0]; h q[1];" takes bytes 0 to 8, the space included, and leaves "h q[1];".
    std::uint64_t e = end;
    while (e < b && e < text.size() && (text[e] == ' ' || text[e] == '\t')) ++e;
    return {start, e};
}

LineIndent line_indent(const EditorIndex& index, std::uint64_t k) {
    LineIndent out;
    if (k == 0 || k > index.line_starts.size()) {
        out.start = index.text.size();
        return out;
    }
    out.start = index.line_starts[k - 1];
    std::uint64_t p = out.start;
    while (p < index.text.size() && (index.text[p] == ' ' || index.text[p] == '\t')) ++p;
    out.indent = index.text.substr(out.start, p - out.start);
    return out;
}

InsertPlace insert_position(const EditorIndex& index, std::span<const std::uint64_t> lines,
                            std::optional<std::uint64_t> before, std::optional<std::uint64_t> after) {
    // before takes precedence over after, and a gate number past the list is treated as not given.
    if (before && *before < lines.size()) {
        const auto at = line_indent(index, lines[*before]);
        return InsertPlace{at.start, at.indent};
    }
    std::uint64_t line = 0;
    if (after && *after < lines.size()) {
        line = lines[*after];
    } else if (lines.empty()) {
        return InsertPlace{index.text.size(), ""};
    } else {
        // The largest line is searched for, so the result does not depend on the gates being
        // listed in line order.
        line = *std::max_element(lines.begin(), lines.end());
    }
    return InsertPlace{line_start(index, line + 1), line_indent(index, line).indent};
}

std::optional<std::uint64_t> find_new_gate(const EditorIndex& new_index, std::span<const std::uint64_t> new_lines,
                                           std::string_view hint) {
    // Only an occurrence that starts a gate call counts: "x q[0];" is not found inside
    // "sx q[0];" or a comment.
    const std::string_view text = new_index.text;
    // Tried first, so a call that ends its line right after the hint wins over an earlier one with
    // more text behind it. The string is a named local because the views in the loop point into
    // it.
    const std::string with_end = std::string(hint) + "\n";
    std::optional<std::uint64_t> at;
    for (const std::string_view wanted : {std::string_view(with_end), hint}) {
        for (const auto& call : new_index.gate_calls) {
            if (text.substr(call.statement_start, wanted.size()) != wanted) continue;
            // Keeps the smallest offset, so the calls need not be sorted by position.
            if (!at || call.statement_start < *at) at = call.statement_start;
        }
        if (at) break;
    }
    if (!at) return std::nullopt;
    const std::uint64_t line = editor::editor_line_of(new_index, *at);
    for (std::uint64_t i = 0; i < new_lines.size(); ++i) {
        if (new_lines[i] == line) return i;
    }
    return std::nullopt;
}

TextChange text_change(std::string_view old_text, std::string_view new_text) {
    const std::uint64_t shorter = std::min(old_text.size(), new_text.size());
    // The common prefix is found byte by byte, then shortened to a character boundary in both
    // texts: "é" and "è" share their first byte, and a cut after it would split the character.
    std::uint64_t p = 0;
    while (p < shorter && old_text[p] == new_text[p]) ++p;
    while (p > 0 && !(is_boundary(old_text, p) && is_boundary(new_text, p))) --p;
    // The suffix may use just what the prefix left over, so the two never overlap: "aa" to "aaa"
    // has prefix 2 and suffix 0, and inserts "a" at 2. From "h q[0];" to "h q[1];" the prefix is 4
    // and the suffix 2, so bytes 4 to 5 become "1". Equal texts give an empty replacement at the
    // end.
    std::uint64_t n = 0;
    while (n < shorter - p && old_text[old_text.size() - 1 - n] == new_text[new_text.size() - 1 - n]) ++n;
    while (n > 0 && !(is_boundary(old_text, old_text.size() - n) && is_boundary(new_text, new_text.size() - n))) --n;
    TextChange change;
    change.from = p;
    change.to = old_text.size() - n;
    change.insert = std::string(new_text.substr(p, new_text.size() - n - p));
    // Both UTF-16 offsets are measured in the old text, the one the replacement is applied to.
    change.from_utf16 = utf16_units(old_text, change.from);
    change.to_utf16 = utf16_units(old_text, change.to);
    return change;
}

nlohmann::ordered_json text_change_json(const TextChange& change) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["from"] = change.from;
    out["to"] = change.to;
    out["insert"] = change.insert;
    out["from_utf16"] = change.from_utf16;
    out["to_utf16"] = change.to_utf16;
    return out;
}

}  // namespace vop::draw
