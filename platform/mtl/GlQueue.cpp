/*
 * Hands functions from other threads to the one thread that holds the GL context, and blocks the
 * caller until its function has returned. Asking for availability starts that thread once and
 * waits until its loop reports success or a reason for failure. After that, callers and the loop
 * meet through a mutex, a queue of pointers and two counters.
 */
#include "platform/mtl/GlQueue.h"

#include "platform/eagl/GlHost.h"

#include <GLES3/gl32.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat::mtl
{
struct GlQueue::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // Points at the callers' own function objects, which stay alive because run() does not return
    // before they have finished.
    std::deque<const std::function<void()>*> tasks;
    uint64_t finished = 0, queued = 0;
    bool started = false, ok = false, quit = false;
    std::string why;
    std::thread thread;
    std::thread::id id;
    void* context = nullptr;

    void loop()
    {
        eagl::GlHost& host = eagl::CurrentGlHost();
        void* ctx = host.createContext(3, nullptr);
        bool current = ctx && host.makeCurrent(ctx);
        {
            std::lock_guard<std::mutex> lock(mutex);
            context = ctx;
            ok = current;
            if (!ctx)
                why = "no OpenGL ES 3 context";
            else if (!current)
                why = "the OpenGL ES context cannot be made current";
            started = true;
        }
        done.notify_all();
        if (!current)
        {
            if (ctx)
                host.destroyContext(ctx);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [&] { return quit || !tasks.empty(); });
            // Reached with quit set and nothing queued, so tasks already waiting still run before
            // the loop ends.
            if (tasks.empty())
                break;
            const std::function<void()>* task = tasks.front();
            tasks.pop_front();
            // The task runs unlocked so that other threads can queue work meanwhile.
            lock.unlock();
            (*task)();
            lock.lock();
            ++finished;
            done.notify_all();
        }
        // Leaving at process exit: the host may already be gone, and the
        // context goes with the display.
        const bool released = !ok;
        lock.unlock();
        if (!released)
            glFinish();
    }
    ~State()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

GlQueue& GlQueue::Shared()
{
    static GlQueue queue;
    static State state;
    queue.m_State = &state;
    return queue;
}

bool GlQueue::available(std::string* why)
{
    State& s = *m_State;
    std::unique_lock<std::mutex> lock(s.mutex);
    // A joinable thread means an earlier caller already started it, even if its context is not
    // ready yet.
    if (!s.thread.joinable() && !s.started)
    {
        s.thread = std::thread([&s] { s.loop(); });
        s.id = s.thread.get_id();
    }
    s.done.wait(lock, [&] { return s.started; });
    if (!s.ok && why)
        *why = s.why;
    return s.ok;
}

void GlQueue::release()
{
    State& s = *m_State;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.started || !s.ok)
            return;
    }
    // The lock is gone by now because run() takes the same mutex. The context must be let go on
    // the thread where it is current.
    run(
        [&s]
        {
            glFinish();
            eagl::GlHost& host = eagl::CurrentGlHost();
            host.makeCurrent(nullptr);
            host.destroyContext(s.context);
            s.context = nullptr;
        });
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ok = false;
    s.why = "the OpenGL ES context was released";
}

bool GlQueue::onGlThread() const
{
    return m_State->started && std::this_thread::get_id() == m_State->id;
}

bool GlQueue::run(const std::function<void()>& task)
{
    if (onGlThread())
    {
        // Queuing here would wait forever, since this thread is the one that empties the queue.
        task();
        return true;
    }
    if (!available())
        return false;
    State& s = *m_State;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.tasks.push_back(&task);
    // Tasks finish in queue order, so the third one gets ticket 3 and is done once finished
    // reaches 3.
    const uint64_t ticket = ++s.queued;
    s.wake.notify_one();
    s.done.wait(lock, [&] { return s.finished >= ticket; });
    return true;
}
} // namespace plat::mtl
