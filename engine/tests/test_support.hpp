// Shared helpers of the engine's tests: where the public vectors are, and temporary folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vop_test {

// The path of a file under the public test-vector folder, or nothing when the folder is absent.
inline std::optional<std::filesystem::path> vectors_path(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(VOP_VECTORS_DIR) / relative;
    if (!std::filesystem::exists(p)) return std::nullopt;
    return p;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vop_test
