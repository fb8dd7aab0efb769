/*
 * Measures each tick between begin and end in wall and thread CPU time, and writes one line per
 * tick together with the garbage collector's pauses. The pauses arrive through a collector
 * callback in process-wide atomics, which end empties into its line. The same timings gather in
 * two vectors until takeSummary reduces them to medians and starts a new stretch.
 */
#include "platform/host/FrameTimes.h"

#include <gc/gc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <ctime>

namespace plat::host
{
namespace
{
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t ThreadCpuNs()
{
    // Counts only the calling thread's CPU time, so begin and end must run on the same thread. A
    // failed clock call reads as 0.
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The collector's pauses, summed as they end, on whichever thread collects.
std::atomic<int64_t> g_PauseNs{0}, g_Collections{0};
// Kept per thread, so an end event is measured against the start seen on its own thread.
thread_local std::chrono::steady_clock::time_point t_CollectionStart;
void OnCollectionEvent(GC_EventType event)
{
    if (event == GC_EVENT_START)
        t_CollectionStart = std::chrono::steady_clock::now();
    else if (event == GC_EVENT_END)
    {
        g_PauseNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t_CollectionStart)
                .count();
        ++g_Collections;
    }
}

// Reorders the vector, which is why callers clear it afterwards. An even count gives the upper
// middle value: 4, 1, 3, 2 yields 3.
double MedianMs(std::vector<int64_t>& ns)
{
    if (ns.empty())
        return 0;
    std::nth_element(ns.begin(), ns.begin() + std::ptrdiff_t(ns.size() / 2), ns.end());
    return double(ns[ns.size() / 2]) / 1e6;
}
} // namespace

std::string FrameTimeLine(const FrameTimeSummary& s)
{
    char line[160];
    std::snprintf(
        line, sizeof line,
        "frame times: %.1f presents/s, main thread %.2f ms a tick (wall %.2f ms), %" PRId64 " ticks in %.2f s",
        s.seconds > 0 ? double(s.presents) / s.seconds : 0.0, s.medianThreadMs, s.medianWallMs, s.ticks, s.seconds);
    return line;
}

FrameTimes::~FrameTimes()
{
    if (m_File)
        std::fclose(m_File);
}

bool FrameTimes::open(const std::string& path, std::string* error)
{
    m_File = std::fopen(path.c_str(), "wb");
    if (!m_File)
    {
        *error = "cannot write frame times " + path;
        return false;
    }
    std::fputs("tick wall_ns collections pause_ns thread_ns presents at_ns\n", m_File);
    m_OpenedNs = m_SummaryStartNs = NowNs();
    return true;
}

void FrameTimes::begin()
{
    m_WallStartNs = NowNs();
    m_ThreadStartNs = ThreadCpuNs();
}

void FrameTimes::end(int64_t tick, int64_t presents)
{
    // Without an open file nothing is gathered either, so the vectors do not grow.
    if (!m_File)
        return;
    const int64_t now = NowNs(), wall = now - m_WallStartNs, thread = ThreadCpuNs() - m_ThreadStartNs;
    // The collector is set up by the managed runtime during the launch; the
    // listener goes in once it is (the first tick after the launch).
    static bool listening = false;
    // The flag is shared by all instances, so the listener is registered once per process.
    if (!listening && GC_is_init_called())
    {
        GC_set_on_collection_event(&OnCollectionEvent);
        listening = true;
    }
    // Reading and zeroing in one step puts each pause in one line only; a pause between two ticks
    // lands in the later one.
    std::fprintf(m_File, "%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n", tick,
                 wall, g_Collections.exchange(0), g_PauseNs.exchange(0), thread, presents, now - m_OpenedNs);
    m_Wall.push_back(wall);
    m_Thread.push_back(thread);
    m_LastPresents = presents;
}

bool FrameTimes::takeSummary(double seconds, FrameTimeSummary* out)
{
    const int64_t now = NowNs();
    // With seconds at 1, a call after 0.4 s returns false and the ticks keep gathering; one after
    // 1.02 s reports 1.02 s, so the rates use the real length.
    if (double(now - m_SummaryStartNs) < seconds * 1e9)
        return false;
    out->seconds = double(now - m_SummaryStartNs) / 1e9;
    out->ticks = int64_t(m_Wall.size());
    out->presents = m_LastPresents - m_SummaryPresents;
    out->medianWallMs = MedianMs(m_Wall);
    out->medianThreadMs = MedianMs(m_Thread);
    m_Wall.clear();
    m_Thread.clear();
    m_SummaryStartNs = now;
    // The presents are a running total, so the next summary subtracts this: 90 now after 60 before
    // gives 30.
    m_SummaryPresents = m_LastPresents;
    return true;
}

void FrameTimes::flush()
{
    if (m_File)
        std::fflush(m_File);
}
} // namespace plat::host
