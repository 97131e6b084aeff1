// The format plug-ins: the three interchange formats (OpenQASM 3 text, QIR as LLVM text, jeff
// bytes) behind one interface, `FrontEnd`. A reader always hands back OpenQASM 3 text, the pivot
// of every conversion; a writer takes an elaborated `Program`. Failures are one `Diagnostic`
// each (message without its code, the code beside it). The built-ins hold no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"
#include "qasm/parse/diagnostic.hpp"

namespace vop::formats {

using Json = nlohmann::ordered_json;
using qasm::Diagnostic;
using qasm::Program;
using qasm::QasmResult;

enum class Format : std::uint8_t { Qasm = 0, Qir = 1, Jeff = 2 };
// base 0, adaptive 1; an absent profile is std::nullopt.
enum class QirProfile : std::uint8_t { Base = 0, Adaptive = 1 };

// What `read` gives: the program as OpenQASM 3 text, the notes the reader reports without
// refusing, and the record of what was read ({"format": "qasm"} for OpenQASM).
struct ReadResult {
    std::string text;
    std::vector<Diagnostic> notes;
    Json record = Json::object();
};

// What `write` gives: the bytes (UTF-8 text for qasm and qir), the writer's notes and its record.
struct WriteResult {
    std::string bytes;
    std::vector<Diagnostic> notes;
    Json record = Json::object();
};

// The format plug-in interface, its nine operations in order.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual std::string name() const = 0;
    virtual std::string version() const = 0;
    virtual std::string title() const = 0;
    // {"reads": text, "writes": text}
    virtual Json describe() const = 0;
    virtual bool is_binary() const = 0;
    virtual std::vector<std::string> aliases() const = 0;
    // Empty when the format takes no profile.
    virtual std::vector<std::string> profiles() const = 0;
    virtual QasmResult<ReadResult> read(std::string_view bytes) const = 0;
    virtual QasmResult<WriteResult> write(const Program& program, const std::optional<std::string>& profile) const = 0;
};

// Trimmed of Unicode white space, ASCII lower-cased, then exactly: qasm, qasm2, qasm3, openqasm,
// openqasm2, openqasm3 → qasm; qir, ll → qir; jeff → jeff; anything else none.
std::optional<Format> format_from_name(std::string_view name);
// "qasm", "qir", "jeff".
std::string_view format_name(Format format);
// ASCII lower-cased (no trimming), every trailing "_profile" removed, then base or adaptive.
std::optional<QirProfile> qir_profile_from_name(std::string_view name);
// "base", "adaptive".
std::string_view qir_profile_name(QirProfile profile);

// A diagnostic without a position.
Diagnostic unplaced(std::string message, std::string_view code);

// The written program in one format: a gate written with controls is first lowered; jeff with
// a profile, and qasm for a program with a step list, are refused with Q720.
QasmResult<WriteResult> write_program_as(Format format, const Program& program, std::optional<QirProfile> profile);

// The built-in front end of a format (a static object).
const FrontEnd& builtin_front_end(Format format);

// jeff's read and write behind its front end (formats/jeff_front_end.cpp): the bytes read as a
// jeff message, and a program in standard gates written as one.
QasmResult<ReadResult> read_jeff_message(std::string_view bytes);
QasmResult<WriteResult> write_jeff_message(const Program& program);

}  // namespace vop::formats
