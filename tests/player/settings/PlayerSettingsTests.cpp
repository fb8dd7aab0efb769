// Player settings: consistency rules, readers, the upgrades of old stored
// data and the stack-trace levels applied on awakening.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/player/screen/Cursor.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/textures/Texture2D.h"
#include "tests/player/settings/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Registers the classes and initialises PlayerSettings before each test, so a test can create
// settings objects straight away. There is no TearDown: a test that changes process-wide state,
// such as the stack-trace levels, the graphics device or the cursor record, has to put it back or
// destroy it itself.
class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        PlayerSettings::InitializeClass();
    }
};

TEST_F(PlayerSettingsTest, ConsistencyCheckBringsStoredValuesIntoRange)
{
    // Each row feeds three independent rules at once. The colour space is brought into 0 to 1 (5
    // gives 1, -3 gives 0), the threshold is capped at 100 (250 and 101 give 100, 99 stays), and
    // the stack-trace list is cut or filled to six entries from a length of 8, 4, 6 or 0.
    struct Case
    {
        int32_t colorSpace;
        size_t stackTraceEntries;
        uint32_t threshold;
        int32_t expectedColorSpace;
        uint32_t expectedThreshold;
    };
    const Case cases[] = {
        {5, 8, 250, 1, 100},
        {-3, 4, 100, 0, 100},
        {1, 6, 99, 1, 99},
        {0, 0, 101, 0, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        ObjectPtr<PlayerSettings> s = MakeObject<PlayerSettings>();
        s->m_ActiveColorSpace = c.colorSpace;
        // Cleared so that the list holds exactly the number of entries the row asks for, whatever
        // the new object started with.
        s->m_StackTraceTypes.clear();
        // Writes the pattern 2, 0, 0, 2, 0, 0 and so on. The value 1 is left out on purpose,
        // because the check fills with 1 and a filled entry must differ from a kept one: four
        // entries 2, 0, 0, 2 have to come out as 2, 0, 0, 2, 1, 1.
        for (size_t i = 0; i < c.stackTraceEntries; ++i)
            s->m_StackTraceTypes.push_back(static_cast<int32_t>(i % 3 == 0 ? 2 : 0));
        s->xboxOnePresentImmediateThreshold = c.threshold;
        s->CheckConsistency();
        EXPECT_EQ(s->GetActiveColorSpace(), c.expectedColorSpace);
        EXPECT_EQ(s->xboxOnePresentImmediateThreshold, c.expectedThreshold);
        // An ASSERT, because the loop below indexes entries 0 to 5 and must not run on a shorter
        // list.
        ASSERT_EQ(s->m_StackTraceTypes.size(), 6u);
        // Kept entries keep their values; added entries are "script only".
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(s->m_StackTraceTypes[i], i < c.stackTraceEntries ? (i % 3 == 0 ? 2 : 0) : 1) << i;
    }
}

TEST_F(PlayerSettingsTest, ResetKeepsTheProductNamesAndRestoresTheRest)
{
    ObjectPtr<PlayerSettings> s = MakeObject<PlayerSettings>();
    s->companyName = "Co";
    s->productName = "Game";
    s->productGUID.data[2] = 7;
    s->bundleVersion = "9.9";
    // Only three entries, to show that Reset does not replace this list: the three values of 2
    // survive and three entries of 1 are added to reach six.
    s->m_StackTraceTypes = {2, 2, 2};
    s->m_ColorGamuts = {3, 3};
    s->m_SplashScreen.m_SplashScreenLogos.resize(3);
    // 0.25 lies within the valid range, so reading 1.0 after Reset means that the default came
    // back and not that a bad value was clamped.
    s->m_SplashScreen.m_SplashScreenOverlayOpacity = 0.25f;
    s->defaultScreenOrientation = 0;
    s->Reset();
    EXPECT_EQ(s->companyName, "Co");
    EXPECT_EQ(s->productName, "Game");
    EXPECT_EQ(s->productGUID.data[2], 7u);
    EXPECT_EQ(s->bundleVersion, "1.0");
    EXPECT_EQ(s->m_StackTraceTypes, (std::vector<int32_t>{2, 2, 2, 1, 1, 1}));
    EXPECT_EQ(s->m_ColorGamuts, std::vector<int32_t>{0});
    EXPECT_TRUE(s->m_SplashScreen.m_SplashScreenLogos.empty());
    EXPECT_EQ(s->GetSplashScreenOverlayOpacity(), 1.0f);
    EXPECT_EQ(s->defaultScreenOrientation, 4);
    EXPECT_TRUE(SameColor(s->m_SplashScreen.m_SplashScreenBackgroundColor, kDefaultSplashBackgroundColor));
}

TEST_F(PlayerSettingsTest, ReadersAnswerFromTheStoredSwitches)
{
    ObjectPtr<PlayerSettings> s = MakeObject<PlayerSettings>();
    s->allowedAutorotate[0] = true;
    s->allowedAutorotate[1] = false;
    s->allowedAutorotate[2] = true;
    s->allowedAutorotate[3] = false;
    struct Case
    {
        int index;
        bool allowed;
        bool error;
    };
    // The four stored flags answer for indices 0 to 3; 4 and -1 lie just outside on either side. A
    // refused orientation and a bad index both return false, so the log message is what tells them
    // apart.
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, true, false}, Case{3, false, false},
                          Case{4, false, true}, Case{-1, false, true}})
    {
        LogCapture log;
        EXPECT_EQ(s->GetAutorotationAllowed(c.index), c.allowed) << c.index;
        EXPECT_EQ(log.Take(), c.error ? "orientation out of range\n" : "") << c.index;
    }

    struct Audio
    {
        bool prepare, mute;
        int category;
    };
    // Preparing for recording wins over muting: with it set the category is 4 for either mute
    // value. Without it, muting decides between 2 and 1.
    for (const Audio& a : {Audio{true, true, 4}, Audio{true, false, 4}, Audio{false, true, 2}, Audio{false, false, 1}})
    {
        s->prepareIOSForRecording = a.prepare;
        s->muteOtherAudioSources = a.mute;
        EXPECT_EQ(s->GetAudioSessionCategory(), a.category);
    }

    // The reader does the clamping here: no consistency check runs between storing -0.5 and
    // reading 0.
    s->m_SplashScreen.m_SplashScreenOverlayOpacity = -0.5f;
    EXPECT_EQ(s->GetSplashScreenOverlayOpacity(), 0.0f);
}

