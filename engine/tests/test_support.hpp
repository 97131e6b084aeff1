// Shared helpers of the engine's tests: where the public vectors are, temporary folders, a
// recursion that runs out of stack, and a death test's child that finds memory short.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace vop_test {

// The path of a file under the public test-vector folder, or nothing when the folder is absent.
// Defined in test_paths.cpp, the one file that carries the folder's path.
std::optional<std::filesystem::path> vectors_path(const std::string& relative);

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Recurses until the thread's stack runs out. Each frame hands its own address down, so the
// compiler cannot turn the recursion into a loop.
[[gnu::noinline]] inline std::uint64_t overflow_the_stack(std::uint64_t depth, volatile char* above) {
    volatile char frame[256];
    frame[0] = static_cast<char>(above[0] + 1);
    if (depth == 0) return static_cast<std::uint64_t>(frame[0]);
    return overflow_the_stack(depth - 1, frame) + static_cast<std::uint64_t>(frame[0]);
}

inline void overflow_the_stack() {
    volatile char start = 0;
    overflow_the_stack(~std::uint64_t{0}, &start);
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

// Caps the process's address space at what it holds now and `room` bytes more: for the child
// of a death test, where an allocation past that fails. The address sanitizer's shadow memory
// cannot live under such a cap: tests that call this skip under it.
inline void cap_address_space(std::uint64_t room) {
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    rlimit cap{};
    cap.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + room;
    cap.rlim_max = cap.rlim_cur;
    setrlimit(RLIMIT_AS, &cap);
}

// Ends a death test's child: a failure's text on standard error and status 0, status 1 when the
// call succeeded.
template <class Answer>
[[noreturn]] void exit_with_failure_text(const Answer& answer) {
    std::fprintf(stderr, "%s\n", answer ? "succeeded" : answer.error().c_str());
    std::exit(answer ? 1 : 0);
}

// b3sum's digest of the bytes (64 hexadecimal digits), or nothing when the tool is not there.
inline std::optional<std::string> b3sum_hex(const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("vop_b3sum_" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    const std::string command = "b3sum --no-names '" + path.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    if (pipe != nullptr) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        if (::pclose(pipe) != 0) text.clear();
    }
    std::filesystem::remove(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.size() != 64) return std::nullopt;
    return text;
}

}  // namespace vop_test
