// A list of values shared between copies and copied only where one copy writes: the payload
// and its 256-element chunks are reference-counted, a copy of the list costs one count, and a
// write to a shared list copies the chunk index and the one chunk it writes. Arrays and qubit
// registers of a jeff module are held this way, so a loop that takes an array and sets one
// element per iteration copies 256 elements an iteration, not the whole array.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vop::jeff {

template <class T>
class SharedSlots {
public:
    static constexpr std::size_t chunk_size = 256;

    SharedSlots() = default;
    explicit SharedSlots(const std::vector<T>& values) {
        for (const T& value : values) push_back(value);
    }
    SharedSlots(std::size_t count, const T& value) {
        for (std::size_t i = 0; i < count; ++i) push_back(value);
    }

    std::size_t size() const { return payload_ ? payload_->size : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return (*payload_->chunks[i / chunk_size])[i % chunk_size]; }

    // Element i replaced, copying only what another copy still shares.
    void set(std::size_t i, T value) { writable_chunk(i)[i % chunk_size] = std::move(value); }

    void push_back(T value) {
        Payload& payload = writable_payload();
        if (payload.size % chunk_size == 0) {
            payload.chunks.push_back(std::make_shared<std::vector<T>>());
            payload.chunks.back()->reserve(chunk_size);
        }
        std::vector<T>& last = writable_chunk_at(payload, payload.chunks.size() - 1);
        last.push_back(std::move(value));
        ++payload.size;
    }

    std::vector<T> to_vector() const {
        std::vector<T> values;
        values.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) values.push_back((*this)[i]);
        return values;
    }

    // Elements [start, start + count) as a new list.
    SharedSlots slice(std::size_t start, std::size_t count) const {
        SharedSlots part;
        for (std::size_t i = 0; i < count; ++i) part.push_back((*this)[start + i]);
        return part;
    }

    friend bool operator==(const SharedSlots& a, const SharedSlots& b) {
        if (a.size() != b.size()) return false;
        if (a.payload_ == b.payload_) return true;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i])) return false;
        }
        return true;
    }

private:
    struct Payload {
        std::vector<std::shared_ptr<std::vector<T>>> chunks;
        std::size_t size = 0;
    };

    Payload& writable_payload() {
        if (!payload_) {
            payload_ = std::make_shared<Payload>();
        } else if (payload_.use_count() > 1) {
            payload_ = std::make_shared<Payload>(*payload_);
        }
        return *payload_;
    }

    static std::vector<T>& writable_chunk_at(Payload& payload, std::size_t c) {
        auto& chunk = payload.chunks[c];
        if (chunk.use_count() > 1) chunk = std::make_shared<std::vector<T>>(*chunk);
        return *chunk;
    }

    std::vector<T>& writable_chunk(std::size_t i) { return writable_chunk_at(writable_payload(), i / chunk_size); }

    std::shared_ptr<Payload> payload_;
};

}  // namespace vop::jeff
