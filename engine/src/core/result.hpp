// A value or a failure: how every engine entry point answers, so that no exception crosses a
// subsystem boundary. `ValueOr<T, E>` is the one such type; `Result<T>` carries a message, the
// readers name their own failure (`QasmResult<T>` a diagnostic, `IjsonResult` the JSON
// reader's error).
//
// Internal invariants: a broken invariant is a bug, not a failure. It throws
// std::logic_error, and the program's guard around its entry routine ends the process with
// status 101. Nothing a user sends may reach such a throw: whatever input can cause is
// answered as a failure value.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vop {

// The message of a failure: a lower-case sentence naming what to change.
struct Error {
    std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

// A value, or the failure of type E that took its place.
template <class T, class E>
class [[nodiscard]] ValueOr {
public:
    ValueOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ValueOr(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { return std::get<1>(state_); }
    E take_error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

// Work that gives nothing back but can fail with an E (E default-constructible: error() of a
// success is an empty E).
template <class E>
class [[nodiscard]] ValueOr<void, E> {
public:
    ValueOr() = default;
    ValueOr(E failure) : failed_(true), failure_(std::move(failure)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const E& error() const { return failure_; }
    E take_error() && { return std::move(failure_); }

private:
    bool failed_ = false;
    E failure_{};
};

// A value or a message; error() gives the message itself.
template <class T>
class [[nodiscard]] Result : public ValueOr<T, Error> {
public:
    using ValueOr<T, Error>::ValueOr;

    const std::string& error() const { return ValueOr<T, Error>::error().message; }
};

using Status = Result<void>;

}  // namespace vop
