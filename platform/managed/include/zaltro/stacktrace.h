#pragma once
// The shadow stack: managed frames entered through the runtime's boundaries
// (invocation, reflection, managed thread entry), per thread, in plain memory.

#include <string>
#include <vector>

namespace zaltro
{
struct Method;

// Innermost frame last.
std::vector<const Method*> CurrentStackTrace();
// One line per frame, innermost first, skipping `skip` frames:
// "Namespace.Class:Method(System.Int32)".
std::string FormatStackTrace(const std::vector<const Method*>& frames, size_t skip);

class ShadowFrame
{
public:
    explicit ShadowFrame(const Method* m);
    ~ShadowFrame();
    ShadowFrame(const ShadowFrame&) = delete;
    ShadowFrame& operator=(const ShadowFrame&) = delete;
};
} // namespace zaltro
