// Quality settings: the default levels, the consistency clamps, the current
// level taken from the preference and applied, and the old stored layouts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/camera/lod/LODGroupManager.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/textures/Texture.h"
#include "tests/player/settings/SettingsTestSupport.h"

namespace
{
// Preferences served to the code under test. The map and s_Applied are globals because the reader
// is a plain function and the receivers are lambdas without captures; SetUp empties both.
std::map<std::string, int32_t> s_Preferences;
// Records what the receivers were last given. The -1 start values stand for "not delivered yet".
struct Applied
{
    int32_t anisotropic = -1, textureQuality = -1, maximumLOD = -1;
    float lodBias = -1.0f;
} s_Applied;

// A missing key gives back the caller's default, so a test can tell "no preference" from a stored
// 0.
int32_t ReadPreference(const char* key, int32_t defaultValue)
{
    auto it = s_Preferences.find(key);
    return it == s_Preferences.end() ? defaultValue : it->second;
}

// Replaces the preference reader and the four level receivers for the length of a test, so that
// applying a level writes to s_Applied and leaves the engine's texture and level-of-detail state
// alone.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        s_Preferences.clear();
        s_Applied = Applied();
        SetQualityPreferenceReader(ReadPreference);
        QualityLevelReceivers receivers;
        receivers.setAnisotropicFilteringMode = [](int32_t v) { s_Applied.anisotropic = v; };
        receivers.setTextureQuality = [](int32_t v) { s_Applied.textureQuality = v; };
        receivers.setLODBias = [](float v) { s_Applied.lodBias = v; };
        receivers.setMaximumLODLevel = [](int32_t v) { s_Applied.maximumLOD = v; };
        SetQualityLevelReceivers(receivers);
    }
    void TearDown() override
    {
        // Both hooks are process-wide. The engine's receivers have to be back in place for
        // QualityLevelTest, which runs without this fixture and expects a level to reach the real
        // systems.
        SetQualityPreferenceReader(nullptr);
        SetQualityLevelReceivers(GetEngineQualityLevelReceivers());
    }
};

TEST_F(QualitySettingsTest, ResetInstallsTheSixDefaultLevels)
{
    ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
    q->Reset();
    ASSERT_EQ(q->m_QualitySettings.size(), 6u);
    // After Reset the current level is the last of the six, "Ultra".
    EXPECT_EQ(q->GetCurrentIndex(), 5);
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    const int32_t cascades[] = {1, 1, 1, 2, 2, 4};
    const float lodBias[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    // Each level has four times the budget of the one before: 4, 16, 64, up to 4096.
    const int32_t budget[] = {4, 16, 64, 256, 1024, 4096};
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& level = q->m_QualitySettings[i];
        EXPECT_EQ(level.name, names[i]);
        EXPECT_EQ(level.shadowCascades, cascades[i]);
        EXPECT_EQ(level.lodBias, lodBias[i]);
        EXPECT_EQ(level.particleRaycastBudget, budget[i]);
        // Compared exactly: the stored value must be the very float that 1.0f / 3.0f gives, and a
        // rounded 0.333 would fail.
        EXPECT_EQ(level.shadowCascade2Split, 1.0f / 3.0f);
        EXPECT_EQ(level.shadowCascade4Split.y, 0.2f);
    }
    EXPECT_EQ(q->m_QualitySettings[0].textureQuality, 1);
    EXPECT_EQ(q->m_QualitySettings[3].antiAliasing, 0);
    EXPECT_EQ(q->m_QualitySettings[4].antiAliasing, 2);
    EXPECT_TRUE(q->m_QualitySettings[3].realtimeReflectionProbes);
    EXPECT_FALSE(q->m_QualitySettings[3].softParticles);
}

