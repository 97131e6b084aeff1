// The entry routine: names the main thread, installs the stack-overflow report (the threads the
// engine starts keep report stacks of their own) and runs the chosen mode under a guard that
// turns an escaped failure into exit status 101.
#include <pthread.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/fault_report.hpp"
#include "main/modes.hpp"
#include "main/worker_heap.hpp"

int main(int argc, char** argv) {
    pthread_setname_np(pthread_self(), "main");
    vop::install_fault_report("vop-quantum-desktop");
    // A closed pipe is a failed write to report, not a reason to die by signal.
    signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    try {
        std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        if (vop::desktop::choose_mode(args) == vop::desktop::Mode::Worker) vop::desktop::prepare_worker_heap();
        return vop::desktop::run_desktop(args, std::cin, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "vop-quantum-desktop: " << e.what() << '\n';
        return 101;
    } catch (...) {
        return 101;
    }
}
