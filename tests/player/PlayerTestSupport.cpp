#include "tests/player/PlayerTestSupport.h"

#include "engine/core/log/Console.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"

void RegisterPlayerTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();
}

uint64_t VirtualClock::s_Nanoseconds = 0;

VirtualClock::VirtualClock()
{
    s_Nanoseconds = 1000000000ull;
    SetEngineClockSource(&VirtualClock::Read);
}

VirtualClock::~VirtualClock()
{
    SetEngineClockSource(nullptr);
}

void VirtualClock::Advance(double seconds)
{
    s_Nanoseconds += static_cast<uint64_t>(seconds * 1e9 + 0.5);
}

uint64_t VirtualClock::Read()
{
    return s_Nanoseconds;
}

ShellCallRecord& GetShellCalls()
{
    static ShellCallRecord s_Record;
    return s_Record;
}

// The shell's side of presenting: the player tests stand in for the shell.
extern "C" void ShellPresent(const void* frameStats)
{
    ++GetShellCalls().presents;
    GetShellCalls().lastStats = frameStats;
}

extern "C" void ShellNotifyGfxInited(void)
{
    ++GetShellCalls().gfxInited;
}

extern "C" int OrvexSelectedRenderingAPI(void)
{
    return GetShellCalls().renderingAPI;
}

namespace
{
void CaptureConsole(void* userData, const char* text, size_t length)
{
    static_cast<ConsoleCapture*>(userData)->text.append(text, length);
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    SetConsolePrintHook(CaptureConsole, this);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsolePrintHook(nullptr);
}
