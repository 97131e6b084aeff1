// Fresh memory faulted in on a helper thread ahead of the thread that writes it: the system
// then clears (and, for huge pages, finds) the pages off the writer's path.
//
// A region is warmed a chunk at a time, front to back, the regions taken in turn. Warming only
// asks the system to map pages writable (Linux's MADV_POPULATE_WRITE); it never reads or writes
// a byte, so it races with no writer, and a region freed meanwhile costs at most its pages.
// Where the system refuses, or a thread cannot start, nothing is warmed and the writer faults
// the pages in itself, as without this. Nothing thrown leaves it; the helper is stopped at its
// next chunk and joined by finish() or the destructor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace vop {

class PageWarmer {
public:
    PageWarmer() = default;
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;
    ~PageWarmer() { finish(); }

    // Queues [data, data + bytes) for warming, starting the helper at the first region worth
    // it (at least a few hundred KiB; smaller regions are skipped).
    void add(void* data, std::size_t bytes) noexcept;
    // Stops the helper at its next chunk and joins it; later regions are not warmed.
    void finish() noexcept;

private:
    struct Region {
        char* next = nullptr;
        char* end = nullptr;
    };
    void run() noexcept;

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Region> regions_;  // guarded by lock_
    bool stop_ = false;            // guarded by lock_
    bool off_ = false;             // guarded by lock_: nothing more is warmed (refused or no thread)
    std::thread helper_;
};

}  // namespace vop
