/*
 * Checks the host's substitutes for system services: sharing, local notifications, reachability,
 * the advertising identifier and font lookup. Sharing and notifications leave their results as
 * files in an Outbox folder under the profile's home, which the fixture points at a temporary
 * directory so that the files can be read back. Reachability answers from the host profile, and
 * the advertising manager depends on which frameworks are present and loaded. Font lookups use the
 * fonts installed on the machine, so the DejaVu families must be there.
 */
#include "platform/core/HostConfig.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/FrameCapture.h"
#include "platform/services/Advertising.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/Reachability.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SystemFonts.h"
#include "platform/uikit/Image.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace plat;
using namespace plat::services;

namespace
{
class Services : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostConfig cfg = HostConfig::Headless();
        // Home must be set before a service is used, since the Outbox paths the tests read are
        // built from it.
        cfg.home = dir.path;
        HostConfig::SetCurrent(cfg);
    }
    void TearDown() override { HostConfig::SetCurrent(HostConfig::Headless()); }
    TempDir dir;
};
} // namespace

TEST_F(Services, TheShareSheetWritesNumberedFilesToTheOutbox)
{
    // Two by two pixels at four bytes each: 16 bytes, all with the value 9.
    std::vector<uint8_t> rgba(4 * 4, 9);
    ASSERT_TRUE(host::WritePng(dir.path + "/shot.png", 2, 2, rgba, false));
    auto image = ui::Image::WithContentsOfFile(dir.path + "/shot.png");
    ASSERT_TRUE(image);
    dir.write("Outbox/share-2.txt", ""); // an earlier run's share is never overwritten
    ASSERT_TRUE(std::system(("mkdir -p " + dir.path + "/Outbox").c_str()) == 0);
    dir.write("Outbox/share-2.txt", "old");
    EXPECT_EQ(PresentShareSheet("Look! https://example.invalid/game", image), 1);
    // Number 2 is taken by the file written above, so the shares get 1 and 3. The returned number
    // is the one used in the file names.
    EXPECT_EQ(PresentShareSheet("text only", nullptr), 3);
    EXPECT_EQ(dir.read("Outbox/share-1.txt"), "Look! https://example.invalid/game");
    // The picture arrives byte for byte as it was on disk, so comparing the two files is enough.
    EXPECT_EQ(dir.read("Outbox/share-1.png"), dir.read("shot.png"));
    EXPECT_EQ(dir.read("Outbox/share-2.txt"), "old");
    EXPECT_EQ(dir.read("Outbox/share-3.txt"), "text only");
    EXPECT_EQ(dir.read("Outbox/share-3.png"), "");
    // Where each share went: the picture when it has one, else its message.
    EXPECT_EQ(SharedFilePath(1), dir.path + "/Outbox/share-1.png");
    EXPECT_EQ(SharedFilePath(3), dir.path + "/Outbox/share-3.txt");
    // Numbers that belong to no share give an empty path: 4 has not been reached and 0 lies below
    // the first.
    EXPECT_EQ(SharedFilePath(4), "");
    EXPECT_EQ(SharedFilePath(0), "");
}

