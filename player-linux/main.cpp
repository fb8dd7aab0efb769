// The player executable: host options (where the bundle and home are, which
// driver runs the frames, script, captures, trace) are taken off the command
// line; everything else goes on to the shell's main unchanged, so the
// engine's own single-dash switches work as they stand.
#include "Classes/main.h"
#include "Classes/OrvexAppController.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/audiokit/AudioKit.h"
#include "platform/core/ExitProcess.h"
#include "platform/core/HostConfig.h"
#include "platform/eagl/EglSurfacelessHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/HostOptions.h"
#include "platform/host/KeyInput.h"
#include "platform/services/SystemFonts.h"
#include "platform/uikit/Application.h"
#include "player-linux/PlayerTrace.h"
#ifdef ORVEX_WITH_SDL
#include "platform/host-sdl/SdlHost.h"
#endif

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string ExecutableDir()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s = path;
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// The rendering surface (the presented colour buffer and, where the quality
// level asks for them, the multisampled colour and depth buffers: some 20 MB
// on a phone-sized screen) and the rasterizer's other large buffers are
// fresh memory that the first frame touches page by page. Growing the heap
// once up front and marking it for 2 MB pages lets those buffers come from
// it and fault a few dozen times instead of thousands. Large allocations
// then stay in the heap, and its free top is kept for later surfaces.
//
// Each of those pages is still cleared by the kernel when first touched, and
// on a virtual machine a page the host has taken back costs far more than
// the clearing itself, so a few threads of their own touch the reserve ahead
// of the main thread (below).
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) &&           \
    !defined(__SANITIZE_THREAD__)
#define ORVEX_TOUCH_RESERVE_AHEAD 1
struct ReserveRange
{
    uintptr_t begin;
    uintptr_t end;
    // Each of the touching threads takes every kTouchThreads-th large page
    // from its own first one.
    unsigned first;
};
constexpr unsigned kTouchThreads = 4;
constexpr size_t kTouchedPage = size_t(2) << 20;

// Writes every page of this thread's share of the reserve once, from the
// bottom up, the order in which the heap hands the reserve out. A locked add of zero leaves the byte as it
// is even while the main thread writes the same memory, so what the
// allocator and its callers keep there is never disturbed. A plain touch
// faults under the lock of the heap's own mapping, not the lock of the whole
// address space (which populating through madvise holds for every page):
// the driver's libraries map themselves in meanwhile on the display's
// thread and must not wait behind the clearing of a page.
void* TouchReserve(void* arg)
{
    const ReserveRange range = *static_cast<ReserveRange*>(arg);
    for (uintptr_t large = range.begin + range.first * kTouchedPage; large < range.end;
         large += kTouchThreads * kTouchedPage)
        for (uintptr_t page = large; page < std::min(range.end, large + kTouchedPage); page += 4096)
            asm volatile("lock addb $0, %0" : "+m"(*reinterpret_cast<char*>(page)));
    return nullptr;
}
#endif

void ReserveHeapInLargePages()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLargePage = size_t(2) << 20;
    constexpr size_t kReserve = size_t(48) << 20;
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 || mallopt(M_TRIM_THRESHOLD, 128 << 20) == 0 ||
        mallopt(M_TOP_PAD, static_cast<int>(kReserve)) == 0)
        return;
    // Larger than any free top the start-up left, so the heap grows here.
    void* probe = std::malloc(size_t(1) << 20);
    if (probe == nullptr)
        return;
    const uintptr_t probeAt = reinterpret_cast<uintptr_t>(probe);
    const uintptr_t begin = (probeAt + kLargePage - 1) & ~(kLargePage - 1);
    std::free(probe);
    // Later growth of the heap needs no such reserve.
    mallopt(M_TOP_PAD, 128 << 10);
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
    if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0)
        return;
