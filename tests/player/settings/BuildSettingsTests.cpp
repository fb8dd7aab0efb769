// Build settings: level names, scene lookups by name, path and index, the
// rendering-API order and the class hashes as read.
#include <gtest/gtest.h>

#include "engine/objects/TypeRegistry.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "tests/player/settings/SettingsTestSupport.h"

namespace
{
class BuildSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlayerTestClasses(); }
};

// Wakes the settings only after the list is filled, so anything prepared on load is built from all
// the scenes.
ObjectPtr<BuildSettings> WithScenes(std::initializer_list<const char*> scenes)
{
    ObjectPtr<BuildSettings> b = MakeObject<BuildSettings>();
    for (const char* s : scenes)
        b->scenes.emplace_back(s);
    b->AwakeAfterLoad(kAwakeAfterFileLoad);
    return b;
}

// The name is made from the index alone, whatever the scene is called. With three scenes 0 to 2
// are valid; 3 and -1 give an empty name, not an error.
TEST_F(BuildSettingsTest, LevelNamesFollowTheSceneList)
{
    ObjectPtr<BuildSettings> b = WithScenes({"Assets/A.orvex", "Assets/B.orvex", "Assets/C.orvex"});
    EXPECT_EQ(b->GetLevelName(0), "level0");
    EXPECT_EQ(b->GetLevelName(2), "level2");
    EXPECT_EQ(b->GetLevelName(3), "");
    EXPECT_EQ(b->GetLevelName(-1), "");
}

// Scenes 0 and 2 share the last component "title" apart from case, so the bare name reaches only
// the first, and "Other/Title" is needed to reach the other.
TEST_F(BuildSettingsTest, ScenesAreFoundByNameAndPath)
{
    ObjectPtr<BuildSettings> b =
        WithScenes({"Assets/Scenes/Title.orvex", "Assets/Main.orvex", "Assets/Other/title.orvex"});
    struct Case
    {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {
        {"title", 0}, // last component, no extension, any case; the first match wins
        {"TITLE", 0},
        {"Scenes/Title", 0},      // through the short path
        {"assets/main.orvex", 1}, // the full path
        {"Other/Title", 2},
        {"Main.orvex", -1}, // no "/": compared without the extension
        {"Main", 1},
        {"Scenes/Titl", -1}, // lengths must be equal
        {"", -1},
        {"Assets/Scenes/Title", -1}, // neither a full path nor a short one
    };
    for (const Case& c : cases)
        EXPECT_EQ(b->GetSceneIndex(c.name), c.index) << c.name;
}

// The short path drops a leading "Assets/" and a closing ".orvex", both in any case. The dot in
// "x.y" stays, as only that one extension is cut. The full path adds just the parts that are
// missing and keeps the spelling of those present.
TEST_F(BuildSettingsTest, ScenePathsAreShortenedAndCompleted)
{
    struct Case
    {
        const char* in;
        const char* shortPath;
        const char* fullPath;
    };
    const Case cases[] = {
        {"Assets/Scenes/Title.orvex", "Scenes/Title", "Assets/Scenes/Title.orvex"},
        {"Scenes/Title", "Scenes/Title", "Assets/Scenes/Title.orvex"},
        {"Assets/Main.ORVEX", "Main", "Assets/Main.ORVEX"},
        {"assets/x.y/Level", "x.y/Level", "assets/x.y/Level.orvex"},
        {"Title", "Title", "Assets/Title.orvex"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(BuildSettings::GetShortScenePath(c.in), c.shortPath) << c.in;
        EXPECT_EQ(BuildSettings::GetFullScenePath(c.in), c.fullPath) << c.in;
    }
}

// The stored values 16, 11 and 8 become 4, 3 and 2 in their stored order. Unknown values such as
// 99 are dropped, the limit cuts the length of the list, and a result left empty falls back to 2.
TEST_F(BuildSettingsTest, GraphicsApiListBecomesTheShellsOrder)
{
    struct Case
    {
        std::vector<int32_t> stored;
        int limit;
        std::vector<int> apis;
    };
    const Case cases[] = {
        {{16, 11, 8}, 3, {4, 3, 2}}, {{11, 99, 8}, 3, {3, 2}}, {{8, 11, 16}, 2, {2, 3}}, {{}, 3, {2}},
        {{1, 2, 3}, 3, {2}},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<BuildSettings> b = MakeObject<BuildSettings>();
        b->m_GraphicsAPIs = c.stored;
        EXPECT_EQ(b->GetShellRenderingAPIs(c.limit), c.apis);
    }
}

TEST_F(BuildSettingsTest, ReadingSortsClassHashesAndKeepsUnknownClassIds)
{
    ObjectPtr<BuildSettings> written = MakeObject<BuildSettings>();
    written->m_Version = "7.3.0f1";
    const TypeRecord* unknown = TypeRegistry::FindOrPlaceholderByClassID(999);
    // Deliberately unsorted, with one class twice and one entry without a class. The hashes run
    // 10, 9, 8, 7, so reading must give: no class, the settings class with 7 and then 10, and last
    // the class 999.
    const TypeRecord* order[] = {&BuildSettings::s_TypeRecord, unknown, nullptr, &BuildSettings::s_TypeRecord};
    for (int i = 0; i < 4; ++i)
    {
        ClassHashPair pair;
        pair.type = order[i];
        pair.hash = Hash128(static_cast<uint64_t>(10 - i), 0);
        written->runtimeClassHashes.push_back(pair);
    }
    std::vector<uint8_t> bytes = WriteObject(*written);
    // The plain read and the read that converts through a type tree must end in the same sorted
    // list.
    for (bool convertingRead : {false, true})
    {
        ObjectPtr<BuildSettings> read = MakeObject<BuildSettings>();
        if (convertingRead)
            ConvertRead(*read, BuildTree(*written), bytes);
        else
            ReadObject(*read, bytes);
        ASSERT_EQ(read->runtimeClassHashes.size(), 4u);
        EXPECT_EQ(read->runtimeClassHashes[0].type, nullptr);
        EXPECT_EQ(read->runtimeClassHashes[1].type, &BuildSettings::s_TypeRecord);
        EXPECT_EQ(read->runtimeClassHashes[1].hash, Hash128(7, 0)); // equal classes by hash
        EXPECT_EQ(read->runtimeClassHashes[3].type->classID, 999);
        // With two entries for one class the first in sorted order is returned, here the hash 7. A
        // class without an entry gives null.
        ASSERT_NE(read->FindClassHash(&BuildSettings::s_TypeRecord), nullptr);
        EXPECT_EQ(*read->FindClassHash(&BuildSettings::s_TypeRecord), Hash128(7, 0));
        EXPECT_EQ(read->FindClassHash(&QualitySettings::s_TypeRecord), nullptr);
        // Written back, the unknown class keeps its id.
        EXPECT_EQ(WriteObject(*read).size(), bytes.size());
    }
}
} // namespace
