// Fuzzes the unroller and the input binding with arbitrary text: no crash, every failure a
// coded message, and a program that parses is written out as one that lexes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "qasm/elab/request_steps.hpp"
#include "qasm/parse.hpp"
#include "qasm/unroll.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "qasm unroll fuzz: %s\n", what);
    __builtin_trap();
}

void check_coded(const std::string& error) {
    if (error.size() < 7 || error.back() != ']' || error[error.size() - 6] != '[') broken("a failure without its code");
}

// Text that is not a program may be written out as any text; a program must stay one.
bool parses(std::string_view text) {
    auto tokens = vop::qasm::qasm_lex(text);
    return tokens && vop::qasm::qasm_parse_program(text, *tokens).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the inputs' value; the rest is the program.
    const std::int64_t value = static_cast<std::int8_t>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        // The budget keeps one run small however the loops nest.
        vop::qasm::RequestSteps budget(20000);
        auto written = vop::qasm::qasm_instantiate(text, {{"n", value}});
        if (!written) {
            check_coded(written.error());
        } else if (!vop::qasm::qasm_lex(*written) && parses(text)) {
            broken("a program that parses written out as one that does not lex");
        }
        auto plain = vop::qasm::qasm_instantiate(text, {});
        if (!plain) check_coded(plain.error());
    }
    auto bound = vop::qasm::qasm_bind_inputs(text, {{"theta", static_cast<double>(value) / 8}});
    if (!bound) check_coded(bound.error());
    return 0;
}
