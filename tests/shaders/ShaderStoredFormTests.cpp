// The stored shader: what the data tools write reads back the same, the
// type tree describes the bytes, older pass states upgrade, name tables
// rebuild from names.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"
#include "tools/datagen/StoredValueWalk.h"

namespace
{
const char* kTwoVariantSource = R"(#! shader "Test/Two"
#! fallback "Test/Other"
#! property _MainTex texture white "Base"
#! property _Color color 1 0.5 0.25 1 "Tint"
#! property _Cut range 0.5
#! tag Queue Transparent
#! pass "FIRST"
#! tag LightMode ForwardBase
#! blend SrcAlpha OneMinusSrcAlpha
#! zwrite off
#! ztest [_ZTest]
#! keywords
#! keywords FOG_LINEAR SHADOWS_SCREEN
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
)";

struct ReferenceCounter : StoredValueVisitor
{
    int references = 0;
    void Reference(const TypeTreeIterator&, int32_t, int64_t, size_t) override { ++references; }
};

class ShaderStoredFormTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureShaderTestRuntime(); }
};

TEST_F(ShaderStoredFormTest, WrittenShaderReadsBackWithItsParsedFormAndTreeMatchesBytes)
{
    DataBuilder builder;
    DataFile& file = builder.AddFile("test.assets");
    std::string error;
    Shader* written = MakeShaderAssetFromText(file, kTwoVariantSource, "two.shader", 0, error);
    ASSERT_NE(written, nullptr) << error;
    written->GetDependencies().clear();
    const std::vector<uint8_t> bytes = WriteObject(*written);

    TypeTree tree = BuildTree(*written);
    ReferenceCounter counter;
    size_t position = 0;
    std::string walkError;
    ASSERT_TRUE(WalkStoredValue(tree.Root(), bytes.data(), bytes.size(), position, counter, &walkError)) << walkError;
    EXPECT_EQ(position, bytes.size());
    EXPECT_EQ(counter.references, 0);

    ObjectPtr<Shader> read = MakeObject<Shader>();
    EXPECT_EQ(ReadObject(*read, bytes), bytes.size());
    const SerializedShader& p = *read->GetParsedForm();
    EXPECT_EQ(p.m_Name, "Test/Two");
    EXPECT_EQ(p.m_FallbackName, "Test/Other");
    ASSERT_EQ(p.m_PropInfo.m_Props.size(), 3u);
    EXPECT_EQ(p.m_PropInfo.m_Props[1].m_Name, "_Color");
    EXPECT_EQ(p.m_PropInfo.m_Props[1].m_Type, kSerializedPropColor);
    EXPECT_FLOAT_EQ(p.m_PropInfo.m_Props[1].m_DefValue[2], 0.25f);
    EXPECT_EQ(p.m_PropInfo.m_Props[0].m_DefTexture.m_DefaultName, "white");
    ASSERT_EQ(p.m_SubShaders.size(), 1u);
    const SerializedSubShader& sub = p.m_SubShaders[0];
    EXPECT_EQ(GetShaderTagName(sub.m_Tags.tags.Find(kShaderTagQueue)), "Transparent");
    ASSERT_EQ(sub.m_Passes.size(), 1u);
    const SerializedPass& pass = sub.m_Passes[0];
    EXPECT_EQ(pass.m_State.m_Name, "FIRST");
    EXPECT_EQ(pass.m_ProgramMask, 6u);
    EXPECT_FLOAT_EQ(pass.m_State.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_FLOAT_EQ(pass.m_State.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_FLOAT_EQ(pass.m_State.zWrite.val, 0.0f);
    EXPECT_STREQ(pass.m_State.zTest.name.GetName(), "_ZTest");
    EXPECT_EQ(pass.m_State.zWrite.name.index, -1);
    EXPECT_EQ(pass.m_State.m_Tags.tags.Find(kShaderTagLightMode), GetShaderTagID(CoreString("FORWARDBASE")));
    // Two variants per stage; the second carries both keywords, rebuilt from the pass's name table.
    ASSERT_EQ(pass.programs[1].m_SubPrograms.size(), 2u);
    ASSERT_EQ(pass.programs[2].m_SubPrograms.size(), 2u);
    ShaderKeywordSet both;
    both.Enable(GetOrCreateShaderKeyword("FOG_LINEAR"));
    both.Enable(GetOrCreateShaderKeyword("SHADOWS_SCREEN"));
    EXPECT_TRUE(pass.programs[1].m_SubPrograms[0].m_KeywordSet.IsEmpty());
    EXPECT_EQ(pass.programs[1].m_SubPrograms[1].m_KeywordSet, both);
    EXPECT_EQ(pass.programs[1].m_SubPrograms[1].m_BlobIndex, 2u);
    EXPECT_EQ(pass.programs[2].m_SubPrograms[1].m_BlobIndex, 3u);
    EXPECT_EQ(pass.m_NameIndices.size(), 2u);
    // Written as baked; no device: the first platform's slice is decompressed.
    EXPECT_TRUE(read->IsBaked());
    EXPECT_GT(read->GetProgramBlob().size(), 4u);
}
} // namespace
