// Atlases and the manager: lookup by tag, several matches, late binding
// through the scripts' request, registration binding waiting sprites,
// pruning, and the atlas's stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sprites/SpriteAtlas.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Drives a SpriteAtlasManager through lookup, request, registration and pruning, and takes an
// atlas through its stored form and back. A lookup without a match leaves the sprite waiting and
// its tags pending; Update passes pending tags to RecordRequest, and Register binds the sprites
// that wait. An atlas finds a sprite's packed data by the sprite's render data key, so MakeAtlas
// is given that key. The two globals outlive a single test, hence the reset in SetUp.
std::vector<std::string> g_Requests;
bool g_Listening = true;

// The result tells the manager whether the request was heard; false ends the round and brings the
// warning.
bool RecordRequest(const CoreString& tag, CoreString&)
{
    g_Requests.push_back(tag.c_str());
    return g_Listening;
}

// Each test gets its own manager with the recording request.
class SpriteAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Requests.clear();
        g_Listening = true;
        manager.SetRequestFunction(&RecordRequest);
    }
    // The caller must hold on to the returned pointer: the manager is given an instance id, which
    // doesn't keep the atlas alive.
    LivePtr<SpriteAtlas> MakeAtlas(const char* tag, const GuidAndLocalID& key, const PackedSpriteData& data)
    {
        LivePtr<SpriteAtlas> atlas = MakeLive<SpriteAtlas>();
        atlas->SetTag(tag);
        atlas->AddPackedSprite(key, data);
        return atlas;
    }
    // Sprites made with the default keyId share one key, so a single atlas entry can serve several
    // of them.
    LivePtr<Sprite> MakeSprite(std::initializer_list<const char*> tags, int64_t keyId = 5)
    {
        LivePtr<Sprite> sprite = MakeLive<Sprite>();
        sprite->SetName("hero");
        for (const char* t : tags)
            sprite->AddAtlasTag(t);
        GuidAndLocalID key;
        key.first.data[1] = 42;
        key.second = keyId;
        sprite->SetRenderDataKey(key);
        return sprite;
    }
    SpriteAtlasManager manager;
};

// x marks the data so a test can tell which atlas was bound: Packed(32) puts the rectangle at 32
// and uvTransform.y at 40, the middle of its 16 texels.
PackedSpriteData Packed(float x)
{
    PackedSpriteData d;
    d.textureRect = Rectf(x, 0, 16, 16);
    d.uvTransform = Vector4f(100, x + 8, 100, 8);
    d.settingsRaw = kSpriteSettingPacked | kSpriteSettingRectPacking;
    return d;
}
} // namespace

TEST_F(SpriteAtlasTest, SeveralMatchesWarnAndTakeTheLowestId)
{
    auto sprite = MakeSprite({"a", "b"});
    auto first = MakeAtlas("a", sprite->GetRenderDataKey(), Packed(1));
    auto second = MakeAtlas("b", sprite->GetRenderDataKey(), Packed(2));
    manager.Register(second->GetInstanceID());
    manager.Register(first->GetInstanceID());
    manager.Register(first->GetInstanceID());
    EXPECT_EQ(manager.GetAtlasesForTag("a")->size(), 1u) << "registered twice, listed once";
    // Worked out from the ids themselves, so the test doesn't depend on ids growing in creation
    // order.
    SpriteAtlas* low = first->GetInstanceID() < second->GetInstanceID() ? first.get() : second.get();
    // The chosen atlas's tag comes first and a comma follows each tag: "a,b," or "b,a,".
    const std::string listed = std::string(low->GetTag().c_str()) + "," + (low == first.get() ? "b" : "a") + ",";
    // The second pass shows that the warning is repeated on a later lookup, not given once.
    for (int i = 0; i < 2; ++i)
    {
        LogCapture log;
        EXPECT_EQ(manager.FindAtlasForSprite(sprite->GetInstanceID()), low);
        EXPECT_NE(
            log.Take().find("Sprite hero matches more than one atlases (" + listed + "). Default to first atlas."),
            std::string::npos)
            << log.Take();
    }
}

TEST_F(SpriteAtlasTest, LateBindingRequestsEachTagOnceAndRegistrationBinds)
{
    // Tags are given as b, a so that the sent order a, b can only come from sorting.
    auto sprite = MakeSprite({"b", "a"});
    auto other = MakeSprite({"a"});
    EXPECT_EQ(manager.FindAtlasForSprite(sprite->GetInstanceID()), nullptr);
    EXPECT_EQ(manager.FindAtlasForSprite(other->GetInstanceID()), nullptr) << "no second request for a waiting tag";
    EXPECT_EQ(manager.GetRequestedTags().size(), 2u);
    manager.Update();
    EXPECT_EQ(g_Requests, (std::vector<std::string>{"a", "b"})) << "sent sorted, once per frame step";
    EXPECT_TRUE(manager.GetRequestedTags().empty());
    manager.Update();
    EXPECT_EQ(g_Requests.size(), 2u);

    auto atlasB = MakeAtlas("b", sprite->GetRenderDataKey(), Packed(32));
    manager.Register(atlasB->GetInstanceID());
    EXPECT_EQ(sprite->GetAtlasID(), atlasB->GetInstanceID());
    EXPECT_EQ(sprite->GetRenderData().textureRect, Rectf(32, 0, 16, 16)) << "the packed data is copied";
    EXPECT_EQ(sprite->GetRenderData().uvTransform.y, 40.0f);
    EXPECT_TRUE(sprite->GetRenderData().AreUVsDirty());
    EXPECT_FALSE(manager.IsTagWaiting("b"));
    EXPECT_EQ(other->GetAtlasID(), 0);

    // Being bound through "b" doesn't stop the sprite from taking an atlas for its other tag: its
    // rectangle moves from 32 to 64, while `other` is bound for the first time.
    auto atlasA = MakeAtlas("a", sprite->GetRenderDataKey(), Packed(64));
    manager.Register(atlasA->GetInstanceID());
    EXPECT_EQ(sprite->GetAtlasID(), atlasA->GetInstanceID()) << "the last registration wins";
    EXPECT_EQ(sprite->GetRenderData().textureRect.x, 64.0f);
    EXPECT_EQ(other->GetAtlasID(), atlasA->GetInstanceID());
}

