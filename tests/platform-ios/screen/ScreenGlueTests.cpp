// The phone's screen manager and its glue: the size and orientation the
// shell reports, the size and orientation scripts ask for, the permissions
// the shell reads, the rendering-API list and the engine's display table.
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "engine/platform-ios/screen/ScreenManagerIPhone.h"
#include "platform/uikit/Application.h"
#include "scripting-api/graphics/Camera.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"
#include "zaltro/marshal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Drives the shell-facing Engine* calls and the screen manager against a fake shell, and checks
// that both sides agree. A size or orientation typically enters through the shell's report or
// through a script's queued request, and is then read back from the other side. The manager, the
// glue and the fake shell are global state, so the fixture rebuilds them around each test. The
// later tests follow the display list into the engine's records, the scripts' display objects and
// a camera's aspect. The rendering-API test needs none of this and runs without the fixture.
class ScreenGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake_shell::Reset();
        ResetScreenGlue();
        ReleaseScreenManager();
        // The factory has to be in place before InitScreenManager, which takes no argument that
        // says which manager to build.
        SetScreenManagerFactory(&CreateScreenManagerIPhone);
        InitScreenManager();
        InstallScreenGlueHooks();
        plat::ui::Application::Shared().reset();
    }
    void TearDown() override
    {
        // The factory, handler and size query are set through free functions and would outlive the
        // fixture, so they are cleared for whichever test runs next.
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        SetAutorotationChangedHandler(nullptr);
        SetDisplaySizeQuery(nullptr);
        ResetScreenGlue();
    }
    ScreenManager& screen() { return GetScreenManager(); }
};

struct ShapeCase
{
    int width, height, orientation, corrected;
};

TEST_F(ScreenGlueTest, ReportedOrientationIsCorrectedToTheShape)
{
    // Orientations 1 and 2 belong to tall shapes, 3 and 4 to wide ones. A mismatch moves to the
    // same place in the other pair: 1024x768 with 1 gives 3, and 768x1024 with 4 gives 1. A square
    // fits both pairs, so 3 stays 3. The rows share one manager and their order matters: the last
    // row expects the 500x500 left by the row before it.
    const ShapeCase cases[] = {
        {1024, 768, 1, 3}, {1024, 768, 2, 4}, {768, 1024, 4, 1}, {768, 1024, 3, 2},
        {768, 1024, 2, 2}, {1024, 768, 3, 3}, {500, 500, 3, 3},  {1024, 768, 0, 0},
    };
    for (const ShapeCase& c : cases)
    {
        EXPECT_EQ(EngineSetScreenSize(c.width, c.height, c.orientation), c.corrected)
            << c.width << "x" << c.height << " o" << c.orientation;
        EXPECT_EQ(screen().GetScreenOrientation(), c.corrected);
        // An unknown orientation stores the report but leaves the engine's size.
        EXPECT_EQ(screen().GetWidth(), c.orientation ? c.width : 500);
        EXPECT_EQ(screen().GetHeight(), c.orientation ? c.height : 500);
    }
}

TEST_F(ScreenGlueTest, RequestedSizeKeepsTheShapeOfThePendingOrientation)
{
    EngineSetScreenSize(1334, 750, 3);
    // The orientation is queued before the size, so 1920x1080 is turned to fit the pending
    // portrait and comes out as 1080x1920, although the reported screen is still landscape.
    screen().QueueOrientationChange(1);
    screen().QueueResolutionChange(1920, 1080, 1, 60);
    int w = 0, h = 0;
    EngineRequestedRenderingSize(&w, &h);
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
    // The engine keeps the reported size until the shell rebuilds the surface.
    EXPECT_EQ(screen().GetWidth(), 1334);
    EngineScreenSizeChanged(1080, 1920);
    EXPECT_EQ(screen().GetCurrentResolution(), (Resolution{1080, 1920, 60}));
    // Applying the request is the shell's: the update only clears it.
    EXPECT_TRUE(screen().Update());
    // The first update consumed the request, so a second finds nothing to do.
    EXPECT_FALSE(screen().Update());
}

