#pragma once
#include <cmath>

template <typename Fire>
void ForEachEventInWindow(const AnimationEvent* events, int count, float length, bool looping,
                          const AnimationEventWindow& window, Fire&& fire)
{
    const float t0 = window.previousTime;
    const float t1 = window.currentTime;
    if (t1 == t0 || count <= 0)
        return;
    auto passCount = [&]() -> double
    {
        double passes = 1;
        if (t1 >= length && length != 0.0f && looping)
            passes = std::floor(double(t1) / double(length)) + 1.0;
        return passes;
    };
    if (t0 < t1)
    {
        if (std::signbit(window.speed))
            return;
        const double passes = passCount();
        if (!(passes >= 1.0))
            return;
        // Windows are one frame long; a runaway pass count from a corrupt time
        // must not spin: after the number of passes one float step can cover,
        // later passes would test the same times again.
        const int64_t p = passes > 1e6 ? int64_t(1e6) : int64_t(passes);
        for (int64_t k = 0; k < p; ++k)
        {
            const float base = float(double(length) * double(k));
            const bool last = k == p - 1;
            for (int i = 0; i < count; ++i)
            {
                if (last && p >= 2 && !window.zeroTimeFiresInLastPass && events[i].time == 0.0f)
                    continue;
                const float t = base + events[i].time;
                if (t0 < t && t <= t1)
                    fire(i);
                if (t1 < t)
                    break;
            }
        }
    }
    else
    {
        const double passes = passCount();
        if (!(passes >= 1.0))
            return;
        const int64_t p = passes > 1e6 ? int64_t(1e6) : int64_t(passes);
        for (int64_t k = 0; k < p; ++k)
        {
            const float base = float(double(length) * double(k));
            for (int i = count - 1; i >= 0; --i)
            {
                const float t = events[i].time - base;
                if (t1 <= t && t < t0)
                    fire(i);
                if (t <= t1)
                    break;
            }
        }
    }
}
