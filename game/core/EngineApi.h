#pragma once
// The few engine services the game core calls: data folders, the log, the
// preference store and the random generator. Each is reached through the
// scripting API's internal call of that name, so the game never links engine
// code; the API's managed classes forward to the same calls.

#include <cstdint>

#include "zaltro/string.h"

namespace GameApi
{
// Application: the data folder and the streaming-assets folder.
Ref<System::String> DataPath();
Ref<System::String> StreamingAssetsPath();

// Debug log: ordinary messages, warnings and errors.
void Log(Ref<System::String> message);
void LogWarning(Ref<System::String> message);
void LogError(Ref<System::String> message);
void Log(const char* utf8);
void LogWarning(const char* utf8);
void LogError(const char* utf8);

// Player preferences. A refused write is logged as an error.
bool PrefsHasKey(Ref<System::String> key);
int32_t PrefsGetInt(Ref<System::String> key);
void PrefsSetInt(Ref<System::String> key, int32_t value);

// The engine's shared generator: an integer in [min, max) (min when equal,
// downward from min when min > max), a float from min to max, both ends
// reachable.
int32_t RandomRangeInt(int32_t min, int32_t max);
float RandomRange(float min, float max);
} // namespace GameApi
