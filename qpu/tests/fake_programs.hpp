// Test helpers: a private temporary folder, and an executable script written into it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vop::qpu::testing {

// Owns the folder for its lifetime and deletes it with all its contents at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-qpu-test-XXXXXX").string();
        // When no folder could be made, path_ stays empty.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Replaces earlier content; the temporary stream closes at the end of the statement, so the text
// is written before the caller goes on.
inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::filesystem::path write_script(const std::filesystem::path& path, const std::string& text) {
    write_text(path, text);
    ::chmod(path.c_str(), 0700);
    return path;
}

}  // namespace vop::qpu::testing
