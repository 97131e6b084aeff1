// The physical qubits of one gate call in 16 bytes: a short list kept in the record itself
// (three qubits or fewer, every call of a usual program) and on the heap past that, so that a program of a
// quarter of a million calls makes no allocation of its own per call. A value type.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

namespace vop::pulse {

class QubitList {
public:
    using value_type = std::uint32_t;
    using iterator = const std::uint32_t*;
    using const_iterator = const std::uint32_t*;

    QubitList() = default;
    QubitList(std::span<const std::uint32_t> qubits) { assign(qubits); }
    QubitList(std::initializer_list<std::uint32_t> qubits) { assign({qubits.begin(), qubits.size()}); }
    QubitList(const std::vector<std::uint32_t>& qubits) { assign(qubits); }
    QubitList(const QubitList& other) { assign(other.span()); }
    QubitList(QubitList&& other) noexcept : size_(other.size_) {
        std::memcpy(words_, other.words_, sizeof words_);
        other.size_ = 0;
    }
    QubitList& operator=(const QubitList& other) {
        if (this != &other) {
            QubitList copy(other);
            swap(copy);
        }
        return *this;
    }
    QubitList& operator=(QubitList&& other) noexcept {
        QubitList taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~QubitList() {
        if (size_ > kInline) delete[] heap();
    }

    const std::uint32_t* data() const { return size_ > kInline ? heap() : words_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint32_t* begin() const { return data(); }
    const std::uint32_t* end() const { return data() + size_; }
    std::uint32_t operator[](std::size_t i) const { return data()[i]; }
    std::span<const std::uint32_t> span() const { return {data(), size_}; }
    std::vector<std::uint32_t> vector() const { return {begin(), end()}; }

    friend bool operator==(const QubitList& a, const QubitList& b) { return std::ranges::equal(a.span(), b.span()); }
    friend bool operator==(const QubitList& a, const std::vector<std::uint32_t>& b) {
        return std::ranges::equal(a.span(), b);
    }

private:
    static constexpr std::size_t kInline = 3;

    // A longer list's heap block, kept in the first two words.
    std::uint32_t* heap() const {
        std::uint32_t* block;
        std::memcpy(&block, words_, sizeof block);
        return block;
    }
    void assign(std::span<const std::uint32_t> qubits) {
        size_ = static_cast<std::uint32_t>(qubits.size());
        std::uint32_t* to = words_;
        if (size_ > kInline) {
            to = new std::uint32_t[size_];
            std::memcpy(words_, &to, sizeof to);
        }
        std::copy(qubits.begin(), qubits.end(), to);
    }
    void swap(QubitList& other) noexcept {
        std::swap(size_, other.size_);
        std::swap(words_, other.words_);
    }

    static_assert(sizeof(std::uint32_t*) <= sizeof(std::uint32_t[2]), "a heap block's address fits two words");
    std::uint32_t words_[kInline] = {};
    std::uint32_t size_ = 0;
};

}  // namespace vop::pulse
