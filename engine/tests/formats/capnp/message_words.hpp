// Hand-made Cap'n Proto words and messages for the tests: pointer words by their fields, and
// segments of words viewed as a message.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/capnp/reader.hpp"

namespace vop::capnp::test {

inline std::uint64_t struct_word(std::int32_t offset, std::uint16_t data, std::uint16_t pointers) {
    return ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset)) & 0x3FFFFFFFu) << 2) |
           (std::uint64_t{data} << 32) | (std::uint64_t{pointers} << 48);
}
inline std::uint64_t list_word(std::int32_t offset, std::uint8_t size, std::uint32_t count) {
    return 1u | ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(offset)) & 0x3FFFFFFFu) << 2) |
           (std::uint64_t{size} << 32) | (std::uint64_t{count} << 35);
}
inline std::uint64_t far_word(bool double_far, std::uint32_t pad_word, std::uint32_t segment) {
    return 2u | (double_far ? 4u : 0u) | (std::uint64_t{pad_word & 0x1FFFFFFFu} << 3) |
           (std::uint64_t{segment} << 32);
}

// Segments held as bytes, and a message viewing them.
struct Words {
    std::vector<std::vector<std::uint8_t>> bytes;
    CapnpMessage message;

    explicit Words(const std::vector<std::vector<std::uint64_t>>& segments) {
        for (const auto& words : segments) {
            std::vector<std::uint8_t> b;
            for (const std::uint64_t w : words) {
                for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
            }
            bytes.push_back(std::move(b));
        }
        for (const auto& b : bytes) message.segments.emplace_back(b.data(), b.size());
    }
    Words(const Words&) = delete;
};

inline Words words(std::vector<std::vector<std::uint64_t>> segments) { return Words(segments); }

}  // namespace vop::capnp::test
