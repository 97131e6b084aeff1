// Test support: the processor time a process has spent so far, every thread counted, in clock
// ticks (sysconf(_SC_CLK_TCK) a second), read from /proc.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace vop::testing {

inline long process_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state to cmajflt
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

// Waits, a minute at most, until the process has spent half a second of processor time since
// it had spent `from`; answers whether it did.
inline bool spent_half_a_second_since(pid_t pid, long from) {
    const long half = sysconf(_SC_CLK_TCK) / 2;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (process_ticks(pid) - from < half && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return process_ticks(pid) - from >= half;
}

// Whether the process spends less than a quarter of a second over the next second: idle.
inline bool idle_for_a_second(pid_t pid) {
    const long before = process_ticks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return process_ticks(pid) - before < sysconf(_SC_CLK_TCK) / 4;
}

}  // namespace vop::testing
