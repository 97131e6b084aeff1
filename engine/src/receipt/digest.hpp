// BLAKE3 digests: the hash behind receipts, Merkle trees and every document identity.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vop {

using Digest32 = std::array<std::uint8_t, 32>;

// Incremental BLAKE3 with a 32-byte output.
class Blake3 {
public:
    Blake3();
    // Keyed hashing (BLAKE3's MAC mode) under a 32-byte key.
    explicit Blake3(const Digest32& key);
    ~Blake3();
    // A copy carries the state so far: hash a common prefix once, then copy it per suffix.
    Blake3(const Blake3& other);
    Blake3& operator=(const Blake3& other);

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view text);
    void update_byte(std::uint8_t byte);
    // Appends the length of a part as a big-endian 64-bit integer.
    void update_u64_be(std::uint64_t value);
    Digest32 finish() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

Digest32 blake3(std::span<const std::uint8_t> bytes);
Digest32 blake3(std::string_view text);

}  // namespace vop
