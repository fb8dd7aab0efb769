#pragma once
// The main run loop. One pass (runOnce) runs the timers that are due, then
// the blocks posted to the main queue, then the pending input events, in that
// order, which is the order the shell relies on between display refreshes.
// Display-link style sources are fired by the host once per display refresh
// through refresh(); each source is registered in a mode and fires when the
// loop runs in that mode or the source is in the common modes.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plat::ns
{
extern const char* const kRunLoopDefaultMode;
extern const char* const kRunLoopCommonModes;
extern const char* const kRunLoopTrackingMode;

class RunLoop
{
public:
    using Block = std::function<void()>;
    using TimerId = uint64_t;
    using SourceId = uint64_t;

    static RunLoop& Main();

    // Posted block, run on a later pass; with a delay, once the delay passed
    // on the process clock.
    void performAfterDelay(double seconds, Block block);

    // A timer firing every `interval` seconds (once when !repeats).
    TimerId addTimer(double interval, bool repeats, Block block);
    void invalidateTimer(TimerId id);

    // Input waiting for the main thread (touches, life-cycle events from the host).
    void postInput(Block block);
    size_t pendingInputCount() const;

    // Sources fired once per display refresh (display links).
    SourceId addRefreshSource(const std::string& mode, std::function<void()> fire);
    void removeRefreshSource(SourceId id);
    // Fires every source of the current mode in the order added; a source
    // added or removed while firing takes effect on the next refresh.
    void refresh();

    // One pass in the current mode. Returns true when anything ran.
    bool runOnce();
    // One pass in `mode` (the shell's runMode:beforeDate:); nothing waits,
    // since the headless clock only moves when the host moves it.
    bool runModeBeforeDate(const std::string& mode, double date);
    // Delivers the pending input now, without running timers or blocks.
    size_t acceptInputForModeBeforeDate(const std::string& mode, double date);

    const std::string& currentMode() const { return m_Mode; }

    // Forgets every timer, input and source (between tests).
    void reset();

private:
    RunLoop() = default;
    size_t runTimers();
    size_t runInput();

    struct Timer
    {
        TimerId id;
        double next;
        double interval;
        bool repeats;
        Block block;
    };
    struct Source
    {
        SourceId id;
        std::string mode;
        std::function<void()> fire;
    };

    mutable std::mutex m_Mutex;
    std::vector<Timer> m_Timers;
    std::vector<Block> m_Input;
    std::vector<Source> m_Sources;
    uint64_t m_NextId = 1;
    std::string m_Mode = kRunLoopDefaultMode;
};
} // namespace plat::ns