#ifdef ORVEX_TOUCH_RESERVE_AHEAD
    // The heap gives memory back to the system only from its top, and a
    // touch of a page given back would fault the thread. A small block taken
    // from the very top of the reserve (all below it held meanwhile, then
    // given back to be carved as before) keeps the reserve mapped for good,
    // as the reserve is meant to stay.
    const uintptr_t heapTop = reinterpret_cast<uintptr_t>(sbrk(0));
    constexpr size_t kLeftAtTop = 4096;
    if (heapTop < end || heapTop - probeAt < kReserve / 2)
        return;
    // Taken from the heap's top whatever its size, not mapped on its own.
    mallopt(M_MMAP_MAX, 0);
    void* below = std::malloc(heapTop - probeAt - kLeftAtTop);
    void* pin = below ? std::malloc(64) : nullptr;
    mallopt(M_MMAP_MAX, 65536);
    std::free(below);
    const uintptr_t pinAt = reinterpret_cast<uintptr_t>(pin);
    if (pin == nullptr || pinAt < end - kLargePage || pinAt >= heapTop)
    {
        // Not at the top after all: nothing keeps the reserve mapped.
        std::free(pin);
        return;
    }
    // Held for good; kept here only so that it stays reachable.
    [[maybe_unused]] static void* s_Pin;
    s_Pin = pin;
    static ReserveRange ranges[kTouchThreads];
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 << 10);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    for (unsigned i = 0; i < kTouchThreads; ++i)
    {
        ranges[i] = {begin, std::min<uintptr_t>(end, pinAt & ~uintptr_t(4095)), i};
        pthread_t thread;
        pthread_create(&thread, &attr, &TouchReserve, &ranges[i]);
    }
    pthread_attr_destroy(&attr);
#endif
#endif
}

// A start that cannot go on: told on the error stream, then the process's one
// way out, since the font loader (and, past the host, the engine) may be
// running on threads of their own.
[[noreturn]] void RefuseStart(const std::string& error)
{
    std::fprintf(stderr, "orvex-player: %s\n", error.c_str());
    plat::ExitProcess(1);
}

bool HasArgument(int argc, char** argv, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strncmp(argv[i], prefix, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
            return true;
    return false;
}
// "--job-workers=N" (0 to 128) sets the job system's worker count before the
// engine starts, so that runs on any number of workers can be compared;
// "--lockstep-loading" makes every load end at a frame that follows the
// frames alone (scripted runs tapping at fixed ticks come out alike on a slow
// machine). Both are taken off the command line. False with a message for a
// bad count.
bool TakeEngineSwitches(int& argc, char** argv)
{
    int out = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--job-workers=", 14) == 0)
        {
            char* end = nullptr;
            const long n = std::strtol(argv[i] + 14, &end, 10);
            if (end == argv[i] + 14 || *end != '\0' || n < 0 || n > 128)
            {
                std::fprintf(stderr, "orvex-player: --job-workers takes a count from 0 to 128\n");
                ok = false;
            }
            else if (GetJobQueue() == nullptr)
                InitializeJobSystem(int(n));
            continue;
        }
        if (std::strcmp(argv[i], "--lockstep-loading") == 0)
        {
            PreloadOperationQueue::SetLockstep(true);
            continue;
        }
        argv[out++] = argv[i];
    }
    argv[out] = nullptr;
    argc = out;
    return ok;
}

// The engine's quit request ends the process as the desktop ends an
// application: through the application's terminate, so the delegate hears
// applicationWillTerminate (its shutdown then finds the engine already
// down) before the exit. `terminate` is the host's way to do it.
void EndQuitsThroughTerminate(std::function<void()> terminate)
{
    if (OrvexAppController* app = GetAppController())
        app->setQuitHandler(
            [terminate = std::move(terminate)]
            {
                terminate();
                plat::ExitProcess(0);
            });
}

} // namespace

