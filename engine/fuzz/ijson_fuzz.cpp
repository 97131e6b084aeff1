// Fuzzes the strict JSON reader with UTF-8 texts: no crash, errors inside the text, trees that
// keep their promises (unique names, bounded depth, UTF-8 strings), and a tree written back out
// reads as the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "json/ijson.hpp"
#include "core/utf8.hpp"

namespace {

// Each input is read twice, once with noncharacters refused and once with them allowed, and the
// two results are compared. When the lenient read succeeds, its tree is checked, written to a
// string, read again and compared with the first tree node by node. A failed check ends in a
// message on stderr and a trap, which the fuzzer records as a crash, while a plain refusal by the
// reader is a normal outcome.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "ijson fuzz: %s\n", what);
    __builtin_trap();
}

void check_tree(const vop::IjsonValue& v, std::uint32_t depth) {
    switch (v.kind) {
        case vop::IjsonKind::string:
            if (!vop::utf8_valid(v.text)) broken("a string that is not UTF-8");
            break;
        case vop::IjsonKind::number:
            if (v.text.empty()) broken("a number without text");
            break;
        case vop::IjsonKind::array:
        case vop::IjsonKind::object:
            // depth is the number of containers around v, so a container at depth kIjsonMaxDepth -
            // 1 passes and one level deeper traps. Scalars are not counted.
            if (depth + 1 > vop::kIjsonMaxDepth) broken("nesting beyond the bound");
            for (const auto& item : v.items) check_tree(item, depth + 1);
            for (std::size_t i = 0; i < v.members.size(); ++i) {
                if (!vop::utf8_valid(v.members[i].name)) broken("a name that is not UTF-8");
                // Comparing only with earlier names covers each pair once, at a cost quadratic in
                // the number of members.
                for (std::size_t j = 0; j < i; ++j) {
                    if (v.members[j].name == v.members[i].name) broken("a repeated name");
                }
                check_tree(v.members[i].value, depth + 1);
            }
            break;
        default:
            break;
    }
}

void write_string(const std::string& s, std::string& out) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    // The bytes must be unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative,
    // pass the c < 0x20 test and index hex out of range.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void write(const vop::IjsonValue& v, std::string& out) {
    switch (v.kind) {
        case vop::IjsonKind::null: out += "null"; break;
        case vop::IjsonKind::boolean: out += v.boolean ? "true" : "false"; break;
        // The number's text is copied unchanged, since same() compares it as text and not by
        // value.
        case vop::IjsonKind::number: out += v.text; break;
        case vop::IjsonKind::string: write_string(v.text, out); break;
        case vop::IjsonKind::array:
            out += '[';
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += ',';
                write(v.items[i], out);
            }
            out += ']';
            break;
        case vop::IjsonKind::object:
            out += '{';
            for (std::size_t i = 0; i < v.members.size(); ++i) {
                if (i) out += ',';
                write_string(v.members[i].name, out);
                out += ':';
                write(v.members[i].value, out);
            }
            out += '}';
            break;
    }
}

bool same(const vop::IjsonValue& a, const vop::IjsonValue& b) {
    if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text) return false;
    // Equal sizes are settled first, so the loops below can index b with a's bounds. Member order
    // counts as well.
    if (a.items.size() != b.items.size() || a.members.size() != b.members.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!same(a.items[i], b.items[i])) return false;
    }
    for (std::size_t i = 0; i < a.members.size(); ++i) {
        if (a.members[i].name != b.members[i].name || !same(a.members[i].value, b.members[i].value)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!vop::utf8_valid(text)) return 0;  // the reader's callers decode strictly first

    const vop::IjsonResult strict = vop::ijson_read_document(text, false);
    const vop::IjsonResult lenient = vop::ijson_read_document(text, true);
    for (const vop::IjsonResult* r : {&strict, &lenient}) {
        // A position equal to size is accepted: in a 3-byte text, 3 passes and 4 traps.
        if (!r->ok() && r->error().position > size) broken("an error past the end of the text");
    }
    if (strict.ok() && !lenient.ok()) broken("allowing noncharacters refused a text");
    // After a noncharacter refusal the lenient read may succeed or fail elsewhere, so nothing is
    // compared. Any other strict error must recur with the same message and position.
    if (!strict.ok() && strict.error().message != "noncharacter") {
        if (lenient.ok() || lenient.error().message != strict.error().message ||
            lenient.error().position != strict.error().position) {
            broken("allowing noncharacters changed an unrelated error");
        }
    }
    if (!lenient.ok()) return 0;

    check_tree(lenient.value(), 0);
    std::string again;
    write(lenient.value(), again);
    // Noncharacters are allowed again because write_string copies them out raw.
    const vop::IjsonResult reread = vop::ijson_read_document(again, true);
    if (!reread.ok()) broken("a tree written back out does not read");
    if (!same(reread.value(), lenient.value())) broken("a tree written back out reads differently");
    return 0;
}
