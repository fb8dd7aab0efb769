#pragma once
// Helpers of the UI library's suite: a log that hears the engine's entries,
// object making, and the event log the test listeners write.

#include <string>
#include <vector>

#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "engine/core/log/LogReport.h"

namespace UiTests
{
std::vector<std::string>& Heard();

// What the engine's clock and cursor report to the library in this suite.
struct TestClock
{
    float unscaledTime = 0;
    int32_t cursorLock = 0;
};
inline TestClock& Clock()
{
    static TestClock clock;
    return clock;
}

// The UI profiler samples opened (type + 1) and closed (-(type + 1)), in order.
inline std::vector<int32_t>& ProfilerSamples()
{
    static std::vector<int32_t> samples;
    return samples;
}

// The UI profiler markers recorded, as "name object-name", in order.
inline std::vector<std::string>& ProfilerMarkers()
{
    static std::vector<std::string> markers;
    return markers;
}

inline Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

inline Ref<OrvexEngine::GameObject> MakeObject(const char* name, Ref<OrvexEngine::GameObject> parent = nullptr)
{
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(S(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

inline void DestroyNow(Ref<OrvexEngine::GameObject> go)
{
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}

struct LogCapture
{
    std::vector<std::string> entries;
    static void Hear(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogCapture*>(self)->entries.push_back(entry.message);
    }
    LogCapture() { RegisterLogEntryCallback(&Hear, this); }
    ~LogCapture() { UnregisterLogEntryCallback(&Hear, this); }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& e : entries)
            n += e.find(text) != std::string::npos;
        return n;
    }
};
} // namespace UiTests
