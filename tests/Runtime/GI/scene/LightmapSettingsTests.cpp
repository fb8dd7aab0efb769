// The scenes' lightmap settings: appending and removing lightmaps by scene
// with the limit, the snapshot render passes hold, the index moves of
// additive loads and unloads, the copy on an active-scene change, the
// stored form and the upgrades of older versions.
#include <gtest/gtest.h>

#include "Runtime/GI/scene/LightmapSettings.h"
#include "engine/loading/SceneRecord.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Older stored settings: the fields whose names or meaning changed.
struct OldStored
{
    // The defaults describe settings whose form needs little upgrading: version 11, mode 1 and GI
    // version 2, with none of the optional fields. A case changes just the members it is about, so
    // the rest of the written data stays the same between cases.
    int version = 11;
    int32_t mode = 1;
    // Each with-flag decides whether the field after it is written at all. An absent field and a
    // stored false can upgrade differently: with GI version 1, a stored dynamicEnv of false gives
    // environment mode 1, while no field at all gives 0.
    bool withShadowMaskMode = false;
    int32_t shadowMaskMode = 0;
    bool withUseShadowMask = false;
    bool useShadowMask = false;
    int giVersion = 2;
    bool withDynamicEnv = false;
    bool dynamicEnv = false;
    InstanceID indirect = 0;
};
// The Transfer functions below have no parameter for the case being tested, so they read it from
// here. Set it before an old object is written and leave it alone until the type tree has been
// built; the fields depend on it, and a change between the two steps would make the tree describe
// other bytes than those written.
OldStored g_Old;

struct OldLightmapData
{
    InstanceID lightmap = 0;
    // Written as m_IndirectLightmap. The version 1 test expects this id to arrive in the
    // m_DirLightmap of the upgraded entry.
    InstanceID indirect = 0;
};
struct OldGISettings
{
    // Written in all upgrade cases and expected back unchanged, which shows that the nested GI
    // structure was still found and read after the differing fields in front of it.
    float bounce = 2.0f;
};
} // namespace

template <> struct SerializeTraits<OldLightmapData>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> static void Transfer(OldLightmapData& data, TransferFunction& transfer)
    {
        // The entry's own version stays at 1 whatever g_Old.version says; the settings' version is
        // set separately on the enclosing object.
        transfer.SetVersion(1);
        // The references are locals made from the plain ids and are not copied back into data, so
        // this form serves for writing old data, not for reading it.
        PPtr<Texture2D> lightmap(data.lightmap), indirect(data.indirect);
        transfer.Transfer(lightmap, "m_Lightmap");
        transfer.Transfer(indirect, "m_IndirectLightmap");
    }
};
template <> struct SerializeTraits<OldGISettings>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction> static void Transfer(OldGISettings& data, TransferFunction& transfer)
    {
        // The nested structure carries its own version, so a case can pair current settings (11)
        // with old GI settings (1) and test that upgrade alone.
        transfer.SetVersion(g_Old.giVersion);
        transfer.Transfer(data.bounce, "m_BounceScale");
        // The flag's value comes from g_Old, not from data, because OldGISettings holds nothing
        // but the bounce scale.
        if (g_Old.withDynamicEnv)
            transfer.Transfer(g_Old.dynamicEnv, "m_DynamicEnv");
        // The optional flag is a single byte, so the structure is padded to keep what follows
        // aligned. Without the flag the float already ends on a boundary.
        transfer.Align();
    }
};

namespace
{
// Writes data under the class and field names of LightmapSettings, but in the shape chosen by
// g_Old. The tests turn one instance into bytes and a type tree, then let the real class read both
// through ConvertRead, so no stored sample files are needed.
class OldLightmapSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OldLightmapSettings, LevelGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    OldLightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(g_Old.version);
        // The array is built anew at each transfer and has exactly one entry, with no main
        // lightmap and the indirect id of the case. That single entry is what the version 1 test
        // finds again.
        dynamic_array<OldLightmapData> lightmaps;
        lightmaps.push_back(OldLightmapData{0, g_Old.indirect});
        transfer.Transfer(lightmaps, "m_Lightmaps", kAlignAfter);
        transfer.Transfer(g_Old.mode, "m_LightmapsMode");
        // Of the cases below, one version 9 case writes this field and the other leaves it out;
        // the first must end with the shadow mask on and the second with it off.
        if (g_Old.withShadowMaskMode)
            transfer.Transfer(g_Old.shadowMaskMode, "m_ShadowMaskMode");
        if (g_Old.withUseShadowMask)
            transfer.Transfer(g_Old.useShadowMask, "m_UseShadowMask");
        // The one-byte flag above may have left the stream off a boundary, and the GI structure
        // that follows begins with a float.
        transfer.Align();
        OldGISettings gi;
        transfer.Transfer(gi, "m_GISettings");
    }
};
} // namespace

