/*
 * Formats text and sends it to standard output through a single point, ConsoleWrite, which shows
 * it to the installed hook before printing it. The printf-style functions format before taking the
 * lock, while the line splitter holds the lock across all its writes. One recursive mutex guards
 * both the output and the hook pair. The failure paths at the end report first and then end the
 * process.
 */
#include "engine/core/log/Console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ThreadId.h"
#include "platform/core/ExitProcess.h"

namespace
{
// Recursive: the hook may itself report.
std::recursive_mutex& ConsoleMutex()
{
    // Built on first use, so code running during static initialisation can already print.
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

ConsolePrintHook s_Hook = nullptr;
void* s_HookUserData = nullptr;
} // namespace

void ConsoleWrite(const char* text, size_t length)
{
    // Held while the hook runs, so a hook that blocks stalls printing on every other thread.
    std::lock_guard<std::recursive_mutex> lock(ConsoleMutex());
    if (s_Hook != nullptr)
        s_Hook(s_HookUserData, text, length);
    std::fwrite(text, 1, length, stdout);
}

void ConsolePrintfV(const char* format, va_list args)
{
    char stackBuffer[1024];
    // The first pass consumes its argument list, and args must stay intact for a second pass into
    // the heap block.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    if (needed < 0)
        return;
    // The count excludes the terminating NUL: 1023 characters still fit here, 1024 go to the heap.
    if (static_cast<size_t>(needed) < sizeof(stackBuffer))
    {
        ConsoleWrite(stackBuffer, static_cast<size_t>(needed));
        return;
    }
    // Longer than the stack buffer: format again into a block of the exact size.
    char* heap = static_cast<char*>(AllocateWithLabel(static_cast<size_t>(needed) + 1, kDefaultMemoryAlignment, kMemLog,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (heap == nullptr)
    {
        // Without memory the text is cut to the first 1023 characters rather than dropped.
        ConsoleWrite(stackBuffer, sizeof(stackBuffer) - 1);
        return;
    }
    std::vsnprintf(heap, static_cast<size_t>(needed) + 1, format, args);
    ConsoleWrite(heap, static_cast<size_t>(needed));
    FreeWithLabel(heap, kMemLog);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintfV(format, args);
    va_end(args);
}

void SetConsolePrintHook(ConsolePrintHook hook, void* userData)
{
    // Swapping both under the lock keeps a hook from being called with another hook's user data.
    std::lock_guard<std::recursive_mutex> lock(ConsoleMutex());
    s_Hook = hook;
    s_HookUserData = userData;
}

void PrintLongTextInLines(const char* text, ptrdiff_t length)
{
    if (text == nullptr)
        return;
    const size_t total = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    // Held across the pieces so that another thread's line cannot land inside.
    std::lock_guard<std::recursive_mutex> lock(ConsoleMutex());
    size_t lineStart = 0;
    while (lineStart < total)
    {
        const void* newline = std::memchr(text + lineStart, '\n', total - lineStart);
        const size_t lineEnd = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) : total;
        size_t pieceStart = lineStart;
        // Runs at least once, so an empty line still prints its newline. A line of 2500 characters
        // comes out as pieces of 1023, 1023 and 454.
        do
        {
            const size_t pieceLength =
                lineEnd - pieceStart < kConsoleMaxLineLength ? lineEnd - pieceStart : kConsoleMaxLineLength;
            char piece[kConsoleMaxLineLength + 1];
            std::memcpy(piece, text + pieceStart, pieceLength);
            piece[pieceLength] = '\n';
            ConsoleWrite(piece, pieceLength + 1);
            pieceStart += pieceLength;
        } while (pieceStart < lineEnd);
        // Steps over the newline; text ending in one therefore gets no extra empty line.
        lineStart = lineEnd + 1;
    }
}

void ExitWithStartupFailure(const char* message)
{
    ConsolePrintf("   %s\n", message != nullptr ? message : "");
    plat::ExitProcess(1);
}

bool AssertionContinueHook()
{
    return false;
}

bool CheckMainThread(const char* functionSignature)
{
    if (CurrentThreadIsMainThread())
        return true;
    char message[512];
    std::snprintf(message, sizeof(message), "Function %s may only be called from main thread!",
                  functionSignature != nullptr ? functionSignature : "");
    LogReport(message, 0, "", 0, kLogModeError);
    if (!AssertionContinueHook())
    {
        // abort need not flush stdio buffers, so text still held in stdout could be lost.
        std::fflush(stdout);
        std::abort();
    }
    return false;
}
