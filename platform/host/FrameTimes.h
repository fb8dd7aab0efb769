#pragma once
// The --frame-times file, written alike by the headless and the windowed
// host: a header, then one line per tick with its number, its wall time on
// the main thread, the managed collector's collections and their pauses
// within it, the main thread's own CPU time in it (far less sensitive to a
// busy machine than the wall time), the presents so far and the time since
// the file was opened at the tick's end (so that presents per second over
// any stretch of the run can be read back):
//
//   tick wall_ns collections pause_ns thread_ns presents at_ns
//
// A window also tells the player once a second how the frame keeps up: see
// FrameTimeLine.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::host
{
// What a stretch of ticks came to: presents per second of real time and the
// main thread's median time per tick.
struct FrameTimeSummary
{
    double seconds = 0;
    int64_t ticks = 0;
    int64_t presents = 0;
    double medianWallMs = 0;
    double medianThreadMs = 0;
};

// "frame times: 29.9 presents/s, main thread 4.21 ms a tick (wall 6.02 ms), 30 ticks in 1.00 s"
std::string FrameTimeLine(const FrameTimeSummary& s);

class FrameTimes
{
public:
    FrameTimes() = default;
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Opens the file and writes the header; false with a message.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return m_File != nullptr; }
    // Marks the start of a tick's work on the calling (main) thread.
    void begin();
    // Ends the tick begun last: its line, with the presents so far.
    void end(int64_t tick, int64_t presents);
    // The ticks since the last summary once at least `seconds` of real time
    // have passed since it; false (nothing taken) before that.
    bool takeSummary(double seconds, FrameTimeSummary* out);
    void flush();

private:
    FILE* m_File = nullptr;
    int64_t m_OpenedNs = 0;
    int64_t m_WallStartNs = 0;
    int64_t m_ThreadStartNs = 0;
    // Since the last summary.
    int64_t m_SummaryStartNs = 0;
    int64_t m_SummaryPresents = 0;
    int64_t m_LastPresents = 0;
    std::vector<int64_t> m_Wall, m_Thread;
};
} // namespace plat::host
