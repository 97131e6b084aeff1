/*
 * Reports a SIGSEGV with one line on standard error and ends the process. install_fault_report
 * composes both possible lines first, then gives the calling thread an alternate stack and
 * registers the handler, which only picks a line and writes it. Other threads need a
 * FaultReportStack of their own, since an alternate stack belongs to a single thread.
 */
#include "core/fault_report.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

namespace vop {

namespace {

// Written once by install_fault_report before the handler can run; only read in the handler.
constexpr std::size_t line_room = 256;
char main_line[line_room];
char worker_line[line_room];
std::size_t main_length = 0;
std::size_t worker_length = 0;

std::size_t alternate_stack_bytes() { return fault_report_guarantee + SIGSTKSZ; }

// Only async-signal-safe calls: the thread id, write and _exit.
void report_fault(int) {
    // On Linux the main thread's id equals the process id.
    const bool main_thread = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    const char* line = main_thread ? main_line : worker_line;
    const std::size_t length = main_thread ? main_length : worker_length;
    ssize_t ignored = write(STDERR_FILENO, line, length);
    (void)ignored;
    _exit(134);
}

std::size_t compose(char* out, const char* program, const char* who) {
    static constexpr char tail[] = " overflowed its stack or touched memory it does not have\n";
    std::size_t n = 0;
    for (const char* part : {program, ": ", who, tail}) {
        // Stops one short of line_room to keep a place for the terminator; a long program name
        // shortens the rest.
        for (const char* c = part; *c != '\0' && n + 1 < line_room; ++c) out[n++] = *c;
    }
    out[n] = '\0';
    return n;
}

}  // namespace

void install_fault_report(const char* program) {
    main_length = compose(main_line, program, "the main thread");
    worker_length = compose(worker_line, program, "a worker thread");
    // Static, so the alternate stack outlives this call.
    static FaultReportStack main_stack;
    struct sigaction action {};
    action.sa_handler = report_fault;
    // Without this flag the handler would start on the overflowed stack itself.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

FaultReportStack::FaultReportStack() {
    const std::size_t bytes = alternate_stack_bytes();
    memory_.reset(new (std::nothrow) char[bytes]);
    // installed_ stays false here, so the destructor leaves the thread's setting alone.
    if (!memory_) return;
    stack_t alternate{};
    alternate.ss_sp = memory_.get();
    alternate.ss_size = bytes;
    installed_ = sigaltstack(&alternate, &previous_) == 0;
}

FaultReportStack::~FaultReportStack() {
    if (!installed_) return;
    // The earlier stack, or none: never leave the thread pointing at memory about to be freed.
    if ((previous_.ss_flags & SS_DISABLE) != 0 || previous_.ss_sp == nullptr) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    } else {
        sigaltstack(&previous_, nullptr);
    }
}

}  // namespace vop
