// A value or a message: how every engine entry point answers, so that no exception
// crosses a subsystem boundary.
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

template <class T>
class [[nodiscard]] Result : public ValueOr<T, Error> {
public:
    using ValueOr<T, Error>::ValueOr;

    const std::string& error() const { return ValueOr<T, Error>::error().message; }
};

// The answer of work that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_.message; }
    Error take_error() && { return std::move(error_); }

private:
    bool failed_ = false;
    Error error_;
};

using Status = Result<void>;

}  // namespace vop
