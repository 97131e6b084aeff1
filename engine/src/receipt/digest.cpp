#include "receipt/digest.hpp"

#include <blake3.h>

#include <cstddef>
#include <cstring>

namespace vop {

struct Blake3::State {
    blake3_hasher hasher;
};

Blake3::Blake3() : state_(std::make_unique<State>()) { blake3_hasher_init(&state_->hasher); }

Blake3::Blake3(const Digest32& key) : state_(std::make_unique<State>()) {
    blake3_hasher_init_keyed(&state_->hasher, key.data());
}

namespace {

// Only the stack's live entries are ever read, so a copy takes those and leaves the rest of its
// 1.7 KiB: copying a long prefix's state per suffix then costs a few cache lines.
void copy_blake3_live_state(blake3_hasher& to, const blake3_hasher& from) {
    std::memcpy(&to, &from, offsetof(blake3_hasher, cv_stack) + std::size_t{from.cv_stack_len} * BLAKE3_OUT_LEN);
}

}  // namespace

Blake3::Blake3(const Blake3& other) : state_(new State) { copy_blake3_live_state(state_->hasher, other.state_->hasher); }

Blake3& Blake3::operator=(const Blake3& other) {
    if (this != &other) copy_blake3_live_state(state_->hasher, other.state_->hasher);
    return *this;
}

Blake3::~Blake3() = default;

void Blake3::update(std::span<const std::uint8_t> bytes) {
    blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size());
}

void Blake3::update(std::string_view text) {
    blake3_hasher_update(&state_->hasher, text.data(), text.size());
}

void Blake3::update_byte(std::uint8_t byte) { blake3_hasher_update(&state_->hasher, &byte, 1); }

void Blake3::update_u64_be(std::uint64_t value) {
    std::uint8_t be[8];
    for (int i = 0; i < 8; ++i) be[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    blake3_hasher_update(&state_->hasher, be, 8);
}

Digest32 Blake3::finish() const {
    Digest32 out{};
    blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
    return out;
}

Digest32 blake3(std::span<const std::uint8_t> bytes) {
    Blake3 h;
    h.update(bytes);
    return h.finish();
}

Digest32 blake3(std::string_view text) {
    Blake3 h;
    h.update(text);
    return h.finish();
}

}  // namespace vop
