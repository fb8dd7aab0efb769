#pragma once
// Drives the application in an SDL2 window: the real monotonic clock, a
// refresh every 1/60 s of wall time, the left mouse button as touch 0 (in the
// key window's points, through where the picture shows), the right and
// middle buttons as mouse buttons 1 and 2 and the keyboard's keys through the
// key sink, the window's close button as the user's quit (the application's
// delegate may refuse it) and the system's quit (SDL_QUIT: a signal, the
// session's end) as terminate, and presented renderbuffers blitted to
// the window with their proportions kept and swapped. The window takes the
// shape of the key window's view at --window's scale, and turns with it when
// the interface rotates or the screen changes; it shows from the first
// picture. --script events are delivered per display-link tick as headless;
// with --trace, one JSON line per display-link tick. GL contexts are SDL's,
// sharing with each other.
#include "platform/core/HostConfig.h"
#include "platform/coregraphics/Geometry.h"
#include "platform/host/FrameTimes.h"
#include "platform/host/InputScript.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace plat::mtl
{
class Drawable;
}

namespace plat::host
{
class SdlHost
{
public:
    explicit SdlHost(const HostConfig& config);
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Opens the window and the GL host. False with SDL's message.
    bool open(std::string* error);
    // The runner for UIApplicationMain: refreshes until --frames display-link
    // ticks ran or the app terminates. Returns 0.
    int run();
    int64_t tick() const { return m_Tick; }
    int64_t presents() const { return m_Presents; }
    int64_t touches() const { return m_Touches; }
    // The window's size as SDL has it (0 x 0 before open).
    void windowSize(int* width, int* height) const;
    // Extra JSON members (without braces) appended to each trace line.
    void setTraceExtra(std::function<std::string()> extra) { m_TraceExtra = std::move(extra); }

private:
    void pumpEvents();
    void writeTrace();
    // The key window's size in points (the screen's before there is one).
    cg::Size viewSize() const;
    double windowScale() const;
    // Gives the window the view's shape at the scale when that changed.
    void fitWindow();
    // Shows the window, centred, the first time.
    void showWindow();
    // Blits a picture (a GL framebuffer's colour, `flip` for rows stored
    // top first) into the window, keeping its proportions, and swaps.
    void showPicture(uint32_t readFramebuffer, int width, int height, bool flip);
    // A presented Metal drawable (on the Metal stand-in's GL thread, whose
    // context draws to the window): counted, captured, shown.
    void presentMetal(const plat::mtl::Drawable& drawable);
    struct Impl;
    HostConfig m_Config;
    std::unique_ptr<Impl> m_Impl;
    int64_t m_Tick = 0;
    int64_t m_Presents = 0;
    int64_t m_Touches = 0;
    bool m_Down = false;
    FILE* m_Trace = nullptr;
    FrameTimes m_FrameTimes;
    InputScript m_Script;
    int64_t m_ScriptTick = 0;
    std::function<std::string()> m_TraceExtra;
};
} // namespace plat::host
