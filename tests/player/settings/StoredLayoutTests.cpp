// The stored records of the settings managers, byte for byte as the layout
// tables give them (the expected bytes are spelled out here, not produced by
// our writer), and every manager written by the data tools read back whole.
#include <gtest/gtest.h>

#include "engine/objects/GameObject.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/settings/ResourceManager.h"
#include "engine/player/settings/RuntimeInitializeOnLoadManager.h"
#include "tests/player/settings/SettingsTestSupport.h"
#include "tools/datagen/Bundle.h"

namespace
{
class StoredLayoutTest : public SettingsFileTest
{
};

// A file with the manager at its table entry + 1 and two game objects (local
// ids 30 and 31) for references to point at.
template <typename T> T* AddManager(DataBuilder& builder, DataFile*& file, int index)
{
    file = &builder.AddFile("globalgamemanagers");
    file->Create<GameObject>(30);
    file->Create<GameObject>(31);
    return static_cast<T*>(file->Create(&T::s_TypeRecord, index + 1));
}

TEST_F(StoredLayoutTest, PlayerSettingsRecordFollowsItsLayoutTable)
{
    DataBuilder builder;
    DataFile* file = nullptr;
    PlayerSettings* s = AddManager<PlayerSettings>(builder, file, kManagerPlayerSettings);
    ASSERT_NE(s, nullptr);
    s->productGUID.data[0] = 1;
    s->productGUID.data[1] = 2;
    s->productGUID.data[2] = 3;
    s->productGUID.data[3] = 4;
    s->defaultScreenOrientation = 1;
    s->companyName = "Co";
    s->productName = "Game";
    s->defaultCursor.id = file->Find(30)->GetInstanceID();
    s->cursorHotspot = Vector2f(0.5f, 1.5f);
    s->m_SplashScreen.m_ShowOrvexSplashScreen = false;
    SplashScreenLogo logo;
    logo.logo.id = file->Find(31)->GetInstanceID();
    logo.duration = 2.5f;
    s->m_SplashScreen.m_SplashScreenLogos.push_back(logo);
    s->m_ActiveColorSpace = 1;
    s->mobileMTRenderingBaked = true; // never written
    s->m_StackTraceTypes = {0, 1, 2, 2, 1, 0};
    s->iosAppInBackgroundBehavior = 2;
    s->allowedAutorotate[1] = false;
    s->allowedAutorotate[3] = false;
    s->disableDepthAndStencilBuffers = true;
    s->macFullscreenMode = 0; // stored as 1
    s->metalFramebufferOnly = true;
    s->m_SupportedAspectRatios.ratio5x4 = false;
    s->preloadedAssets.push_back(ObjectReference{file->Find(30)->GetInstanceID()});
    s->m_ColorGamuts = {3, 0};
    s->cloudProjectId = "cp";
    WriteAndOpen(builder, *file);

    const float splash[4] = {35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
    ExpectedBytes e;
    e.U32(1).U32(2).U32(3).U32(4);    // productGUID
    e.U8(0).U8(0).Align();            // AndroidProfiler, AndroidFilterTouchesWhenObscured
    e.I32(1).I32(2).U8(0).Align();    // defaultScreenOrientation, targetDevice, useOnDemandResources
    e.I32(60).Align();                // accelerometerFrequency
    e.Str("Co").Str("Game");          // companyName, productName
    e.Ref(0, 30).F32(0.5f).F32(1.5f); // defaultCursor, cursorHotspot
    e.F32(splash[0]).F32(splash[1]).F32(splash[2]).F32(splash[3]);
    e.U8(0).U8(1).Align();                                     // show splash, show logo
    e.F32(1.0f).I32(1).I32(1).I32(0).Align();                  // opacity, animation, logo style, draw mode
    e.F32(1.0f).F32(1.0f).F32(1.0f).F32(1.0f);                 // zooms and aspects
    e.F32(0).F32(0).F32(1).F32(1).F32(0).F32(0).F32(1).F32(1); // landscape and portrait UVs
    e.I32(1).Ref(0, 31).F32(2.5f).Align().Align();             // the logos
    e.Null().Null().Null();                                    // backgrounds, VR splash
    e.Null();                                                  // m_HolographicTrackingLossScreen
    e.I32(1024).I32(768).I32(960).I32(600);                    // screen sizes
    e.I32(0).I32(1);                                           // stereo path, colour space
    const size_t mtRenderingOffset = e.Get().size();
    e.U8(1).Align();                                    // m_MTRendering; the baked byte stays 0
    e.I32(6).I32(0).I32(1).I32(2).I32(2).I32(1).I32(0); // m_StackTraceTypes
    e.I32(-1).I32(-1).I32(-1).I32(2).I32(1);            // activity indicators, background behaviour, dialog
    e.U8(1).U8(1).U8(0).U8(1).U8(0);                    // HTTP download, autorotation flags
    e.U8(1).U8(1).U8(1).I32(0).Align();                 // OS autorotation, 32-bit buffer, no depth, blit type
    for (uint8_t b : {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0})
        e.U8(b); // full screen ... reserved
    e.Align().Str("public.app-category.games");
    for (uint8_t b : {0, 0, 0, 0, 0, 0, 0, 1, 1})
        e.U8(b);                                        // gpuSkinning ... allowFullscreenSwitch
    e.Align().I32(0).I32(1).I32(1).I32(1).Align();      // job mode, mac (0 became 1), d3d9, d3d11
    e.U32(0).U8(0).Align().U8(0).Align().U8(0).Align(); // speech DB, head orientation, guest, PIX sampling
    e.U8(1).U8(0).U8(1).U8(0).U8(0).Align();            // metalFramebufferOnly, n3ds..., ignoreAlphaClear
    e.I32(0).I32(0).I32(1).U8(0).Align();               // xbox one resolution, logging, esram
    e.U32(0).I32(0).I32(0).U8(1).Align();               // present threshold, vertex memory, power, BGM
    e.I32(0).I32(1);                                    // wiiU TV resolution, gamepad MSAA
    for (uint8_t b : {0, 0, 0, 0, 0, 1})
        e.U8(b);
    e.Align().I32(0);                         // wiiUControllerCount
    e.U8(1).U8(0).U8(1).U8(1).U8(1).Align();  // "4:3", "5:4", "16:10", "16:9", "Others"
    e.Str("1.0");                             // bundleVersion
    e.I32(1).Ref(0, 30);                      // preloadedAssets
    e.I32(0).U8(1).U8(0).U8(0).Align();       // metroInputSource, holographic pause, kinect, 7th core
    e.I32(0).U8(0).Align();                   // cardboard
    e.I32(0).U8(0).U8(0).U8(0).Align();       // daydream
    e.I32(1).Align();                         // hololens
    e.U8(0).Align().U8(0).Align();            // protect memory, HDR display
    e.I32(2).I32(3).I32(0);                   // m_ColorGamuts
    e.I32(0).I32(0).I32(1).F32(2.1f).Align(); // density, scaling, android aspect ratio
    e.Str("cp").Str("").Str("");              // cloud project, project, organisation
    e.U8(0).U8(0).U8(0);                      // no alignment at the end

    std::vector<uint8_t> stored = StoredBytes(kManagerPlayerSettings + 1);
    EXPECT_EQ(stored, e.Get()) << FirstDifference(stored, e.Get());

    // The baked switch comes from the padding byte after "m_MTRendering":
    // data written elsewhere carries it there.
    ObjectPtr<PlayerSettings> plain = MakeObject<PlayerSettings>();
    ReadObject(*plain, stored);
    EXPECT_FALSE(plain->GetMobileMTRenderingBaked());
    EXPECT_EQ(plain->macFullscreenMode, 1);
    std::vector<uint8_t> baked = stored;
    baked[mtRenderingOffset + 1] = 1;
    ObjectPtr<PlayerSettings> fromElsewhere = MakeObject<PlayerSettings>();
    EXPECT_EQ(ReadObject(*fromElsewhere, baked), baked.size());
    EXPECT_TRUE(fromElsewhere->GetMobileMTRenderingBaked());
    EXPECT_TRUE(fromElsewhere->m_MTRendering);
}

TEST_F(StoredLayoutTest, BuildSettingsRecordFollowsItsLayoutTable)
{
    DataBuilder builder;
    DataFile* file = nullptr;
    BuildSettings* b = AddManager<BuildSettings>(builder, file, kManagerBuildSettings);
    ASSERT_NE(b, nullptr);
    b->scenes = {core::string("Assets/A.orvex"), core::string("Assets/Sub/B.orvex")};
    b->preloadedPlugins = {core::string("p")};
    b->buildTags = {core::string("tag")};
    b->buildGUID.data[0] = 0x11;
    b->buildGUID.data[3] = 0x44;
    b->hasSoftShadows = false;
    b->isDebugBuild = false;
    b->m_Version = "7.3.0f1";
    ClassHashPair classHash;
    classHash.type = &BuildSettings::s_TypeRecord;
    for (int i = 0; i < 16; ++i)
        classHash.hash.hashData.bytes[i] = static_cast<uint8_t>(0x10 + i);
    b->runtimeClassHashes.push_back(classHash);
    ScriptHashPair scriptHash;
    for (int i = 0; i < 16; ++i)
    {
        scriptHash.first.hashData.bytes[i] = static_cast<uint8_t>(0x20 + i);
        scriptHash.second.hashData.bytes[i] = static_cast<uint8_t>(0x30 + i);
    }
    b->scriptHashes.push_back(scriptHash);
    b->m_GraphicsAPIs = {16, 11, 8};
    WriteAndOpen(builder, *file);

    ExpectedBytes e;
    e.I32(2).Str("Assets/A.orvex").Str("Assets/Sub/B.orvex").Align(); // scenes
    e.I32(1).Str("p").Align();                                        // preloadedPlugins
    e.I32(0).Align();                                                 // enabledVRDevices
    e.I32(1).Str("tag").Align();                                      // buildTags
    e.U32(0x11).U32(0).U32(0).U32(0x44);                              // buildGUID
    for (uint8_t flag : {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0})
        e.U8(flag); // six reserved ... hasClusterRendering
    e.Align();
    e.Str("7.3.0f1").Str("");                        // m_Version, m_AuthToken
    e.I32(1).I32(kClassID_BuildSettings).Hash(0x10); // runtimeClassHashes
    e.I32(1).Hash(0x20).Hash(0x30);                  // scriptHashes
    e.I32(3).I32(16).I32(11).I32(8).Align();         // m_GraphicsAPIs
    std::vector<uint8_t> stored = StoredBytes(kManagerBuildSettings + 1);
    EXPECT_EQ(stored, e.Get()) << FirstDifference(stored, e.Get());
}

TEST_F(StoredLayoutTest, ResourceManagerRecordFollowsItsLayoutTable)
{
    DataBuilder builder;
    DataFile* file = nullptr;
    ResourceManager* r = AddManager<ResourceManager>(builder, file, kManagerResourceManager);
    ASSERT_NE(r, nullptr);
    const InstanceID a = file->Find(30)->GetInstanceID(), b = file->Find(31)->GetInstanceID();
    r->AddResource("Icons/Sword", a);
    r->AddResource("ab", b);
    r->AddDependencies(a, {b, a});
    WriteAndOpen(builder, *file);

    ExpectedBytes e;
    e.I32(2).Str("ab").Ref(0, 31).Str("icons/sword").Ref(0, 30); // m_Container, sorted by key
    e.I32(1).Ref(0, 30).I32(2).Ref(0, 31).Ref(0, 30).Align();    // m_DependentAssets
    e.Align();
    std::vector<uint8_t> stored = StoredBytes(kManagerResourceManager + 1);
    EXPECT_EQ(stored, e.Get()) << FirstDifference(stored, e.Get());
}

TEST_F(StoredLayoutTest, EveryManagerReadsBackWhatTheToolsWrote)
{
    // Every registered manager at its defaults, with a few fields changed so
    // that a field dropped on the way shows.
    std::map<int, ManagerOverride> overrides;
    overrides[kManagerPlayerSettings] = [](Object& m)
    {
        PlayerSettings& s = static_cast<PlayerSettings&>(m);
        s.productName = "Round Trip";
        s.m_SplashScreen.m_SplashScreenLogos.resize(2);
        s.vrSettings.hololens.depthFormat = 0;
        s.m_SupportedAspectRatios.ratio5x4 = false;
    };
    overrides[kManagerBuildSettings] = [](Object& m)
    {
        BuildSettings& b = static_cast<BuildSettings&>(m);
        b.scenes = {core::string("Assets/Title.orvex")};
        b.m_Version = "7.3.0f1";
        b.enabledVRDevices = {core::string("None")};
    };
    overrides[kManagerQualitySettings] = [](Object& m)
    { static_cast<QualitySettings&>(m).m_QualitySettings[2].lodBias = 0.75f; };
    overrides[kManagerResourceManager] = [](Object& m) { static_cast<ResourceManager&>(m).AddResource("A/B", 0); };
    overrides[kManagerRuntimeInitializeOnLoadManager] = [](Object& m)
    {
        RuntimeInitializeOnLoadManager& r = static_cast<RuntimeInitializeOnLoadManager&>(m);
        r.m_AssemblyNames = {core::string("Game.dll")};
        r.m_ClassInfos.resize(1);
        r.m_ClassInfos[0].m_ClassName = "Boot";
        r.m_ClassMethodInfos.resize(1);
        r.m_ClassMethodInfos[0].m_MethodName = "Start";
        r.m_AfterMethodExecutionOrders = {0, 0};
    };
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        DataBuilder builder;
        DataFile& file = builder.AddFile("globalgamemanagers");
        file.options.typeTrees = typeTrees;
        std::vector<int> written = AddGlobalManagers(file, overrides, nullptr);
        for (int index : {kManagerPlayerSettings, kManagerBuildSettings, kManagerQualitySettings,
                          kManagerResourceManager, kManagerRuntimeInitializeOnLoadManager})
            EXPECT_NE(std::find(written.begin(), written.end(), index), written.end()) << index;
        WriteAndOpen(builder, file);
        for (int index : written)
        {
            SCOPED_TRACE(GetGameManagerClassName(index));
            Object* original = file.Find(index + 1);
            ASSERT_NE(original, nullptr);
            Object* copy = original->GetTypeRecord()->factory(kMemBaseObject, kCreateObjectForLoading);
            copy->Reset();
            m_File->ReadObject(index + 1, 0, true, *copy, nullptr);
            // What was read writes the same bytes as what was written.
            const std::vector<uint8_t> expected = WriteObject(*original);
            EXPECT_EQ(WriteObject(*copy), expected);
            Object::DestructAndFree(copy);
            // The converting read, by field name over the class's own tree, too.
            Object* converted = original->GetTypeRecord()->factory(kMemBaseObject, kCreateObjectForLoading);
            converted->Reset();
            ConvertRead(*converted, BuildTree(*original), StoredBytes(index + 1));
            EXPECT_EQ(WriteObject(*converted), expected);
            Object::DestructAndFree(converted);
        }
    }
}
} // namespace