TEST_F(PlayerSettingsTest, ForceGraphicsJobsOptionOverridesTheStoredMode)
{
    struct Case
    {
        const char* value;
        bool storedJobs;
        int32_t storedMode;
        bool jobs;
        int32_t mode;
    };
    // "native" and "legacy" switch jobs on and set mode 0 or 1, each starting from the opposite
    // mode so that a change is visible. "off" clears the switch and leaves the mode. Another word
    // such as "yes" switches jobs on and keeps the stored mode; "Legacy" with a capital falls into
    // that group, so its mode stays 0.
    const Case cases[] = {
        {"native", false, 1, true, 0}, {"legacy", false, 0, true, 1}, {"off", true, 1, false, 1},
        {"yes", false, 1, true, 1},    {"Legacy", false, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<PlayerSettings> s = MakeObject<PlayerSettings>();
        s->graphicsJobs = c.storedJobs;
        s->graphicsJobMode = c.storedMode;
        s->ApplyForceGraphicsJobsOption(c.value);
        EXPECT_EQ(s->graphicsJobs, c.jobs) << c.value;
        EXPECT_EQ(s->graphicsJobMode, c.mode) << c.value;
    }
}

TEST_F(PlayerSettingsTest, ColorSpaceQueryNeedsLoadedSettings)
{
    // Relies on no settings manager being registered when the test starts; -1 is the answer for
    // that state and differs from both colour spaces, 0 and 1.
    EXPECT_EQ(QueryActiveColorSpace(), -1);
    EXPECT_EQ(GetPlayerSettingsIfExists(), nullptr);
    {
        ScopedManager<PlayerSettings> s(kManagerPlayerSettings);
        s->m_ActiveColorSpace = 1;
        EXPECT_EQ(QueryActiveColorSpace(), 1);
        EXPECT_EQ(&GetPlayerSettings(), &*s);
    }
    // The scope above has ended and its manager is gone, so the query must be back at -1 and not
    // remember the 1 it last returned.
    EXPECT_EQ(QueryActiveColorSpace(), -1);
}

TEST_F(PlayerSettingsTest, AwakeningAppliesSixStackTraceLevels)
{
    // The levels belong to the process and not to the settings object, so they are saved here and
    // written back at the end.
    StackTraceLogType saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = GetStackTraceLogType(i);
    ObjectPtr<PlayerSettings> s = MakeObject<PlayerSettings>();
    // Three entries are given but six levels are expected: 2 becomes full, 0 becomes none, and the
    // three missing ones become script only.
    s->m_StackTraceTypes = {2, 0, 2};
    s->AwakeAfterLoad(kAwakeAfterFileLoad);
    const StackTraceLogType expected[6] = {kStackTraceLogFull,       kStackTraceLogNone,
                                           kStackTraceLogFull,       kStackTraceLogScriptOnly,
                                           kStackTraceLogScriptOnly, kStackTraceLogScriptOnly};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetStackTraceLogType(i), expected[i]) << i;
    // The comparisons above are EXPECTs, so a mismatch still reaches this loop and later tests
    // find the old levels.
    for (int i = 0; i < 6; ++i)
        SetStackTraceLogType(i, saved[i]);
}

