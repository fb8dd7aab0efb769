// The platform-neutral screen manager: resolution requests applied once per
// frame, the default-orientation setting, the auto-rotation permissions and
// the cursor and display queries.
#include "engine/player/screen/ScreenManager.h"
#include "engine/textures/LowerResBlitTexture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// Records what the per-frame update applies.
class RecordingScreen : public ScreenManager
{
public:
    RecordingScreen()
    {
        // These values fill the parts that a request leaves open, so the expected results below
        // repeat 750, 1334 and full screen.
        SetScreenSize(750, 1334);
        m_IsFullScreen = true;
    }
    // Records the call and switches nothing. The tests expect Update to answer true although this
    // returns false, so the two answers are separate.
    bool SetResolutionImmediate(int32_t w, int32_t h, bool full, int32_t refresh) override
    {
        applied.push_back({w, h, full ? 1 : 0, refresh});
        return false;
    }
    // The fixed 60 is the refresh rate expected wherever a request gives -1 for it.
    Resolution GetCurrentResolution() override { return {GetWidth(), GetHeight(), 60}; }
    void SetLockCursor(int32_t state) override { lockCalls.push_back(state); }
    void QueueOrientationChange(int32_t o) override
    {
        // The base call stores the requested orientation, which a test reads back through
        // GetRequestedOrientationField.
        ScreenManager::QueueOrientationChange(o);
        orientationRequests.push_back(o);
    }

    struct Applied
    {
        int32_t w, h, full, refresh;
        bool operator==(const Applied&) const = default;
    };
    std::vector<Applied> applied;
    std::vector<int32_t> lockCalls;
    std::vector<int32_t> orientationRequests;
};

struct ResolutionCase
{
    const char* name;
    std::vector<Resolution> requests; // width, height, refresh: full screen in the refresh's place below
    // Read with the same index as requests, so it needs an entry for each of them. -1 keeps the
    // current mode and 0 asks for a window.
    std::vector<int32_t> fullScreen;
    bool applied;
    RecordingScreen::Applied expected;
};

// GoogleTest finds this overload by the parameter's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const ResolutionCase& c, std::ostream* os)
{
    *os << c.name;
}

// -1 marks a part as not requested. {640, -1, -1} thus becomes 640 x 1334, full screen at 60,
// while a request made up of -1 alone leaves nothing to apply. Of two requests the later one
// counts: 800 x 600 at 50.
const ResolutionCase kResolutionCases[] = {
    {"nothingPending", {}, {}, false, {}},
    {"allUnrequested", {{-1, -1, -1}}, {-1}, false, {}},
    {"widthOnlyKeepsTheRest", {{640, -1, -1}}, {-1}, true, {640, 1334, 1, 60}},
    {"windowedAtOwnRate", {{-1, -1, 30}}, {0}, true, {750, 1334, 0, 30}},
    {"lastRequestWins", {{640, 480, -1}, {800, 600, 50}}, {-1, -1}, true, {800, 600, 1, 50}},
};

class ScreenResolution : public ::testing::TestWithParam<ResolutionCase>
{
};

