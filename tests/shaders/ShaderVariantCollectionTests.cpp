/*
 * Tests warming up a collection of shader variants and storing it. MakeShader builds shaders from
 * short pass descriptions, and WarmUpVariants then calls Record for each pass that matches an
 * entry, which leaves a list in Calls for the test to inspect. The list, the maximum LOD, the
 * device and its caps are shared by the whole process, so the fixture or the test that changes
 * them puts them back.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderVariantCollection.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
struct PassDesc
{
    const char* lightMode; // null: none
    bool grab;
};

// A shader woken from a parsed form of sub-shaders (LOD, passes); the
// passes' variants carry no code.
Shader* MakeShader(const std::vector<std::pair<int32_t, std::vector<PassDesc>>>& subShaders)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    TypeTree scratch(kMemTypeTree);
    GenerateTypeTree(*shader, scratch, 0); // makes the parsed form
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/WarmUp";
    for (const auto& [lod, passes] : subShaders)
    {
        SerializedSubShader sub;
        sub.m_LOD = lod;
        for (const PassDesc& p : passes)
        {
            SerializedPass pass;
            pass.m_Type = p.grab ? kSerializedPassGrab : kSerializedPassNormal;
            if (!p.grab)
            {
                // Vertex and fragment stages, one variant each without code.
                pass.m_ProgramMask = 0x6u;
                // Indices 1 and 2 match the two bits set in the mask.
                pass.programs[1].m_SubPrograms.resize(1);
                pass.programs[2].m_SubPrograms.resize(1);
            }
            if (p.lightMode)
                pass.m_State.m_Tags.tags.Set(kShaderTagLightMode, GetShaderTagID(p.lightMode));
            sub.m_Passes.push_back(std::move(pass));
        }
        parsed.m_SubShaders.push_back(std::move(sub));
    }
    // Has to follow the filling of the parsed form, since the runtime shader is built from what it
    // holds at this moment.
    shader->ParseIfNeeded();
    return shader;
}

// What one call of Record was given.
struct Seen
{
    Shader* shader;
    int32_t subShader;
    ShaderLabPass* pass;
    int32_t passType;
};
// The callback is a plain function without a state of its own, so the list it fills is a static
// one. SetUp empties it for each test.
std::vector<Seen>& Calls()
{
    static std::vector<Seen> calls;
    return calls;
}
void Record(Shader* shader, int32_t subShader, ShaderLabPass* pass, const ShaderVariantCollection::VariantEntry& entry,
            DynamicVBO*, ShaderPassContext& context)
{
    EXPECT_EQ(context.keywords, ShaderKeywordSet()); // the callback sets the entry's keywords itself
    Calls().push_back({shader, subShader, pass, entry.passType});
}

class WarmUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMaterialClassesRegistered();
        Shader::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        // Has to follow the class registrations above, and objects are created only after it.
        TypeRegistry::BuildRuntimeTypeIndices();
        InitGlobalShaderPassContext();
        Calls().clear();
    }
    void TearDown() override
    {
        for (ShaderVariantCollection* c : m_Collections)
            Object::DestroyObject(c);
        CleanupGlobalShaderPassContext();
        CleanupShaderTagRegistry();
    }
    // The fixture owns the collection and destroys it in TearDown. The reference is to the object
    // itself and not to the vector's slot, so it stays valid when more collections are added.
    ShaderVariantCollection& NewCollection()
    {
        m_Collections.push_back(CreateObjectFromCode<ShaderVariantCollection>(kMemShader));
        return *m_Collections.back();
    }
    std::vector<ShaderVariantCollection*> m_Collections;
};

TEST_F(WarmUpTest, NormalPassesOfMatchingTypeWithinTheMaximumLODAreVisited)
{
    // The caps are global, so the old value is kept and restored at the end.
    const auto npot = GetGfxCaps().npotTextureSupport;
    GetGfxCaps().npotTextureSupport = 1; // grab passes need it to stay
    Shader* shader = MakeShader({
        {100, {{"ForwardBase", false}, {"ShadowCaster", false}, {"ForwardBase", true}}},
        {900, {{"ForwardBase", false}}},
    });
    ShaderLabShader* runtime = shader->GetShaderLabShader();
    ASSERT_NE(runtime, nullptr);
    ASSERT_EQ(runtime->GetSubShaderCount(), 2);
    // Admits the sub-shader of LOD 100 and shuts out the one of 900.
    SetGlobalMaximumShaderLOD(500);

    ShaderVariantCollection& collection = NewCollection();
    ShaderVariantCollection::VariantEntry forward, caster, outOfRange;
    forward.passType = kPassForwardBase;
    forward.keywords.Enable(GetOrCreateShaderKeyword("WARM_FOG"));
    caster.passType = kPassShadowCaster;
    // One past the last valid pass type, so this entry must match nothing.
    outOfRange.passType = kShaderPassTypeCount;
    collection.shaders[shader->GetInstanceID()] = {forward, caster, outOfRange};
    collection.shaders[123456] = {forward}; // resolves to nothing: skipped
    WarmUpVariants(collection, &Record, nullptr);

    ShaderLabSubShader& low = runtime->GetSubShader(0);
    // The forward entry matches the first pass but not the third, which has the same light mode
    // but is a grab pass. The caster entry matches the second pass, and the out-of-range entry
    // adds no call.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].subShader, 0);
    EXPECT_EQ(Calls()[0].pass, low.passes[0]);
    EXPECT_EQ(Calls()[0].passType, kPassForwardBase);
    EXPECT_EQ(Calls()[1].pass, low.passes[1]);
    EXPECT_EQ(Calls()[1].passType, kPassShadowCaster);

    // Raising the maximum brings the second sub-shader in.
    SetGlobalMaximumShaderLOD(1000);
    Calls().clear();
    WarmUpVariants(collection, &Record, nullptr);
    // Entries form the outer loop and sub-shaders the inner one: the forward entry visits
    // sub-shader 0 and then 1, and the caster entry follows with its single pass.
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[1].subShader, 1);
    // Lifts the limit again, since it is global and would affect later tests.
    SetGlobalMaximumShaderLOD(0x7FFFFFFF);
    GetGfxCaps().npotTextureSupport = npot;
    Object::DestroyObject(shader);
}

TEST_F(WarmUpTest, WarmingUpOpensAFrameWhenNoneIsOpenAndHappensOnce)
{
    // The factory and the hooks are installed before CreateGfxDevice. The plus sign turns the
    // lambda into a plain function pointer.
    SetGfxDeviceFactory(+[]() -> GfxDevice* { return NewWithLabel(GfxDevice, kMemGfxDevice); });
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = +[]() { return 4; };
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(CreateGfxDevice());
    GfxDevice& device = GetGfxDevice();

    Shader* shader = MakeShader({{100, {{"ForwardBase", false}}}});
    ShaderVariantCollection& collection = NewCollection();
    collection.shaders[shader->GetInstanceID()] = {ShaderVariantCollection::VariantEntry{{}, kPassForwardBase}};
    // Frames are counted relative to this value, so any begun earlier don't matter.
    const uint32_t begun = device.GetCounters().framesBegun;
    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(device.GetCounters().framesBegun, begun + 1);
    // Equal counts show that the frame opened by the warm-up was also closed by it.
    EXPECT_EQ(device.GetCounters().framesEnded, device.GetCounters().framesBegun);
    EXPECT_FALSE(device.IsInsideFrame());

    // Inside a frame it leaves the frame to its owner; a second call does nothing.
    ShaderVariantCollection& second = NewCollection();
    // The same variants in a collection that isn't warmed up yet, so its warm-up really has work
    // to do inside the open frame.
    second.shaders = collection.shaders;
    device.BeginFrame();
    second.WarmUp();
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    const uint32_t after = device.GetCounters().framesBegun;
    collection.WarmUp();
    EXPECT_EQ(device.GetCounters().framesBegun, after);

    // An empty collection is marked and opens nothing.
    ShaderVariantCollection& empty = NewCollection();
    empty.WarmUp();
    EXPECT_TRUE(empty.IsWarmedUp());
    EXPECT_EQ(device.GetCounters().framesBegun, after);

    Object::DestroyObject(shader);
    // The device goes before the factory and hooks it was created with are reset.
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
// A collection stores each shader with its variants, keywords as their
// names; loading turns the names back into keywords.
TEST_F(WarmUpTest, ACollectionStoresItsShadersAndVariantsAndLoadsThemBack)
{
    ShaderVariantCollection& written = NewCollection();
    ShaderVariantCollection::VariantEntry fog, caster;
    fog.passType = kPassForwardBase;
    fog.keywords.Enable(GetOrCreateShaderKeyword("WARM_FOG"));
    fog.keywords.Enable(GetOrCreateShaderKeyword("WARM_RIM"));
    caster.passType = kPassShadowCaster;
    // The keys are made-up instance ids with no shader behind them; storing and loading must keep
    // the entries all the same.
    written.shaders[4242] = {fog, caster};
    written.shaders[77] = {caster};
    const std::vector<uint8_t> bytes = WriteObject(written);
    // Name length 0; two shaders; shader 77 (the map's order) with one
    // variant: keywords "" (length 0) and its pass type; then shader 4242
    // with two: "WARM_FOG WARM_RIM" (17 bytes, padded to 20) and the pass
    // types.
    const size_t expected = 4 + 4 + (4 + 8 + 4 + (4 + 4)) + (4 + 8 + 4 + (4 + 20 + 4) + (4 + 4));
    // The terms add up to 8 + 24 + 52 = 84 bytes. In each shader's group the 4 + 8 identify the
    // shader and the next 4 count its variants. An empty keyword string takes just its 4-byte
    // length.
    EXPECT_EQ(bytes.size(), expected);

    ShaderVariantCollection& read = NewCollection();
    EXPECT_EQ(ReadObject(read, bytes), bytes.size());
    read.AwakeAfterLoad(kAwakeAfterFileLoad);
    ASSERT_EQ(read.shaders.size(), 2u);
    ASSERT_EQ(read.shaders[4242].size(), 2u);
    EXPECT_EQ(read.shaders[4242][0].passType, kPassForwardBase);
    EXPECT_EQ(read.shaders[4242][0].keywords, fog.keywords);
    EXPECT_EQ(read.shaders[4242][1].passType, kPassShadowCaster);
    EXPECT_TRUE(read.shaders[4242][1].keywords.IsEmpty());
    ASSERT_EQ(read.shaders[77].size(), 1u);
    EXPECT_EQ(read.shaders[77][0].passType, kPassShadowCaster);
    EXPECT_FALSE(read.IsWarmedUp());
}

} // namespace