TEST_F(ScreenGlueTest, RequestedSizeTurnsWithTheReportedOrientation)
{
    EngineSetScreenSize(750, 1334, 1);
    // Queued while the screen is portrait, so 640x960 is kept as it is; the landscape report that
    // follows swaps it to 960x640.
    screen().QueueResolutionChange(640, 960, 1, 60);
    EXPECT_EQ(EngineSetScreenSize(1334, 750, 3), 3);
    int w = 0, h = 0;
    EngineRequestedRenderingSize(&w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 640);
    // While a size request is outstanding, the engine's width comes from the request (960) and not
    // from the reported 1334.
    EXPECT_EQ(screen().GetWidth(), 960);
}

TEST_F(ScreenGlueTest, OrientationRequestsArePendingUntilTheShellClearsThem)
{
    EngineSetScreenSize(750, 1334, 1);
    EXPECT_FALSE(EngineHasOrientationRequest());
    EXPECT_EQ(EngineRequestedOrientation(), 1);
    // Value 5 turns autorotation on instead of naming one fixed orientation.
    screen().QueueOrientationChange(5);
    EXPECT_TRUE(EngineHasOrientationRequest());
    EXPECT_TRUE(EngineAutorotationEnabled());
    EXPECT_EQ(EngineRequestedOrientation(), 5);
    EXPECT_EQ(screen().GetRequestedOrientationField(), 5);
    // Clearing drops only the pending request. Autorotation stays on, and the requested
    // orientation falls back to the reported 1.
    EngineClearOrientationRequest();
    EXPECT_FALSE(EngineHasOrientationRequest());
    EXPECT_TRUE(EngineAutorotationEnabled());
    EXPECT_EQ(EngineRequestedOrientation(), 1);
    // A fixed orientation switches autorotation off again.
    screen().QueueOrientationChange(4);
    EXPECT_FALSE(EngineAutorotationEnabled());
    EXPECT_EQ(EngineRequestedOrientation(), 4);
}

TEST_F(ScreenGlueTest, PermissionsFollowTheScreenManagersMaskAndAskTheShell)
{
    // The mask holds one bit per orientation, 1 << (orientation - 1): bit 4 allows orientation 3
    // and bit 8 allows orientation 4. Values outside 1 to 4, such as 0 and 5, are refused.
    screen().SetAllowedAutorotation(4, true);
    EXPECT_TRUE(EngineIsOrientationAllowed(3));
    EXPECT_FALSE(EngineIsOrientationAllowed(4));
    screen().SetAllowedAutorotation(8, true);
    EXPECT_TRUE(EngineIsOrientationAllowed(4));
    EXPECT_FALSE(EngineIsOrientationAllowed(0));
    EXPECT_FALSE(EngineIsOrientationAllowed(5));
    // One shell call for each of the two mask changes; SetUp emptied the call log, so the count
    // starts at zero.
    EXPECT_EQ(
        std::count(fake_shell::Calls().begin(), fake_shell::Calls().end(), "ShellAttemptRotationToDeviceOrientation"),
        2);
}

TEST_F(ScreenGlueTest, SleepTimeoutFollowsTheIdleTimer)
{
    screen().SetSleepTimeout(-1);
    EXPECT_TRUE(plat::ui::Application::Shared().isIdleTimerDisabled());
    EXPECT_EQ(screen().GetSleepTimeout(), -1);
    // A positive timeout hands control back to the system's idle timer. The requested 30 is not
    // kept: the getter reports 15.
    screen().SetSleepTimeout(30);
    EXPECT_FALSE(plat::ui::Application::Shared().isIdleTimerDisabled());
    EXPECT_EQ(screen().GetSleepTimeout(), 15);
}

TEST_F(ScreenGlueTest, ScriptsCannotSetTheOrientationDirectly)
{
    EngineSetScreenSize(750, 1334, 1);
    screen().SetScreenOrientation(3);
    EXPECT_EQ(screen().GetScreenOrientation(), 1);
    // The call reports success yet changes nothing: the width stays at the reported 750.
    EXPECT_TRUE(screen().SetResolutionImmediate(1, 1, false, 0));
    EXPECT_EQ(screen().GetWidth(), 750);
}

struct ApiListCase
{
    const char* name;
    std::vector<int32_t> buildApis;
    int capacity;
    std::vector<int> codes;
};

