// The runtime shader without a device: variant scores and the variant cache,
// render-state values resolved and clamped into descriptors, render queues,
// sub-shader choice, and the name map.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/Console.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCompilerExtensions.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
ShaderKeywordSet Set(const char* names)
{
    ShaderKeywordSet s;
    ShaderKeywordSet::FromString(names, s);
    return s;
}

// A stage program whose variants have the given keyword sets.
ShaderLabProgram* Program(std::initializer_list<const char*> variants)
{
    SerializedProgram parsed;
    for (const char* v : variants)
        parsed.m_SubPrograms.emplace_back().m_KeywordSet = Set(v);
    return ShaderLabProgram::CreateFromParsed(parsed, 1, -1, nullptr, nullptr);
}

class ShaderRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureShaderTestRuntime(); }
};

TEST_F(ShaderRuntimeTest, VariantWithTheBestScoreIsChosen)
{
    struct Case
    {
        std::initializer_list<const char*> variants;
        const char* wanted;
        int expected; // index of the variant, -1 none
    } cases[] = {
        // Scores 1, 1 - 16, 0.
        {{"KA", "KA KB", ""}, "KA", 0},
        // Both -16: the first.
        {{"KB", "KC"}, "", 0},
        {{"", "KA", "KA KB"}, "KA KB", 2},
        {{"KA KB", "KB"}, "KB KC", 1},
        {{}, "KA", -1},
    };
    for (const Case& c : cases)
    {
        ShaderLabProgram* p = Program(c.variants);
        int status = -1;
        ShaderLabSubProgram* chosen = p->SelectVariant(Set(c.wanted), nullptr, &status);
        EXPECT_EQ(status, 0);
        if (c.expected < 0)
            EXPECT_EQ(chosen, nullptr) << c.wanted;
        else
            EXPECT_EQ(chosen, p->GetVariant(size_t(c.expected))) << c.wanted;
        p->Release();
    }
}

// A request with a keyword of a registered compiler extension is answered
// from the cache only by a choice that carries such a keyword: a variant of
// the extension added after a plain variant was cached for the request is
// found. Without the extension, or for a stage the extension does not
// compile for, the cached plain choice stands.
TEST_F(ShaderRuntimeTest, CompilerExtensionKeywordsPassOverCachedPlainChoices)
{
    struct Case
    {
        const char* what;
        bool registered;
        uint32_t stageMask;
        bool extensionVariantChosen;
    } cases[] = {
        {"extension for the vertex stage", true, 1u << 1, true},
        {"extension for another stage", true, 1u << 2, false},
        {"no extension", false, 0, false},
    };
    const ShaderKeywordSet wanted = Set("EXT_KEYWORD_FOR_TEST");
    for (const Case& c : cases)
    {
        if (c.registered)
        {
            ShaderCompilerExtension e;
            e.keywords = wanted;
            e.stageMask = c.stageMask;
            ShaderCompilerExtensions::Register(e);
        }
        ShaderLabProgram* p = Program({""}); // stage 1
        ShaderLabSubProgram* plain = p->GetVariant(0);
        int status = -1;
        EXPECT_EQ(p->SelectVariant(wanted, nullptr, &status), plain) << c.what;
        p->AddVariant(NewWithLabel(ShaderLabSubProgram, kMemShader, CoreString("t"), 0, dynamic_array<uint8_t>(),
                                   nullptr, wanted));
        ShaderLabSubProgram* extended = p->GetVariant(1);
        EXPECT_EQ(p->SelectVariant(wanted, nullptr, &status), c.extensionVariantChosen ? extended : plain) << c.what;
        ShaderCompilerExtensions::Clear();
        p->Release();
    }
}

TEST_F(ShaderRuntimeTest, AStoredVariantTakesItsBuffersAndIsDroppedPastTheRandomWriteLimit)
{
    GraphicsCaps& caps = GetGfxCaps();
    const int32_t limit = caps.maxRandomWriteTargets;
    caps.maxRandomWriteTargets = 2;
    struct Case
    {
        const char* what;
        int randomWrites;
        bool made;
    };
    const Case cases[] = {
        {"at the limit", 2, true},
        {"one past it", 3, false},
        {"one past it again: the warning is not repeated", 3, false},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SerializedSubProgram r;
        r.m_GpuProgramType = 0;
        BufferBinding palette;
        palette.m_Name = "_Palette";
        palette.m_Index = 3;
        r.m_BufferParams.push_back(palette);
        for (int i = 0; i < c.randomWrites; ++i)
            r.m_UAVParams.push_back(UAVParameter());
        dynamic_array<int32_t> list(kMemShader);
        ShaderLabSubProgram* v = ShaderLabSubProgram::CreateFromStored(r, &list, nullptr);
        EXPECT_EQ(v != nullptr, c.made) << c.what;
        if (!v)
            continue;
        ASSERT_EQ(v->GetParameters().GetBufferParams().size(), 1u) << c.what;
        EXPECT_EQ(v->GetParameters().GetBufferParams()[0].nameId, FastPropertyName("_Palette").index);
        EXPECT_EQ(v->GetParameters().GetBufferParams()[0].binding, 3);
        DeleteWithLabel(v, kMemShader);
    }
    caps.maxRandomWriteTargets = limit;
    int warnings = 0;
    for (const std::string& m : log.messages)
        warnings += m == "Shader '<unknown shader>' uses 3 random write textures, more than the 2 supported by the "
                         "current graphics device.";
    EXPECT_EQ(warnings, 1) << log.Take();
}