TEST_F(QualitySettingsTest, ConsistencyCheckClampsEveryLevel)
{
    struct Case
    {
        int32_t antiAliasing, cascades, blendWeights;
        float lodBias;
        int32_t expectedAntiAliasing, expectedCascades, expectedBlendWeights;
        float expectedLodBias;
    };
    // Counts are rounded down to a supported step and not to the nearest one. Anti-aliasing goes
    // to 0, 2, 4 or 8, so 1 gives 0, 3 gives 2, 6 gives 4 and 16 gives 8. Cascades and blend
    // weights go to 1, 2 or 4, so 0 gives 1, 3 gives 2 and 9 gives 4. The LOD bias has a floor of
    // 0.01, which 0.02 passes unchanged.
    const Case cases[] = {
        {3, 3, 3, 0.0f, 2, 2, 2, 0.01f},  {6, 0, 0, 0.01f, 4, 1, 1, 0.01f}, {16, 9, 9, 0.5f, 8, 4, 4, 0.5f},
        {1, 2, 4, -2.0f, 0, 2, 4, 0.01f}, {8, 4, 1, 0.02f, 8, 4, 1, 0.02f},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
        QualitySetting level;
        level.antiAliasing = c.antiAliasing;
        level.shadowCascades = c.cascades;
        level.blendWeights = c.blendWeights;
        level.lodBias = c.lodBias;
        // These four are out of range in the same way for each row: shadows 7 is capped at 2,
        // texture quality -4 is raised to 0, maximum LOD 12 is capped at 7 and distance -1 is
        // raised to 0.
        level.shadows = 7;
        level.textureQuality = -4;
        level.maximumLODLevel = 12;
        level.shadowDistance = -1.0f;
        // The list takes a copy, so the corrected values have to be read back from the list and
        // not from the local level.
        q->m_QualitySettings = {level};
        q->CheckConsistency();
        const QualitySetting& out = q->m_QualitySettings[0];
        EXPECT_EQ(out.antiAliasing, c.expectedAntiAliasing) << c.antiAliasing;
        EXPECT_EQ(out.shadowCascades, c.expectedCascades) << c.cascades;
        EXPECT_EQ(out.blendWeights, c.expectedBlendWeights) << c.blendWeights;
        EXPECT_EQ(out.lodBias, c.expectedLodBias) << c.lodBias;
        EXPECT_EQ(out.shadows, 2);
        EXPECT_EQ(out.textureQuality, 0);
        EXPECT_EQ(out.maximumLODLevel, 7);
        EXPECT_EQ(out.shadowDistance, 0.0f);
    }

    // An empty list becomes one "High" level.
    ObjectPtr<QualitySettings> empty = MakeObject<QualitySettings>();
    // Index 4 would point past the single level that the check creates, so it has to drop to 0
    // along with it.
    empty->m_CurrentQuality = 4;
    empty->CheckConsistency();
    ASSERT_EQ(empty->m_QualitySettings.size(), 1u);
    EXPECT_EQ(empty->m_QualitySettings[0].name, "High");
    EXPECT_EQ(empty->m_QualitySettings[0].shadowDistance, 40.0f);
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, CurrentLevelComesFromThePreferenceAndIsApplied)
{
    // Without a preference the stored index 5 is limited to the last of three levels, 2. A
    // preference replaces the stored index and is limited in the same way: 7 gives 2, -1 gives 0,
    // and 1 is taken as it is.
    struct Case
    {
        bool hasPreference;
        int32_t preference;
        int32_t expected;
    };
    // Three levels stored with current level 5.
    for (const Case& c : {Case{false, 0, 2}, Case{true, 7, 2}, Case{true, -1, 0}, Case{true, 1, 1}})
    {
        s_Preferences.clear();
        // The key is left out entirely when there is no preference. Storing the row's 0 instead
        // would select level 0 and hide the fallback to the stored index.
        if (c.hasPreference)
            s_Preferences[QualitySettings::kPreferenceKey] = c.preference;
        ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
        q->m_QualitySettings = QualitySettings::MakeDefaultLevels();
        q->m_QualitySettings.resize(3);
        q->m_CurrentQuality = 5;
        // Prepares both sides of the floor. The expected level asks for maximum LOD 1; a stripped
        // level of 0 leaves the applied value at 1, and a stripped level of 2 raises it to 2.
        q->m_QualitySettings[c.expected].maximumLODLevel = 1;
        q->m_StrippedMaximumLODLevel = c.expected == 1 ? 0 : 2;
        // Awakening does the whole job: it reads the preference, settles the index and hands that
        // level's values to the receivers.
        q->AwakeAfterLoad(kAwakeAfterFileLoad);
        EXPECT_EQ(q->GetCurrentIndex(), c.expected) << c.preference;
        const QualitySetting& level = q->GetCurrent();
        EXPECT_EQ(s_Applied.anisotropic, level.anisotropicTextures);
        EXPECT_EQ(s_Applied.textureQuality, level.textureQuality);
        EXPECT_EQ(s_Applied.lodBias, level.lodBias);
        // The stripped level is a floor for the applied maximum.
        EXPECT_EQ(s_Applied.maximumLOD, c.expected == 1 ? 1 : 2);
    }
}