TEST_F(SpriteAtlasTest, UnheardRequestsWarnAndAreSentAgain)
{
    g_Listening = false;
    auto sprite = MakeSprite({"x", "y"});
    manager.FindAtlasForSprite(sprite->GetInstanceID());
    LogCapture log;
    manager.Update();
    EXPECT_EQ(g_Requests, (std::vector<std::string>{"x"})) << "the round stops at the first unheard tag";
    EXPECT_NE(log.Take().find("SpriteAtlasManager.atlasRequested wasn't listened to while x requested."),
              std::string::npos);
    // x went unheard and y was never sent, yet neither goes out now: unheard tags alone don't
    // start a new round.
    manager.Update();
    EXPECT_EQ(g_Requests.size(), 1u) << "nothing new pending";
    g_Listening = true;
    // A new tag starts the next round, which also takes in the tags left over, so x, y, z follow
    // the first x.
    auto late = MakeSprite({"z"});
    manager.FindAtlasForSprite(late->GetInstanceID());
    manager.Update();
    EXPECT_EQ(g_Requests, (std::vector<std::string>{"x", "x", "y", "z"}));
}

TEST_F(SpriteAtlasTest, DestroyedAtlasesArePrunedAtTheNextStep)
{
    auto sprite = MakeSprite({"t"});
    auto atlas = MakeAtlas("t", sprite->GetRenderDataKey(), Packed(0));
    manager.Register(atlas->GetInstanceID());
    // Destroys the atlas while its id is still listed; the lookup then yields null, and the tag's
    // entry stays until Update removes it.
    atlas.reset();
    EXPECT_EQ(manager.FindAtlasForSprite(sprite->GetInstanceID()), nullptr);
    ASSERT_NE(manager.GetAtlasesForTag("t"), nullptr);
    manager.Update();
    EXPECT_EQ(manager.GetAtlasesForTag("t"), nullptr);
}

TEST_F(SpriteAtlasTest, AwakeBindsThroughTheManagerOnlyWhenLoaded)
{
    auto sprite = MakeSprite({"ui"});
    auto atlas = MakeAtlas("ui", sprite->GetRenderDataKey(), Packed(8));
    // AwakeAfterLoad takes no manager and looks in the global one, so registering with the
    // fixture's manager would have no effect here.
    GetSpriteAtlasManager().Register(atlas->GetInstanceID());
    sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_EQ(sprite->GetAtlasID(), 0) << "created from code: no lookup";
    sprite->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_EQ(sprite->GetAtlasID(), atlas->GetInstanceID());
    EXPECT_EQ(sprite->GetRenderData().textureRect.x, 8.0f);
}

TEST(SpriteAtlasData, TableAndStoredForm)
{
    auto atlas = MakeObject<SpriteAtlas>();
    atlas->SetTag("items");
    for (int i = 0; i < 40; ++i)
    {
        GuidAndLocalID key;
        // Keys differ in both the guid and the local id: i = 17 gives 119 and 17, and its
        // rectangle starts at 17, which identifies the entry after loading.
        key.first.data[0] = uint32_t(i * 7);
        key.second = i;
        atlas->AddPackedSprite(key, Packed(float(i)));
    }
    const std::vector<uint8_t> bytes = WriteObject(*atlas);
    auto loaded = MakeObject<SpriteAtlas>();
    // The read must consume exactly what was written; a different count means the two directions
    // disagree on the layout.
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_STREQ(loaded->GetTag().c_str(), "items");
    EXPECT_EQ(loaded->GetPackedSpriteCount(), 40u);
    auto sprite = MakeObject<Sprite>();
    for (int i : {0, 17, 39})
    {
        GuidAndLocalID key;
        key.first.data[0] = uint32_t(i * 7);
        key.second = i;
        sprite->SetRenderDataKey(key);
        const PackedSpriteData* d = loaded->GetRenderData(*sprite);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(d->textureRect.x, float(i));
    }
    // Local ids in the table end at 39, so 1000 has no entry and the lookup must give null.
    GuidAndLocalID missing;
    missing.second = 1000;
    sprite->SetRenderDataKey(missing);
    EXPECT_EQ(loaded->GetRenderData(*sprite), nullptr);
}