// A stored variant's loose values, textures and buffers go in through the
// parameters' Add operations: the value type and the texture's sampler
// index are kept, the view matrix fills its builtin slot and stays a
// parameter, the object-to-world matrix fills only its slot.
TEST_F(ShaderRuntimeTest, AStoredVariantsParametersKeepTypesSamplersAndBuiltinSlots)
{
    SerializedSubProgram r;
    r.m_GpuProgramType = 0;
    VectorParameter tint;
    tint.m_Name = "_TintSteps";
    tint.m_Index = 4;
    tint.m_Type = GpuProgramParameters::kValueInt;
    tint.m_Dim = 4;
    r.m_VectorParams.push_back(tint);
    MatrixParameter view, world;
    view.m_Name = "orvex_MatrixV";
    view.m_Index = 8;
    view.m_RowCount = 4;
    world.m_Name = "orvex_ObjectToWorld";
    world.m_Index = 12;
    world.m_RowCount = 4;
    r.m_MatrixParams.push_back(view);
    r.m_MatrixParams.push_back(world);
    TextureParameter tex;
    tex.m_Name = "_MainTex";
    tex.m_Index = 2;
    tex.m_SamplerIndex = 5;
    tex.m_Dim = kTexDim2D;
    r.m_TextureParams.push_back(tex);
    dynamic_array<int32_t> list(kMemShader);
    ShaderLabSubProgram* v = ShaderLabSubProgram::CreateFromStored(r, &list, nullptr);
    ASSERT_NE(v, nullptr);
    const GpuProgramParameters& params = v->GetParameters();
    const auto& values = params.GetValueParams();
    ASSERT_EQ(values.size(), 2u) << "the object-to-world matrix is in no list";
    EXPECT_EQ(values[0].nameId, FastPropertyName("_TintSteps").index);
    EXPECT_EQ(values[0].type, GpuProgramParameters::kValueInt);
    EXPECT_EQ(values[1].nameId, FastPropertyName("orvex_MatrixV").index);
    EXPECT_TRUE(values[1].IsMatrix());
    EXPECT_EQ(values[1].builtinSlot, kBuiltinMatrixV);
    struct Slot
    {
        int32_t slot, index;
    };
    for (const Slot& c : {Slot{kBuiltinObjectToWorld, 12}, Slot{kBuiltinMatrixV, 8}, Slot{kBuiltinMatrixP, -1}})
    {
        EXPECT_EQ(params.GetBuiltinMatrixParam(c.slot).index, c.index) << c.slot;
        EXPECT_EQ(params.GetBuiltinMatrixParam(c.slot).rows, c.index < 0 ? 0 : 4) << c.slot;
    }
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_EQ(params.GetTextureParams()[0].unit, 2);
    EXPECT_EQ(params.GetTextureParams()[0].samplerIndex, 5);
    // The shader's property list holds the ordinary names, no builtin one.
    for (const char* name : {"_TintSteps", "_MainTex"})
        EXPECT_TRUE(std::binary_search(list.begin(), list.end(), FastPropertyName(name).index)) << name;
    for (int32_t id : list)
        EXPECT_FALSE(IsBuiltinPropertyNameId(id)) << id;
    DeleteWithLabel(v, kMemShader);
}

