// The display-size calls of scripts reach the shell with the display's screen.

#include <gtest/gtest.h>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/platform-ios/screen/DisplayBindings.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"
#include "zaltro/api.h"

namespace
{
// Calls the display functions through the same name lookup that scripts use, instead of calling
// the C++ functions directly.
TEST(DisplayCalls, SizesComeFromTheShellAndTheMouseMapsToNothing)
{
    // The names have to be registered before they can be resolved below.
    RegisterDisplayInternalCalls();
    fake_shell::Reset();
    fake_shell::Get().displayWidth = 1334;
    fake_shell::Get().displayHeight = 750;
    using Size = void (*)(void*, int32_t*, int32_t*);
    // The lookup returns an untyped address, so the function type given here must match the
    // registered function. The compiler cannot check it.
    auto system = reinterpret_cast<Size>(ZaltroResolveInternalCall("OrvexEngine.Display::GetSystemExtImpl"));
    auto rendering = reinterpret_cast<Size>(ZaltroResolveInternalCall("OrvexEngine.Display::GetRenderingExtImpl"));
    ASSERT_TRUE(system && rendering);
    int32_t w = -1, h = -1;
    int screen = 0; // any non-null screen the fake answers for
    system(&screen, &w, &h);
    EXPECT_EQ(w, 1334);
    EXPECT_EQ(h, 750);
    w = h = -1;
    // With a null screen nothing is written, so w keeps its -1.
    rendering(nullptr, &w, &h);
    EXPECT_EQ(w, -1);
    using Mouse = int32_t (*)(int32_t, int32_t, int32_t*, int32_t*);
    auto mouse = reinterpret_cast<Mouse>(ZaltroResolveInternalCall("OrvexEngine.Display::RelativeMouseAtImpl"));
    // Starting at 5 shows that the call writes zeros and does not merely leave the values alone.
    int32_t rx = 5, ry = 5;
    EXPECT_EQ(mouse(10, 20, &rx, &ry), 0);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
}
} // namespace