TEST_F(PlayerSettingsTest, TheDefaultCursorIsInstalledOnceGraphicsExist)
{
    enum Path
    {
        kGraphicsInitialiser,
        kAwake
    };
    // The default cursor can refer to a live texture, to nothing (id 0), or to an id whose object
    // has been destroyed.
    enum Reference
    {
        kResolves,
        kNull,
        kMissing
    };
    struct Case
    {
        const char* name;
        Path path;
        int mode;
        bool device;
        Reference reference;
        bool installs;
    };
    // Installing takes a device and a reference that resolves. On the awakening path it also
    // depends on the load mode: the file and batch modes install, kAwakeAfterFileLoad does not.
    const Case cases[] = {
        {"graphics initialiser", kGraphicsInitialiser, 0, true, kResolves, true},
        {"graphics initialiser, null reference", kGraphicsInitialiser, 0, true, kNull, false},
        {"graphics initialiser, missing object", kGraphicsInitialiser, 0, true, kMissing, false},
        {"awake from file with a device", kAwake, kAwakeLoadedFromFile, true, kResolves, true},
        {"awake in a batch with a device", kAwake, kAwakeLoadedInBatch, true, kResolves, true},
        {"awake mode 3 skips the step", kAwake, kAwakeAfterFileLoad, true, kResolves, false},
        {"awake without a device", kAwake, kAwakeLoadedFromFile, false, kResolves, false},
    };
    // An earlier cursor with hotspot (9, 9) is in place before each case, so a step that installs
    // nothing shows as this texture and hotspot left untouched.
    Texture2D* earlier = CreateObjectFromCode<Texture2D>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        // Created and destroyed at once to get an id that belonged to a real object but no longer
        // resolves.
        Texture2D* gone = CreateObjectFromCode<Texture2D>();
        const InstanceID missing = gone->GetInstanceID();
        Object::DestroyObject(gone);
        ASSERT_EQ(InstanceIDToObject(missing), nullptr);
        // The order matters: drop the previous case's record, install the earlier cursor, then
        // clear the change flag that this may have raised. After that, a raised flag can only come
        // from the step under test.
        DestroyCursorRecord();
        SetCursor(earlier, Vector2f(9.0f, 9.0f));
        ClearCursorChanged();

        // InitializeClassGraphics is called without an object, so the settings have to be
        // registered as the manager and not merely created.
        ScopedManager<PlayerSettings> settings(kManagerPlayerSettings);
        settings->defaultCursor.id = c.reference == kResolves  ? texture->GetInstanceID()
                                     : c.reference == kMissing ? missing
                                                               : 0;
        settings->cursorHotspot = Vector2f(3.0f, 5.0f);
        if (c.device)
        {
            ASSERT_TRUE(CreateGfxDevice());
        }
        if (c.path == kGraphicsInitialiser)
            PlayerSettings::InitializeClassGraphics();
        else
            settings->AwakeAfterLoad(static_cast<AwakeFromLoadMode>(c.mode));
        if (c.device)
            DestroyGfxDevice();

        const CursorRecord* record = GetCursorRecord();
        ASSERT_NE(record, nullptr);
        const InstanceID expectedID = c.installs ? texture->GetInstanceID() : earlier->GetInstanceID();
        const Vector2f expectedHotspot = c.installs ? Vector2f(3.0f, 5.0f) : Vector2f(9.0f, 9.0f);
        EXPECT_EQ(record->kind, 0);
        EXPECT_EQ(record->textureID, expectedID);
        EXPECT_EQ(record->appliedTextureID, expectedID);
        EXPECT_EQ(record->hotspot.x, expectedHotspot.x);
        EXPECT_EQ(record->hotspot.y, expectedHotspot.y);
        EXPECT_EQ(record->appliedHotspot.y, expectedHotspot.y);
        // Tells an untouched record from one that was rewritten with the same values.
        EXPECT_EQ(record->changed, c.installs);
        // The record may still hold this texture's id. The next pass destroys the record before it
        // sets a cursor, and the last record goes after the loop.
        Object::DestroyObject(texture);
    }
    Object::DestroyObject(earlier);
    DestroyCursorRecord();
}