// A stored block's members go into that block's own list, sorted (matrix
// after vector), the loose list keeps only loose values, and the sizes are
// counted once the last parameter is in; the object-to-world matrix of a
// block fills only its slot, keyed by the block.
TEST_F(ShaderRuntimeTest, AStoredBlocksMembersAreListedInTheBlockAndCounted)
{
    SerializedSubProgram r;
    r.m_GpuProgramType = 0;
    VectorParameter loose;
    loose.m_Name = "_LooseTint";
    loose.m_Index = 0;
    loose.m_Dim = 4;
    r.m_VectorParams.push_back(loose);
    ConstantBuffer& cb = r.m_ConstantBuffers.emplace_back();
    cb.m_Name = "PerMaterial";
    cb.m_Size = 144;
    MatrixParameter shift, world;
    shift.m_Name = "_Shift";
    shift.m_Index = 0;
    shift.m_RowCount = 4;
    world.m_Name = "orvex_ObjectToWorld";
    world.m_Index = 64;
    world.m_RowCount = 4;
    cb.m_MatrixParams.push_back(shift);
    cb.m_MatrixParams.push_back(world);
    VectorParameter color, fade;
    color.m_Name = "_BlockColor";
    color.m_Index = 128;
    color.m_Dim = 4;
    fade.m_Name = "_Fade";
    fade.m_Index = 140;
    fade.m_Dim = 1;
    cb.m_VectorParams.push_back(color);
    cb.m_VectorParams.push_back(fade);
    ShaderLabSubProgram* v = ShaderLabSubProgram::CreateFromStored(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    const GpuProgramParameters& params = v->GetParameters();
    ASSERT_EQ(params.GetValueParams().size(), 1u);
    EXPECT_EQ(params.GetValueParams()[0].nameId, FastPropertyName("_LooseTint").index);
    EXPECT_EQ(params.GetVectorCount(), 1);
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBufferInfo& block = params.GetConstantBuffers()[0];
    ASSERT_EQ(block.values.size(), 3u) << "the world matrix is in no list";
    const char* order[3] = {"_Fade", "_BlockColor", "_Shift"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(block.values[size_t(i)].nameId, FastPropertyName(order[i]).index) << i;
        EXPECT_EQ(block.values[size_t(i)].constantBuffer, 0) << i;
    }
    EXPECT_EQ(block.floatCount, 1);
    EXPECT_EQ(block.vectorCount, 1);
    EXPECT_EQ(block.matrixCount, 1);
    // Loose 20 + 4; the block 8 + 20 + 68 + 4; 20 for the block, the closing 12.
    EXPECT_EQ(params.GetValuesSize(), 24 + 100 + 20 + 12);
    const GpuProgramParameters::BuiltinMatrixParam& slot = params.GetBuiltinMatrixParam(kBuiltinObjectToWorld);
    EXPECT_EQ(slot.index, 64);
    EXPECT_EQ(slot.blockKey, int32_t((uint32_t(FastPropertyName("PerMaterial").index) & 0xFFFFu) | (144u << 16)));
    DeleteWithLabel(v, kMemShader);
}

TEST_F(ShaderRuntimeTest, UnsupportedSetsAreNeverChosenAndRemovalEmptiesTheCache)
{
    ShaderLabProgram* p = Program({"KA", ""});
    ShaderLabSubProgram* a = p->GetVariant(0);
    int status;
    EXPECT_EQ(p->SelectVariant(Set("KA"), nullptr, &status), a);
    // Answered from the cache: marking the set unsupported does not change a cached answer...
    p->MarkUnsupported(Set("KA"));
    EXPECT_EQ(p->SelectVariant(Set("KA"), nullptr, &status), a);
    // ...until the variants are removed, which empties the cache.
    dynamic_array<ShaderKeywordSet> list(kMemShader);
    list.push_back(Set("KA"));
    EXPECT_TRUE(p->HasVariantIn(list));
    p->RemoveVariantsIn(list);
    ASSERT_EQ(p->GetVariantCount(), 1u);
    EXPECT_TRUE(p->GetVariant(0)->GetKeywords().IsEmpty());
    EXPECT_EQ(p->SelectVariant(Set("KA"), nullptr, &status), p->GetVariant(0));
    // The only variant, listed as unsupported, gives none.
    p->MarkUnsupported(Set(""));
    EXPECT_EQ(p->FindBestVariant(Set("KQ")), nullptr);
    p->Release();
}

TEST_F(ShaderRuntimeTest, StateValuesResolveAndClampIntoDescriptors)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_Src"), 12.7f);
    sheet.SetFloat(FastPropertyName("_Dst"), -3.0f);
    sheet.SetFloat(FastPropertyName("_Read"), 256.0f);
    sheet.SetFloat(FastPropertyName("_Cull"), 2.0f);
    ShaderLabPassState s;
    s.InitDefaults();
    s.rtBlend[0].srcBlend.name = FastPropertyName("_Src").index;
    s.rtBlend[0].destBlend.name = FastPropertyName("_Dst").index;
    s.stencilReadMask.name = FastPropertyName("_Read").index;
    s.culling.name = FastPropertyName("_Cull").index;
    s.zWrite.name = FastPropertyName("_Nowhere").index;
    s.zTest = ShaderStateValue(9.5f);
    s.offsetUnits = ShaderStateValue(-2.5f);
    s.offsetFactor = ShaderStateValue(1.5f);
    // A general stencil record that is not the default: comp equal, pass replace.
    s.stencilOp.comp = ShaderStateValue(3.0f);
    s.stencilOp.pass = ShaderStateValue(2.0f);
    s.stencilOpBack.comp = ShaderStateValue(5.0f);
    s.stencilOpBack.fail = ShaderStateValue(20.0f);
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
    s.BuildDescriptors(&sheet, nullptr, blend, depth, raster, stencil);
    EXPECT_EQ(blend.renderTarget[0].srcBlend, 10);
    EXPECT_EQ(blend.renderTarget[0].dstBlend, 0);
    // Without separate blending the other targets keep one/zero/add and all channels.
    EXPECT_EQ(blend.renderTarget[3].srcBlend, 1);
    EXPECT_EQ(blend.renderTarget[3].writeMask, 15);
    // A property found nowhere is a NaN: it counts as "not zero" for the depth write.
    EXPECT_TRUE(depth.depthWrite);
    EXPECT_EQ(depth.depthFunc, 8);
    EXPECT_EQ(raster.cullMode, 2);
    EXPECT_EQ(raster.depthBias, -2);
    EXPECT_FLOAT_EQ(raster.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(stencil.readMask, 0);
    EXPECT_EQ(stencil.writeMask, 255);
    // Back faces culled: the front takes the general record, the back its own.
    EXPECT_TRUE(stencil.stencilEnable);
    EXPECT_EQ(stencil.stencilFuncFront, 3);
    EXPECT_EQ(stencil.stencilPassOpFront, 2);
    EXPECT_EQ(stencil.stencilFuncBack, 5);
    EXPECT_EQ(stencil.stencilFailOpBack, 7);

    // Culling off: both faces take the general record.
    s.culling = ShaderStateValue(0.0f);
    s.BuildDescriptors(&sheet, nullptr, blend, depth, raster, stencil);
    EXPECT_EQ(stencil.stencilFuncBack, 3);
    EXPECT_EQ(stencil.stencilPassOpBack, 2);
}

// A shadow caster's constant depth offset of (1, 1) is dropped, in any
// letter case of its light mode; any other pass or offset keeps it.
TEST_F(ShaderRuntimeTest, AShadowCastersUnitDepthOffsetIsDropped)
{
    struct Case
    {
        const char* lightMode; // null: none
        float units, factor;
        bool byProperty; // units bound to a property of value 1
        float expectUnits, expectFactor;
    } cases[] = {
        {"SHADOWCASTER", 1, 1, false, 0, 0}, {"ShadowCaster", 1, 1, false, 0, 0}, {"ForwardBase", 1, 1, false, 1, 1},
        {nullptr, 1, 1, false, 1, 1},        {"ShadowCaster", 2, 1, false, 2, 1}, {"ShadowCaster", 1, 1, true, 1, 1},
    };
    ShaderPropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_OffsetUnits"), 1.0f);
    for (const Case& c : cases)
    {
        SerializedShaderState parsed;
        parsed.offsetUnits = SerializedShaderFloatValue(c.units);
        if (c.byProperty)
            parsed.offsetUnits.name = FastPropertyName("_OffsetUnits");
        parsed.offsetFactor = SerializedShaderFloatValue(c.factor);
        if (c.lightMode)
            parsed.m_Tags.tags.Set(kShaderTagLightMode, GetShaderTagID(CoreString(c.lightMode)));
        ShaderLabPassState s;
        dynamic_array<int32_t> programProperties(kMemShader);
        s.InitFromParsed(parsed, programProperties);
        BlendStateDesc blend;
        DepthStateDesc depth;
        RasterStateDesc raster;
        StencilStateDesc stencil;
        s.BuildDescriptors(&sheet, nullptr, blend, depth, raster, stencil);
        const char* what = c.lightMode ? c.lightMode : "no light mode";
        EXPECT_EQ(raster.depthBias, int32_t(c.expectUnits)) << what << " " << c.units;
        EXPECT_FLOAT_EQ(raster.slopeScaledDepthBias, c.expectFactor) << what << " " << c.units;
    }
}

TEST_F(ShaderRuntimeTest, StatePropertiesDecideWhetherStatesResolvePerDraw)
{
    ShaderPropertySheet defaults;
    defaults.SetFloat(FastPropertyName("_ZTestMode"), 4.0f);
    struct Case
    {
        const char* property; // null: constant
        bool perDraw;
        size_t listed;
    } cases[] = {
        {nullptr, false, 0}, {"_ZTestMode", false, 1}, {"_OnlyGlobal", true, 1}, {"_WorldSpaceCameraPos", false, 0}};
    for (const Case& c : cases)
    {
        ShaderLabPassState s;
        s.InitDefaults();
        if (c.property)
            s.zTest.name = FastPropertyName(c.property).index;
        dynamic_array<int32_t> shaderList(kMemShader);
        s.CollectStateProperties(&defaults, shaderList);
        EXPECT_EQ(s.resolvePerDraw, c.perDraw) << (c.property ? c.property : "constant");
        EXPECT_EQ(s.statePropertyList.size(), c.listed);
        EXPECT_EQ(shaderList.size(), c.listed);
    }
}

TEST_F(ShaderRuntimeTest, RenderQueueNames)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t queue;
    } cases[] = {{"Geometry", true, 2000},    {"transparent+1", true, 3001},
                 {"GEOMETRY-10", true, 1990}, {"AlphaTest", true, 2450},
                 {"Background", true, 1000},  {"Overlay x", false, 7},
                 {"2500", false, 7},          {"Geo", false, 7},
                 {"OVERLAYa", false, 7},      {"Overlay +5", true, 4005}};
    for (const Case& c : cases)
    {
        int32_t q = 7;
        EXPECT_EQ(ParseRenderQueue(CoreString(c.text), q), c.ok) << c.text;
        EXPECT_EQ(q, c.queue) << c.text;
    }
}

