// Player preferences over the user-defaults store: a read accepts only a
// stored value of its own kind, "@" and "_" name the same key, and Sync
// writes the store to the sandbox.
#include "engine/platform-ios/PlayerPrefs.h"
#include "platform/core/HostConfig.h"
#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Gives each test an emptied home folder of its own and a reset store, so a preference written by
// one test cannot satisfy a read in the next.
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so two tests of this fixture running in separate
        // processes do not empty each other's folder.
        home = ::testing::TempDir() + "player-prefs-home-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string cmd = "rm -rf '" + home + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        plat::HostConfig config = plat::HostConfig::Headless();
        config.home = home;
        config.bundle = "/nonexistent-bundle";
        plat::HostConfig::SetCurrent(config);
        // The reset comes last: the store must be taken up again under the new home, not under the
        // one an earlier test configured.
        plat::ns::UserDefaults::ResetStandard();
    }
    std::string home;
};

// The order of the kinds matters just for the trace in the loop below, which prints them as 0, 1
// and 2.
enum class Kind
{
    Int,
    Float,
    String,
};

// One row writes a value of one kind and then asks all three getters for the same key. The two
// getters of the other kinds must hand back the default given to them: after SetFloat 2.5, GetInt
// gives -7 and not 2.
struct TypeCase
{
    Kind written;
    int intRead;            // GetInt with default -7
    float floatRead;        // GetFloat with default -7.5
    const char* stringRead; // GetString with default "none"
};

TEST_F(PlayerPrefsTest, ReadsAcceptOnlyTheirOwnKind)
{
    const TypeCase cases[] = {
        {Kind::Int, 42, -7.5f, "none"},
        {Kind::Float, -7, 2.5f, "none"},
        {Kind::String, -7, -7.5f, "text"},
    };
    for (const TypeCase& c : cases)
    {
        // Without this the HasKey check could pass on the value left by the row before.
        PlayerPrefs::DeleteKey("k");
        switch (c.written)
        {
        case Kind::Int:
            PlayerPrefs::SetInt("k", 42);
            break;
        case Kind::Float:
            PlayerPrefs::SetFloat("k", 2.5f);
            break;
        case Kind::String:
            PlayerPrefs::SetString("k", "text");
            break;
        }
        SCOPED_TRACE(int(c.written));
        EXPECT_TRUE(PlayerPrefs::HasKey("k"));
        EXPECT_EQ(PlayerPrefs::GetInt("k", -7), c.intRead);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("k", -7.5f), c.floatRead);
        EXPECT_EQ(std::string(PlayerPrefs::GetString("k", "none").c_str()), c.stringRead);
    }
}

TEST_F(PlayerPrefsTest, AtSignsNameTheSameKeyAsUnderscoresAndDeleteOfAnAbsentKeyChangesNothing)
{
    PlayerPrefs::SetString("player@slot", "one");
    EXPECT_EQ(std::string(PlayerPrefs::GetString("player_slot").c_str()), "one");
    EXPECT_EQ(std::string(PlayerPrefsKey("a@b@").c_str()), "a_b_");
    // The key written above must outlive this call.
    PlayerPrefs::DeleteKey("absent");
    EXPECT_TRUE(PlayerPrefs::HasKey("player_slot"));
    PlayerPrefs::DeleteKey("player@slot");
    EXPECT_FALSE(PlayerPrefs::HasKey("player_slot"));
}

TEST_F(PlayerPrefsTest, SyncWritesTheStoreAndValuesSurviveAReload)
{
    PlayerPrefs::SetInt("level", 3);
    PlayerPrefs::SetFloat("volume", 0.25f);
    PlayerPrefs::Sync();
    struct stat st;
    ASSERT_EQ(stat(plat::ns::UserDefaults::Standard().filePath().c_str(), &st), 0);
    // Drops the values held in memory, so the reads below can be answered just from the file that
    // Sync wrote.
    plat::ns::UserDefaults::ResetStandard();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
    // A float read back from the file is a double: still a float to the reader.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    // The stored 0.25 is not cut down to 0 for an integer reader; the default comes back.
    EXPECT_EQ(PlayerPrefs::GetInt("volume", -1), -1);
}
} // namespace