// The fields an old build stored, under their names of that time.
struct OldPlayerSettings
{
    ColorRGBAf splashColor;
    core::string iPhoneBundleVersion;
    int32_t macFullscreenMode = 2;
    bool overrideIPodMusic = false;
    // The strings are the stored keys, and the upgrade depends on them: "iPhoneBundleVersion" ends
    // up in bundleVersion and "Override IPod Music" in muteOtherAudioSources. The members here may
    // be renamed freely, the strings may not.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(splashColor, "m_SplashScreenBackgroundColor");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
        transfer.Transfer(macFullscreenMode, "macFullscreenMode");
        transfer.Transfer(overrideIPodMusic, "Override IPod Music");
        transfer.Align();
    }
};

TEST_F(PlayerSettingsTest, OldStoredDataIsUpgradedOnReading)
{
    const ColorRGBAf chosen(0.5f, 0.25f, 0.125f, 1.0f);
    struct Case
    {
        int version;
        ColorRGBAf stored;
        ColorRGBAf expected;
        int32_t macMode;
        int32_t expectedMacMode;
    };
    // The old default splash colour is replaced by the new one in versions 11 and 12 but kept in
    // 13, where it counts as a choice. A different colour is kept in version 12 too. The Mac
    // fullscreen mode 0 of version 12 reads as 1, while 1, 2 and 3 pass unchanged.
    const Case cases[] = {
        {12, kOldSplashBackgroundColor, kDefaultSplashBackgroundColor, 0, 1},
        {13, kOldSplashBackgroundColor, kOldSplashBackgroundColor, 2, 2},
        {12, chosen, chosen, 1, 1},
        {11, kOldSplashBackgroundColor, kDefaultSplashBackgroundColor, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        OldPlayerSettings old;
        old.splashColor = c.stored;
        old.iPhoneBundleVersion = "2.5";
        old.macFullscreenMode = c.macMode;
        old.overrideIPodMusic = true;
        StoredRecord record;
        StoreOldRecord(old, "PlayerSettings", c.version, record);

        ObjectPtr<PlayerSettings> s = MakeObject<PlayerSettings>();
        // Reset comes before the read, so fields that the old record lacks already hold the
        // defaults checked at the end.
        s->Reset();
        ConvertRead(*s, record.tree, record.bytes);
        EXPECT_TRUE(SameColor(s->m_SplashScreen.m_SplashScreenBackgroundColor, c.expected));
        EXPECT_EQ(s->bundleVersion, "2.5");
        EXPECT_TRUE(s->muteOtherAudioSources);
        EXPECT_EQ(s->macFullscreenMode, c.expectedMacMode);
        // Fields the old data lacks keep their defaults, nested ones included.
        EXPECT_EQ(s->vrSettings.hololens.depthFormat, 1);
        EXPECT_EQ(s->accelerometerFrequency, 60);
        EXPECT_EQ(s->m_StackTraceTypes.size(), 6u);
    }
}
} // namespace