// No receivers of the test's own: the level reaches the engine's texture
// system and level-of-detail manager.
TEST(QualityLevelTest, ALoadedLevelReachesTheTextureAndLevelOfDetailSystems)
{
    // This test does not use the fixture, so it has to register the classes itself.
    RegisterPlayerTestClasses();
    // The manager is created only if none exists, and only a manager created here is removed at
    // the end, so one set up elsewhere survives.
    const bool ownsLODManager = GetLODGroupManager() == nullptr;
    if (ownsLODManager)
        InitializeLODGroupManager();
    LODGroupManager* lod = GetLODGroupManager();
    ASSERT_NE(lod, nullptr);
    // Both values are engine-wide and are about to be overwritten; they are put back after the
    // checks.
    const int32_t anisoBefore = gAnisoMode;
    const int32_t qualityBefore = Texture::GetTextureQuality();

    ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
    q->m_QualitySettings = QualitySettings::MakeDefaultLevels();
    // With a single level the limited index can only be 0, so a stored preference cannot change
    // which level is applied.
    q->m_QualitySettings.resize(1);
    QualitySetting& level = q->m_QualitySettings[0];
    level.anisotropicTextures = 2;
    level.textureQuality = 1;
    level.lodBias = 0.4f;
    level.maximumLODLevel = 1;
    // Higher than the level's own maximum of 1, so the manager must end up with 2.
    q->m_StrippedMaximumLODLevel = 2;
    q->m_CurrentQuality = 0;
    q->AwakeAfterLoad(kAwakeAfterFileLoad);

    EXPECT_EQ(gAnisoMode, 2);
    EXPECT_EQ(Texture::GetTextureQuality(), 1);
    EXPECT_FLOAT_EQ(lod->lodBias, 0.4f);
    EXPECT_EQ(lod->maximumLODLevel, 2) << "the stripped maximum is the floor";

    Texture::SetAnisotropicFilteringMode(anisoBefore);
    Texture::SetTextureQuality(qualityBefore, true);
    if (ownsLODManager)
        CleanupLODGroupManager();
}

TEST_F(QualitySettingsTest, ShadowDistanceOfTheCurrentLevel)
{
    ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
    q->Reset();
    // Set directly, without awakening: the getter and setter work on whichever level the index
    // names at the time of the call. Level 3 is "High", with a default distance of 40.
    q->m_CurrentQuality = 3;
    EXPECT_EQ(q->GetShadowDistance(), 40.0f);
    q->SetShadowDistance(-5.0f);
    // Looks into the list itself to show that the setter changed the stored level and had already
    // raised -5 to 0, rather than leaving that to the getter.
    EXPECT_EQ(q->m_QualitySettings[3].shadowDistance, 0.0f);
    q->SetShadowDistance(12.5f);
    EXPECT_EQ(q->GetShadowDistance(), 12.5f);
}

// A level as version 1 stored it: vertical sync was a switch.
struct OldLevel
{
    core::string name;
    bool syncToVBL = false;
    int32_t pixelLightCount = 0;
    // The stored type name is that of the present class, so the old record is read as an earlier
    // QualitySetting.
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // This is the version of a single level. The settings object around it has its own, the 5
        // given to StoreOldRecord.
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
};

