// The outcome of an operation that can fail: a cause the caller branches on and a message that
// says more (a path, the system's reason) for a log or for the user interface to show. Status is
// the outcome of an operation that hands nothing back; Result<T> carries a value or a Status.
// Failures travel as these values, never as exceptions across a module boundary, and no code
// branches on a message's text: only the user interface turns a cause into operator text.
// The camera link answers with these too; only the camera driver beneath it keeps numeric codes,
// which the link converts.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// Why an operation failed. Only causes the station really meets are listed.
enum class Cause {
    Ok,
    NotOpen,       // the camera link is not open, or the camera went away
    NoMemory,      // an allocation failed
    BadFrame,      // a frame that is not whole or not decodable
    BadArgument,   // a value out of range, a buffer too small, a record that holds no image
    Io,            // a file, the clipboard or the camera's driver could not be written or read
    Unsupported,   // the camera or the build lacks what is asked
    NotNow,        // refused in the present state (streaming, a still under review, still loading)
    Unavailable,   // a part that has to be loaded is missing or failed to load
    Cancelled,     // the operator declined (a dialog cancelled)
};

// A short name of each cause for logs and test output; not operator text.
constexpr const char* CauseName(Cause cause)
{
    switch (cause) {
    case Cause::Ok: return "ok";
    case Cause::NotOpen: return "not open";
    case Cause::NoMemory: return "no memory";
    case Cause::BadFrame: return "bad frame";
    case Cause::BadArgument: return "bad argument";
    case Cause::Io: return "i/o error";
    case Cause::Unsupported: return "unsupported";
    case Cause::NotNow: return "not now";
    case Cause::Unavailable: return "unavailable";
    case Cause::Cancelled: return "cancelled";
    }
    return "unknown";
}

struct Status {
    Cause cause = Cause::Ok;
    std::string message;  // may be empty; never compared, only shown or logged

    bool Ok() const { return cause == Cause::Ok; }
    explicit operator bool() const { return Ok(); }
};

inline Status Success()
{
    return {};
}

inline Status Failure(Cause cause, std::string message = {})
{
    return {cause, std::move(message)};
}

// A value, or the Status of why there is none. A Result built from a Status always reports a
// failure: an Ok status without a value is taken as Cause::Unavailable.
template <typename T>
class Result {
public:
    // Anything that converts to T (a std::unique_ptr of a derived class for one of its base).
    template <typename U>
        requires std::convertible_to<U, T> && (!std::same_as<std::remove_cvref_t<U>, Status>)
    Result(U&& value) : m_Value(std::forward<U>(value))
    {
    }
    Result(Status failure) : m_Status(std::move(failure))
    {
        if (m_Status.Ok())
            m_Status.cause = Cause::Unavailable;
    }

    bool Ok() const { return m_Value.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    T& Value() { return *m_Value; }
    const T& Value() const { return *m_Value; }
    T* operator->() { return &*m_Value; }
    const T* operator->() const { return &*m_Value; }

    // Success when Ok(); otherwise why there is no value.
    const Status& Error() const { return m_Status; }
    Cause GetCause() const { return m_Status.cause; }

private:
    std::optional<T> m_Value;
    Status m_Status;
};
