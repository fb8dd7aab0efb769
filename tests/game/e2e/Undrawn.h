#pragma once
// The start of a shell command that runs a player undrawn: on Mesa's no-op
// driver, which takes every GL call as llvmpipe takes it (the same limits,
// the same shader compiler and errors) and rasterizes nothing. For runs read
// only through their logs, traces and probe lines, never their pixels:
// rasterizing is most of a headless run's processor time. The driver keeps
// records of its own past the player's end, which the sanitizer builds' leak
// checker is told of (tests/e2e/third-party-leaks.supp, as for the windowed
// runs' libraries); the player's own allocations stay checked.
#include <string>

namespace e2e
{
inline std::string Undrawn(const std::string& sourceDir)
{
    return "GALLIUM_NOOP=true LSAN_OPTIONS=suppressions='" + sourceDir + "/tests/e2e/third-party-leaks.supp' ";
}
} // namespace e2e
