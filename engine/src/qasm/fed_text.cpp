#include "qasm/fed_text.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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

FedText::~FedText() { munmap(base_, mapped_); }

bool FedText::stop_met(std::size_t from) const {
    for (const std::string& word : stops_) {
        if (word.empty()) continue;
        // A word may straddle the pieces: look from just before the new bytes.
        const std::size_t start = from >= word.size() - 1 ? from - (word.size() - 1) : 0;
        if (std::string_view(base_ + start, filled_ - start).find(word) != std::string_view::npos) return true;
    }
    return false;
}

bool FedText::fill_to(std::size_t offset) {
    offset = std::min(offset, size_);
    while (!failed_ && filled_ < offset) {
        const std::size_t from = filled_;
        const std::size_t room = std::min(piece_, size_ - filled_);
        const auto got = feed_.read(base_ + filled_, room);
        if (!got || *got == 0 || *got > room) {
            failed_ = true;
            break;
        }
        filled_ += *got;
        if (stop_met(from)) failed_ = true;
        if (!failed_ && complete()) {
            // A text longer than its size is not the text the size stood for.
            char extra = 0;
            const auto more = feed_.read(&extra, 1);
            if (!more || *more != 0) failed_ = true;
        }
    }
    return !failed_;
}

void FedText::release_before(std::size_t offset) {
    const std::size_t page = fed_page_bytes();
    const std::size_t end = offset / page * page;
    if (end < released_ + kFedReleaseBytes) return;
    madvise(base_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

}  // namespace vop::qasm