// The registered name is that of the real class, not of the C++ class, so the tree built from this
// object carries the name of the settings it stands in for.
ORVEX_DEFINE_OBJECT_CLASS(OldLightmapSettings, "LightmapSettings", "", 911, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldLightmapSettings)

namespace
{
// Reset gives the settings their default values, and some tests rely on them: the version 10 case
// without the old flag expects the shadow mask to be on afterwards, which can come from nothing
// but these defaults.
ObjectPtr<LightmapSettings> FreshSettings()
{
    ObjectPtr<LightmapSettings> s = MakeObject<LightmapSettings>();
    s->Reset();
    return s;
}

// Objects that live in the id map, so references to them resolve.
struct DestroyLive
{
    // A plain delete would bypass the engine's own destruction, so the smart pointer hands the
    // object to DestroyObjectWithChecks instead.
    void operator()(Object* o) const { DestroyObjectWithChecks(o); }
};
template <typename T> using LivePtr = std::unique_ptr<T, DestroyLive>;
template <typename T> LivePtr<T> Live()
{
    return LivePtr<T>(CreateObjectFromCode<T>());
}

// The entries refer to no textures. The tests that use them look at counts, ranges and index
// moves, where the content of an entry does not matter.
dynamic_array<LightmapData> Lightmaps(int count)
{
    dynamic_array<LightmapData> out;
    out.resize_initialized(size_t(count), LightmapData());
    return out;
}

TEST(LightmapSettings, AppendKeepsWithinTheLimit)
{
    ObjectPtr<LightmapSettings> s = FreshSettings();
    // 65523 leaves room for exactly ten more: 65523 + 10 = 65533 is accepted, and one further
    // lightmap is refused. The highest index is then 65532, below the values 0xFFFE and 0xFFFF
    // that stand for no lightmap on a renderer.
    s->AppendLightmaps(1, Lightmaps(65523));
    LogCapture log;
    s->AppendLightmaps(2, Lightmaps(10));
    EXPECT_EQ(s->GetLightmaps().size(), 65533u);
    EXPECT_TRUE(log.messages.empty());
    s->AppendLightmaps(3, Lightmaps(1));
    EXPECT_EQ(s->GetLightmaps().size(), 65533u);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. ");
    // The refused append for scene 3 must leave no range behind either, otherwise a later removal
    // of that scene would shift indices for lightmaps that were not added.
    ASSERT_EQ(s->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(s->GetLightmapSceneRanges()[1].first, 65523);
    EXPECT_EQ(s->GetLightmapSceneRanges()[1].count, 10);
}

TEST(LightmapSettings, ElevenPastTheHeldCountAreRefusedWhole)
{
    ObjectPtr<LightmapSettings> s = FreshSettings();
    s->AppendLightmaps(1, Lightmaps(65523));
    LogCapture log;
    // 65523 + 11 = 65534 is one over the limit. The ten that would still fit are not added: a
    // scene gets all of its lightmaps or none, since its renderers' indices count on the full
    // block.
    s->AppendLightmaps(2, Lightmaps(11));
    EXPECT_EQ(s->GetLightmaps().size(), 65523u);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Can't append 11 lightmaps, since that would exceed the 65533 lightmaps limit. ");
    EXPECT_EQ(s->GetLightmapSceneRanges().size(), 1u);
}

TEST(LightmapSettings, RemovingAScenesLightmapsAnswersTheMove)
{
    ObjectPtr<LightmapSettings> s = FreshSettings();
    s->AppendLightmaps(1, Lightmaps(2));
    s->AppendLightmaps(2, Lightmaps(0)); // adds no range
    s->AppendLightmaps(3, Lightmaps(3));
    s->AppendLightmaps(4, Lightmaps(1));
    ASSERT_EQ(s->GetLightmapSceneRanges().size(), 3u);
    // Scene 2 appended nothing and so has no range; removing it is harmless and answers that no
    // index has to move.
    EXPECT_EQ(s->RemoveLightmapsForScene(2), kNoIndexShift);
    // Scene 3 held lightmaps 2 to 4: indices from 5 move down by 3.
    IndexShift shift = s->RemoveLightmapsForScene(3);
    // The threshold is the first index after the removed block, 2 + 3 = 5, and the delta is minus
    // its size. The caller applies both to the renderers, while the ranges inside the settings are
    // already moved: scene 4 goes from 5 to 2.
    EXPECT_EQ(shift.threshold, 5);
    EXPECT_EQ(shift.delta, -3);
    EXPECT_EQ(s->GetLightmaps().size(), 3u);
    ASSERT_EQ(s->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(s->GetLightmapSceneRanges()[1].sceneHandle, 4);
    EXPECT_EQ(s->GetLightmapSceneRanges()[1].first, 2);
    // The last scene moves nothing.
    EXPECT_EQ(s->RemoveLightmapsForScene(4), kNoIndexShift);
    EXPECT_EQ(s->GetLightmaps().size(), 2u);
}

TEST(LightmapSettings, TexturesAndTheSnapshotAPassHolds)
{
    LivePtr<Texture2D> texture = Live<Texture2D>();
    ObjectPtr<LightmapSettings> s = FreshSettings();
    dynamic_array<LightmapData> one;
    // The second id is left at 0 to test the fallback texture, and the third is set so that
    // hasShadowMasks becomes true.
    one.push_back(LightmapData{texture->GetInstanceID(), 0, texture->GetInstanceID()});
    s->AppendLightmaps(1, one);
    // Acquiring takes a reference that the holder must give back with Release. The table may be
    // read until then, even if the settings change meanwhile.
    SharedLightmapSettingsData* held = s->AcquireSharedData();
    ASSERT_EQ(held->bakedCount, 1);
    EXPECT_EQ(held->baked[0].lightmap, texture->GetTextureID());
    // A reference that does not resolve reads as the black texture.
    EXPECT_EQ(held->baked[0].dirLightmap, GetBlackTextureID());
    EXPECT_TRUE(held->hasShadowMasks);
    // The main thread appends: the pass keeps its table.
    s->AppendLightmaps(2, Lightmaps(2));
    EXPECT_EQ(held->bakedCount, 1);
    // The append has to produce a new table instead of changing the held one. The old table is
    // still held here, so the differing addresses are meaningful; had it been released first, its
    // memory might have been used again.
    SharedLightmapSettingsData* now = s->AcquireSharedData();
    EXPECT_NE(now, held);
    EXPECT_EQ(now->bakedCount, 3);
    // The two appended entries have no shadow mask, so one entry with a mask is enough to set this
    // for the whole table.
    EXPECT_TRUE(now->hasShadowMasks);
    held->Release();
    now->Release();
    LightmapTextureIDs realtime[2] = {{TextureID{21}, {}, {}}, {TextureID{22}, {}, {}}};
    s->SetRealtimeLightmapTextureIDs(realtime, 2);
    SharedLightmapSettingsData* third = s->AcquireSharedData();
    EXPECT_EQ(third->realtimeCount, 2);
    EXPECT_EQ(third->realtime[1].lightmap, TextureID{22});
    third->Release();
    // A null pointer with a count of 0 clears the real-time table; the next snapshot shows it
    // empty.
    s->SetRealtimeLightmapTextureIDs(nullptr, 0);
    third = s->AcquireSharedData();
    EXPECT_EQ(third->realtimeCount, 0);
    third->Release();
}

TEST(LightmapSettings, DecodeValues)
{
    ObjectPtr<LightmapSettings> s = FreshSettings();
    // No lightmap: the plain usage mode decodes at 1; the real-time output
    // decodes RGBM at 5 with the gamma exponent 1/2.2 in gamma space.
    EXPECT_FLOAT_EQ(s->GetLightmapDecodeValues().x, 1.0f);
    Vector4f realtime = s->GetRealtimeLightmapDecodeValues();
    EXPECT_FLOAT_EQ(realtime.x, 5.0f);
    EXPECT_FLOAT_EQ(realtime.y, 0.4545454f);
    // The query is static and shared by all settings, so it is set back to null after the check;
    // otherwise later tests would also see an RGB9e5 output and decode at 1 instead of 5.
    LightmapSettings::SetRGB9e5OutputQuery([] { return true; });
    EXPECT_FLOAT_EQ(s->GetRealtimeLightmapDecodeValues().x, 1.0f);
    LightmapSettings::SetRGB9e5OutputQuery(nullptr);
    // The first lightmap's usage mode decides: RGBM (2) at 5 and
    // double-LDR (1) at 2 in gamma space.
    LivePtr<Texture2D> texture = Live<Texture2D>();
    dynamic_array<LightmapData> one;
    one.push_back(LightmapData{texture->GetInstanceID(), 0, 0});
    s->SetLightmaps(one);
    // The usage mode changes after the lightmap was handed over, with no further call on the
    // settings. The decode values must therefore follow the texture's present mode, not one
    // remembered in SetLightmaps.
    texture->SetUsageMode(2);
    EXPECT_FLOAT_EQ(s->GetLightmapDecodeValues().x, 5.0f);
    texture->SetUsageMode(1);
    EXPECT_FLOAT_EQ(s->GetLightmapDecodeValues().x, 2.0f);
}

// Provides an active settings instance and real renderers for the static scene-event functions.
// Those functions are not given the active settings, so the fixture registers them as the game
// manager.
class LightmapSceneEvents : public gitest::LightFixture
{
protected:
    void SetUp() override
    {
        m_Active = Live<LightmapSettings>();
        SetGameManager(kManagerLightmapSettings, m_Active.get());
    }
    void TearDown() override
    {
        // The registration is cleared before m_Active is destroyed, so the manager table does not
        // keep a pointer to a dead object.
        SetGameManager(kManagerLightmapSettings, nullptr);
        gitest::LightFixture::TearDown();
        m_Active.reset();
    }
    // Takes the two raw 16-bit indices as a loaded scene would hold them, including 0xFFFE and
    // 0xFFFF for none. The caller gets a plain pointer and does not destroy the renderer.
    MeshRenderer* MakeRenderer(uint16_t baked, uint16_t realtime)
    {
        GameObject* go = MakeObject("lit", Vector3f{0, 0, 0});
        auto* r = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetLightmapIndex(baked);
        r->SetLightmapIndexDynamic(realtime);
        return r;
    }
    // Appends one system with one renderer and one atlas. It adds no scene range, so a test that
    // needs one makes it with ResetSceneRanges or AddSceneRange. As each call adds one atlas,
    // callers pass atlas numbers counting up from 0 to keep them in step.
    static void AddSystem(EnlightenSceneMapping& m, int32_t atlas, InstanceID renderer)
    {
        EnlightenSystemInformation s;
        // Both cross links are taken from the array sizes before the pushes: the system points at
        // the renderer about to be added, and the renderer at the system about to be added.
        // Pushing earlier would make them point one past their target.
        s.rendererIndex = uint32_t(m.m_Renderers.size());
        s.rendererSize = 1;
        s.atlasIndex = atlas;
        s.inputSystemHash = Hash128(uint64_t(renderer), 1);
        EnlightenRendererInformation r;
        r.renderer = renderer;
        r.systemId = int32_t(m.m_Systems.size());
        m.m_Renderers.push_back(r);
        m.m_Systems.push_back(s);
        EnlightenSystemAtlasInformation a;
        a.firstSystemId = r.systemId;
        m.m_SystemAtlases.push_back(a);
    }
    LivePtr<LightmapSettings> m_Active;
};

TEST_F(LightmapSceneEvents, AdditiveLoadMovesTheNewRenderersPastTheHeldOnes)
{
    // The active scene holds 3 lightmaps and 2 atlases.
    m_Active->AppendLightmaps(1, Lightmaps(3));
    AddSystem(m_Active->GetEnlightenSceneMapping(), 0, 500);
    AddSystem(m_Active->GetEnlightenSceneMapping(), 1, 501);
    // Both systems added so far are put down to scene 1, so the loaded scene's system must get a
    // second range, found at index 1 below.
    m_Active->GetEnlightenSceneMapping().ResetSceneRanges(1);
    // The loaded scene: 2 lightmaps, 1 system, in the other lightmaps mode.
    LivePtr<LightmapSettings> loaded = Live<LightmapSettings>();
    loaded->SetLightmaps(Lightmaps(2));
    loaded->SetLightmapsMode(kLightmapsModeNonDirectional);
    AddSystem(loaded->GetEnlightenSceneMapping(), 0, 600);
    MeshRenderer* lit = MakeRenderer(1, 0);
    // These values mean no lightmap. Adding the offsets to them would wrap round or yield an index
    // that looks real, so the load must leave them as they are.
    MeshRenderer* unlit = MakeRenderer(0xFFFE, 0xFFFF);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // The queue carries the loaded scene's settings together with its renderers; from it the load
    // takes both the lightmaps to append and the indices to move.
    queue.Add(*loaded);
    queue.Add(*lit);
    queue.Add(*unlit);
    LogCapture log;
    LightmapSettings::OnSceneLoaded(2, queue, 1);
    // The baked index moves by the 3 lightmaps already held, 1 + 3 = 4, and the real-time index by
    // the 2 atlases already held, 0 + 2 = 2. The two offsets are independent.
    EXPECT_EQ(lit->GetLightmapIndex(), 4);
    EXPECT_EQ(lit->GetLightmapIndexDynamic(), 2);
    EXPECT_EQ(unlit->GetLightmapIndex(), 0xFFFE);
    EXPECT_EQ(unlit->GetLightmapIndexDynamic(), 0xFFFF);
    EXPECT_EQ(m_Active->GetLightmaps().size(), 5u);
    ASSERT_EQ(m_Active->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(m_Active->GetLightmapSceneRanges()[1].first, 3);
    const EnlightenSceneMapping& mapping = m_Active->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.m_Systems.size(), 3u);
    // The system's own atlas index moves by the same 2 as the renderer's real-time index; if they
    // differed, the renderer would sample another system's atlas.
    EXPECT_EQ(mapping.m_Systems[2].atlasIndex, 2);
    EXPECT_EQ(mapping.FindSceneRange(2), 1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "The loaded level has a different lightmaps mode than the current one. Current: "
                               "Directional. Loaded: Non-Directional. Will use: Directional.");
    EXPECT_EQ(m_Active->GetLightmapsMode(), kLightmapsModeDirectional);
}

TEST_F(LightmapSceneEvents, FirstLitSceneIntoAnEmptyActiveOneMovesNothing)
{
    LivePtr<LightmapSettings> loaded = Live<LightmapSettings>();
    loaded->SetLightmaps(Lightmaps(2));
    MeshRenderer* lit = MakeRenderer(1, 0xFFFF);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(*lit);
    LightmapSettings::OnSceneLoaded(7, queue, 5);
    // The active instance held nothing, so the offset is 0 and index 1 still names the second of
    // the loaded lightmaps.
    EXPECT_EQ(lit->GetLightmapIndex(), 1);
    ASSERT_EQ(m_Active->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(m_Active->GetLightmapSceneRanges()[0].sceneHandle, 7);
    // A single load takes the active instance's own lightmaps as its scene's.
    LightmapSettings::OnSceneLoaded(9, queue, 0);
    // The same queue is passed again, yet the count stays at 2: a single load does not append the
    // queued lightmaps a second time, and the range of scene 7 is replaced by one for scene 9.
    ASSERT_EQ(m_Active->GetLightmapSceneRanges().size(), 1u);
    EXPECT_EQ(m_Active->GetLightmapSceneRanges()[0].sceneHandle, 9);
    EXPECT_EQ(m_Active->GetLightmapSceneRanges()[0].count, 2);
}

TEST_F(LightmapSceneEvents, UnloadingAMiddleSceneMovesTheLaterIndicesBack)
{
    // Scenes 1, 2, 3 with 2, 3 and 1 lightmaps and one system on atlas 0, 1, 2.
    m_Active->AppendLightmaps(1, Lightmaps(2));
    m_Active->AppendLightmaps(2, Lightmaps(3));
    m_Active->AppendLightmaps(3, Lightmaps(1));
    EnlightenSceneMapping& mapping = m_Active->GetEnlightenSceneMapping();
    for (int32_t scene = 1; scene <= 3; ++scene)
    {
        AddSystem(mapping, scene - 1, 900 + scene);
        // Scene 1 owns the system at index 0, scene 2 the one at 1 and scene 3 the one at 2, one
        // system each.
        AddSceneRange(mapping.m_SceneRanges, scene, scene - 1, 1);
    }
    MeshRenderer* first = MakeRenderer(1, 0);
    MeshRenderer* last = MakeRenderer(5, 2);
    MeshRenderer* none = MakeRenderer(0xFFFE, 0xFFFE);
    LightmapSettings::OnSceneUnloadedLightmaps(2);
    EXPECT_EQ(first->GetLightmapIndex(), 1);
    EXPECT_EQ(first->GetLightmapIndexDynamic(), 0);
    // Scene 2 held baked indices 2 to 4 and atlas 1, so the last renderer goes from 5 to 5 - 3 = 2
    // and from atlas 2 to 2 - 1 = 1. The first renderer lies below both thresholds.
    EXPECT_EQ(last->GetLightmapIndex(), 2);
    EXPECT_EQ(last->GetLightmapIndexDynamic(), 1);
    EXPECT_EQ(none->GetLightmapIndex(), 0xFFFE);
    EXPECT_EQ(none->GetLightmapIndexDynamic(), 0xFFFE);
    EXPECT_EQ(m_Active->GetLightmaps().size(), 3u);
    EXPECT_EQ(mapping.m_Systems.size(), 2u);
    // The last scene's unload moves nothing.
    LightmapSettings::OnSceneUnloadedLightmaps(3);
    // Scene 3 was the last block, so no index lies behind it. Even this renderer, which pointed
    // into the removed block, keeps its values.
    EXPECT_EQ(last->GetLightmapIndex(), 2);
    EXPECT_EQ(last->GetLightmapIndexDynamic(), 1);
}

// Unloading scene 2 of scenes 1, 2, 3 (2, 3 and 1 lightmaps; atlases 0, 1,
// 2): baked indices from 2 + 3 = 5 on move by -3 up to 0xFFFD, real-time
// indices from atlas 2 on move by -1 below 0xFFFE, each half on its own.
TEST_F(LightmapSceneEvents, AnUnloadMovesEachHalfOfTheWordOnItsOwn)
{
    m_Active->AppendLightmaps(1, Lightmaps(2));
    m_Active->AppendLightmaps(2, Lightmaps(3));
    m_Active->AppendLightmaps(3, Lightmaps(1));
    EnlightenSceneMapping& mapping = m_Active->GetEnlightenSceneMapping();
    for (int32_t scene = 1; scene <= 3; ++scene)
    {
        AddSystem(mapping, scene - 1, 800 + scene);
        AddSceneRange(mapping.m_SceneRanges, scene, scene - 1, 1);
    }
    struct Case
    {
        uint16_t baked, realtime;
        uint16_t bakedAfter, realtimeAfter;
    };
    // The rows sit on both sides of each limit. A baked 0xFFFD becomes 0xFFFA and a real-time
    // 0xFFFD becomes 0xFFFC, while 0xFFFE and 0xFFFF stay in either half. Pairing a moving half
    // with a resting one would reveal a borrow or a shared condition.
    const Case cases[] = {
        {0, 0, 0, 0},                     // before both thresholds
        {4, 1, 4, 1},                     // the unloaded scene's own indices
        {5, 2, 2, 1},                     // both move
        {5, 0xFFFF, 2, 0xFFFF},           // only the baked half
        {0xFFFE, 2, 0xFFFE, 1},           // only the real-time half
        {0xFFFD, 0xFFFE, 0xFFFA, 0xFFFE}, // the last baked index moves; "none" stays
        {1, 0xFFFD, 1, 0xFFFC},           // the last real-time index moves
    };
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases)
        renderers.push_back(MakeRenderer(c.baked, c.realtime));
    // All renderers exist before the single unload, so one pass over them has to treat every row
    // correctly.
    LightmapSettings::OnSceneUnloadedLightmaps(2);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        EXPECT_EQ(renderers[i]->GetLightmapIndex(), cases[i].bakedAfter) << i;
        EXPECT_EQ(renderers[i]->GetLightmapIndexDynamic(), cases[i].realtimeAfter) << i;
    }
}

TEST_F(LightmapSceneEvents, TheNewActiveSceneTakesTheCombinedState)
{
    // The scenes find their managers by the classes the table expects.
    RegisterGameManagerClasses();
    LivePtr<LightmapSettings> next = Live<LightmapSettings>();
    next->GetWritableGISettings().m_BounceScale = 3.0f;
    m_Active->AppendLightmaps(1, Lightmaps(2));
    m_Active->AppendLightmaps(2, Lightmaps(1));
    AddSystem(m_Active->GetEnlightenSceneMapping(), 0, 700);
    m_Active->SetLightProbesID(4242);
    SceneRecord previousScene(kMemBaseObject, "a", "", nullptr, 0, true);
    SceneRecord nextScene(kMemBaseObject, "b", "", nullptr, 1, true);
    AwakeAfterLoadQueue previousQueue(kMemTempAlloc), nextQueue(kMemTempAlloc);
    previousQueue.Add(*m_Active);
    nextQueue.Add(*next);
    // Each scene record takes its settings from its queue, and the change below finds both
    // instances through the records. The smart pointers still own them, which is why the loop at
    // the end skips these two and destroys the other managers.
    previousScene.AssignLevelManagers(previousQueue);
    nextScene.AssignLevelManagers(nextQueue);
    LightmapSettings::OnActiveSceneChangedLightmaps(&previousScene, &nextScene);
    // The 2 + 1 lightmaps arrive with both of their scene ranges, so unloading either scene later
    // can still work out which indices to move.
    EXPECT_EQ(next->GetLightmaps().size(), 3u);
    EXPECT_EQ(next->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(next->GetLightProbesID(), 4242);
    EXPECT_NE(next->GetEnlightenSceneMapping().FindRendererInformation(700), nullptr);
    // The new scene keeps its own GI settings.
    EXPECT_EQ(next->GetGISettings().m_BounceScale, 3.0f);
    // The scenes made the other per-scene managers they lacked; those go with the scenes.
    for (SceneRecord* scene : {&previousScene, &nextScene})
        for (int slot = SceneRecord::kFirstLevelManagerSlot;
             slot < SceneRecord::kFirstLevelManagerSlot + SceneRecord::kLevelManagerCount; ++slot)
            if (Object* manager = scene->GetLevelManager(slot);
                manager && manager != m_Active.get() && manager != next.get())
                DestroyObjectWithChecks(manager);
}

TEST(LightmapSettingsStoredForm, RoundTripWritesBakedEnvironmentWithoutBakedLightmapsAsRealtime)
{
    ObjectPtr<LightmapSettings> stored = FreshSettings();
    stored->SetLightmaps(Lightmaps(2));
    stored->SetLightmapsMode(kLightmapsModeNonDirectional);
    // Environment mode 1 together with disabled baked lightmaps is the pair that writing changes:
    // the loaded copy must have mode 0.
    stored->GetWritableGISettings().m_EnvironmentLightingMode = 1;
    stored->GetWritableGISettings().m_EnableBakedLightmaps = false;
    stored->GetWritableGISettings().m_AlbedoBoost = 2.5f;
    EnlightenSceneMapping& mapping = stored->GetEnlightenSceneMapping();
    EnlightenRendererInformation r;
    r.renderer = 12;
    r.systemId = 0;
    r.dynamicLightmapSTInSystem = Vector4f{0.5f, 0.25f, 0.0f, 0.5f};
    mapping.m_Renderers.push_back(r);
    mapping.m_Systems.push_back(EnlightenSystemInformation{0, 1, 0, 8, 16, Hash128(1, 2), Hash128(3, 4)});
    mapping.m_Probesets.push_back(Hash128(5, 6));
    // The parts listed below add up to 253 bytes. No atlas or terrain was added, so those arrays
    // cost just their 4-byte counts, and no padding follows the final byte.
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Mapping: renderers 4 + (12 + 16 + 4 + 16); systems 4 + (5 x 4 + 2 x 16);
    // probe sets 4 + 16; atlases 4; terrains 4. Probes 12. Lightmaps
    // 4 + 2 x 3 x 12. Mode 4. GI 16 + 4 + 2 + 2 padding. Shadow mask 1.
    EXPECT_EQ(bytes.size(), 52u + 56u + 20u + 4u + 4u + 12u + 76u + 4u + 24u + 1u);
    // No Reset here: the values checked below have to come from the bytes.
    ObjectPtr<LightmapSettings> loaded = MakeObject<LightmapSettings>();
    // The reader must use up exactly what was written; a smaller or larger result would mean that
    // reading and writing disagree about a field or its padding.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetLightmaps().size(), 2u);
    EXPECT_EQ(loaded->GetLightmapsMode(), kLightmapsModeNonDirectional);
    EXPECT_EQ(loaded->GetGISettings().m_EnvironmentLightingMode, 0u);
    EXPECT_EQ(loaded->GetGISettings().m_AlbedoBoost, 2.5f);
    EXPECT_FALSE(loaded->GetGISettings().m_EnableBakedLightmaps);
    const EnlightenRendererInformation* found = loaded->GetEnlightenSceneMapping().FindRendererInformation(12);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->dynamicLightmapSTInSystem.w, 0.5f);
    EXPECT_EQ(loaded->GetEnlightenSceneMapping().m_Systems[0].atlasOffsetY, 16);
    EXPECT_EQ(loaded->GetEnlightenSceneMapping().m_Probesets[0], Hash128(5, 6));
}

TEST(LightmapSettingsStoredForm, ADamagedMappingIsDroppedWithAMessage)
{
    ObjectPtr<LightmapSettings> s = FreshSettings();
    EnlightenRendererInformation r;
    r.renderer = 3;
    // There are no systems at all, so index 4 is out of range. One bad link is enough to drop the
    // whole mapping.
    r.systemId = 4;
    s->GetEnlightenSceneMapping().m_Renderers.push_back(r);
    LogCapture log;
    s->CheckConsistency();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0],
              "The lightmap settings' GI scene mapping is damaged (a renderer's system index is out of range) and is "
              "dropped.");
    EXPECT_TRUE(s->GetEnlightenSceneMapping().m_Renderers.empty());
    // The lookup by renderer must be empty as well, not just the array behind it.
    EXPECT_EQ(s->GetEnlightenSceneMapping().FindRendererInformation(3), nullptr);
}

