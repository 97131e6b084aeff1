// The entry routine: names the main thread, keeps a stack of its own for reporting a stack
// overflow, and runs the chosen mode under a guard that turns an escaped failure into exit
// status 101.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "main/modes.hpp"

namespace {

constexpr std::size_t overflow_report_stack = 20480;

void report_fault(int) {
    static const char text[] = "vop-quantum-desktop: the main thread overflowed its stack or touched memory it does not have\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(134);
}

void install_fault_report() {
    static std::vector<char> stack(overflow_report_stack + SIGSTKSZ);
    stack_t alt{};
    alt.ss_sp = stack.data();
    alt.ss_size = stack.size();
    if (sigaltstack(&alt, nullptr) != 0) return;
    struct sigaction action {};
    action.sa_handler = report_fault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    pthread_setname_np(pthread_self(), "main");
    install_fault_report();
    // A closed pipe is a failed write to report, not a reason to die by signal.
    signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    try {
        std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        return vop::desktop::run_desktop(args, std::cin, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "vop-quantum-desktop: " << e.what() << '\n';
        return 101;
    } catch (...) {
        return 101;
    }
}
