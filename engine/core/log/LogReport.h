#pragma once
// The engine's single report entry point. Engine code reports and carries on;
// the mode flags select the entry's LogType.
#include <cstdint>

class Object;

enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode flags the engine passes.
enum LogModeFlags : int32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeFromScript = 0x4000,
    kLogModeScriptingException = 0x20000,
    kLogModeDontExtractStacktrace = 0x40000,
    kLogModeScriptingAssertion = 0x200000,
};

// message, error number, source file, line, mode flags, instance id of the object
// concerned (0 = none), identifier (lets entries of one origin be found again), object.
void LogReport(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode,
               int32_t instanceID = 0, int32_t identifier = 0, Object* object = nullptr);

LogType LogTypeFromMode(int32_t mode);

#define ErrorString(msg) LogReport((msg), 0, __FILE__, __LINE__, kLogModeError)
#define WarningString(msg) LogReport((msg), 0, __FILE__, __LINE__, kLogModeScriptingWarning)
#define LogString(msg) LogReport((msg), 0, __FILE__, __LINE__, kLogModeLog)
