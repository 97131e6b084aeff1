// Shared helpers of the engine's tests: where the public vectors are, and temporary folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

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

// `leaf` inside `depth` arrays, far deeper than any reader takes, to show a walk needs no call
// stack per level. Built by moves: a copy at each level would take quadratic time.
inline nlohmann::ordered_json deep_json(std::size_t depth, nlohmann::ordered_json leaf) {
    for (std::size_t i = 0; i < depth; ++i) {
        nlohmann::ordered_json outer = nlohmann::ordered_json::array();
        outer.push_back(std::move(leaf));
        leaf = std::move(outer);
    }
    return leaf;
}

}  // namespace vop_test