TEST_F(Services, LocalNotificationsAreRecorded)
{
    // Cancelling with nothing scheduled is still recorded, which is why the expected file begins
    // with a cancel line.
    CancelAllLocalNotifications();
    ScheduleLocalNotification({1500003600, "Your \"crops\"\nare ready", "Harvest", "", 2});
    ASSERT_EQ(ScheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(ScheduledLocalNotifications()[0].badgeNumber, 2);
    CancelAllLocalNotifications();
    EXPECT_TRUE(ScheduledLocalNotifications().empty());
    // The file is a running log with one line per action, so cancelling adds a line and removes
    // none. To keep a message on its line, quotes are escaped with a backslash and the line break
    // between \"crops\" and are is dropped. The time is printed with three decimals and the badge
    // number comes last.
    EXPECT_EQ(dir.read("Outbox/notifications.txt"),
              "cancel all\n"
              "schedule 1500003600.000 \"Your \\\"crops\\\"are ready\" \"Harvest\" \"\" 2\n"
              "cancel all\n");
}

TEST_F(Services, ReachabilityAnswersTheProfilesValue)
{
    const std::pair<int, uint32_t> cases[] = {
        {0, 0},
        {1, kReachabilityReachable | kReachabilityIsWWAN},
        {2, kReachabilityReachable},
    };
    for (const auto& [value, flags] : cases)
    {
        // Starts from the current profile rather than a fresh one, so the temporary home set by
        // the fixture is kept.
        HostConfig cfg = HostConfig::Current();
        cfg.device.reachability = value;
        HostConfig::SetCurrent(cfg);
        // No case expects 99, so a call that returned true without writing the flags would fail,
        // even for profile value 0.
        uint32_t got = 99;
        EXPECT_TRUE(GetReachabilityFlags(&got));
        EXPECT_EQ(got, flags) << value;
    }
    HostConfig cfg = HostConfig::Current();
    cfg.device.reachability = 7;
    HostConfig::SetCurrent(cfg);
    uint32_t got = 0;
    // A profile value outside 0 to 2 makes the query itself fail, which differs from value 0: that
    // one succeeds and reports no flags.
    EXPECT_FALSE(GetReachabilityFlags(&got));
}

TEST_F(Services, TheAdvertisingManagerExistsOnlyWithItsFramework)
{
    frameworks::SetPresent({"GameKit", "GameController"});
    // AdSupport is not in the present list yet, so asking for it does not bring the manager into
    // being.
    frameworks::Load("AdSupport");
    EXPECT_EQ(AdvertisingIdentifierManager::Shared(), nullptr);
    frameworks::SetPresent({"AdSupport"});
    ASSERT_TRUE(frameworks::Load("AdSupport"));
    auto m = AdvertisingIdentifierManager::Shared();
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->isAdvertisingTrackingEnabled());
    // The list belongs to the process and TearDown() leaves it alone, so the test takes AdSupport
    // out again itself.
    frameworks::SetPresent({"GameKit", "GameController"});
}

TEST_F(Services, SystemFontsAreFoundByFamilyWithTheirStyle)
{
    struct Case
    {
        const char* family;
        bool bold, italic;
        bool found;
        const char* file; // file name ending
    };
    // The second row shows that letter case in the family name does not matter. Files are compared
    // by their ending because the font folder differs between machines.
    const Case cases[] = {
        {"DejaVu Sans", false, false, true, "DejaVuSans.ttf"},
        {"dejavu sans", true, false, true, "DejaVuSans-Bold.ttf"},
        {"DejaVu Serif", false, false, true, "DejaVuSerif.ttf"},
        {"DejaVu Sans Mono", true, false, true, "DejaVuSansMono-Bold.ttf"},
        {"No Such Family 42", false, false, false, ""},
        {"", false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.family);
        SystemFont f = FindSystemFont(c.family, c.bold, c.italic);
        EXPECT_EQ(f.found, c.found);
        if (!c.found)
        {
            EXPECT_TRUE(f.path.empty());
            continue;
        }
        std::string end = c.file;
        // Guards the subtraction below: sizes are unsigned, so a path shorter than the ending
        // would wrap to a huge offset and substr() would throw.
        ASSERT_GE(f.path.size(), end.size());
        EXPECT_EQ(f.path.substr(f.path.size() - end.size()), end);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_FALSE(f.name.empty());
        EXPECT_FALSE(f.style.empty());
    }
}

// The configuration read ahead on its own thread, asked for from two others
// while it may still be reading: every lookup waits for it and finds what a
// lookup alone finds.
TEST_F(Services, SystemFontsReadAheadAnswerLookupsMadeMeanwhile)
{
    LoadSystemFontsAhead();
    LoadSystemFontsAhead(); // a second call starts nothing more
    SystemFont fromThread[2];
    std::thread lookups[2];
    for (int i = 0; i < 2; ++i)
        lookups[i] =
            std::thread([&fromThread, i] { fromThread[i] = FindSystemFont("DejaVu Sans Mono", i == 1, false); });
    // Both threads are joined before any check: this makes their results readable here, and an
    // assertion that returned early with a thread still joinable would end the process.
    for (std::thread& t : lookups)
        t.join();
    const std::string ends[2] = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(ends[i]);
        EXPECT_TRUE(fromThread[i].found);
        ASSERT_GE(fromThread[i].path.size(), ends[i].size());
        EXPECT_EQ(fromThread[i].path.substr(fromThread[i].path.size() - ends[i].size()), ends[i]);
        EXPECT_EQ(fromThread[i].bold, i == 1);
    }
}
