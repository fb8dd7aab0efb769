#pragma once
// Drives the application without a display: a virtual clock at 60 Hz that
// moves one refresh at a time, the input script's events delivered per
// display-link tick, GL through EGL surfaceless (or none), presented frames
// counted and captured to PNG, and one JSON trace line per tick. With
// --frame-times, each tick's main-thread time and the managed collector's
// pauses within it go to a file of their own, for the benchmarks
// (FrameTimes.h).
//
// A tick runs refreshes until a display link fires (or one refresh when no
// link is running): each refresh advances the clock, runs one run-loop pass
// (timers, posted blocks, input) and fires the display links. The events of
// tick k are posted as input just before tick k starts, so they arrive
// before the k-th display-link callback.
#include "platform/core/HostConfig.h"
#include "platform/coregraphics/Geometry.h"
#include "platform/host/FrameTimes.h"
#include "platform/host/InputScript.h"

#include <any>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace plat::darwin
{
class VirtualClock;
}

namespace plat::host
{
class DeviceServices;

class HeadlessHost
{
public:
    // Installs the configuration, the virtual clock, the present handler and
    // the frameworks list; marks the calling thread as the main thread.
    explicit HeadlessHost(const HostConfig& config);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Loads --script when configured and opens --trace. False with a message.
    bool prepare(std::string* error);
    void setScript(InputScript script) { m_Script = std::move(script); }

    // Runs the launch sequence for the delegate class and one run-loop pass.
    bool launch(const std::string& delegateClassName, std::map<std::string, std::any> launchOptions = {});
    void runTicks(int64_t count);
    // Runs ticks until `done` answers true or `maxTicks` passed; true when done.
    bool runUntil(const std::function<bool()>& done, int64_t maxTicks);
    // The runner for UIApplicationMain: ticks until --frames or terminate,
    // then the end action. Returns the exit code (0).
    int run();
    void terminate();

    // Direct input for in-process tests, delivered on the next tick.
    void touch(int finger, int phase, cg::Point p);
    void touchDown(int finger, cg::Point p) { touch(finger, 0, p); }
    void touchMove(int finger, cg::Point p) { touch(finger, 1, p); }
    void touchUp(int finger, cg::Point p) { touch(finger, 3, p); }

    int64_t tick() const { return m_Tick; }
    int64_t presents() const { return m_Presents; }
    int64_t captures() const { return m_Captures; }
    std::shared_ptr<darwin::VirtualClock> clock() const { return m_Clock; }
    // Extra JSON members (without braces) appended to each trace line, e.g.
    // the player's frame counters.
    void setTraceExtra(std::function<std::string()> extra) { m_TraceExtra = std::move(extra); }

private:
    void postScriptEvents(int64_t tick);
    void deliver(const ScriptEvent& e);
    void writeTrace();

    HostConfig m_Config;
    std::shared_ptr<darwin::VirtualClock> m_Clock;
    InputScript m_Script;
    int64_t m_Tick = 0;
    int64_t m_Presents = 0;
    int64_t m_Captures = 0;
    FILE* m_Trace = nullptr;
    FrameTimes m_FrameTimes;
    std::string m_CaptureName; // the picture name the next present is written under
    std::function<std::string()> m_TraceExtra;
    std::unique_ptr<DeviceServices> m_Services;
};
} // namespace plat::host
