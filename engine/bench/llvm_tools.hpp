// The LLVM 14 tools the QIR tests and the formats benchmark hold the QIR writer to: the
// assembler and verifier accept every module written, and the disassembler rewrites one in
// LLVM's own spelling. Each runs as a child process on files in a fresh temporary folder.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vop_llvm {

inline bool tool_present(const char* name) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Whether llvm-as-14, opt-14 and llvm-dis-14 are all on the path.
inline bool llvm_present() {
    static const bool present = tool_present("llvm-as-14") && tool_present("opt-14") && tool_present("llvm-dis-14");
    return present;
}

inline constexpr const char* llvm_absent = "llvm-as-14, opt-14 and llvm-dis-14 are not installed (scripts/setup installs llvm-14)";

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-llvm-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::filesystem::path path(const char* name) const { return dir_ / name; }
    void write(const char* name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a shell command in the folder; true on exit status 0.
    bool run(const std::string& command) const {
        const std::string line = "cd '" + dir_.string() + "' && " + command;
        return std::system(line.c_str()) == 0;
    }

private:
    std::filesystem::path dir_;
};

// Nothing when the module assembles and verifies; otherwise the tools' messages.
inline std::optional<std::string> assemble_and_verify(const std::string& module) {
    Scratch s;
    s.write("m.ll", module);
    if (!s.run("llvm-as-14 -opaque-pointers m.ll -o m.bc 2> err.txt")) return "llvm-as-14: " + s.read("err.txt");
    if (!s.run("opt-14 -opaque-pointers -passes=verify -disable-output m.ll 2> err.txt")) {
        return "opt-14: " + s.read("err.txt");
    }
    return std::nullopt;
}

// The module assembled and disassembled again, or nothing when it does not assemble.
inline std::optional<std::string> reassembled(const std::string& module) {
    Scratch s;
    s.write("m.ll", module);
    if (!s.run("llvm-as-14 -opaque-pointers m.ll -o m.bc 2>/dev/null && llvm-dis-14 -opaque-pointers m.bc -o d.ll 2>/dev/null")) {
        return std::nullopt;
    }
    return s.read("d.ll");
}

// Seconds of one `llvm-as-14 -opaque-pointers` run on the module, or negative on failure.
inline double assemble_seconds(const std::string& module) {
    Scratch s;
    s.write("m.ll", module);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = s.run("llvm-as-14 -opaque-pointers m.ll -o m.bc 2>/dev/null");
    const auto end = std::chrono::steady_clock::now();
    return ok ? std::chrono::duration<double>(end - start).count() : -1.0;
}

}  // namespace vop_llvm
