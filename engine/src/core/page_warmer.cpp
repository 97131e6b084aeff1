#include "core/page_warmer.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace vop {

namespace {

constexpr std::uintptr_t kPage = 4096;
// A step short enough that the address-space lock is held briefly: the reading thread maps
// and unmaps room of its own meanwhile.
constexpr std::size_t kChunk = std::size_t{1} << 18;
constexpr std::size_t kWorthIt = std::size_t{1} << 18;

// Maps [from, to) writable; false once the system refuses.
bool populate(char* from, char* to) {
#if defined(__linux__)
    return madvise(from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE) == 0;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

}  // namespace

void PageWarmer::add(void* data, std::size_t bytes) noexcept {
#if defined(__linux__)
    if (bytes < kWorthIt) return;
    const auto base = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (base + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (base + bytes) & ~(kPage - 1);
    if (to <= from) return;
    std::unique_lock<std::mutex> hold(lock_, std::defer_lock);
    try {
        hold.lock();
        if (off_ || stop_) return;
        regions_.push_back({reinterpret_cast<char*>(from), reinterpret_cast<char*>(to)});
        if (!helper_.joinable()) helper_ = std::thread([this] { run(); });
    } catch (...) {
        // No thread (or no room for the queue): the writer faults the pages in itself.
        if (!hold.owns_lock()) return;
        off_ = true;
        regions_.clear();
        return;
    }
    hold.unlock();
    wake_.notify_one();
#else
    (void)data;
    (void)bytes;
#endif
}

void PageWarmer::finish() noexcept {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    if (helper_.joinable()) helper_.join();
}

void PageWarmer::run() noexcept {
    std::size_t turn = 0;
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        wake_.wait(hold, [&] { return stop_ || !regions_.empty(); });
        if (stop_) return;
        // The regions in turn, one chunk each, so that every list being written gains a lead.
        turn %= regions_.size();
        Region& r = regions_[turn];
        char* from = r.next;
        char* to = from + std::min<std::size_t>(kChunk, static_cast<std::size_t>(r.end - from));
        r.next = to;
        if (to == r.end) {
            regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(turn));
        } else {
            ++turn;
        }
        hold.unlock();
        const bool done = populate(from, to);
        hold.lock();
        if (!done) {
            off_ = true;
            return;
        }
    }
}

}  // namespace vop
