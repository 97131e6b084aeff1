// The report of a stack overflow (or any touch of memory the process does not have): one line on
// standard error, then exit status 134, instead of a silent death by signal. The handler needs a
// stack to run on, and an overflowed thread has none left, so every thread that may run deep
// work holds an alternate signal stack of its own: the main thread from install_fault_report,
// every thread the engine starts through a FaultReportStack held while it works.
#pragma once

#include <csignal>
#include <cstddef>
#include <memory>

namespace vop {

// The stack the report is guaranteed, beyond what the system needs to deliver a signal.
inline constexpr std::size_t fault_report_guarantee = 20480;

// Installs the handler for the whole process and the calling thread's alternate stack. Called
// once by the entry routine, on the main thread, before other threads start; `program` (kept,
// not copied) opens the report line.
void install_fault_report(const char* program);

// The calling thread's alternate signal stack for as long as this lives; the thread's earlier
// setting comes back on destruction. Without one, an overflow on the thread dies by SIGSEGV.
class FaultReportStack {
public:
    FaultReportStack();
    ~FaultReportStack();
    FaultReportStack(const FaultReportStack&) = delete;
    FaultReportStack& operator=(const FaultReportStack&) = delete;

private:
    std::unique_ptr<char[]> memory_;
    stack_t previous_{};
    bool installed_ = false;
};

}  // namespace vop