TEST_P(ScreenResolution, UpdateAppliesThePendingRequestOnce)
{
    const ResolutionCase& c = GetParam();
    RecordingScreen screen;
    for (size_t i = 0; i < c.requests.size(); ++i)
        screen.QueueResolutionChange(c.requests[i].width, c.requests[i].height, c.fullScreen[i],
                                     c.requests[i].refreshRate);
    EXPECT_EQ(screen.Update(), c.applied);
    if (c.applied)
    {
        // Fatal, because the next line reads element 0.
        ASSERT_EQ(screen.applied.size(), 1u);
        EXPECT_EQ(screen.applied[0], c.expected);
    }
    else
        EXPECT_TRUE(screen.applied.empty());
    // Applied requests are cleared.
    EXPECT_FALSE(screen.Update());
    EXPECT_EQ(screen.applied.size(), c.applied ? 1u : 0u);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ScreenResolution, ::testing::ValuesIn(kResolutionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenManagerBase, FullScreenFromScriptQueuesOnlyAChange)
{
    RecordingScreen screen; // full screen now
    screen.SetFullScreenFromScript(true);
    EXPECT_FALSE(screen.HasPendingResolution());
    screen.SetFullScreenFromScript(false);
    EXPECT_TRUE(screen.HasPendingResolution());
    // The pending value is the effective one now: asking again is no change.
    screen.SetFullScreenFromScript(false);
    // The repeated call must not cancel the pending request either: Update still applies the
    // windowed mode, recorded as 0.
    ASSERT_TRUE(screen.Update());
    EXPECT_EQ(screen.applied.back().full, 0);
}

TEST(ScreenManagerBase, RequeueAppliesTheEffectiveResolutionAgain)
{
    RecordingScreen screen;
    screen.QueueResolutionChange(640, -1, -1, -1);
    // Takes the pending width of 640 together with the current height, mode and rate. The current
    // resolution alone would give 750.
    screen.RequeueCurrentResolution();
    ASSERT_TRUE(screen.Update());
    EXPECT_EQ(screen.applied.back(), (RecordingScreen::Applied{640, 1334, 1, 60}));
}

TEST(ScreenManagerBase, DefaultOrientationSettingRequests)
{
    // Pairs of setting and expected request. The request is not simply the setting plus one, since
    // 3 stays 3; 4, 7 and -1 are expected to request nothing.
    const std::pair<int32_t, std::optional<int32_t>> cases[] = {{0, 1},  {1, 2},  {2, 4},  {3, 3},
                                                                {4, {}}, {7, {}}, {-1, {}}};
    for (const auto& [setting, request] : cases)
    {
        RecordingScreen screen;
        screen.RequestDefaultOrientation(setting);
        if (request)
        {
            ASSERT_EQ(screen.orientationRequests.size(), 1u) << setting;
            EXPECT_EQ(screen.orientationRequests[0], *request) << setting;
            EXPECT_EQ(screen.GetRequestedOrientationField(), *request);
        }
        else
            EXPECT_TRUE(screen.orientationRequests.empty()) << setting;
    }
}

int s_RotationChecks = 0;

TEST(ScreenManagerBase, AutorotationPermissionsFromSettingsAskTheShellEachTime)
{
    s_RotationChecks = 0;
    SetAutorotationChangedHandler([] { ++s_RotationChecks; });
    RecordingScreen screen;
    // portrait, upside down, landscape right, landscape left
    screen.SetAllowedOrientationsFromPlayerSettings(true, false, true, false);
    // Portrait is bit 1 and landscape right is bit 8.
    EXPECT_EQ(screen.GetAllowedAutorotations(), 1u | 8u);
    // One call for each of the four flags, including the two that are false.
    EXPECT_EQ(s_RotationChecks, 4);
    // The first argument is the bit itself: 9 gains 4 and becomes 13, then loses 1 and becomes 12,
    // which is 4 | 8.
    screen.SetAllowedAutorotation(4, true);
    screen.SetAllowedAutorotation(1, false);
    EXPECT_EQ(screen.GetAllowedAutorotations(), 4u | 8u);
    EXPECT_EQ(s_RotationChecks, 6);
    SetAutorotationChangedHandler(nullptr);
}

TEST(ScreenManagerBase, CursorLockAndInsideWindow)
{
    RecordingScreen screen;
    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    screen.SetAllowCursorLock(true);
    // Allowing the lock does not lock the cursor. Withdrawing the permission below does act, by
    // setting the lock state to 0.
    EXPECT_TRUE(screen.lockCalls.empty());
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_EQ(screen.lockCalls, (std::vector<int32_t>{0}));
}

TEST(ScreenManagerBase, DisplayRectsComeFromTheScreenAndTheDisplayRecords)
{
    // Knows display 1 alone. Display 0 must therefore get its size from the screen, and display 5,
    // refused here, gives an empty rectangle.
    SetDisplaySizeQuery(
        [](int32_t index, int32_t* w, int32_t* h)
        {
            if (index != 1)
                return false;
            *w = 1920;
            *h = 1080;
            return true;
        });
    RecordingScreen screen;
    EXPECT_EQ(screen.GetDisplayRect(0), (ScreenRect{0, 0, 750, 1334}));
    EXPECT_EQ(screen.GetDisplayRect(1), (ScreenRect{0, 0, 1920, 1080}));
    EXPECT_EQ(screen.GetDisplayRect(5), (ScreenRect{}));
    // The query is shared by the whole process, so it is taken out again for later tests.
    SetDisplaySizeQuery(nullptr);
}

TEST(ScreenManagerBase, ReleaseWithoutInstanceDoesNothing)
{
    ReleaseScreenManager();
    // The second call covers a release that follows another release.
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}
} // namespace

namespace
{
// The final blit's texture: made once, hidden and never saved, and it takes
// the size and texel size of each surface it is given.
TEST(ScreenManagerBase, TheBlitTextureIsMadeOnceHiddenAndTakesItsSourcesSize)
{
    RecordingScreen screen;
    LowerResBlitTexture& texture = screen.GetLowerResBlitTexture();
    EXPECT_EQ(&screen.GetLowerResBlitTexture(), &texture);
    EXPECT_EQ(texture.GetHideFlags(), 61u);
    EXPECT_NE(texture.GetInstanceID(), 0);
    texture.TakeSource(750, 1334, false);
    EXPECT_EQ(texture.GetDataWidth(), 750);
    EXPECT_EQ(texture.GetDataHeight(), 1334);
    EXPECT_FLOAT_EQ(texture.GetTexelSize().x, 1.0f / 750);
    EXPECT_FLOAT_EQ(texture.GetTexelSize().y, 1.0f / 1334);
    texture.TakeSource(640, 480, true); // rows upside down
    // Upside-down rows show up as a negative vertical texel size, with the magnitude still one
    // over the height.
    EXPECT_FLOAT_EQ(texture.GetTexelSize().y, -1.0f / 480);
    // Destroyed without telling the screen, which must notice this and make a new texture on the
    // next request. The reference is dead from here on.
    Object::DestroyObject(&texture);
    EXPECT_NE(&screen.GetLowerResBlitTexture(), nullptr) << "made anew once the old one is gone";
    // Destroys the texture that the line above caused to be made, so it doesn't outlive the test.
    Object::DestroyObject(&screen.GetLowerResBlitTexture());
}
} // namespace
