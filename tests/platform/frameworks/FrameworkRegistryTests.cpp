/*
 * Tests the process-wide record of which frameworks are present and which of them are loaded.
 * Lists edit or replace the present set, a class answers only while its framework is both present
 * and loaded, and bundle paths map to names and back. The fixture puts GameKit and GameController
 * back after each test.
 */
#include "platform/frameworks/FrameworkRegistry.h"

#include <gtest/gtest.h>

using namespace plat::frameworks;

class Frameworks : public ::testing::Test
{
protected:
    void TearDown() override { SetPresent({"GameKit", "GameController"}); }
};

TEST_F(Frameworks, ListsReplaceOrEditThePresentSet)
{
    struct Case
    {
        std::vector<std::string> start;
        const char* list;
        bool ok;
        std::vector<std::string> expected; // sorted
    };
    // Signed names edit the set and bare names replace it, while empty entries are skipped. An
    // unknown name refuses the whole list: "Metal,Nope" leaves just GameKit, so Metal is not
    // applied halfway.
    const Case cases[] = {
        {{"GameKit", "GameController"}, "+Metal", true, {"GameController", "GameKit", "Metal"}},
        {{"GameKit", "GameController"}, "-GameKit", true, {"GameController"}},
        {{"GameKit", "GameController"}, "AVKit,Metal", true, {"AVKit", "Metal"}},
        {{"GameKit"}, "+Metal,-GameKit,", true, {"Metal"}},
        {{"GameKit"}, "", true, {"GameKit"}},
        {{"GameKit"}, "+Nope", false, {"GameKit"}},
        {{"GameKit"}, "Metal,Nope", false, {"GameKit"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        SetPresent(c.start);
        EXPECT_EQ(ApplyList(c.list), c.ok);
        EXPECT_EQ(Present(), c.expected);
    }
}

TEST_F(Frameworks, ClassesAnswerOnlyAfterLoadOfAPresentFramework)
{
    SetPresent({"GameKit"});
    EXPECT_FALSE(Load("Metal")) << "absent framework loaded";
    EXPECT_FALSE(ClassAvailable("MTLTextureDescriptor"));
    EXPECT_FALSE(ClassAvailable("GKLocalPlayer"));
    ASSERT_TRUE(Load("GameKit"));
    EXPECT_TRUE(ClassAvailable("GKLocalPlayer"));
    Unload("GameKit");
    EXPECT_FALSE(ClassAvailable("GKLocalPlayer"));
    // Loaded again so that the removal below acts on a loaded framework.
    ASSERT_TRUE(Load("GameKit"));
    ASSERT_TRUE(ApplyList("-GameKit"));
    EXPECT_FALSE(ClassAvailable("GKLocalPlayer")) << "removing a framework unloads it";
}

TEST_F(Frameworks, BundlePathsRoundTrip)
{
    EXPECT_EQ(FrameworkForPath(BundlePath("Metal")), "Metal");
    EXPECT_EQ(FrameworkForPath("/System/Library/Frameworks/GameKit.framework/"), "GameKit");
    // Refused are an empty name, an unknown framework and a known one outside the system folder.
    for (const char* bad : {"", "/System/Library/Frameworks/.framework", "/System/Library/Frameworks/Foo.framework",
                            "/tmp/Metal.framework", ".framework"})
        EXPECT_EQ(FrameworkForPath(bad), "") << bad;
}