// Already uses the list form with the present keys, so only the levels inside it need upgrading.
struct OldListLayout
{
    int32_t current = 0;
    std::vector<OldLevel> levels;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
    }
};

TEST_F(QualitySettingsTest, VersionOneLevelsTurnTheirSyncSwitchIntoACount)
{
    OldListLayout old;
    old.current = 1;
    old.levels.resize(2);
    // "A" has the switch on and must get a sync count of 1; "B" leaves it off and must get 0. "B"
    // also carries a pixel light count of 3, to show that unrelated fields come through.
    old.levels[0].name = "A";
    old.levels[0].syncToVBL = true;
    old.levels[1].name = "B";
    old.levels[1].pixelLightCount = 3;
    StoredRecord record;
    StoreOldRecord(old, "QualitySettings", 5, record);
    ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
    // Puts six levels into the object first. Finding two afterwards shows that the stored list
    // replaced them and was not merged in.
    q->Reset();
    ConvertRead(*q, record.tree, record.bytes);
    ASSERT_EQ(q->m_QualitySettings.size(), 2u);
    EXPECT_EQ(q->m_QualitySettings[0].vSyncCount, 1);
    EXPECT_EQ(q->m_QualitySettings[1].vSyncCount, 0);
    EXPECT_EQ(q->m_QualitySettings[1].pixelLightCount, 3);
    EXPECT_EQ(q->m_QualitySettings[1].name, "B");
    EXPECT_EQ(q->GetCurrentIndex(), 1);
}

// Before the list, six fixed levels were stored by name; their records had
// no name of their own.
struct UnnamedLevel
{
    int32_t pixelLightCount = 0;
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pixelLightCount, "pixelLightCount");
    }
};
// Each level is a separate field whose key is its old name. The keys differ from today's level
// names, so "Fastest" has to be matched to the first level, now "Very Low", and so on by position.
struct NamedLevelsLayout
{
    UnnamedLevel levels[6];
    // Leaves the mobile field out of the record altogether, which is different from storing some
    // default value.
    bool storeMobile = true;
    int32_t mobile = 4;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], kNames[i]);
        if (storeMobile)
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
    }
};

TEST_F(QualitySettingsTest, NamedLevelsOfOldDataBecomeTheList)
{
    struct Case
    {
        int version;
        bool storeMobile;
        int32_t expectedCurrent;
        int32_t expectedProjection;
    };
    // Version 3 stores a mobile level of 4, which becomes the current index; version 2 has no such
    // field and ends at 2. The shadow projection also follows the version: 1 for version 3 and 0
    // for version 2.
    for (const Case& c : {Case{3, true, 4, 1}, Case{2, false, 2, 0}})
    {
        SCOPED_TRACE(c.version);
        NamedLevelsLayout old;
        old.storeMobile = c.storeMobile;
        // The values 10 to 15 differ, so a level that landed in the wrong place would show: "Good"
        // is field 3 and must bring 13 to list entry 3.
        for (int i = 0; i < 6; ++i)
            old.levels[i].pixelLightCount = 10 + i;
        StoredRecord record;
        StoreOldRecord(old, "QualitySettings", c.version, record);
        ObjectPtr<QualitySettings> q = MakeObject<QualitySettings>();
        // No Reset comes before this read, unlike in the version 1 test, so the six levels do not
        // come from there.
        ConvertRead(*q, record.tree, record.bytes);
        ASSERT_EQ(q->m_QualitySettings.size(), 6u);
        EXPECT_EQ(q->GetCurrentIndex(), c.expectedCurrent);
        // The old records hold nothing but a pixel light count. Name and shadow distance therefore
        // have to come from the default level at the same position.
        const std::vector<QualitySetting> defaults = QualitySettings::MakeDefaultLevels();
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(q->m_QualitySettings[i].name, defaults[i].name);
            EXPECT_EQ(q->m_QualitySettings[i].pixelLightCount, 10 + i);
            EXPECT_EQ(q->m_QualitySettings[i].shadowDistance, defaults[i].shadowDistance);
            EXPECT_EQ(q->m_QualitySettings[i].shadowProjection, c.expectedProjection);
        }
    }
}
} // namespace
