// Saving under a taken name against saving under a free one, measured in the same run: 300 saves
// of one name (each finds every earlier copy taken) against 300 saves of distinct names
// (limit: at most 2x). The text is flushed to disk on every save, so the folder should be on a
// real disk: the first argument names it (default: a new folder under the current one).
// Run by hand: build/desktop/saving_bench [folder]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "main/saving.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds for `count` saves into a fresh folder under `root`, the name of save i from `name_of`.
template <typename NameOf>
double saves(const std::filesystem::path& root, const char* label, int count, const std::string& text, NameOf name_of) {
    const auto folder = root / label;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto path = vop::desktop::save_file_name(folder.string(), name_of(i), text);
        if (!path) {
            std::fprintf(stderr, "saving failed: %s\n", path.error().c_str());
            std::exit(1);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove_all(folder);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::current_path() / ("saving-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    const int count = 300;
    std::string text;
    while (text.size() < 16 * 1024) text += "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;\n";
    const double distinct = saves(root, "distinct", count, text, [](int i) { return "bell-" + std::to_string(i) + ".qasm"; });
    const double same = saves(root, "same", count, text, [](int) { return std::string("bell.qasm"); });
    if (argc <= 1) std::filesystem::remove_all(root);
    const double ratio = same / distinct;
    std::printf("%d saves of one name: %.3f s; %d saves of distinct names: %.3f s; ratio %.2f (limit 2.00) %s\n", count,
                same, count, distinct, ratio, ratio <= 2.0 ? "ok" : "OVER");
    return 0;
}
