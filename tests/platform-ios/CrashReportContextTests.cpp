// The crash report's copies: the renderer once the capabilities are known,
// and the session's state with the identifiers at each session change; none
// of them after the copies were unregistered.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/platform-ios/CrashReportContext.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

namespace
{
void ChangeSession(int32_t state)
{
    GetEngineEventCallbacks().analyticsSessionStateChanged().Invoke<int32_t, uint64_t, uint64_t>(state, 77, 1000);
}
} // namespace

TEST(CrashReportContext, CopiesTheRendererAndEachSessionChangeWhileRegistered)
{
    fake_shell::Reset();
    GraphicsCaps& caps = GetGfxCaps();
    const CoreString savedRenderer = caps.rendererString;
    caps.rendererString = "Report GPU";
    RegisterCrashReportContext();
    RegisterCrashReportContext(); // a second registration adds nothing

    GetEngineEventCallbacks().graphicsCapabilitiesKnown().Invoke();
    EXPECT_EQ(GetCrashReportContext().renderer, "Report GPU");

    struct Case
    {
        int32_t state;
        const char* vendor;
        const char* deviceId;
    } cases[] = {
        {1, "00000000-0000-4000-8000-0000000000AB", "00000000-0000-4000-8000-0000000000AB"},
        {3, nullptr, "unknown"},
        {2, "", "unknown"},
    };
    for (const Case& c : cases)
    {
        fake_shell::Get().vendorIdentifier = c.vendor;
        ChangeSession(c.state);
        EXPECT_EQ(GetCrashReportContext().sessionState, c.state);
        EXPECT_EQ(GetCrashReportContext().deviceId, c.deviceId) << c.state;
    }

    UnregisterCrashReportContext();
    caps.rendererString = "Other GPU";
    fake_shell::Get().vendorIdentifier = "later";
    GetEngineEventCallbacks().graphicsCapabilitiesKnown().Invoke();
    ChangeSession(4);
    EXPECT_EQ(GetCrashReportContext().renderer, "Report GPU");
    EXPECT_EQ(GetCrashReportContext().sessionState, 2);
    EXPECT_EQ(GetCrashReportContext().deviceId, "unknown");
    caps.rendererString = savedRenderer;
    fake_shell::Reset();
}

// The renderer is copied when the device's capabilities are final: the
// derivation at the end of the device's creation announces it.
TEST(CrashReportContext, TheRendererIsCopiedWhenTheDeviceCapabilitiesAreFinal)
{
    GraphicsCaps& caps = GetGfxCaps();
    const CoreString savedRenderer = caps.rendererString;
    RegisterCrashReportContext();
    caps.rendererString = "Derived GPU";
    GraphicsCaps derived;
    derived.InitDeferredPathSupport(11, 512);
    EXPECT_EQ(GetCrashReportContext().renderer, "Derived GPU");
    UnregisterCrashReportContext();
    caps.rendererString = savedRenderer;
}
