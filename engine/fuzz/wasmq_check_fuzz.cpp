// Fuzzes the WebAssembly job check with any pair of JSON documents (the request's text, a NUL
// byte, the result's text): it never throws, and it answers at most 65 texts, each at most 259
// bytes, the version-2 check included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "job/wasmq/check.hpp"
#include "json/json_text.hpp"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "wasmq check fuzz: %s\n", what);
    __builtin_trap();
}

void check_answer(const vop::wasmq::Json& request, const vop::wasmq::Json& result) {
    std::vector<std::string> texts;
    try {
        texts = vop::wasmq::verify_wasmq_job(request, result);
    } catch (...) {
        broken("the check threw");
    }
    if (texts.size() > 65) broken("more than 65 texts");
    for (const std::string& text : texts)
        if (text.size() > 259) broken("a text past 259 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string_view request_text = cut == std::string_view::npos ? std::string_view("{}") : input.substr(0, cut);
    const std::string_view result_text = cut == std::string_view::npos ? input : input.substr(cut + 1);
    auto request = vop::read_json_text(request_text);
    auto result = vop::read_json_text(result_text);
    if (!request || !result) return 0;
    check_answer(*request, *result);
    // The same pair under the other version's tag.
    if (result->is_object()) {
        vop::wasmq::Json other = *result;
        const bool v2 = other.contains("format") && other["format"] == "vop.rodavar.wasmq.result/2";
        other["format"] = v2 ? "vop.rodavar.wasmq.result/1" : "vop.rodavar.wasmq.result/2";
        check_answer(*request, other);
    }
    return 0;
}