// Sub-shaders of one pass each, with the given light modes and LODs.
struct SubShaderDesc
{
    const char* lightMode; // null: none
    int32_t lod;
};

ObjectPtr<Shader> ShaderWith(std::initializer_list<SubShaderDesc> subs, int32_t maxLOD = -1)
{
    ObjectPtr<Shader> shader = MakeObject<Shader>();
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Select";
    for (const SubShaderDesc& d : subs)
    {
        SerializedSubShader& sub = parsed.m_SubShaders.emplace_back();
        sub.m_LOD = d.lod;
        SerializedPass& pass = sub.m_Passes.emplace_back();
        pass.m_State.m_Name = "P";
        if (d.lightMode)
            pass.m_State.m_Tags.tags.Set(kShaderTagLightMode, GetShaderTagID(CoreString(d.lightMode)));
        pass.m_ProgramMask = 6;
        pass.programs[1].m_SubPrograms.emplace_back();
        pass.programs[2].m_SubPrograms.emplace_back();
    }
    shader->ParseIfNeeded();
    if (maxLOD != -1 && shader->GetShaderLabShader())
    {
        shader->GetShaderLabShader()->maximumLOD = maxLOD;
        shader->FinishRuntime();
    }
    return shader;
}

// A pass's type comes from its light mode, "Vertex" when the state turns
// lighting on without naming one; its flags from the option tags, read
// without regard to letter case.
TEST_F(ShaderRuntimeTest, PassTypeAndFlagsFollowTheLightingAndTheOptionTags)
{
    struct Case
    {
        const char* what;
        bool lighting;
        const char* lightMode;      // null: no tag
        const char* requireOptions; // null: no tag
        const char* passFlags;      // null: no tag
        int32_t passType;
        int32_t flags;
    } cases[] = {
        {"lit without a light mode", true, nullptr, nullptr, nullptr, 1, 0},
        {"lit with its own light mode", true, "forwardBase", nullptr, nullptr, 4, 0},
        {"unlit without a light mode", false, nullptr, nullptr, nullptr, 0, 0},
        {"a light mode outside the list", false, "NotALightMode", nullptr, nullptr, 13, 0},
        {"soft vegetation", false, "ForwardAdd", "needs SoftVegetation here", nullptr, 5, 1},
        {"only directional", false, "ForwardBase", nullptr, "OnlyDirectional", 4, 2},
        {"both flags", false, "ForwardBase", "SOFTVEGETATION", "onlydirectional", 4, 3},
        {"other options", false, "ForwardBase", "Tessellation", "Everything", 4, 0},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/PassType";
        SerializedPass& pass = parsed.m_SubShaders.emplace_back().m_Passes.emplace_back();
        pass.m_State.m_Name = "P";
        pass.m_State.lighting = c.lighting;
        ShaderTagMap& tags = pass.m_State.m_Tags.tags;
        if (c.lightMode)
            tags.Set(kShaderTagLightMode, GetShaderTagID(CoreString(c.lightMode)));
        if (c.requireOptions)
            tags.Set(kShaderTagRequireOptions, GetShaderTagID(CoreString(c.requireOptions)));
        if (c.passFlags)
            tags.Set(kShaderTagPassFlags, GetShaderTagID(CoreString(c.passFlags)));
        pass.m_ProgramMask = 6;
        pass.programs[1].m_SubPrograms.emplace_back();
        pass.programs[2].m_SubPrograms.emplace_back();
        shader->ParseIfNeeded();
        ShaderLabShader* lab = shader->GetShaderLabShader();
        ASSERT_TRUE(lab && lab->GetSubShaderCount() == 1) << c.what;
        const ShaderLabPass& p = *lab->GetSubShader(0).passes[0];
        EXPECT_EQ(p.passType, c.passType) << c.what;
        EXPECT_EQ(p.passFlags, c.flags) << c.what;
        EXPECT_EQ(p.tags.Has(kShaderTagLightMode), c.lighting || c.lightMode != nullptr) << c.what;
    }
}

