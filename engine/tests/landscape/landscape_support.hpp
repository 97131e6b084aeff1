// Helpers of the landscape tests: states from their text, programs that must read.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "landscape/program/reader.hpp"

namespace vop::landscape::testing {

inline State state_of(std::string_view text) {
    State s;
    for (char c : text) s.push_back(c == '+' ? 1 : c == '-' ? -1 : 0);
    return s;
}

inline LandscapeProgram must_read(std::string_view text) {
    auto read = parse_landscape_program(text);
    if (!read) ADD_FAILURE() << "refused: " << program_error_text(read.error()) << "\n" << text;
    return read ? std::move(read).value() : LandscapeProgram{};
}

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-landscape-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vop::landscape::testing
