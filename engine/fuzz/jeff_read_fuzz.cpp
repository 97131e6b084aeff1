// Fuzzes the jeff reader with arbitrary bytes: no crash and no undefined behaviour whatever the
// message says (pointers, nesting, budgets, evaluation), a refusal that carries a code and no
// position, and a reading whose text opens with its header and declares its qubits.
// Seeds: engine/fuzz/corpus/jeff_read (the tests' messages, in one segment and in many).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "formats/jeff/reader.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "jeff read fuzz: %s\n", what);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = vop::jeff::read_jeff(std::span<const std::uint8_t>(data, size));
    if (!read) {
        const auto& d = read.diagnostic();
        if (d.position) broken("a refusal with a position");
        if (d.code.size() != 4 || d.code[0] != 'Q') broken("a refusal without its code");
        if (d.message.empty()) broken("a refusal without a message");
        return 0;
    }
    if (read->text.rfind("// Read from jeff ", 0) != 0) broken("a text without its header");
    if (read->text.find("\nqubit[") == std::string::npos) broken("a text without its qubits");
    if (!read->record.is_object() || read->record["format"] != "jeff") broken("a record that is not jeff's");
    return 0;
}