TEST_F(ShaderRuntimeTest, SubShadersAreChosenPerRenderPathAndLevelOfDetail)
{
    // Forward first, vertex-lit second: path 2 (forward) the first, path 0 the second.
    ObjectPtr<Shader> a = ShaderWith({{"ForwardBase", 0}, {"Vertex", 0}});
    ShaderLabShader* ra = a->GetShaderLabShader();
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->activeSubShader, 0);
    EXPECT_EQ(ra->pathSubShaders[2], 0);
    EXPECT_EQ(ra->pathSubShaders[0], 1);
    // Vertex-lit first: path 0 the first; path 2 finds the second, later than path 0's, so none.
    ObjectPtr<Shader> b = ShaderWith({{"Vertex", 0}, {"ForwardBase", 0}});
    EXPECT_EQ(b->GetShaderLabShader()->pathSubShaders[0], 0);
    EXPECT_EQ(b->GetShaderLabShader()->pathSubShaders[2], -1);
    // LOD 300 is skipped under a maximum of 200; the next sub-shader is active.
    ObjectPtr<Shader> c = ShaderWith({{nullptr, 300}, {nullptr, 100}}, 200);
    EXPECT_EQ(c->GetShaderLabShader()->activeSubShader, 1);
    // A pass without a light mode serves paths 0 and 2.
    EXPECT_EQ(c->GetShaderLabShader()->GetActiveSubShader().renderPathMask, 5);
}

TEST_F(ShaderRuntimeTest, DeferredPassesStayOnlyOnADeviceWithDeferredShading)
{
    GraphicsCaps& caps = GetGfxCaps();
    const bool saved = caps.renderPath3Supported;
    struct Case
    {
        bool supported;
        int32_t subShaders;   // left after the unsupported ones go
        int32_t deferredPath; // the deferred path's sub-shader (slot 4)
        int32_t forwardPath;  // the forward path's (slot 2)
    };
    // A deferred sub-shader first, a forward one second. Without the
    // support the deferred pass is left out, its sub-shader has no pass
    // and goes: the forward one is then the first.
    const Case cases[] = {{true, 2, 0, 1}, {false, 1, -1, 0}};
    for (const Case& c : cases)
    {
        caps.renderPath3Supported = c.supported;
        ObjectPtr<Shader> shader = ShaderWith({{"Deferred", 0}, {"ForwardBase", 0}});
        ShaderLabShader* lab = shader->GetShaderLabShader();
        ASSERT_NE(lab, nullptr) << c.supported;
        EXPECT_EQ(lab->GetSubShaderCount(), c.subShaders) << c.supported;
        EXPECT_EQ(lab->pathSubShaders[4], c.deferredPath) << c.supported;
        EXPECT_EQ(lab->pathSubShaders[2], c.forwardPath) << c.supported;
    }
    caps.renderPath3Supported = saved;
}

TEST_F(ShaderRuntimeTest, ShaderWithoutSupportedSubShadersPrintsBothLines)
{
    ObjectPtr<Shader> shader = MakeObject<Shader>();
    shader->GetParsedForm()->m_Name = "Test/Empty";
    shader->ParseIfNeeded();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetShaderLabShader(), GetErrorShaderRuntime());
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
}

TEST_F(ShaderRuntimeTest, NameMapFindsShadersByNameAndLegacyName)
{
    // A live object: the map resolves ids through the instance-id map.
    Shader* diffuse = CreateObjectFromCode<Shader>();
    diffuse->SetName("Legacy Shaders/Diffuse");
    NameToObjectMap map;
    map.Add(diffuse->GetInstanceID(), CoreString("Legacy Shaders/Diffuse"));
    map.RebuildNameToObject();
    EXPECT_EQ(map.Find(CoreString("Legacy Shaders/Diffuse")), diffuse);
    EXPECT_EQ(map.Find(CoreString("Diffuse")), nullptr);
    EXPECT_STREQ(FindLegacyShaderAlias(CoreString("Diffuse")), "Legacy Shaders/Diffuse");
    EXPECT_STREQ(FindLegacyShaderAlias(CoreString(" Diffuse")), "Legacy Shaders/Diffuse");
    EXPECT_STREQ(FindLegacyShaderAlias(CoreString("RenderFX/Skybox")), "Skybox/6 Sided");
    EXPECT_EQ(FindLegacyShaderAlias(CoreString("Nothing")), nullptr);
    // A second name for the same shader keeps the first.
    map.Add(diffuse->GetInstanceID(), CoreString("Other"));
    map.RebuildNameToObject();
    EXPECT_EQ(map.Find(CoreString("Other")), nullptr);
    Object::DestroyObject(diffuse);
}

