// Inside the receipt code: the text the writers produce, kept in blocks. Growing one
// contiguous buffer for a large document would copy it repeatedly and touch fresh memory on
// every doubling; the receipt digest needs the whole text (its length comes first) but never
// needs it contiguous.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "receipt/receipt.hpp"

namespace vop::receipt_text {

class TextBlocks {
public:
    void put(char c) {
        if (cur_ == end_) next_block(1);
        *cur_++ = c;
    }
    void put(const char* p, std::size_t n) {
        if (n > static_cast<std::size_t>(end_ - cur_)) return put_slow(p, n);
        std::memcpy(cur_, p, n);
        cur_ += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }

    std::size_t size() const { return full_ + (blocks_.empty() ? 0 : static_cast<std::size_t>(cur_ - blocks_.back().data.get())); }
    // Calls f(data, length) for each block in order.
    template <class F>
    void each(F&& f) const {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            const Block& b = blocks_[i];
            const std::size_t used = i + 1 == blocks_.size() ? static_cast<std::size_t>(cur_ - b.data.get()) : b.used;
            if (used) f(b.data.get(), used);
        }
    }
    void append_to(std::string& out) const;

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t used = 0;
    };
    void next_block(std::size_t at_least);
    void put_slow(const char* p, std::size_t n);

    std::vector<Block> blocks_;
    std::size_t full_ = 0;  // bytes in the blocks before the current one
    char* cur_ = nullptr;
    char* end_ = nullptr;
};

void write_canonical(const Json& value, TextBlocks& out);
void write_v1(const Json& value, TextBlocks& out);

}  // namespace vop::receipt_text
