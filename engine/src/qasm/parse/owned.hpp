// An owning pointer with value semantics: copying copies the pointee, so trees built of
// it copy deeply. It may be empty, which is how an optional child is held; T may be
// incomplete where the box is declared.
#pragma once

#include <cstddef>
#include <utility>

namespace vop::qasm {

template <class T>
class Owned {
public:
    Owned() = default;
    Owned(std::nullptr_t) {}
    explicit Owned(T&& value) : ptr_(new T(std::move(value))) {}
    explicit Owned(const T& value) : ptr_(new T(value)) {}
    Owned(const Owned& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
    Owned(Owned&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Owned& operator=(const Owned& other) {
        if (this != &other) Owned(other).swap(*this);
        return *this;
    }
    Owned& operator=(Owned&& other) noexcept {
        Owned(std::move(other)).swap(*this);
        return *this;
    }
    ~Owned() { delete ptr_; }

    void swap(Owned& other) noexcept { std::swap(ptr_, other.ptr_); }

    bool has_value() const { return ptr_ != nullptr; }
    explicit operator bool() const { return ptr_ != nullptr; }
    T* get() { return ptr_; }
    const T* get() const { return ptr_; }
    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_; }
    const T* operator->() const { return ptr_; }

private:
    T* ptr_ = nullptr;
};

}  // namespace vop::qasm