// Shaders found by name for pass inclusion and fallbacks, through a small registry.
std::vector<Shader*> s_Named;
Shader* FindNamed(const CoreString& name)
{
    for (Shader* s : s_Named)
        if (s->GetNameString() == name)
            return s;
    return nullptr;
}

SerializedPass& AddPass(SerializedSubShader& sub, const char* name, int32_t type = kSerializedPassNormal)
{
    SerializedPass& pass = sub.m_Passes.emplace_back();
    pass.m_Type = type;
    pass.m_State.m_Name = name;
    pass.m_ProgramMask = 6;
    pass.programs[1].m_SubPrograms.emplace_back();
    pass.programs[2].m_SubPrograms.emplace_back();
    return pass;
}

void AppendConsole(void* text, const char* bytes, size_t length)
{
    static_cast<std::string*>(text)->append(bytes, length);
}

// Passes the device cannot run leave their sub-shader: a pass missing its
// vertex program is unsupported. Each shader's first sub-shader holds the
// passes of the case; a second sub-shader of one supported pass keeps the
// shader itself usable.
TEST_F(ShaderRuntimeTest, UnsupportedPassesTakeTheirPartnersOrTheirSubShaderWithThem)
{
    GraphicsCaps& caps = GetGfxCaps();
    const int32_t savedNpot = caps.npotTextureSupport;
    caps.npotTextureSupport = 2; // grab passes are supported
    struct PassDesc
    {
        const char* name;
        const char* lightMode; // null: no tag
        bool runs;
        bool grab = false;
    };
    struct Case
    {
        const char* what;
        std::vector<PassDesc> passes;
        std::vector<std::string> kept; // empty: the sub-shader is dropped
        bool allRemovedMessage;
    } cases[] = {
        {"forward-add goes and takes forward-base with it",
         {{"Base", "ForwardBase", true},
          {"Add", "ForwardAdd", false},
          {"Always", "Always", true},
          {"Caster", "ShadowCaster", true}},
         {"Always", "Caster"},
         false},
        {"an unsupported pass without a light mode drops its sub-shader",
         {{"Base", "ForwardBase", true}, {"Plain", nullptr, false}},
         {},
         false},
        {"an unsupported vertex-lit pass drops its sub-shader",
         {{"Lit", "VertexLM", false}, {"Base", "ForwardBase", true}},
         {},
         false},
        {"a lone grab pass is no sub-shader", {{"Grab", nullptr, true, true}, {"Add", "ForwardAdd", false}}, {}, true},
        {"nothing unsupported", {{"Base", "ForwardBase", true}, {"Add", "ForwardAdd", true}}, {"Base", "Add"}, false},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/Remove";
        SerializedSubShader& sub = parsed.m_SubShaders.emplace_back();
        for (const PassDesc& d : c.passes)
        {
            SerializedPass& pass = AddPass(sub, d.name, d.grab ? kSerializedPassGrab : kSerializedPassNormal);
            if (d.grab)
                pass.m_Name = d.name;
            if (d.lightMode)
                pass.m_State.m_Tags.tags.Set(kShaderTagLightMode, GetShaderTagID(CoreString(d.lightMode)));
            if (!d.runs)
            {
                pass.m_ProgramMask = 4;
                pass.programs[1].m_SubPrograms.clear();
            }
        }
        AddPass(parsed.m_SubShaders.emplace_back(), "Last");
        std::string console;
        SetConsolePrintHook(&AppendConsole, &console);
        shader->ParseIfNeeded();
        SetConsolePrintHook(nullptr);
        ShaderLabShader* lab = shader->GetShaderLabShader();
        ASSERT_TRUE(lab && shader->IsSupported()) << c.what;
        ASSERT_EQ(lab->GetSubShaderCount(), c.kept.empty() ? 1 : 2) << c.what;
        const ShaderLabSubShader& first = lab->GetSubShader(0);
        std::vector<std::string> names;
        for (const ShaderLabPass* p : first.passes)
            names.push_back(p->name.c_str());
        EXPECT_EQ(names, c.kept.empty() ? std::vector<std::string>{"Last"} : c.kept) << c.what;
        EXPECT_EQ(console.find("WARNING: Shader Unsupported: 'Test/Remove' - All passes removed\n") !=
                      std::string::npos,
                  c.allRemovedMessage)
            << c.what << ": " << console;
        for (const PassDesc& d : c.passes)
            if (!d.runs)
            {
                const std::string line = std::string("WARNING: Shader Unsupported: 'Test/Remove' - Pass '") + d.name +
                                         "' has no vertex shader\n";
                EXPECT_NE(console.find(line), std::string::npos) << c.what << ": " << console;
            }
        if (c.kept.size() == 2 && c.kept[1] == "Caster")
        {
            EXPECT_EQ(first.shadowCasterPass, 1) << c.what;
        }
    }
    caps.npotTextureSupport = savedNpot;
}

// A sub-shader tagged for a render pipeline is never chosen while no
// pipeline is named; the next one becomes active.
TEST_F(ShaderRuntimeTest, ASubShaderForARenderPipelineWaitsForThatPipeline)
{
    ASSERT_TRUE(GetRenderPipelineName().empty());
    ObjectPtr<Shader> shader = MakeObject<Shader>();
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Pipeline";
    SerializedSubShader& tagged = parsed.m_SubShaders.emplace_back();
    tagged.m_Tags.tags.Set(kShaderTagRenderPipeline, GetShaderTagID(CoreString("SomePipeline")));
    tagged.m_Tags.tags.Set(kShaderTagQueue, GetShaderTagID(CoreString("Overlay")));
    AddPass(tagged, "Tagged");
    SerializedSubShader& plain = parsed.m_SubShaders.emplace_back();
    plain.m_Tags.tags.Set(kShaderTagQueue, GetShaderTagID(CoreString("Transparent+1")));
    AddPass(plain, "Plain");
    shader->ParseIfNeeded();
    ShaderLabShader* lab = shader->GetShaderLabShader();
    ASSERT_TRUE(lab && lab->GetSubShaderCount() == 2);
    EXPECT_EQ(lab->activeSubShader, 1);
    EXPECT_EQ(lab->renderQueue, 3001);
}

