/*
 * Holds the solver's process-wide state: the tuning values and the pair of allocation hooks.
 * Solver memory goes through b2Alloc and b2Free, which forward to the installed pair. The timer
 * and the log are independent of both.
 */
#include "engine/physics2d/solver/common/b2Settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

// Constant-initialised, so that they hold their initial values before any
// static constructor runs.
float32 b2_polygonRadius = 2.0f * b2_linearSlop;
float32 b2_velocityThreshold = 1.0f;
float32 b2_maxLinearCorrection = 0.2f;
float32 b2_maxAngularCorrection = 8.0f / 180.0f * b2_pi;
float32 b2_maxTranslation = 100.0f;
// Separate variable, not derived on reading: whoever changes b2_maxTranslation must update this
// too. The same goes for the rotation pair.
float32 b2_maxTranslationSquared = 100.0f * 100.0f;
float32 b2_maxRotation = 50.0f * b2_pi;
float32 b2_maxRotationSquared = (50.0f * b2_pi) * (50.0f * b2_pi);
float32 b2_baumgarte = 0.2f;
float32 b2_toiBaumgarte = 0.75f;
float32 b2_timeToSleep = 0.5f;
float32 b2_linearSleepTolerance = 0.01f;
float32 b2_angularSleepTolerance = 2.0f / 180.0f * b2_pi;

void b2ResetTuningValues()
{
    b2_polygonRadius = 2.0f * b2_linearSlop;
    b2_velocityThreshold = 1.0f;
    b2_maxLinearCorrection = 0.2f;
    b2_maxAngularCorrection = 8.0f / 180.0f * b2_pi;
    b2_maxTranslation = 100.0f;
    b2_maxTranslationSquared = b2_maxTranslation * b2_maxTranslation;
    b2_maxRotation = 50.0f * b2_pi;
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = 0.2f;
    b2_toiBaumgarte = 0.75f;
    b2_timeToSleep = 0.5f;
    b2_linearSleepTolerance = 0.01f;
    b2_angularSleepTolerance = 2.0f / 180.0f * b2_pi;
}

namespace
{
// The process heap stands in until the engine installs its memory manager.
void* HeapAlloc(int32 size)
{
    // aligned_alloc expects a multiple of the alignment, hence the rounding: 20 becomes 32.
    return std::aligned_alloc(16, (static_cast<size_t>(size) + 15) & ~size_t(15));
}
void HeapFree(void* block)
{
    std::free(block);
}

b2AllocFunction s_alloc = HeapAlloc;
b2FreeFunction s_free = HeapFree;
} // namespace

// Install the pair before the first solver allocation, because b2Free hands older blocks to the
// new free function as well. Each null argument is replaced on its own.
void b2SetAllocator(b2AllocFunction alloc, b2FreeFunction free)
{
    s_alloc = alloc ? alloc : HeapAlloc;
    s_free = free ? free : HeapFree;
}

void* b2Alloc(int32 size)
{
    return s_alloc(size);
}

void b2Free(void* block)
{
    if (block)
        s_free(block);
}

void b2Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    timeval t;
    gettimeofday(&t, nullptr);
    m_startSec = static_cast<unsigned long>(t.tv_sec);
    m_startUsec = static_cast<unsigned long>(t.tv_usec);
}

float32 b2Timer::GetMilliseconds() const
{
    timeval t;
    gettimeofday(&t, nullptr);
    // Subtracts as integers before converting, since a float cannot hold the full seconds exactly.
    // The microsecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
    return 1000.0f * static_cast<float32>(static_cast<long>(t.tv_sec) - static_cast<long>(m_startSec)) +
           0.001f * static_cast<float32>(static_cast<long>(t.tv_usec) - static_cast<long>(m_startUsec));
}
