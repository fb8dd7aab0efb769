/*
 * Keeps a private copy of the process arguments and answers switch lookups from it.
 * ParseCommandLine replaces the copy under s_Mutex, and the lookups take the same mutex, so none
 * of them sees a half-built table. The batch-mode flag is a separate atomic: parsing can turn it
 * on, but later SetBatchMode calls change it without touching the arguments.
 */
#include "engine/core/time/CommandLine.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/StringCompare.h"

namespace
{
// One block: the pointer table followed by the texts.
std::mutex s_Mutex;
char** s_Arguments = nullptr;
int s_ArgumentCount = 0;
std::atomic<bool> s_BatchMode{false};

// Strips exactly one dash: "-BatchMode" matches "batchmode", "--batchmode" does not. An empty
// argument fails the first test.
bool MatchesSwitch(const char* argument, const char* name)
{
    return argument[0] == '-' && CompareStringsNoCase(argument + 1, name) == 0;
}

// Index of the switch, or -1. Caller holds the mutex.
int FindSwitch(const char* name)
{
    if (name == nullptr)
        return -1;
    // Starts at 1 to pass over the program name; when a switch is repeated, the first one wins.
    for (int i = 1; i < s_ArgumentCount; ++i)
        if (MatchesSwitch(s_Arguments[i], name))
            return i;
    return -1;
}

void ApplyStackTraceSwitch(const char* value)
{
    // The index becomes the StackTraceLogType value ("full" gives 2), so the order here must
    // follow that enum. An unknown text changes nothing.
    static const char* const kLevels[] = {"None", "ScriptOnly", "Full"};
    for (int level = 0; level < 3; ++level)
    {
        if (CompareStringsNoCase(value, kLevels[level]) == 0)
        {
            for (int category = 0; category < kLogCategoryCount; ++category)
                SetStackTraceLogType(category, static_cast<StackTraceLogType>(level));
            return;
        }
    }
}
} // namespace

void ParseCommandLine(int argc, const char* const* argv)
{
    const char* stackTraceValue = nullptr;
    bool batchMode = false;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        FreeWithLabel(s_Arguments, kMemDefault);
        // Cleared before the early returns, so a null argv or a failed allocation leaves an empty
        // list and not a freed pointer.
        s_Arguments = nullptr;
        s_ArgumentCount = 0;
        if (argv == nullptr || argc <= 0)
            return;

        // Table plus each text with its terminator: with 8-byte pointers, {"app", "-x"} needs 16 +
        // 4 + 3 = 23 bytes. A null entry is stored as an empty text.
        size_t bytes = sizeof(char*) * static_cast<size_t>(argc);
        for (int i = 0; i < argc; ++i)
            bytes += std::strlen(argv[i] != nullptr ? argv[i] : "") + 1;
        char* block = static_cast<char*>(AllocateWithLabel(bytes, kDefaultMemoryAlignment, kMemDefault,
                                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (block == nullptr)
            return;
        char** table = reinterpret_cast<char**>(block);
        char* text = block + sizeof(char*) * static_cast<size_t>(argc);
        for (int i = 0; i < argc; ++i)
        {
            const char* source = argv[i] != nullptr ? argv[i] : "";
            const size_t length = std::strlen(source);
            std::memcpy(text, source, length + 1);
            table[i] = text;
            text += length + 1;
        }
        s_Arguments = table;
        s_ArgumentCount = argc;

        // Calls FindSwitch directly because s_Mutex is already held and is not recursive;
        // HasCommandLineArgument would lock it again.
        batchMode = FindSwitch("batchmode") >= 0;
        const int traceIndex = FindSwitch("stackTraceLogType");
        if (traceIndex >= 0 && traceIndex + 1 < s_ArgumentCount)
            stackTraceValue = s_Arguments[traceIndex + 1];
    }
    // Outside the lock: logging may read the command line.
    if (batchMode)
        SetBatchMode(true);
    if (stackTraceValue != nullptr)
        ApplyStackTraceSwitch(stackTraceValue);
}

bool HasCommandLineArgument(const char* name)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return FindSwitch(name) >= 0;
}

const char* GetCommandLineArgumentValue(const char* name)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    const int index = FindSwitch(name);
    // The next argument is returned as it is, even if it starts with a dash.
    if (index < 0 || index + 1 >= s_ArgumentCount)
        return nullptr;
    return s_Arguments[index + 1];
}

int GetCommandLineArgumentCount()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_ArgumentCount;
}

const char* GetCommandLineArgument(int index)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (index < 0 || index >= s_ArgumentCount)
        return nullptr;
    return s_Arguments[index];
}

void SetBatchMode(bool batchMode)
{
    // Relaxed is enough: the flag publishes no other data.
    s_BatchMode.store(batchMode, std::memory_order_relaxed);
}

bool IsBatchMode()
{
    return s_BatchMode.load(std::memory_order_relaxed);
}

// Looks at the arguments, not at the batch-mode flag, so SetBatchMode does not alter the answer.
// With no arguments the session counts as interactive.
bool IsInteractiveSession()
{
    static const char* const kNonInteractive[] = {"batchmode", "runTests", "runEditorTests", "automated"};
    std::lock_guard<std::mutex> lock(s_Mutex);
    for (const char* name : kNonInteractive)
        if (FindSwitch(name) >= 0)
            return false;
    return true;
}
