// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace conversion {

// A failure with the text the operator reads, e.g.
// "Unknown picture file extension (.xyz)".
struct Error {
    std::string message;
};

// A value or the Error that kept us from making it.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T &value() { assert(ok()); return std::get<T>(m_state); }
    const T &value() const { assert(ok()); return std::get<T>(m_state); }
    T &operator*() { return value(); }
    T *operator->() { return &value(); }

    const Error &error() const { assert(!ok()); return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

// For operations that return nothing on success.
struct Done {};
using Status = Result<Done>;
inline Status success() { return Done{}; }

} // namespace conversion
