// The storage of the syntax tree: a bump arena that a program owns, and the list and text
// types of its nodes. A list or a text lives either in an arena (filled by the parser, freed
// with the arena in one go) or on the heap (copies, nodes built by hand). Moves pass the
// storage on as it is; copies are always deep and on the heap, so a copy never points into
// an arena. What keeps arena nodes from outliving their arena is that only the parser and the
// program's statement list (qasm/parse/syntax.hpp) ever hold them by non-const reference.
// Destructors run in both places: an arena node may own heap children.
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

private:
    void* allocate_slow(std::size_t bytes, std::size_t align);

    struct Block {
        Block* next;
        std::size_t bytes;
    };
    Block* blocks_ = nullptr;
    std::uintptr_t cursor_ = 0;
    std::uintptr_t limit_ = 0;
    std::size_t reserved_ = 0;
};

// Bytes of the arenas' blocks of 2 MiB and more, mapped apart from the heap, in this process.
std::size_t arena_mapped_bytes();

// Text that the tree owns: a name, a string literal. Reads as a std::string_view.
class Text {
public:
    Text() = default;
    Text(std::string_view text) { assign_heap(text); }
    Text(const char* text) : Text(std::string_view(text)) {}
    Text(const std::string& text) : Text(std::string_view(text)) {}
    Text(Arena& arena, std::string_view text) {
        if (text.empty()) return;
        char* at = arena.allocate_bytes(text.size());
        std::memcpy(at, text.data(), text.size());
        data_ = at;
        size_ = static_cast<std::uint32_t>(text.size());
    }
    Text(const Text& other) : Text(other.view()) {}
    Text(Text&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          heap_(std::exchange(other.heap_, 0)) {}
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
        if (heap_) delete[] data_;
    }

    void swap(Text& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(heap_, other.heap_);
    }

    std::string_view view() const { return std::string_view(data_, size_); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(data_, size_); }
    // Implicit, so that a name reads where a std::string is asked for (a map key).
    operator std::string() const { return str(); }

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t length() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }
    char operator[](std::size_t i) const { return data_[i]; }
    char front() const { return data_[0]; }
    char back() const { return data_[size_ - 1]; }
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
    void assign_heap(std::string_view text) {
        if (text.empty()) return;
        char* at = new char[text.size()];
        std::memcpy(at, text.data(), text.size());
        data_ = at;
        size_ = static_cast<std::uint32_t>(text.size());
        heap_ = 1;
    }

    const char* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t heap_ = 0;  // 1 when data_ is this text's own heap block
};

// A list of nodes read like a vector. The parser grows it in an arena (`emplace_back(arena)`);
// code outside the parser grows it on the heap (`push_back`, `emplace_back()`).
template <class T>
class List {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    List() = default;
    List(std::vector<T>&& items) {
        grow_heap(items.size());
        for (T& item : items) new (data_ + size_++) T(std::move(item));
    }
    List(std::initializer_list<T> items) {
        grow_heap(items.size());
        for (const T& item : items) new (data_ + size_++) T(item);
    }
    List(const List& other) {
        if (other.size_ == 0) return;
        grow_heap(other.size_);
        for (const T& item : other) {
            new (data_ + size_) T(item);
            ++size_;
        }
    }
    List(List&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    List& operator=(const List& other) {
        if (this != &other) List(other).swap(*this);
        return *this;
    }
    List& operator=(List&& other) noexcept {
        List(std::move(other)).swap(*this);
        return *this;
    }
    ~List() { release(); }

    void swap(List& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& at(std::size_t i) {
        if (i >= size_) throw std::out_of_range("a list item past its end");
        return data_[i];
    }
    const T& at(std::size_t i) const {
        if (i >= size_) throw std::out_of_range("a list item past its end");
        return data_[i];
    }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }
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
        if (size_ == capacity()) move_to(arena, std::max<std::size_t>(4, 2 * static_cast<std::size_t>(size_)));
        T* at = new (data_ + size_) T(std::forward<Args>(args)...);
        ++size_;
        return *at;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return emplace_back(static_cast<Arena*>(nullptr), std::forward<Args>(args)...);
    }
    void push_back(const T& item) { emplace_back(static_cast<Arena*>(nullptr), item); }
    void push_back(T&& item) { emplace_back(static_cast<Arena*>(nullptr), std::move(item)); }
    void pop_back() { data_[--size_].~T(); }
    // Gives up the items without running their destructors: for items that own nothing
    // outside an arena.
    void abandon() {
        if (data_ != nullptr && on_heap()) ::operator delete(data_, std::align_val_t(alignof(T)));
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }
    void clear() {
        for (std::size_t i = size_; i > 0; --i) data_[i - 1].~T();
        size_ = 0;
    }

