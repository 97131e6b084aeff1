#include "qasm/fed_text.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace vop::qasm {

namespace {

// Pages let go together: one call for many stretches taken.
constexpr std::size_t kFedReleaseBytes = std::size_t{256} << 10;
// Past the text's end, so that reads of a few bytes beyond a token stay inside the range.
constexpr std::size_t kFedTailBytes = 64;

std::size_t fed_page_bytes() {
    static const std::size_t page = [] {
        const long got = sysconf(_SC_PAGESIZE);
        return got > 0 ? static_cast<std::size_t>(got) : std::size_t{4096};
    }();
    return page;
}

}  // namespace

std::unique_ptr<FedText> FedText::reserve(std::uint64_t size, QasmTextFeed& feed, std::size_t piece) {
    if (size > (std::uint64_t{1} << 40)) return nullptr;
    const std::size_t page = fed_page_bytes();
    const std::size_t mapped = (static_cast<std::size_t>(size) + kFedTailBytes + page - 1) / page * page;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    // Huge pages would make each piece filled cost 2 MiB of memory, and defeat letting go.
    madvise(base, mapped, MADV_NOHUGEPAGE);
    return std::unique_ptr<FedText>(
        new FedText(static_cast<char*>(base), static_cast<std::size_t>(size), mapped, feed, std::max<std::size_t>(piece, 1)));
}

FedText::~FedText() {
    stop_filling_thread();
    munmap(base_, mapped_);
}

bool FedText::stop_met(std::size_t from) const {
    const std::size_t filled = filled_.load(std::memory_order_relaxed);
    for (const std::string& word : stops_) {
        if (word.empty()) continue;
        // A word may straddle the pieces: look from just before the new bytes.
        const std::size_t start = from >= word.size() - 1 ? from - (word.size() - 1) : 0;
        if (std::string_view(base_ + start, filled - start).find(word) != std::string_view::npos) return true;
    }
    return false;
}

void FedText::fill_piece() {
    const std::size_t from = filled_.load(std::memory_order_relaxed);
    const std::size_t room = std::min(piece_, size_ - from);
    const auto got = feed_.read(base_ + from, room);
    if (!got || *got == 0 || *got > room) {
        failed_.store(true, std::memory_order_release);
        return;
    }
    bool failed = false;
    filled_.store(from + *got, std::memory_order_release);
    if (stop_met(from)) failed = true;
    if (!failed && from + *got == size_) {
        // A text longer than its size is not the text the size stood for.
        char extra = 0;
        const auto more = feed_.read(&extra, 1);
        if (!more || *more != 0) failed = true;
    }
    if (failed) failed_.store(true, std::memory_order_release);
}

bool FedText::fill_to(std::size_t offset) {
    offset = std::min(offset, size_);
    if (filling_.joinable()) {
        std::unique_lock lock(filling_lock_);
        if (offset + piece_ > asked_to_) {
            asked_to_ = offset + piece_;
            asked_seen_ = asked_to_;
            asked_.notify_one();
        }
        arrived_.wait(lock, [&] { return failed() || filled() >= offset; });
        return !failed();
    }
    while (!failed() && filled() < offset) fill_piece();
    return !failed();
}

void FedText::ask_ahead(std::size_t offset) {
    offset = std::min(offset, size_);
    // A piece past it, as fill_to asks, so the lock is taken about once a piece read.
    if (!filling_.joinable() || offset <= asked_seen_) return;
    std::lock_guard lock(filling_lock_);
    if (offset + piece_ > asked_to_) {
        asked_to_ = offset + piece_;
        asked_.notify_one();
    }
    asked_seen_ = asked_to_;
}

void FedText::filling_thread_loop() {
    std::unique_lock lock(filling_lock_);
    for (;;) {
        asked_.wait(lock, [&] { return stop_filling_ || (!failed() && !complete() && filled() < asked_to_); });
        if (stop_filling_) return;
        lock.unlock();
        fill_piece();
        lock.lock();
        arrived_.notify_one();
        if (failed() || complete()) {
            // Nothing more to fill: wait only to be stopped.
            asked_.wait(lock, [&] { return stop_filling_; });
            return;
        }
    }
}

bool FedText::start_filling_thread() {
    if (filling_.joinable() || failed() || complete()) return false;
    try {
        filling_ = std::thread([this] { filling_thread_loop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void FedText::stop_filling_thread() {
    if (!filling_.joinable()) return;
    {
        std::lock_guard lock(filling_lock_);
        stop_filling_ = true;
        asked_.notify_one();
    }
    filling_.join();
    stop_filling_ = false;
    asked_to_ = 0;
    asked_seen_ = 0;
}

void FedText::release_before(std::size_t offset) {
    const std::size_t page = fed_page_bytes();
    const std::size_t end = offset / page * page;
    if (end < released_ + kFedReleaseBytes) return;
    madvise(base_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

}  // namespace vop::qasm
