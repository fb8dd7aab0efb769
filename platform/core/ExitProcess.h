#pragma once
// Leaving the process goes through one place, so an in-process test can turn
// "exit with code N" into an exception it catches instead of losing the run.
#include <functional>
#include <stdexcept>

namespace plat
{
struct ProcessExited : std::runtime_error
{
    explicit ProcessExited(int c) : std::runtime_error("process exited"), code(c) {}
    int code;
};

// Runs the exit waits (below), then calls the installed hook; then flushes the
// standard streams and ends the process at once, without static destructors
// or exit handlers (other threads may still be running). A hook that returns
// still ends the process, so this never returns.
[[noreturn]] void ExitProcess(int code);

// Work a program starts ahead on a thread of its own (a driver loading while
// the rest starts) must be over before the exit handlers run: they tear down
// what that thread may still be using. ExitProcess runs each wait added here
// once, the most recent first.
void AddExitWait(std::function<void()> wait);
// Runs the waits added so far, as ExitProcess does: for a program that leaves
// by returning from main.
void RunExitWaits();

// Replaces the hook; returns the previous one. An empty function restores exit.
std::function<void(int)> SetExitProcessHook(std::function<void(int)> hook);

// A hook that throws ProcessExited{code}.
void ThrowingExitHook(int code);
} // namespace plat
