// Log entries: classification, callbacks, the console line, report-once.
#include "engine/core/log/LogReport.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/ThreadId.h"

namespace
{
// Containers of the logging system allocate under "Log".
template <typename T> struct LogAllocator
{
    typedef T value_type;
    LogAllocator() = default;
    // Standard containers rebind the allocator to their own node type, and this conversion lets
    // them do so. There is no state to copy.
    template <typename U> LogAllocator(const LogAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        return static_cast<T*>(
            AllocateWithLabel(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemLog, 0, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, kMemLog); }
    // With no state, memory taken through one instance can be released through another, so
    // containers may swap or move their buffers freely.
    template <typename U> bool operator==(const LogAllocator<U>&) const noexcept { return true; }
};

typedef std::basic_string<char, std::char_traits<char>, LogAllocator<char>> LogText;

struct OnceKey
{
    LogText text;
    int32_t mode;
    int32_t instanceID;
    // The two integers are compared first, so the text is compared only between keys with equal
    // mode and instanceID.
    bool operator<(const OnceKey& o) const
    {
        if (mode != o.mode)
            return mode < o.mode;
        if (instanceID != o.instanceID)
            return instanceID < o.instanceID;
        return text < o.text;
    }
};

struct CallbackEntry
{
    LogEntryCallback callback;
    void* userData;
};

// Guards the callbacks and the report-once set ("LogMessages").
std::mutex& LogMutex()
{
    // Built on first use, so a report made during static initialisation of another source file
    // still finds a working mutex.
    static std::mutex s_Mutex;
    return s_Mutex;
}

// Slots 0 to s_CallbackCount - 1 are in use, without gaps and in registration order. Slots above
// the count may hold stale entries.
CallbackEntry s_Callbacks[kMaxLogEntryCallbacks];
int s_CallbackCount = 0;

std::set<OnceKey, std::less<OnceKey>, LogAllocator<OnceKey>>& OnceMessages()
{
    // The set object is never deleted, so it outlives static destruction. Callers hold LogMutex
    // while they use the returned reference.
    static auto* s_Set = new std::set<OnceKey, std::less<OnceKey>, LogAllocator<OnceKey>>();
    return *s_Set;
}

std::atomic<ScriptStackTraceCallback> s_StackTraceCallback{nullptr};
std::atomic<int32_t> s_StackTraceLevels[kLogCategoryCount] = {
    {kStackTraceLogScriptOnly}, {kStackTraceLogScriptOnly}, {kStackTraceLogScriptOnly},
    {kStackTraceLogScriptOnly}, {kStackTraceLogScriptOnly}, {kStackTraceLogScriptOnly},
};

thread_local int t_ReportDepth = 0;

struct ReportDepthScope
{
    // The destructor lowers the depth on every way out of the scope, which keeps the thread's
    // count balanced.
    ReportDepthScope() { ++t_ReportDepth; }
    ~ReportDepthScope() { --t_ReportDepth; }
};

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

void PrintEntry(const LogEntry& entry, LogType type)
{
    const char* trace = "";
    switch (GetStackTraceLogType(type))
    {
    case kStackTraceLogScriptOnly:
        trace = OrEmpty(entry.strippedStacktrace);
        break;
    case kStackTraceLogFull:
        trace = OrEmpty(entry.stacktrace);
        break;
    default:
        break;
    }
    // The longest text, "Error: -2147483648 ", has 19 characters and fits with its terminator.
    char errorText[32] = "";
    if (entry.errorNum != 0)
        std::snprintf(errorText, sizeof(errorText), "Error: %i ", entry.errorNum);
    const char* prefix = type == kLogTypeAssert ? "Assertion failed: " : "";
    ConsolePrintf("%s%s %s(%sFilename: %s Line: %i)%s", prefix, OrEmpty(entry.message), trace, errorText,
                  OrEmpty(entry.file), entry.line, "\n");
}
} // namespace

// The order of the tests decides when a mode holds bits of several groups. Mode 0x3 has both the
// error and the assert bit and gives kLogTypeError; 0x4200 misses the first three masks, meets
// 0x1280 in 0x200 and gives kLogTypeWarning.
LogType LogTypeFromMode(int32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void ProcessLogEntry(const LogEntry& entry)
{
    // Depth 0 is a report, depth 1 a report made while reporting; deeper ones drop.
    if (t_ReportDepth >= 2)
        return;
    // Raised before the callbacks and the print, so a report from either enters at depth 1 and one
    // made inside that enters at depth 2.
    ReportDepthScope depth;

    const LogType type = LogTypeFromMode(entry.mode);
    if (entry.forwardToCallbacks)
    {
        // Called outside the lock so that a callback may report or unregister.
        CallbackEntry callbacks[kMaxLogEntryCallbacks];
        int count;
        {
            // The mutex is not recursive, so only the copy happens under it. An entry unregistered
            // after the copy is still called for this report.
            std::lock_guard<std::mutex> lock(LogMutex());
            count = s_CallbackCount;
            std::memcpy(callbacks, s_Callbacks, sizeof(CallbackEntry) * static_cast<size_t>(count));
        }
        const bool fromMainThread = CurrentThreadIsMainThread();
        for (int i = 0; i < count; ++i)
            callbacks[i].callback(callbacks[i].userData, entry, type, fromMainThread);
    }
    // Printing follows the callbacks and also happens for entries that are not forwarded to them.
    PrintEntry(entry, type);
}

void LogReport(const char* message, int32_t errorNum, const char* file, int32_t line, int32_t mode, int32_t instanceID,
               int32_t identifier, Object* object)
{
    // ProcessLogEntry makes the same test; making it here first avoids running the stack-trace
    // hook for an entry that would be dropped.
    if (t_ReportDepth >= 2)
        return;
    LogEntry entry;
    entry.message = OrEmpty(message);
    entry.errorNum = errorNum;
    entry.file = OrEmpty(file);
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.object = object;

    // These strings own the text the entry's trace pointers refer to, so they must live until
    // ProcessLogEntry returns.
    CoreString stripped(kMemLog);
    CoreString full(kMemLog);
    ScriptStackTraceCallback traceCallback = s_StackTraceCallback.load(std::memory_order_acquire);
    if (traceCallback != nullptr && (mode & kLogModeDontExtractStacktrace) == 0)
    {
        // The hook may report too; that counts as a report made while reporting.
        {
            // This scope must close before ProcessLogEntry. Left open, it would lift a report
            // already at depth 1 to depth 2 and lose it.
            ReportDepthScope depth;
            traceCallback(stripped, full, entry.file, &entry.line, mode);
        }
        // The pointers are taken after the hook returns, because filling a string may move its
        // buffer.
        entry.strippedStacktrace = stripped.c_str();
        entry.stacktrace = full.c_str();
    }
    ProcessLogEntry(entry);
}

bool RegisterLogEntryCallback(LogEntryCallback callback, void* userData)
{
    // ProcessLogEntry calls the stored pointers without a null test, so null is refused here.
    if (callback == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(LogMutex());
    if (s_CallbackCount >= kMaxLogEntryCallbacks)
        return false;
    // Duplicates are accepted: a pair registered twice is called twice per entry and needs two
    // unregister calls.
    s_Callbacks[s_CallbackCount++] = CallbackEntry{callback, userData};
    return true;
}

void UnregisterLogEntryCallback(LogEntryCallback callback, void* userData)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    for (int i = 0; i < s_CallbackCount; ++i)
    {
        if (s_Callbacks[i].callback == callback && s_Callbacks[i].userData == userData)
        {
            // Later entries move down one slot to keep the order: removing A from A, B, C leaves
            // B, C and a count of 2.
            for (int j = i + 1; j < s_CallbackCount; ++j)
                s_Callbacks[j - 1] = s_Callbacks[j];
            --s_CallbackCount;
            return;
        }
    }
}

void SetScriptStackTraceCallback(ScriptStackTraceCallback callback)
{
    // The release store pairs with the acquire load in LogReport, so what the setting thread wrote
    // beforehand is visible when the hook runs.
    s_StackTraceCallback.store(callback, std::memory_order_release);
}

void SetStackTraceLogType(int category, StackTraceLogType level)
{
    if (category < 0 || category >= kLogCategoryCount || level < kStackTraceLogNone || level > kStackTraceLogFull)
        return;
    // Relaxed order is enough because each level stands alone and guards no other data.
    s_StackTraceLevels[category].store(level, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(int category)
{
    if (category < 0 || category >= kLogCategoryCount)
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(s_StackTraceLevels[category].load(std::memory_order_relaxed));
}

void LogMessageOnce(const char* message, int32_t mode, int32_t instanceID)
{
    {
        // One insert both tests and records the key, so of several threads with the same key just
        // one goes on. The lock ends before LogReport, since ProcessLogEntry takes the same mutex.
        // A null message shares its key with an empty one.
        std::lock_guard<std::mutex> lock(LogMutex());
        if (!OnceMessages().insert(OnceKey{LogText(OrEmpty(message)), mode, instanceID}).second)
            return;
    }
    LogReport(message, 0, "", 0, mode, instanceID);
}

void ClearLogOnceMessages()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    OnceMessages().clear();
}

void ShutdownLogging()
{
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        // Lowering the count is enough to retire the entries. The set is emptied but kept, so
        // reporting and registering still work afterwards.
        s_CallbackCount = 0;
        OnceMessages().clear();
    }
    SetConsolePrintHook(nullptr, nullptr);
    SetScriptStackTraceCallback(nullptr);
}