int main(int argc, char** argv)
{
    ReserveHeapInLargePages();
    if (!TakeEngineSwitches(argc, argv))
        return 1;
    plat::HostConfig config = plat::HostConfig::Headless();
    // Without an explicit choice, a window when there is somewhere to show one.
    const bool explicitHost = HasArgument(argc, argv, "--headless") || HasArgument(argc, argv, "--window");
    if (!explicitHost && (std::getenv("DISPLAY") || std::getenv("SDL_VIDEODRIVER")))
        config.kind = plat::HostKind::Windowed;

    std::vector<std::string> rest;
    std::string error;
    switch (plat::host::ParseHostOptions(argc, argv, &config, &rest, &error))
    {
    case plat::host::ParseResult::Help:
        std::fputs(plat::host::HelpText().c_str(), stdout);
        return 0;
    case plat::host::ParseResult::Error:
        RefuseStart(error);
    case plat::host::ParseResult::Ok:
        break;
    }
    // The engine's text asks the system for fonts in its first frames.
    plat::services::LoadSystemFontsAhead();

    if (config.bundle.empty())
    {
        const char* env = std::getenv("ORVEX_BUNDLE");
        config.bundle = env && *env ? env : ExecutableDir() + "/Orvex.app";
    }
    if (config.home.empty())
    {
        const char* env = std::getenv("ORVEX_HOME");
        if (env && *env)
            config.home = env;
        else
        {
            plat::HostConfig::SetCurrent(config);
            plat::ns::Bundle::ResetMain();
            std::string id = plat::ns::Bundle::Main()->bundleIdentifier();
            const char* userHome = std::getenv("HOME");
            config.home = std::string(userHome && *userHome ? userHome : ".") + "/.local/share/orvex/" +
                          (id.empty() ? "default" : id);
        }
    }

    // The audio kit's output: the device in a window; headless, a WAV file
    // when asked for, else none.
    if (config.kind == plat::HostKind::Windowed)
        AudioKit::SetDefaultOutput(AudioKit::kOutputAutodetect, nullptr);
    else if (!config.audioWav.empty())
        AudioKit::SetDefaultOutput(AudioKit::kOutputWavWriter, config.audioWav.c_str());
    else
        AudioKit::SetDefaultOutput(AudioKit::kOutputNoSound, nullptr);

    // Keys of the script and the window (and the window's other mouse
    // buttons) reach the engine's input manager as the device's do; the
    // host's codes are the engine's.
    plat::host::SetKeyStateSink([](int code, bool down) { EngineReportKeyState(code, down ? 1 : 0); });

    std::vector<char*> shellArgv;
    shellArgv.push_back(argv[0]);
    for (std::string& a : rest)
        shellArgv.push_back(a.data());
    shellArgv.push_back(nullptr);
    const int shellArgc = int(shellArgv.size()) - 1;

    if (config.kind == plat::HostKind::Windowed)
    {
#ifdef ORVEX_WITH_SDL
        plat::HostConfig::SetCurrent(config);
        plat::host::SdlHost host(config);
        if (!host.open(&error))
            RefuseStart(error);
        host.setTraceExtra(&PlayerTraceMembers);
        plat::ui::SetApplicationRunner(
            [&host]
            {
                EndQuitsThroughTerminate([] { plat::ui::Application::Shared().terminate(); });
                return host.run();
            });
        return OrvexMain(shellArgc, shellArgv.data());
#else
        RefuseStart("built without SDL2; use --headless");
#endif
    }

    plat::host::HeadlessHost host(config);
    if (!host.prepare(&error))
        RefuseStart(error);
    host.setTraceExtra(&PlayerTraceMembers);
    plat::ui::SetApplicationRunner(
        [&host]
        {
            EndQuitsThroughTerminate([&host] { host.terminate(); });
            return host.run();
        });
    // The headless start renders through the EGL display: its driver loads
    // while the shell and the engine start.
    if (config.gl == plat::GlMode::Egl)
        plat::eagl::EglSurfacelessHost::OpenAhead();
    const int code = OrvexMain(shellArgc, shellArgv.data());
    plat::RunExitWaits();
    return code;
}
