#include "platform/foundation/RunLoop.h"

#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"

#include <algorithm>

namespace plat::ns
{
const char* const kRunLoopDefaultMode = "kCFRunLoopDefaultMode";
const char* const kRunLoopCommonModes = "kCFRunLoopCommonModes";
const char* const kRunLoopTrackingMode = "UITrackingRunLoopMode";

// Lives for the whole process and is never destroyed: objects released
// during static destruction (display links the application delegate holds)
// still unregister from it.
RunLoop& RunLoop::Main()
{
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::performAfterDelay(double seconds, Block block)
{
    if (seconds <= 0)
        darwin::MainQueueAsync(std::move(block));
    else
        darwin::MainQueueAsyncAfter(seconds, std::move(block));
}

RunLoop::TimerId RunLoop::addTimer(double interval, bool repeats, Block block)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    TimerId id = m_NextId++;
    if (interval < 0)
        interval = 0;
    m_Timers.push_back(Timer{id, darwin::SystemUptime() + interval, interval, repeats, std::move(block)});
    return id;
}

void RunLoop::invalidateTimer(TimerId id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(), [&](const Timer& t) { return t.id == id; }),
                   m_Timers.end());
}

void RunLoop::postInput(Block block)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Input.push_back(std::move(block));
}

size_t RunLoop::pendingInputCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Input.size();
}

RunLoop::SourceId RunLoop::addRefreshSource(const std::string& mode, std::function<void()> fire)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    SourceId id = m_NextId++;
    m_Sources.push_back(Source{id, mode, std::move(fire)});
    return id;
}

void RunLoop::removeRefreshSource(SourceId id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Sources.erase(std::remove_if(m_Sources.begin(), m_Sources.end(), [&](const Source& s) { return s.id == id; }),
                    m_Sources.end());
}

void RunLoop::refresh()
{
    std::vector<Source> sources;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        sources = m_Sources;
    }
    for (const Source& s : sources)
    {
        if (s.mode != kRunLoopCommonModes && s.mode != m_Mode)
            continue;
        // A source removed by an earlier one in this refresh no longer fires.
        bool alive;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            alive = std::any_of(m_Sources.begin(), m_Sources.end(), [&](const Source& x) { return x.id == s.id; });
        }
        if (alive && s.fire)
            s.fire();
    }
}

size_t RunLoop::runTimers()
{
    double now = darwin::SystemUptime();
    std::vector<std::pair<TimerId, Block>> due;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<Timer*> ready;
        for (Timer& t : m_Timers)
            if (t.next <= now)
                ready.push_back(&t);
        std::stable_sort(ready.begin(), ready.end(), [](const Timer* a, const Timer* b) { return a->next < b->next; });
        std::vector<TimerId> finished;
        for (Timer* t : ready)
        {
            due.emplace_back(t->id, t->block);
            // A repeating timer that fell behind fires once and skips the
            // missed slots, as a run loop timer does. A zero interval repeats
            // once per pass.
            if (!t->repeats)
                finished.push_back(t->id);
            else if (t->interval > 0)
                while (t->next <= now)
                    t->next += t->interval;
            else
                t->next = now + 1e-9;
        }
        m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                      [&](const Timer& t)
                                      { return std::find(finished.begin(), finished.end(), t.id) != finished.end(); }),
                       m_Timers.end());
    }
    for (auto& [id, b] : due)
        if (b)
            b();
    return due.size();
}

size_t RunLoop::runInput()
{
    std::vector<Block> input;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        input.swap(m_Input);
    }
    for (Block& b : input)
        if (b)
            b();
    return input.size();
}

bool RunLoop::runOnce()
{
    size_t n = runTimers();
    n += darwin::DrainMainQueue();
    n += runInput();
    return n > 0;
}

bool RunLoop::runModeBeforeDate(const std::string& mode, double)
{
    std::string saved = m_Mode;
    m_Mode = mode;
    bool ran = runOnce();
    m_Mode = saved;
    return ran;
}

size_t RunLoop::acceptInputForModeBeforeDate(const std::string&, double)
{
    return runInput();
}

void RunLoop::reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Timers.clear();
    m_Input.clear();
    m_Sources.clear();
    m_Mode = kRunLoopDefaultMode;
}
} // namespace plat::ns
