/*
 * Wraps a handful of engine calls as plain functions, each reached by its full managed signature
 * and called through a function pointer type. The signature text and the pointer type have to
 * change together, because the compiler cannot compare them. Managed strings are passed as the raw
 * pointers held by their Ref.
 */
#include "game/core/EngineApi.h"

#include "zaltro/icall.h"

namespace GameApi
{
namespace
{
// Log types of the engine's script log entries.
constexpr int32_t kLogError = 0;
constexpr int32_t kLogWarning = 2;
constexpr int32_t kLogMessage = 3;

void LogAs(int32_t type, Ref<System::String> message)
{
    // The null third argument ties the entry to no engine object.
    ZALTRO_ICALL("OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)",
                 void (*)(int32_t, System::String*, System::Object*))
    (type, message.get(), nullptr);
}
} // namespace

Ref<System::String> DataPath()
{
    return ZALTRO_ICALL("OrvexEngine.Application::get_dataPath()", System::String * (*)())();
}
Ref<System::String> StreamingAssetsPath()
{
    return ZALTRO_ICALL("OrvexEngine.Application::get_streamingAssetsPath()", System::String * (*)())();
}

void Log(Ref<System::String> message)
{
    LogAs(kLogMessage, message);
}
void LogWarning(Ref<System::String> message)
{
    LogAs(kLogWarning, message);
}
void LogError(Ref<System::String> message)
{
    LogAs(kLogError, message);
}
void Log(const char* utf8)
{
    // Converts the text and picks the managed overload, so both forms end in LogAs.
    Log(System::String::FromUtf8(utf8));
}
void LogWarning(const char* utf8)
{
    LogWarning(System::String::FromUtf8(utf8));
}
void LogError(const char* utf8)
{
    LogError(System::String::FromUtf8(utf8));
}

bool PrefsHasKey(Ref<System::String> key)
{
    return ZALTRO_ICALL("OrvexEngine.PlayerPrefs::HasKey(System.String)", bool (*)(System::String*))(key.get());
}
int32_t PrefsGetInt(Ref<System::String> key)
{
    // The 0 is the default for a missing key, so a stored 0 looks the same; PrefsHasKey tells them
    // apart.
    return ZALTRO_ICALL("OrvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)",
                        int32_t(*)(System::String*, int32_t))(key.get(), 0);
}
void PrefsSetInt(Ref<System::String> key, int32_t value)
{
    bool stored = ZALTRO_ICALL("OrvexEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)",
                               bool (*)(System::String*, int32_t))(key.get(), value);
    // The caller gets no result, so a refused write shows only in the log, with its key.
    if (!stored)
        LogError(System::String::Concat(ZSTR(u"Could not store the preference "), key));
}

int32_t RandomRangeInt(int32_t min, int32_t max)
{
    return ZALTRO_ICALL("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
                        int32_t(*)(int32_t, int32_t))(min, max);
}
float RandomRange(float min, float max)
{
    return ZALTRO_ICALL("OrvexEngine.Random::Range(System.Single,System.Single)", float (*)(float, float))(min, max);
}
} // namespace GameApi