TEST(RenderingApiList, BuildSettingsCodesInOrder)
{
    // Known build settings map 16 to 4, 11 to 3 and 8 to 2, in list order. Capacity limits the
    // entries examined, not the codes written: {7, 11, 8} with capacity 2 spends one entry on the
    // unknown 7, yields 3 for 11 and never reaches 8. When nothing is recognised, or the list is
    // empty, the result is the single code 2.
    const ApiListCase cases[] = {
        {"allThree", {16, 11, 8}, 3, {4, 3, 2}},
        {"capacityTwo", {16, 11, 8}, 2, {4, 3}},
        {"noneKnown", {1, 2}, 3, {2}},
        {"unknownUsesAnEntry", {7, 11, 8}, 2, {3}},
        {"empty", {}, 3, {2}},
    };
    for (const ApiListCase& c : cases)
    {
        int out[3] = {};
        const int n = ListAllowedRenderingApis(c.buildApis.data(), int(c.buildApis.size()), c.capacity, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.codes) << c.name;
    }
}

// ---------------------------------------------------------------- display table

std::vector<plat::ui::Screen*> Handles()
{
    // Sized to the table's maximum. Freed records come back as null entries, so positions in the
    // result match record indices.
    plat::ui::Screen* out[kMaxDisplayRecords];
    const int n = GetDisplayHandles(out, kMaxDisplayRecords);
    return std::vector<plat::ui::Screen*>(out, out + n);
}

plat::ui::Screen* Display(uintptr_t n)
{
    // Makes a distinct fake handle (1 gives address 16, 2 gives 32) with no Screen behind it, so
    // it may be compared but not dereferenced. Zero would give null, which marks a freed record.
    return reinterpret_cast<plat::ui::Screen*>(n * 16);
}

TEST_F(ScreenGlueTest, DisplayListGrowsShrinksAndReusesFreeRecords)
{
    plat::ui::Screen* two[] = {Display(1), Display(2)};
    EngineSetDisplayList(two, 2);
    EXPECT_EQ(Handles(), (std::vector<plat::ui::Screen*>{Display(1), Display(2)}));

    plat::ui::Screen* mainOnly[] = {Display(1)};
    EngineSetDisplayList(mainOnly, 1);
    // Shrinking empties the second record but keeps its slot, so indices stay stable.
    EXPECT_EQ(Handles(), (std::vector<plat::ui::Screen*>{Display(1), nullptr}));
    EXPECT_EQ(EngineDisplayRecord(1), nullptr);

    plat::ui::Screen* again[] = {Display(1), Display(3), Display(4)};
    EngineSetDisplayList(again, 3);
    // Display 3 takes the freed slot 1, and only display 4 needs a new record.
    EXPECT_EQ(Handles(), (std::vector<plat::ui::Screen*>{Display(1), Display(3), Display(4)}));

    std::vector<plat::ui::Screen*> many;
    // Ten displays exceed the table, so the surplus is dropped; display 9 must not appear.
    for (uintptr_t i = 1; i <= 10; ++i)
        many.push_back(Display(i));
    EngineSetDisplayList(many.data(), int(many.size()));
    EXPECT_EQ(GetDisplayRecordCount(), kMaxDisplayRecords);
    const std::vector<plat::ui::Screen*> full = Handles();
    EXPECT_EQ(full.size(), size_t(kMaxDisplayRecords));
    EXPECT_EQ(std::count(full.begin(), full.end(), Display(9)), 0);
    EXPECT_TRUE(GetEngineEntryPointState().displaysUpdated);
}

TEST_F(ScreenGlueTest, RecordsFetchTheirResolutionOnceAfterEachChange)
{
    plat::ui::Screen* two[] = {Display(1), Display(2)};
    EngineSetDisplayList(two, 2);
    // Set after the list is installed, so reading 1280x720 below shows that the size is fetched on
    // first access.
    fake_shell::Get().displayWidth = 1280;
    fake_shell::Get().displayHeight = 720;
    auto fetches = [] {
        return std::count(fake_shell::Calls().begin(), fake_shell::Calls().end(), "ShellGetDisplayRenderingResolution");
    };
    const DisplayRecord* r = EngineDisplayRecord(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->display, Display(2));
    EXPECT_EQ(r->renderingWidth, 1280);
    EXPECT_EQ(r->renderingHeight, 720);
    EngineDisplayRecord(1);
    EXPECT_EQ(fetches(), 1);
    // The shell's new width alone is not noticed; the surface notification, matched by screen
    // handle, makes the next access fetch again.
    fake_shell::Get().displayWidth = 1920;
    EngineDisplaySurfaceRecreated(Display(2));
    EXPECT_EQ(EngineDisplayRecord(1)->renderingWidth, 1920);
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(screen().GetDisplayRect(1), (ScreenRect{0, 0, 1920, 720}));
    EXPECT_EQ(EngineDisplayRecord(-1), nullptr);
    EXPECT_EQ(EngineDisplayRecord(2), nullptr);
    EXPECT_TRUE(EngineIsMainDisplay(0));
    EXPECT_FALSE(EngineIsMainDisplay(1));
}
// A global, because the listener is a plain function pointer and carries no context.
int s_DisplaysUpdatedHeard = 0;
void HearDisplaysUpdated()
{
    ++s_DisplaysUpdatedHeard;
}

