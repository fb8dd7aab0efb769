/*
 * Turns failed kit results into error log lines and guards the sound layer against calls from
 * other threads, with one replaceable handler that decides what such a call leads to.
 */
#include "Modules/Audio/Public/sound/AudioKitReport.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/threads/ThreadId.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void (*s_MainThreadFailure)(const char*) = nullptr;
}

bool ReportKitResult(AudioKit::Result result, const char* file, int line, const char* callText, int32_t instanceID)
{
    if (result == AudioKit::kOK)
        return true;
    char message[1024];
    std::snprintf(message, sizeof(message), "%s(%d) : Error executing %s (%s)", file, line, callText,
                  AudioKit::ResultText(result));
    LogReport(message, 0, "", line, kLogModeError, instanceID);
    return false;
}

void CheckAudioMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "Function %s may only be called from main thread!", signature);
    LogReport(message, 0, "", 0, kLogModeError);
    // With a handler set, the check returns after calling it and the caller then carries on off
    // the main thread; without one the process aborts.
    if (s_MainThreadFailure)
    {
        s_MainThreadFailure(signature);
        return;
    }
    std::abort();
}

void SetAudioMainThreadFailureHandler(void (*handler)(const char*))
{
    s_MainThreadFailure = handler;
}
