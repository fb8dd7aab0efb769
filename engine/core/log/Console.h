#pragma once
// Plain console output: lines that are not log entries, and the printing of
// log entries. Everything goes to standard output, through the console hook
// first when one is installed. Safe from any thread; one line is never
// interleaved with another.
#include <cstdarg>
#include <cstddef>

// printf-style; not a log entry.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintfV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Writes the text as it stands (no newline added).
void ConsoleWrite(const char* text, size_t length);

// The hook sees every console text before it is printed. One hook at a time;
// null removes it.
typedef void (*ConsolePrintHook)(void* userData, const char* text, size_t length);
void SetConsolePrintHook(ConsolePrintHook hook, void* userData = nullptr);

// Prints a multi-line text line by line, each line cut into pieces of at most
// kConsoleMaxLineLength characters. length -1 = up to the NUL.
constexpr size_t kConsoleMaxLineLength = 1023;
void PrintLongTextInLines(const char* text, ptrdiff_t length = -1);

// Start-up failure: prints "   %s\n" with the message and ends the process
// with exit code 1.
[[noreturn]] void ExitWithStartupFailure(const char* message);

// Answers whether to continue after a failed main-thread check: no.
bool AssertionContinueHook();

// true on the main thread. Elsewhere reports "Function %s may only be called
// from main thread!" (the caller's signature text) as an error and, since the
// continue hook answers no, stops the process.
bool CheckMainThread(const char* functionSignature);
