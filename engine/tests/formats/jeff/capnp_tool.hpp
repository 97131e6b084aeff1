// The Debian `capnp` tool as the tests' oracle of jeff messages: decode a message to text and
// encode text back, with the schema fixture written from the layout. Every run is skipped,
// saying why, when the tool is absent.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vop::jeff::test {

inline bool capnp_tool_present() { return std::system("command -v capnp > /dev/null 2>&1") == 0; }

inline constexpr const char* capnp_tool_absent = "the capnp tool is not installed (scripts/setup installs capnproto)";

// Runs `capnp <command> <schema> JeffModule <flags>` on `input`; the output, or none on failure.
inline std::optional<std::string> capnp_tool(const std::string& command, const std::string& input,
                                             const std::string& flags = "") {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string stem = "vop-jeff-" + std::to_string(getpid());
    const auto in = dir / (stem + ".in");
    const auto out = dir / (stem + ".out");
    {
        std::ofstream file(in, std::ios::binary);
        file.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const std::string line = "capnp " + command + " " + flags + " '" VOP_JEFF_SCHEMA "' JeffModule < '" +
                             in.string() + "' > '" + out.string() + "' 2>/dev/null";
    const int status = std::system(line.c_str());
    std::ifstream file(out, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    if (status != 0) return std::nullopt;
    return text.str();
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline std::vector<std::uint8_t> as_bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

}  // namespace vop::jeff::test
