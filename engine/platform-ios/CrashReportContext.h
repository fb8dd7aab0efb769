#pragma once
// What a crash report carries besides the texts of an unhandled script
// exception: the renderer, copied once the graphics capabilities are known,
// and the analytics session's latest state with the build, the analytics
// identifier and the device identifier at that moment. The copies are kept
// as plain texts so a report can be written without asking any module.
#include <cstdint>
#include <string>

struct CrashReportContext
{
    std::string renderer;
    std::string build;
    int32_t sessionState = -1; // -1: no session change seen yet
    std::string analyticsId;
    std::string deviceId; // "unknown" when the device withholds its identifier
};

const CrashReportContext& GetCrashReportContext();
// Into the engine event lists at start-up, out of them at shut-down.
void RegisterCrashReportContext();
void UnregisterCrashReportContext();