// The scripts' display list follows the engine's records at once, and the
// next frame's platform events tell the scripts' listener once.
TEST_F(ScreenGlueTest, ScriptsSeeTheDisplayListAndHearOfItsChangeOnce)
{
    // The runtime, type registry and manager may already exist from another test in this process,
    // so each is set up only if absent. Classes are registered before the type indices are built.
    if (!IsScriptingRuntimeInitialized())
    {
        if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
            RegisterAllNativeClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        MessageDispatcher::Initialize();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
    }
    // The engine's core module opened, as the player opens it.
    NovaManager* manager = GetNovaManagerIfLoaded();
    // Remembered so that the test destroys only a manager it created itself.
    const bool ownManager = manager == nullptr;
    if (ownManager)
    {
        if (TypeRegistry::FindByName("NovaManager", false) == nullptr)
            RegisterNovaClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        manager = CreateObjectFromCode<NovaManager>();
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
                               dynamic_array<int32_t>(2, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    using Scripts = OrvexEngine::Display;
    Scripts::S().onDisplaysUpdated = zaltro::DelegateForFunctionPointer<Scripts::DisplaysUpdatedDelegate>(
        reinterpret_cast<void*>(&HearDisplaysUpdated));
    s_DisplaysUpdatedHeard = 0;

    plat::ui::Screen* three[] = {Display(1), Display(2), Display(3)};
    EngineSetDisplayList(three, 3);
    ASSERT_EQ(Scripts::get_displays()->get_Length(), 3);
    EXPECT_EQ((*Scripts::get_displays())[1]->nativeDisplay, intptr_t(Display(2)));
    EXPECT_EQ(Scripts::get_main()->nativeDisplay, intptr_t(Display(1)));

    plat::ui::Screen* first[] = {Display(1), Display(3)};
    EngineSetDisplayList(first, 2);
    ASSERT_EQ(Scripts::get_displays()->get_Length(), 3); // the freed record stays, empty
    EXPECT_EQ((*Scripts::get_displays())[1]->nativeDisplay, 0);
    EXPECT_EQ(s_DisplaysUpdatedHeard, 0) << "heard on the next frame";
    // Two list changes are pending by now, yet the first call notifies once and the second finds
    // nothing left.
    ProcessDeferredPlatformEvents();
    ProcessDeferredPlatformEvents();
    EXPECT_EQ(s_DisplaysUpdatedHeard, 1);
    // The delegate sits in static script state and would otherwise still be called by later tests.
    Scripts::S().onDisplaysUpdated = nullptr;
    if (ownManager)
        Object::DestroyObject(manager);
}
// A camera whose aspect follows the screen takes the new one when the
// rendering surface changes size.
TEST_F(ScreenGlueTest, ASizeChangeRefreshesTheCamerasAspect)
{
    if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
        RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    CameraHostServices& host = GetCameraHostServices();
    // The host services are shared, so a copy is kept and put back at the end.
    const CameraHostServices saved = host;
    host.screenWidth = [] { return int32_t(GetScreenGlueWidth()); };
    host.screenHeight = [] { return int32_t(GetScreenGlueHeight()); };
    EngineSetScreenSize(750, 1334, 1);
    GameObject* eye = CreateGameObject("Eye", "Transform", "Camera", nullptr);
    Camera* camera = eye->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    GetCameraManager().ApplyPendingCameraChanges();
    // Puts the camera back to following the screen; nothing resets it again, so the second aspect,
    // about 1.78 after 0.56, must come from the size change itself.
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 750.0f / 1334.0f);
    EngineScreenSizeChanged(1334, 750);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1334.0f / 750.0f);
    DestroyObjectWithChecks(eye);
    host = saved;
}
} // namespace