    friend bool operator==(const List& a, const List& b) { return std::ranges::equal(a, b); }

private:
    static constexpr std::uint32_t kArenaBit = 0x80000000u;

    std::size_t capacity() const { return capacity_ & ~kArenaBit; }
    bool on_heap() const { return (capacity_ & kArenaBit) == 0; }

    void grow_heap(std::size_t count) { move_to(nullptr, count); }

    void move_to(Arena* arena, std::size_t count) {
        T* fresh = arena != nullptr ? arena->allocate_array<T>(count)
                                    : static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
        for (std::size_t i = 0; i < size_; ++i) {
            new (fresh + i) T(std::move(data_[i]));
            data_[i].~T();
        }
        if (data_ != nullptr && on_heap()) ::operator delete(data_, std::align_val_t(alignof(T)));
        data_ = fresh;
        capacity_ = static_cast<std::uint32_t>(count) | (arena != nullptr ? kArenaBit : 0u);
    }

    void release() {
        clear();
        if (data_ != nullptr && on_heap()) ::operator delete(data_, std::align_val_t(alignof(T)));
        data_ = nullptr;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;  // the top bit set when the items are in an arena
};

// A list read like a List, held behind one pointer that stays null while the list is empty:
// for lists that most nodes leave empty or that belong to rare nodes, which keeps the nodes
// that hold them small. Copies are deep and on the heap, as a List's are.
template <class T>
class BoxedList {
public:
    BoxedList() = default;
    // On the heap: explicit, so that the parser, which must box in its arena, cannot slip
    // into these.
    explicit BoxedList(List<T>&& items) {
        if (!items.empty()) list_ = Owned<List<T>>(std::move(items));
    }
    explicit BoxedList(const List<T>& items) {
        if (!items.empty()) list_ = Owned<List<T>>(items);
    }
    BoxedList(std::initializer_list<T> items) : BoxedList(List<T>(items)) {}
    BoxedList(const BoxedList& other) : list_(other.list_) {}
    BoxedList(BoxedList&&) noexcept = default;
    BoxedList& operator=(const BoxedList& other) = default;
    BoxedList& operator=(BoxedList&&) noexcept = default;
    // `items` boxed in `arena` (on the heap when it is null); nothing is boxed when empty.
    static BoxedList make_in(Arena* arena, List<T>&& items) {
        BoxedList boxed;
        if (!items.empty()) boxed.list_ = Owned<List<T>>::make_in(arena, std::move(items));
        return boxed;
    }

    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return list_ ? list_->data() : nullptr; }
    T* data() { return list_ ? list_->data() : nullptr; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T& operator[](std::size_t i) const { return (*list_)[i]; }
    T& operator[](std::size_t i) { return (*list_)[i]; }
    const T& at(std::size_t i) const {
        if (i >= size()) throw std::out_of_range("a list item past its end");
        return (*list_)[i];
    }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }
    const T& front() const { return list_->front(); }
    T& front() { return list_->front(); }
    const T& back() const { return list_->back(); }
    T& back() { return list_->back(); }

    // The list itself, boxed in `arena` (on the heap when it is null) when it is not yet.
    List<T>& items(Arena* arena = nullptr) {
        if (!list_) list_ = Owned<List<T>>::make_in(arena);
        return *list_;
    }
    void reserve(Arena* arena, std::size_t count) { items(arena).reserve(arena, count); }
    template <class... Args>
    T& emplace_back(Arena* arena, Args&&... args) {
        return items(arena).emplace_back(arena, std::forward<Args>(args)...);
    }
    T& emplace_back() { return items(nullptr).emplace_back(); }
    void push_back(const T& item) { items(nullptr).push_back(item); }
    void push_back(T&& item) { items(nullptr).push_back(std::move(item)); }

    friend bool operator==(const BoxedList& a, const BoxedList& b) {
        return std::ranges::equal(a, b);
    }

private:
    Owned<List<T>> list_;
};

}  // namespace vop::qasm

