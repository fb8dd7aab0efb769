#pragma once
// Managed exceptions in C++.
//
// A managed exception travels as one C++ exception type that owns a strong
// collector handle on the System.Exception object: the C++ exception object
// lives in memory the collector does not scan, so a plain pointer there would
// let the managed object be freed in flight.

#include <exception>
#include <string>
#include <string_view>

#include "zaltro/object.h"

namespace System
{
class Exception;
}

namespace zaltro
{
class ManagedException : public std::exception
{
public:
    explicit ManagedException(System::Exception* ex);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException& other);
    ~ManagedException() override;

    System::Exception* Object() const;
    const char* what() const noexcept override { return text_.c_str(); }

    // The exception as T when it is one, else null.
    template <class T> Ref<T> As() const { return IsInst<T>(reinterpret_cast<System::Object*>(Object())); }

private:
    uint64_t handle_;
    std::string text_;
};

// Adds a stack trace when the exception has none, then throws it.
[[noreturn]] void Raise(System::Exception* ex);
template <class T> [[noreturn]] void Raise(const Ref<T>& ex)
{
    Raise(static_cast<System::Exception*>(ex.get()));
}

// Creates and raises an exception of class T with a message (UTF-16).
System::Exception* MakeException(Class* k, std::u16string_view message);
template <class T> [[noreturn]] void Throw(std::u16string_view message)
{
    Raise(MakeException(T::StaticClass(), message));
}

[[noreturn]] void ThrowMissingMethod(std::string_view fullName);
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowExecutionEngine(std::string_view what);
[[noreturn]] void ThrowNotSupported();
[[noreturn]] void ThrowArgumentNull(std::string_view paramName);

// Maps whatever a C++ frame threw to a managed exception object: managed ones
// as they are, std::bad_alloc to OutOfMemoryException, any other exception to
// System.Exception with its text. Call from inside a catch block.
System::Exception* CurrentExceptionAsManaged();

// Managed arithmetic the C++ rules leave undefined.
int32_t ToInt32(float v);
int32_t ToInt32(double v);
int32_t Div(int32_t a, int32_t b);
int32_t Rem(int32_t a, int32_t b);
int64_t Div(int64_t a, int64_t b);
int64_t Rem(int64_t a, int64_t b);
} // namespace zaltro
