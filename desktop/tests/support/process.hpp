// Test support: run a program with an environment of the test's own and collect what it wrote,
// or start one in the background; temporary folders that go away with the test.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace vop::testing {

struct Finished {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out;
    std::string err;
};

using Environment = std::map<std::string, std::string>;

// Runs argv with exactly `env` and `input` on standard input, to its end.
Finished run_program(const std::vector<std::string>& argv, const Environment& env, const std::string& input = "");

// Starts argv with `env`, its standard streams on the null device; answers the pid.
pid_t start_program(const std::vector<std::string>& argv, const Environment& env);
// Waits for a started program: its exit status, or 128 + the signal.
int wait_program(pid_t pid);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes, unsigned mode = 0600);

// The executable under test.
std::string desktop_exe();

}  // namespace vop::testing
