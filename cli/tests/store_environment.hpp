// Test support: the target store's environment emptied for each test and put back after it,
// and a fresh temporary folder for the files a test keeps.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vop::store::testing {

inline void write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class StoreEnvironment : public ::testing::Test {
protected:
    static constexpr const char* variables[] = {"VOP_RODAVAR_TARGETS", "XDG_CONFIG_HOME", "HOME", "APPDATA"};

    void SetUp() override {
        for (const char* v : variables) {
            const char* value = std::getenv(v);
            saved_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(v);
        }
        char pattern[] = "/tmp/vop-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A store folder, named by VOP_RODAVAR_TARGETS.
    std::filesystem::path store() {
        const std::filesystem::path dir = root_ / "store";
        std::filesystem::create_directories(dir);
        ::setenv("VOP_RODAVAR_TARGETS", dir.c_str(), 1);
        return dir;
    }

    std::filesystem::path root_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace vop::store::testing
