// An owning pointer with value semantics: copying copies the pointee, so trees built of
// it copy deeply. It may be empty, which is how an optional child is held; T may be
// incomplete where the box is declared. The parser may place the pointee in an arena
// (qasm/parse/arena.hpp): the box then runs its destructor but leaves the memory to the
// arena; a copy is always a fresh heap box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vop::qasm {

class Arena;

template <class T>
class Owned {
public:
    Owned() = default;
    Owned(std::nullptr_t) {}
    explicit Owned(T&& value) : bits_(reinterpret_cast<std::uintptr_t>(new T(std::move(value)))) {}
    explicit Owned(const T& value) : bits_(reinterpret_cast<std::uintptr_t>(new T(value))) {}
    // The pointee built in `arena` (on the heap when it is null) from `args`.
    template <class A, class... Args>
    static Owned make_in(A* arena, Args&&... args) {
        static_assert(alignof(T) >= 2, "the arena mark takes the pointer's low bit");
        Owned box;
        if (arena == nullptr) {
            box.bits_ = reinterpret_cast<std::uintptr_t>(new T(std::forward<Args>(args)...));
        } else {
            void* at = arena->allocate(sizeof(T), alignof(T));
            box.bits_ = reinterpret_cast<std::uintptr_t>(new (at) T(std::forward<Args>(args)...)) | kArenaBit;
        }
        return box;
    }
    Owned(const Owned& other) : bits_(other ? reinterpret_cast<std::uintptr_t>(new T(*other)) : 0) {}
    Owned(Owned&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    Owned& operator=(const Owned& other) {
        if (this != &other) Owned(other).swap(*this);
        return *this;
    }
    Owned& operator=(Owned&& other) noexcept {
        Owned(std::move(other)).swap(*this);
        return *this;
    }
    ~Owned() {
        if (bits_ == 0) return;
        if (bits_ & kArenaBit) get()->~T();
        else delete get();
    }

    void swap(Owned& other) noexcept { std::swap(bits_, other.bits_); }

    bool has_value() const { return bits_ != 0; }
    explicit operator bool() const { return bits_ != 0; }
    T* get() { return reinterpret_cast<T*>(bits_ & ~kArenaBit); }
    const T* get() const { return reinterpret_cast<const T*>(bits_ & ~kArenaBit); }
    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }

private:
    static constexpr std::uintptr_t kArenaBit = 1;

    std::uintptr_t bits_ = 0;  // the pointer, its low bit set when the pointee is in an arena
};

}  // namespace vop::qasm
