#pragma once
// Platform assertion failures ("*** Assertion failure: ...") go through one
// replaceable handler: the default one logs and aborts, a test installs one
// that throws so the exact text can be checked.
#include <functional>
#include <stdexcept>
#include <string>

namespace plat
{
struct AssertionFailed : std::runtime_error
{
    AssertionFailed(const std::string& m, const char* f, int l) : std::runtime_error(m), file(f ? f : ""), line(l) {}
    std::string file;
    int line;
};

using AssertionHandlerFn = std::function<void(const std::string& message, const char* file, int line)>;

// Reports a failed assertion. Never returns: if the handler returns, aborts.
[[noreturn]] void AssertFail(const std::string& message, const char* file, int line);

AssertionHandlerFn SetAssertionHandler(AssertionHandlerFn handler);

// A handler that throws AssertionFailed.
void ThrowingAssertionHandler(const std::string& message, const char* file, int line);
} // namespace plat

#define PLAT_ASSERT(cond, message)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            ::plat::AssertFail((message), __FILE__, __LINE__);                                                         \
    } while (0)
