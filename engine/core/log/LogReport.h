#pragma once
// The engine's single report entry point. Engine code reports and carries on;
// the mode flags select the entry's LogType.
//
// LogReport builds a LogEntry (asking the script stack-trace hook for the
// traces unless the mode holds kLogModeDontExtractStacktrace) and hands it to
// ProcessLogEntry, which runs the registered log-entry callbacks and prints
// the console line
//     "%s %s(%sFilename: %s Line: %i)%s"
// (message, stack trace of the type's level, "Error: %i " when an error number
// is set, file, line, newline); asserts are prefixed "Assertion failed: ".
//
// A report made while reporting (from a callback, the console hook or the
// stack-trace hook) goes through once; a report made inside that one is
// dropped, so a callback that always logs cannot recurse without end. The
// depth is counted per thread. Every function here may be called from any
// thread.
#include <cstddef>
#include <cstdint>

class Object;
namespace core
{
template <typename T> struct StringStorageDefault;
template <typename T, typename Storage> class basic_string;
} // namespace core
typedef core::basic_string<char, core::StringStorageDefault<char>> CoreString;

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

// One report, as the log-entry callbacks and the console see it. Texts are
// never null (empty instead) and live only for the call.
struct LogEntry
{
    const char* message = "";
    const char* strippedStacktrace = "";
    const char* stacktrace = "";
    int32_t errorNum = 0;
    const char* file = "";
    int32_t line = 0;
    int32_t mode = 0;
    int32_t instanceID = 0;
    int32_t identifier = 0;
    Object* object = nullptr;
    bool forwardToCallbacks = true;
};

// Runs the log-entry callbacks (unless the entry says not to) and prints the
// console line. Null texts in the entry read as empty.
void ProcessLogEntry(const LogEntry& entry);

// Told of every entry with its type and whether it came from the main thread.
typedef void (*LogEntryCallback)(void* userData, const LogEntry& entry, LogType type, bool fromMainThread);
constexpr int kMaxLogEntryCallbacks = 65;
// false (and not registered) when kMaxLogEntryCallbacks are registered.
bool RegisterLogEntryCallback(LogEntryCallback callback, void* userData = nullptr);
// Removes the first (callback, userData) entry; nothing when absent.
void UnregisterLogEntryCallback(LogEntryCallback callback, void* userData = nullptr);

// Fills the stripped and the full trace of an entry being built; may also
// point the line elsewhere (a script's own line). Not called for modes with
// kLogModeDontExtractStacktrace. null removes the hook.
typedef void (*ScriptStackTraceCallback)(CoreString& strippedStacktrace, CoreString& stacktrace, const char* file,
                                         int32_t* line, int32_t mode);
void SetScriptStackTraceCallback(ScriptStackTraceCallback callback);

// Which trace the console line shows for a category (a LogType value).
enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1, // the stripped trace
    kStackTraceLogFull = 2,
};
constexpr int kLogCategoryCount = 6;
// Categories outside 0..5 and levels outside 0..2 are ignored. Default: ScriptOnly.
void SetStackTraceLogType(int category, StackTraceLogType level);
StackTraceLogType GetStackTraceLogType(int category);

// LogReport only the first time the same (text, mode, instance id) is seen.
void LogMessageOnce(const char* message, int32_t mode, int32_t instanceID = 0);
// Forgets the reported triples, so they can be reported again.
void ClearLogOnceMessages();

// Frees the log-entry callbacks, the console hook and the report-once set.
void ShutdownLogging();
