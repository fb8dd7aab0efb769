#include "engine/platform-ios/screen/DisplayBindings.h"

#include <cstdint>

#include "Classes/ShellApi.h"
#include "Runtime/Nova/ScriptingRuntime.h"

namespace
{
// A display's native pointer is its screen; the shell leaves the outputs as
// they are for one it does not know.
void Display_GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    ShellGetDisplaySystemResolution(static_cast<plat::ui::Screen*>(display), width, height);
}

void Display_GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    ShellGetDisplayRenderingResolution(static_cast<plat::ui::Screen*>(display), width, height);
}

// No mouse mapping across displays here.
int32_t Display_RelativeMouseAtImpl(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}
} // namespace

void RegisterDisplayInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Display::GetSystemExtImpl",
                         reinterpret_cast<const void*>(&Display_GetSystemExtImpl));
    RegisterInternalCall("OrvexEngine.Display::GetRenderingExtImpl",
                         reinterpret_cast<const void*>(&Display_GetRenderingExtImpl));
    RegisterInternalCall("OrvexEngine.Display::RelativeMouseAtImpl",
                         reinterpret_cast<const void*>(&Display_RelativeMouseAtImpl));
}