TEST_F(ShaderRuntimeTest, PassInclusionAndFallbacksShareThePassesOfOtherShaders)
{
    SetShaderByNameFinder(&FindNamed);
    ObjectPtr<Shader> a = MakeObject<Shader>();
    {
        SerializedShader& p = *a->GetParsedForm();
        p.m_Name = "Test/A";
        SerializedSubShader& sub = p.m_SubShaders.emplace_back();
        AddPass(sub, "X");
        AddPass(sub, "Y");
        AddPass(sub, "X");
    }
    a->ParseIfNeeded();
    s_Named = {a.get()};
    ShaderLabSubShader& aSub = a->GetShaderLabShader()->GetSubShader(0);
    ASSERT_EQ(aSub.passes.size(), 3u);

    struct Case
    {
        const char* useName;
        size_t passes; // 0: the sub-shader is dropped
    } cases[] = {{"Test/A/X", 2}, {"Test/A/Y", 1}, {"Test/A/Z", 0}, {"NoSlash", 0}, {"/X", 0}, {"Test/None/X", 0}};
    for (const Case& c : cases)
    {
        ObjectPtr<Shader> b = MakeObject<Shader>();
        SerializedShader& p = *b->GetParsedForm();
        p.m_Name = "Test/B";
        SerializedSubShader& sub = p.m_SubShaders.emplace_back();
        AddPass(sub, "", kSerializedPassUse).m_UseName = c.useName;
        // A pass of an unknown type adds nothing and drops nothing.
        AddPass(sub, "", 3);
        b->ParseIfNeeded();
        if (c.passes == 0)
        {
            EXPECT_FALSE(b->IsSupported()) << c.useName;
            continue;
        }
        ASSERT_TRUE(b->IsSupported()) << c.useName;
        ShaderLabSubShader& bSub = b->GetShaderLabShader()->GetSubShader(0);
        ASSERT_EQ(bSub.passes.size(), c.passes) << c.useName;
        EXPECT_EQ(bSub.passes[0], aSub.passes[c.useName[7] == 'X' ? 0 : 1]);
        if (c.passes == 2)
        {
            EXPECT_EQ(bSub.passes[1], aSub.passes[2]);
        }
    }

    // A fallback appends copies sharing the passes; they outlive the shader they came from.
    ObjectPtr<Shader> c = MakeObject<Shader>();
    {
        SerializedShader& p = *c->GetParsedForm();
        p.m_Name = "Test/C";
        p.m_FallbackName = "Test/A";
        AddPass(p.m_SubShaders.emplace_back(), "OWN");
    }
    c->ParseIfNeeded();
    ASSERT_EQ(c->GetShaderLabShader()->GetSubShaderCount(), 2);
    ShaderLabPass* shared = c->GetShaderLabShader()->GetSubShader(1).passes[1];
    EXPECT_EQ(shared, aSub.passes[1]);
    EXPECT_EQ(shared->GetRefCount(), 2);
    s_Named.clear();
    a.reset();
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->name, "Y");

    // A fallback naming the shader itself is no fallback.
    ObjectPtr<Shader> d = MakeObject<Shader>();
    {
        SerializedShader& p = *d->GetParsedForm();
        p.m_Name = "Test/D";
        p.m_FallbackName = "Test/D";
        AddPass(p.m_SubShaders.emplace_back(), "OWN");
    }
    s_Named = {d.get()};
    d->ParseIfNeeded();
    EXPECT_TRUE(d->GetShaderLabShader()->fallbackName.empty());
    EXPECT_EQ(d->GetShaderLabShader()->GetSubShaderCount(), 1);
    s_Named.clear();
    SetShaderByNameFinder(nullptr);
}

TEST_F(ShaderRuntimeTest, NameMapStoresItsPairsAndPrefersVisibleShaders)
{
    // Two live shaders of one name; `first` was created first, so it has the
    // larger (run-time, negative) id and comes later in the map's order.
    struct Case
    {
        uint32_t firstFlags, secondFlags;
        bool expectFirst;
    } cases[] = {{0, 0, true}, {0x3D, 0, false}, {0, 0x3D, true}, {0x3D, 0x3D, false}};
    for (const Case& c : cases)
    {
        Shader* first = CreateObjectFromCode<Shader>();
        Shader* second = CreateObjectFromCode<Shader>();
        first->SetName("Legacy Shaders/Diffuse");
        second->SetName("Legacy Shaders/Diffuse");
        first->SetHideFlags(c.firstFlags);
        second->SetHideFlags(c.secondFlags);
        ObjectPtr<ScriptMapper> mapper = MakeObject<ScriptMapper>();
        mapper->AddShader(*first);
        mapper->AddShader(*second);
        // Through the stored form and back.
        ObjectPtr<ScriptMapper> read = MakeObject<ScriptMapper>();
        ReadObject(*read, WriteObject(*mapper));
        ASSERT_EQ(read->GetShaders().GetEntries().size(), 2u);
        Shader* expected = c.expectFirst ? first : second;
        EXPECT_EQ(read->FindShader(CoreString("Legacy Shaders/Diffuse")), expected) << c.firstFlags << c.secondFlags;
        EXPECT_EQ(read->FindShader(CoreString("Diffuse")), expected);
        EXPECT_EQ(read->FindShader(CoreString(" Diffuse")), expected);
        EXPECT_EQ(read->FindShader(CoreString("Specular")), nullptr);
        Object::DestroyObject(first);
        Object::DestroyObject(second);
    }
}

