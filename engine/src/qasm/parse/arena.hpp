// The storage of the syntax tree: a bump arena that a program owns, and the list and text
// types of its nodes. A list or a text lives either in an arena (filled by the parser, freed
// with the arena in one go) or on the heap (copies, nodes built by hand). Moves pass the
// storage on as it is; copies are always deep and on the heap, so a copy never points into
// an arena. What keeps arena nodes from outliving their arena is that only the parser and the
// program's statement list (qasm/parse/syntax.hpp) ever hold them by non-const reference.
// A program's statement list gives up its arena nodes without running their destructors, so
// the parser places every part of them, boxes included, in the arena.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/parse/owned.hpp"

namespace vop::qasm {

// Hands out memory from large blocks and frees them all at once. Not thread-safe.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    void* allocate(std::size_t bytes, std::size_t align) {
        const std::uintptr_t at = (cursor_ + (align - 1)) & ~static_cast<std::uintptr_t>(align - 1);
        if (at + bytes > limit_ || at < cursor_) return allocate_slow(bytes, align);
        cursor_ = at + bytes;
        return reinterpret_cast<void*>(at);
    }
    template <class T>
    T* allocate_array(std::size_t count) {
        return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    }
    // Bytes without alignment, taken from the block's far end: the short names of a program
    // then pad none of the nodes that grow from the near end.
    char* allocate_bytes(std::size_t bytes) {
        if (limit_ - cursor_ < bytes) return static_cast<char*>(allocate_slow(bytes, 1));
        limit_ -= bytes;
        return reinterpret_cast<char*>(limit_);
    }

    // Bytes of the blocks taken so far.
    std::size_t reserved_bytes() const { return reserved_; }

    // Forgets everything handed out and keeps only the last, largest block for what comes
    // next: an arena filled again and again stays on memory already touched.
    void rewind();

private:
    void* allocate_slow(std::size_t bytes, std::size_t align);

    struct Block {
        Block* next;
        std::size_t bytes;
    };
    static void release(Block* blocks);

    Block* blocks_ = nullptr;
    std::uintptr_t cursor_ = 0;
    std::uintptr_t limit_ = 0;
    std::size_t reserved_ = 0;
};

// Bytes of the arenas' blocks of 2 MiB and more, mapped apart from the heap, in this process.
std::size_t arena_mapped_bytes();

