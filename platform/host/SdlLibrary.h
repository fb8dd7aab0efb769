// SDL2 opened at run time, only by the paths that use it (the windowed host,
// its game controllers, the audio device output). A headless player never
// maps the library nor the fifty-odd libraries it pulls in; the headers give
// the types and constants, the functions come from the library by name.
// Header-only so that the audio kit, which sits beside the hosts, can share
// the one table without linking them.
#pragma once

#include <SDL.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace plat::host
{
#define ORVEX_SDL_FUNCTIONS(X)                                                                                         \
    X(Init)                                                                                                            \
    X(SetHint)                                                                                                         \
    X(InitSubSystem)                                                                                                   \
    X(QuitSubSystem)                                                                                                   \
    X(Quit)                                                                                                            \
    X(GetError)                                                                                                        \
    X(PollEvent)                                                                                                       \
    X(StartTextInput)                                                                                                  \
    X(StopTextInput)                                                                                                   \
    X(CreateWindow)                                                                                                    \
    X(DestroyWindow)                                                                                                   \
    X(GetWindowSize)                                                                                                   \
    X(SetWindowSize)                                                                                                   \
    X(SetWindowPosition)                                                                                               \
    X(ShowWindow)                                                                                                      \
    X(GL_SetAttribute)                                                                                                 \
    X(GL_CreateContext)                                                                                                \
    X(GL_DeleteContext)                                                                                                \
    X(GL_MakeCurrent)                                                                                                  \
    X(GL_GetCurrentContext)                                                                                            \
    X(GL_GetProcAddress)                                                                                               \
    X(GL_GetDrawableSize)                                                                                              \
    X(GL_SwapWindow)                                                                                                   \
    X(GameControllerOpen)                                                                                              \
    X(GameControllerClose)                                                                                             \
    X(GameControllerGetJoystick)                                                                                       \
    X(JoystickInstanceID)                                                                                              \
    X(OpenAudioDevice)                                                                                                 \
    X(PauseAudioDevice)                                                                                                \
    X(CloseAudioDevice)                                                                                                \
    X(GetNumAudioDevices)                                                                                              \
    X(GetCurrentAudioDriver)

struct SdlApi
{
#define ORVEX_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    ORVEX_SDL_FUNCTIONS(ORVEX_SDL_MEMBER)
#undef ORVEX_SDL_MEMBER
};

// The runtime name of the library the dev package links against.
inline constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

// The table, opened on the first call; null (and *error says why) when the
// library or one of its functions is missing. The library stays mapped for
// the life of the process: its threads and callbacks may outlive any caller.
inline const SdlApi* LoadSdl(std::string* error = nullptr)
{
    struct Loaded
    {
        SdlApi api;
        bool ok = false;
        std::string error;
    };
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       void* lib = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
                       if (lib == nullptr)
                       {
                           const char* why = dlerror();
                           loaded.error =
                               std::string("cannot load ") + kSdlLibraryName + ": " + (why ? why : "unknown error");
                           return;
                       }
#define ORVEX_SDL_RESOLVE(name)                                                                                        \
    loaded.api.name = reinterpret_cast<decltype(&::SDL_##name)>(dlsym(lib, "SDL_" #name));                             \
    if (loaded.api.name == nullptr)                                                                                    \
    {                                                                                                                  \
        loaded.error = std::string(kSdlLibraryName) + " lacks SDL_" #name;                                             \
        return;                                                                                                        \
    }
                       ORVEX_SDL_FUNCTIONS(ORVEX_SDL_RESOLVE)
#undef ORVEX_SDL_RESOLVE
                       loaded.ok = true;
                   });
    if (!loaded.ok)
    {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

// For code that only runs once LoadSdl has succeeded (a window is open).
inline const SdlApi& Sdl()
{
    return *LoadSdl();
}
} // namespace plat::host