TEST_F(ShaderRuntimeTest, ResetQueuesReplaceRuntimesOnceAndKeepHealthyOnes)
{
    // Live shaders (the queues hold instance ids) with one usable pass each.
    auto make = [](const char* name)
    {
        Shader* shader = CreateObjectStorage<Shader>(kMemBaseObject, kCreateObjectForLoading);
        shader->GetParsedForm()->m_Name = name;
        AddPass(shader->GetParsedForm()->m_SubShaders.emplace_back(), "P");
        shader->ParseIfNeeded();
        Object::AssignNewInstanceID(shader);
        return shader;
    };
    Shader* reset = make("Test/Reset");
    Shader* recheck = make("Test/Recheck");
    ASSERT_TRUE(reset->IsSupported());
    ASSERT_TRUE(recheck->IsSupported());
    QueueShaderForReset(reset);
    QueueShaderForReset(reset);
    QueueShaderForRecheck(recheck);
    QueueShaderForReset(nullptr);
    ProcessShaderResetQueues();
    EXPECT_FALSE(reset->IsSupported());
    EXPECT_EQ(reset->GetShaderLabShader(), GetErrorShaderRuntime());
    // Nothing of the re-checked shader is unsupported: it keeps its runtime.
    EXPECT_TRUE(recheck->IsSupported());
    EXPECT_EQ(recheck->GetShaderLabShader()->GetSubShaderCount(), 1);
    Object::DestroyObject(reset);
    Object::DestroyObject(recheck);
}
} // namespace

namespace
{
class BufferRecordingDevice : public GfxDevice
{
public:
    struct Registered
    {
        int nameId;
        uint32_t size;
        bool hasData;
    };
    void UpdateConstantBuffer(int nameId, uint32_t size, const void* data) override
    {
        registered.push_back({nameId, size, data != nullptr});
    }
    std::vector<Registered> registered;
};

BufferRecordingDevice* s_BufferDevice = nullptr;

// A stored variant's constant buffers: each keeps the slot of the last
// binding naming it (-1 without one) and is registered with the device at its
// rounded size, without data, in stored order.
TEST_F(ShaderRuntimeTest, ConstantBuffersTakeTheirBindingSlotAndAreRegisteredWithTheDevice)
{
    SetGfxDeviceFactory(+[]() -> GfxDevice*
                        { return s_BufferDevice = NewWithLabel(BufferRecordingDevice, kMemGfxDevice); });
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = +[]() { return 4; };
    SetGfxDeviceShellHooks(hooks);
    ASSERT_TRUE(CreateGfxDevice());
    SerializedSubProgram r;
    r.m_GpuProgramType = 0;
    r.AddConstantBuffer(CoreString("LightBlock"), 20); // rounded up to 32
    r.AddConstantBuffer(CoreString("Unbound"), 16);
    r.AddConstantBufferBinding(CoreString("LightBlock"), 3);
    r.AddConstantBufferBinding(CoreString("Other"), 4);
    r.AddConstantBufferBinding(CoreString("LightBlock"), 5);
    ShaderLabSubProgram* v = ShaderLabSubProgram::CreateFromStored(r, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    const auto& buffers = v->GetParameters().GetConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].bindPoint, 5);
    EXPECT_EQ(buffers[1].bindPoint, -1);
    GetGfxDevice().FinishCommands(); // what the client recorded reaches the device
    ASSERT_EQ(s_BufferDevice->registered.size(), 2u);
    EXPECT_EQ(s_BufferDevice->registered[0].nameId, FastPropertyName("LightBlock").index);
    EXPECT_EQ(s_BufferDevice->registered[0].size, 32u);
    EXPECT_FALSE(s_BufferDevice->registered[0].hasData);
    EXPECT_EQ(s_BufferDevice->registered[1].nameId, FastPropertyName("Unbound").index);
    EXPECT_EQ(s_BufferDevice->registered[1].size, 16u);
    DeleteWithLabel(v, kMemShader);
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
} // namespace

namespace
{
GrabPassCache* s_GrabsSeen = nullptr;
int s_GrabApplications = 0;
void RecordGrab(int32_t, ShaderPassContext&, GrabPassCache* prepared)
{
    s_GrabsSeen = prepared;
    ++s_GrabApplications;
}

// A grab pass applied by a render loop uses the grabs it prepared; applied
// on its own it grabs now (no cache).
TEST_F(ShaderRuntimeTest, AGrabPassHandsTheRenderLoopsPreparedGrabsToTheGrab)
{
    SerializedPass parsed;
    parsed.m_Type = kSerializedPassGrab;
    ShaderLabPass* grab = ShaderLabPass::CreateGrab(parsed);
    ASSERT_NE(grab, nullptr);
    SetGrabPassApplyFunction(&RecordGrab);
    int storage = 0; // stands for a render loop's cache: the recorder never reads it
    GrabPassCache* prepared = reinterpret_cast<GrabPassCache*>(&storage);
    ShaderPassContext context;
    s_GrabApplications = 0;
    EXPECT_EQ(grab->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr, prepared), 0xFFFFFFFFu);
    EXPECT_EQ(s_GrabsSeen, prepared);
    grab->ApplyPass(0, nullptr, context, nullptr);
    EXPECT_EQ(s_GrabsSeen, nullptr);
    EXPECT_EQ(s_GrabApplications, 2);
    SetGrabPassApplyFunction(nullptr);
    grab->Release();
}
} // namespace
