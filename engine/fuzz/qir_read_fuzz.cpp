// Fuzzes the QIR reader with arbitrary text: no crash and no undefined behaviour; a refusal has a
// QIR code and, when positioned, a line of the text; a reading is OpenQASM that elaborates, and
// the program it elaborates to is written as QIR again and read back.
// Seeds: engine/fuzz/corpus/qir_read (modules the tests write and read).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/utf8.hpp"
#include "formats/qir/read/read.hpp"
#include "formats/qir/write.hpp"
#include "qasm/elab.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "qir read fuzz: %s\n", what);
    __builtin_trap();
}

bool qir_code(std::string_view code) {
    return code == "Q100" || (code.size() == 4 && code.substr(0, 3) == "Q70" && code[3] >= '0' && code[3] <= '9');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!vop::utf8_valid(text)) return 0;  // the front end refuses other bytes before the reader
    auto read = vop::formats::read_qir(text);
    if (!read) {
        const auto& d = read.diagnostic();
        if (!qir_code(d.code)) broken("a refusal with a code the reader does not raise");
        if (d.position && (d.position->line == 0 || d.position->column != 1)) broken("a position off its line");
        if (d.message.empty()) broken("an empty refusal");
        return 0;
    }
    for (const auto& note : read.value().notes) {
        if (note.code != "Q702" && note.code != "Q709" && note.code != "Q721") broken("a note with another code");
    }
    auto program = vop::qasm::qasm_front_end(read.value().text, vop::qasm::ProgramInputs{});
    if (!program) {
        // A reader's text elaborates unless it is deeper or larger than the OpenQASM reader takes.
        const auto code = program.diagnostic().code;
        if (code != "Q006" && code != "Q130" && code != "Q312") {
            std::fprintf(stderr, "%s\n%s\n", read.value().text.c_str(), vop::qasm::diagnostic_text(program.diagnostic()).c_str());
            broken("the text read does not elaborate");
        }
        return 0;
    }
    auto written = vop::formats::write_qir(program.value(), std::nullopt);
    if (!written) return 0;
    if (!vop::formats::read_qir(written.value().text)) broken("a module the writer wrote does not read back");
    return 0;
}
