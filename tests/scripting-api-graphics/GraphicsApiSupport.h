#pragma once
// Shared pieces of the graphics scripting API suite: the screen the camera
// module sees, a scripted pointer standing in for the player's input calls,
// wrappers of engine objects, and the capture of engine log entries.
#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Vector3f.h"
#include "zaltro/ref.h"

class Object;

namespace graphicsapitest
{
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

// What the input calls answer while a test runs.
struct Pointer
{
    Vector3f position{0, 0, 0};
    bool held = false;
    bool pressedThisFrame = false;
};
Pointer& ScriptedPointer();
void RegisterPointerStandIns();
// The suite's renderer type with the renderer update manager (after the modules start).
void RegisterTestRendererType();

template <class Managed> Ref<Managed> Wrap(Object* native)
{
    return Ref<Managed>(reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(native)));
}

// Engine log entries while it lives.
struct LogCapture
{
    std::vector<std::string> messages;
    static void Hear(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogCapture*>(self)->messages.push_back(entry.message);
    }
    LogCapture() { RegisterLogEntryCallback(&Hear, this); }
    ~LogCapture() { UnregisterLogEntryCallback(&Hear, this); }
    bool Has(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};
} // namespace graphicsapitest
