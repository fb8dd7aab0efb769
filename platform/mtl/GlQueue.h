#pragma once
// The thread the Metal stand-in's GPU runs on: one OpenGL ES 3 context of
// its own (from the current GL host, EGL surfaceless unless a windowed host
// replaced it), current on one thread for the process's life. Everything that
// touches GL (texture and buffer uploads, readbacks, pipeline compiles, the
// execution of committed command buffers) runs there, synchronously: the
// caller waits for its task.
#include <functional>
#include <string>

namespace plat::mtl
{
class GlQueue
{
public:
    // The process's queue; starts the thread and makes the context on first
    // use. available() is false (and stays false) when no context could be had.
    static GlQueue& Shared();
    bool available(std::string* why = nullptr);
    // Runs `task` on the GL thread and waits for it; false when the queue is
    // not available (the task does not run). Called from the GL thread
    // itself, the task runs in place.
    bool run(const std::function<void()>& task);
    bool onGlThread() const;
    // A windowed host, before its window goes: the GL thread finishes its
    // work and lets its context go; the queue is unavailable from then on.
    // Nothing happens when the thread never started.
    void release();

private:
    GlQueue() = default;
    struct State;
    State* m_State = nullptr;
};
} // namespace plat::mtl