TEST(LightmapSettingsStoredForm, OlderVersionsAreUpgraded)
{
    struct Case
    {
        const char* name;
        OldStored stored;
        int32_t wantMode;
        bool wantShadowmask;
        uint32_t wantEnvironment;
    };
    auto make = [](int version, int32_t mode)
    {
        OldStored s;
        s.version = version;
        s.mode = mode;
        return s;
    };
    OldStored v9WithMask = make(9, 0);
    v9WithMask.withShadowMaskMode = true;
    v9WithMask.shadowMaskMode = 2;
    OldStored v10Flag = make(10, 0);
    v10Flag.withUseShadowMask = true;
    v10Flag.useShadowMask = true;
    // Differs from the case above in nothing but the missing field, so the two together separate a
    // flag read from the data from a value left alone.
    OldStored v10NoFlag = make(10, 0);
    OldStored giStatic = make(11, 1);
    giStatic.giVersion = 1;
    giStatic.withDynamicEnv = true;
    giStatic.dynamicEnv = false;
    OldStored giNoFlag = make(11, 1);
    giNoFlag.giVersion = 1;
    const Case cases[] = {
        // Version 3 is always directional; without the old mask field no shadow mask.
        {"v3", make(3, 0), 1, false, 1},
        // Version 8 knew a third mode, read as directional.
        {"v8", make(8, 2), 1, false, 1},
        {"v9 with mask mode 2", v9WithMask, 0, true, 1},
        {"v9 without the field", make(9, 0), 0, false, 1},
        {"v10 with the old flag", v10Flag, 0, true, 1},
        // Version 10 without the old flag keeps what the settings held.
        {"v10 without the flag", v10NoFlag, 0, true, 1},
        // The old environment flag: static means baked, absent real-time.
        {"GI v1 static", giStatic, 1, true, 1},
        {"GI v1 without the flag", giNoFlag, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        // Must come before the object is written, since the transfer takes version and fields from
        // here.
        g_Old = c.stored;
        ObjectPtr<OldLightmapSettings> old = MakeObject<OldLightmapSettings>();
        const std::vector<uint8_t> bytes = WriteObject(*old);
        ObjectPtr<LightmapSettings> s = FreshSettings();
        // Values the stored data does not carry stay as they were.
        s->GetWritableGISettings().m_EnvironmentLightingMode = 1;
        // The tree describes the old layout, so fields are matched by name and the versions stored
        // in it select the upgrades.
        ConvertRead(*s, BuildTree(*old), bytes);
        EXPECT_EQ(s->GetLightmapsMode(), c.wantMode) << c.name;
        EXPECT_EQ(s->GetUseShadowmask(), c.wantShadowmask) << c.name;
        EXPECT_EQ(s->GetGISettings().m_EnvironmentLightingMode, c.wantEnvironment) << c.name;
        EXPECT_EQ(s->GetGISettings().m_BounceScale, 2.0f) << c.name;
    }
}

TEST(LightmapSettingsStoredForm, VersionOneDataTakesTheIndirectLightmapAndBakedLightmapsOn)
{
    // Starts from the defaults again, because the global may still hold the last case of another
    // test.
    g_Old = OldStored();
    g_Old.version = 1;
    g_Old.indirect = 77;
    ObjectPtr<OldLightmapSettings> old = MakeObject<OldLightmapSettings>();
    const std::vector<uint8_t> bytes = WriteObject(*old);
    ObjectPtr<LightmapSettings> s = FreshSettings();
    // Turned off first, so the true expected below must come from the upgrade; the old data has no
    // such field.
    s->GetWritableGISettings().m_EnableBakedLightmaps = false;
    ConvertRead(*s, BuildTree(*old), bytes);
    ASSERT_EQ(s->GetLightmaps().size(), 1u);
    // The id is compared as a plain number, so no texture with id 77 has to exist.
    EXPECT_EQ(s->GetLightmaps()[0].m_DirLightmap, 77);
    EXPECT_TRUE(s->GetGISettings().m_EnableBakedLightmaps);
}
} // namespace
