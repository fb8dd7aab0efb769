/*
 * Runs a handler on its own thread, which polls SystemUptime and calls the handler each time the
 * next deadline is reached. The thread and the TimerSource share one State through a shared_ptr.
 * Its mutex guards the cancelled flag; cancel, which the destructor also calls, sets that flag and
 * then joins or detaches the thread.
 */
#include "platform/darwin/TimerSource.h"

#include "platform/darwin/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat::darwin
{
struct TimerSource::State
{
    std::mutex mutex;
    std::condition_variable cv;
    bool cancelled = false;
    std::atomic<uint64_t> fires{0};
    std::thread thread;
    std::thread::id threadId;
};

TimerSource::TimerSource(double startDelay, double interval, double, std::function<void()> handler)
    : m_State(std::make_shared<State>())
{
    auto state = m_State;
    const double first = SystemUptime() + (startDelay > 0 ? startDelay : 0);
    const double step = interval > 0 ? interval : 1;
    state->thread = std::thread(
        [state, first, step, handler = std::move(handler)]
        {
            double next = first;
            std::unique_lock<std::mutex> lock(state->mutex);
            while (!state->cancelled)
            {
                if (SystemUptime() >= next)
                {
                    // Steps from the schedule, not from now, so missed ticks are made up: with
                    // deadline 10, step 0.5 and uptime 11.2, it fires for 10, 10.5 and 11 back to
                    // back.
                    next += step;
                    // The handler may call cancel, which locks this mutex.
                    lock.unlock();
                    handler();
                    state->fires.fetch_add(1, std::memory_order_acq_rel);
                    lock.lock();
                    continue;
                }
                // Short polls, since the deadline is on the process clock, which need not advance
                // with real time.
                state->cv.wait_for(lock, std::chrono::milliseconds(1));
            }
        });
    std::lock_guard<std::mutex> lock(state->mutex);
    state->threadId = state->thread.get_id();
}

TimerSource::~TimerSource()
{
    cancel();
}

void TimerSource::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->cancelled = true;
    }
    m_State->cv.notify_all();
    if (!m_State->thread.joinable())
        return;
    if (std::this_thread::get_id() == m_State->thread.get_id())
        m_State->thread.detach(); // the thread ends after its handler returns and keeps the state alive
    else
        m_State->thread.join();
}

uint64_t TimerSource::fireCount() const
{
    return m_State->fires.load(std::memory_order_acquire);
}
} // namespace plat::darwin