// Text that the tree owns: a name, a string literal. Reads as a std::string_view. One
// pointer, so that the many nodes holding a name stay small: it points at a header byte
// (bit 0 set when the storage is this text's own heap block, bits 1-7 the size, or 127 when
// the size follows in four bytes), then the characters. The empty text holds nothing.
class Text {
public:
    Text() = default;
    Text(std::string_view text) { assign_heap(text); }
    Text(const char* text) : Text(std::string_view(text)) {}
    Text(const std::string& text) : Text(std::string_view(text)) {}
    Text(Arena& arena, std::string_view text) {
        if (text.empty()) return;
        char* at = arena.allocate_bytes(stored_bytes(text.size()));
        write(at, text, 0);
    }
    Text(const Text& other) : Text(other.view()) {}
    Text(Text&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
    Text& operator=(const Text& other) {
        if (this != &other) Text(other).swap(*this);
        return *this;
    }
    Text& operator=(Text&& other) noexcept {
        Text(std::move(other)).swap(*this);
        return *this;
    }
    Text& operator=(std::string_view text) {
        Text(text).swap(*this);
        return *this;
    }
    Text& operator=(const char* text) { return *this = std::string_view(text); }
    Text& operator=(const std::string& text) { return *this = std::string_view(text); }
    ~Text() {
        if (storage_ != nullptr && (static_cast<unsigned char>(storage_[0]) & 1u) != 0) delete[] storage_;
    }

    void swap(Text& other) noexcept { std::swap(storage_, other.storage_); }

    std::string_view view() const {
        if (storage_ == nullptr) return {};
        const unsigned short_size = static_cast<unsigned char>(storage_[0]) >> 1;
        if (short_size < kLongSize) return std::string_view(storage_ + 1, short_size);
        std::uint32_t size = 0;
        std::memcpy(&size, storage_ + 1, sizeof size);
        return std::string_view(storage_ + 5, size);
    }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    // Implicit, so that a name reads where a std::string is asked for (a map key).
    operator std::string() const { return str(); }

    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    std::size_t length() const { return size(); }
    bool empty() const { return storage_ == nullptr; }
    const char* begin() const { return data(); }
    const char* end() const {
        const std::string_view text = view();
        return text.data() + text.size();
    }
    char operator[](std::size_t i) const { return view()[i]; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    bool starts_with(char c) const { return view().starts_with(c); }
    bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    std::string_view substr(std::size_t at, std::size_t count = std::string_view::npos) const {
        return view().substr(at, count);
    }
    std::size_t find(char c, std::size_t at = 0) const { return view().find(c, at); }
    std::size_t find(std::string_view s, std::size_t at = 0) const { return view().find(s, at); }

    friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const Text& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(const Text& a, const Text& b) { return a.view() <=> b.view(); }
    friend std::strong_ordering operator<=>(const Text& a, std::string_view b) { return a.view() <=> b; }
    friend std::strong_ordering operator<=>(const Text& a, const std::string& b) {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const Text& a, const char* b) { return a.view() <=> std::string_view(b); }

    friend std::string operator+(std::string left, const Text& right) { return left.append(right.view()); }
    friend std::string operator+(const char* left, const Text& right) {
        return std::string(left).append(right.view());
    }
    friend std::string operator+(const Text& left, std::string_view right) {
        return left.str().append(right);
    }
    friend std::string operator+(const Text& left, const char* right) { return left.str().append(right); }
    friend std::string operator+(const Text& left, const std::string& right) { return left.str().append(right); }
    friend std::string operator+(const Text& left, char right) { return left.str() += right; }
    friend std::string operator+(char left, const Text& right) { return std::string(1, left).append(right.view()); }

private:
    static constexpr unsigned kLongSize = 127;

    static std::size_t stored_bytes(std::size_t size) { return (size < kLongSize ? 1 : 5) + size; }

    void write(char* at, std::string_view text, unsigned heap) {
        if (text.size() < kLongSize) {
            at[0] = static_cast<char>((text.size() << 1) | heap);
            std::memcpy(at + 1, text.data(), text.size());
        } else {
            const auto size = static_cast<std::uint32_t>(text.size());
            at[0] = static_cast<char>((kLongSize << 1) | heap);
            std::memcpy(at + 1, &size, sizeof size);
            std::memcpy(at + 5, text.data(), text.size());
        }
        storage_ = at;
    }

    void assign_heap(std::string_view text) {
        if (text.empty()) return;
        write(new char[stored_bytes(text.size())], text, 1);
    }

    char* storage_ = nullptr;
};

// A list of nodes read like a vector. The parser grows it in an arena (`emplace_back(arena)`);
// code outside the parser grows it on the heap (`push_back`, `emplace_back()`). One pointer,
// null while the list has never held anything: its size and room stand in a header before
// the items, so the many nodes that hold a list, most of them empty, stay small.
template <class T>
class List {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    List() = default;
    List(std::vector<T>&& items) {
        if (items.empty()) return;
        grow_heap(items.size());
        for (T& item : items) {
            new (end()) T(std::move(item));
            ++header_->size;
        }
    }
    List(std::initializer_list<T> items) {
        if (items.size() == 0) return;
        grow_heap(items.size());
        for (const T& item : items) {
            new (end()) T(item);
            ++header_->size;
        }
    }
    List(const List& other) {
        if (other.empty()) return;
        grow_heap(other.size());
        for (const T& item : other) {
            new (end()) T(item);
            ++header_->size;
        }
    }
    List(List&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
    List& operator=(const List& other) {
        if (this != &other) List(other).swap(*this);
        return *this;
    }
    List& operator=(List&& other) noexcept {
        List(std::move(other)).swap(*this);
        return *this;
    }
    ~List() { release(); }

    void swap(List& other) noexcept { std::swap(header_, other.header_); }

    std::size_t size() const { return header_ != nullptr ? header_->size : 0; }
    bool empty() const { return size() == 0; }
    T* data() { return header_ != nullptr ? items() : nullptr; }
    const T* data() const { return header_ != nullptr ? items() : nullptr; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](std::size_t i) { return items()[i]; }
    const T& operator[](std::size_t i) const { return items()[i]; }
    T& at(std::size_t i) {
        if (i >= size()) throw std::out_of_range("a list item past its end");
        return items()[i];
    }
    const T& at(std::size_t i) const {
        if (i >= size()) throw std::out_of_range("a list item past its end");
        return items()[i];
    }
    T& front() { return items()[0]; }
    const T& front() const { return items()[0]; }
    T& back() { return items()[header_->size - 1]; }
    const T& back() const { return items()[header_->size - 1]; }
    std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }

    // Room for `count` items in all, from `arena` (or the heap when it is null).
    void reserve(Arena* arena, std::size_t count) {
        if (count > capacity()) move_to(arena, count);
    }
    template <class... Args>
    T& emplace_back(Arena* arena, Args&&... args) {
        const std::size_t size_now = size();
        if (size_now == capacity()) move_to(arena, std::max<std::size_t>(4, 2 * size_now));
        T* at = new (items() + size_now) T(std::forward<Args>(args)...);
        ++header_->size;
        return *at;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return emplace_back(static_cast<Arena*>(nullptr), std::forward<Args>(args)...);
    }
    void push_back(const T& item) { emplace_back(static_cast<Arena*>(nullptr), item); }
    void push_back(T&& item) { emplace_back(static_cast<Arena*>(nullptr), std::move(item)); }
    void pop_back() { items()[--header_->size].~T(); }
    // Gives up the items without running their destructors: for items that own nothing
    // outside an arena.
    void abandon() {
        if (header_ != nullptr && on_heap()) ::operator delete(header_);
        header_ = nullptr;
    }
    void clear() {
        for (std::size_t i = size(); i > 0; --i) items()[i - 1].~T();
        if (header_ != nullptr) header_->size = 0;
    }

    friend bool operator==(const List& a, const List& b) { return std::ranges::equal(a, b); }

private:
    static constexpr std::uint32_t kArenaBit = 0x80000000u;

    struct Header {
        std::uint32_t size;
        std::uint32_t capacity;  // the top bit set when the items are in an arena
    };

    T* items() {
        static_assert(alignof(T) <= kItemsAt, "items follow the list's header");
        return reinterpret_cast<T*>(reinterpret_cast<char*>(header_) + kItemsAt);
    }
    const T* items() const { return reinterpret_cast<const T*>(reinterpret_cast<const char*>(header_) + kItemsAt); }

    std::size_t capacity() const { return header_ != nullptr ? (header_->capacity & ~kArenaBit) : 0; }
    bool on_heap() const { return (header_->capacity & kArenaBit) == 0; }

    void grow_heap(std::size_t count) { move_to(nullptr, count); }

    void move_to(Arena* arena, std::size_t count) {
        const std::size_t bytes = kItemsAt + count * sizeof(T);
        void* memory = arena != nullptr ? arena->allocate(bytes, kItemsAt) : ::operator new(bytes);
        auto* fresh = static_cast<Header*>(memory);
        const std::uint32_t size_now = static_cast<std::uint32_t>(size());
        T* to = reinterpret_cast<T*>(static_cast<char*>(memory) + kItemsAt);
        for (std::uint32_t i = 0; i < size_now; ++i) {
            new (to + i) T(std::move(items()[i]));
            items()[i].~T();
        }
        if (header_ != nullptr && on_heap()) ::operator delete(header_);
        fresh->size = size_now;
        fresh->capacity = static_cast<std::uint32_t>(count) | (arena != nullptr ? kArenaBit : 0u);
        header_ = fresh;
    }

    void release() {
        clear();
        abandon();
    }

    // Items of up to 8-byte alignment start right after the header.
    static constexpr std::size_t kItemsAt = 8;

    Header* header_ = nullptr;
};

}  // namespace vop::qasm

