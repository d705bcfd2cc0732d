// The result of a call that can fail: its value, or the Error that says why it has none.
#pragma once
#include "platform/Error.h"

#include <cerrno>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

template <typename T>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on a result that is ok().
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

    // Only on a result that is not ok().
    const Error& error() const { return std::get<1>(state_); }
    // NO_ERROR for a value, else the error's return code: what messages show.
    int rc() const { return ok() ? NO_ERROR : error().rc; }

private:
    std::variant<T, Error> state_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }
    int rc() const { return error_ ? error_->rc : NO_ERROR; }

private:
    std::optional<Error> error_;
};

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

// For the steps that still speak -1 and errno: 0 when ok, else -1 with errno set to the error's.
template <typename T>
int ToErrno(const Result<T>& result)
{
    if (result) return 0;
    errno = result.error().err;
    return -1;
}

// A call that ended with `rc`: ok for NO_ERROR, else the Error of `rc` with the errno the call
// left, the path it was about and the call's name.
Result<void> ResultOf(int rc, int err, std::string path, const char* call);

}  // namespace platform
