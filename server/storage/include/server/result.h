#pragma once

#include <string>
#include <utility>
#include <variant>

namespace wexo::server {

enum class ErrorCode {
    kInvalid,          // the input breaks a rule; the message says which
    kNotFound,         // no such account or record
    kConflict,         // a unique name is taken
    kUnauthorized,     // wrong account or password
    kTooManyAttempts,  // login or sign-up limit reached for now
    kStorage,          // the database failed
};

struct Error {
    ErrorCode code = ErrorCode::kStorage;
    std::string message;
    // kTooManyAttempts: how long to wait before trying again.
    long long nRetryAfterSeconds = 0;
};

inline Error MakeError(ErrorCode code, std::string message) {
    return Error{code, std::move(message), 0};
}

// A value or the reason there is none; errors cross layers this way, never
// as exceptions.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(Error error) : m_v(std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_v); }
    const T& value() const& { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    const Error& error() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

}  // namespace wexo::server
