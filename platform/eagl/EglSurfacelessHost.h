#pragma once
#include "platform/eagl/GlHost.h"

#include <mutex>
#include <string>

namespace plat::eagl
{
// OpenGL ES through EGL on the surfaceless platform: no window system, no
// surface; rendering goes to framebuffer objects. One EGL display per
// process, opened on first use and kept for the process's life (terminating
// and reopening the display is where drivers misbehave).
class EglSurfacelessHost final : public GlHost
{
public:
    static std::shared_ptr<EglSurfacelessHost> Shared();
    // Opens the shared display on a thread of its own. Loading the driver is
    // most of a headless start's wait for its first context and needs nothing
    // from the program, so a program that knows it will render starts it
    // first and does its own start-up meanwhile; whatever needs the display
    // next waits for that open to end. Once per process, joined at exit.
    static void OpenAhead();

    // False (with a message) when no display or config could be had.
    bool available(std::string* why = nullptr);
    void* createContext(int api, void* shareWith) override;
    void destroyContext(void* context) override;
    bool makeCurrent(void* context) override;
    void* getProcAddress(const char* name) override;

private:
    EglSurfacelessHost() = default;
    bool open();
    std::mutex m_Mutex;
    bool m_Tried = false;
    bool m_Ok = false;
    std::string m_Error;
    void* m_Display = nullptr;
    void* m_Config = nullptr;
};
} // namespace plat::eagl
