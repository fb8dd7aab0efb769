// The stored shader: what the data tools write reads back the same, the
// type tree describes the bytes, older pass states upgrade, name tables
// rebuild from names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderTags.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datadump/SerializedFileDump.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"
#include "tools/datagen/StoredValueWalk.h"

namespace
{
// The bare "keywords" line declares a variant without keywords and the line after it one with two,
// so each stage gets two variants. Tag lines before the pass belong to the sub-shader, and those
// after it to the pass. The bracketed ztest takes its value from a property instead of a constant.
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

// Counts the object references that a walk over stored bytes meets, and ignores every other kind
// of value.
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
    // With no dependencies left, the walk below is expected to meet no object reference at all.
    written->GetDependencies().clear();
    const std::vector<uint8_t> bytes = WriteObject(*written);

    // The walk steps through the bytes guided only by the tree. Ending exactly at the last byte
    // shows that the tree names every stored field with its right size: a missing field would
    // leave bytes over, and an extra one would run past the end.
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
    // Bit n of the mask stands for programs[n]. The vertex stage is index 1 and the fragment stage
    // index 2, so the mask is 2 + 4 = 6.
    EXPECT_EQ(pass.m_ProgramMask, 6u);
    // Blend factors are kept as floats because a render-state value may also come from a material
    // property. SrcAlpha is stored as 5 and OneMinusSrcAlpha as 10.
    EXPECT_FLOAT_EQ(pass.m_State.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_FLOAT_EQ(pass.m_State.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_FLOAT_EQ(pass.m_State.zWrite.val, 0.0f);
    // A value given in brackets carries the property's name, while a constant such as "zwrite off"
    // has only its number and leaves the name index at -1.
    EXPECT_STREQ(pass.m_State.zTest.name.GetName(), "_ZTest");
    EXPECT_EQ(pass.m_State.zWrite.name.index, -1);
    // Tag names are looked up without regard to case, so the source's "ForwardBase" has the same
    // id as "FORWARDBASE".
    EXPECT_EQ(pass.m_State.m_Tags.tags.Find(kShaderTagLightMode), GetShaderTagID(CoreString("FORWARDBASE")));
    // Two variants per stage; the second carries both keywords, rebuilt from the pass's name table.
    ASSERT_EQ(pass.programs[1].m_SubPrograms.size(), 2u);
    ASSERT_EQ(pass.programs[2].m_SubPrograms.size(), 2u);
    ShaderKeywordSet both;
    both.Enable(GetOrCreateShaderKeyword("FOG_LINEAR"));
    both.Enable(GetOrCreateShaderKeyword("SHADOWS_SCREEN"));
    EXPECT_TRUE(pass.programs[1].m_SubPrograms[0].m_KeywordSet.IsEmpty());
    EXPECT_EQ(pass.programs[1].m_SubPrograms[1].m_KeywordSet, both);
    // Blob entries are numbered variant by variant, vertex before fragment. Variant 0 takes
    // entries 0 and 1, so variant 1 has its vertex program at 2 and its fragment program at 3.
    EXPECT_EQ(pass.programs[1].m_SubPrograms[1].m_BlobIndex, 2u);
    EXPECT_EQ(pass.programs[2].m_SubPrograms[1].m_BlobIndex, 3u);
    // One table entry for each of the two keywords; the property name _ZTest is not among them.
    EXPECT_EQ(pass.m_NameIndices.size(), 2u);
    // Written as baked; no device: the first platform's slice is decompressed.
    EXPECT_TRUE(read->IsBaked());
    // A decompressed slice begins with a 4-byte entry count, so more than 4 bytes means that it
    // holds more than an empty table.
    EXPECT_GT(read->GetProgramBlob().size(), 4u);
}

TEST_F(ShaderStoredFormTest, SubShaderLinesStartSubShadersOfTheirOwnTagsLevelsAndPasses)
{
    // Passes A and B come before the "subshader" line and C after it, so the sub-shaders should
    // have two passes and one. Each sub-shader's RenderType and lod stand before its first pass,
    // and each LightMode follows the pass it belongs to.
    const char* kTwo = R"(#! shader "Test/Subs"
#! tag RenderType Opaque
#! lod 300
#! pass "A"
#! tag LightMode Deferred
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
#! pass "B"
#! tag LightMode PrePassBase
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.5); }
#endif
#! subshader
#! tag RenderType Cheap
#! lod 100
#! pass "C"
#! tag LightMode Vertex
#ifdef VERTEX
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.25); }
#endif
)";
    SerializedShader parsed;
    Shader::PlatformBlobs blobs;
    std::string error;
    ASSERT_TRUE(CompileShaderSource(kTwo, "subs.shader", parsed, blobs, error)) << error;
    ASSERT_EQ(parsed.m_SubShaders.size(), 2u);
    const SerializedSubShader& first = parsed.m_SubShaders[0];
    const SerializedSubShader& second = parsed.m_SubShaders[1];
    EXPECT_EQ(first.m_LOD, 300);
    EXPECT_EQ(second.m_LOD, 100);
    EXPECT_EQ(GetShaderTagName(first.m_Tags.tags.Find(kShaderTagRenderType)), "Opaque");
    EXPECT_EQ(GetShaderTagName(second.m_Tags.tags.Find(kShaderTagRenderType)), "Cheap");
    ASSERT_EQ(first.m_Passes.size(), 2u);
    ASSERT_EQ(second.m_Passes.size(), 1u);
    // The ids are compared, not the names, because the registry returns its own spelling of a
    // builtin tag and not the one in the source.
    EXPECT_EQ(first.m_Passes[0].m_State.m_Tags.tags.Find(kShaderTagLightMode), GetShaderTagID(CoreString("DEFERRED")));
    EXPECT_EQ(first.m_Passes[1].m_State.m_Tags.tags.Find(kShaderTagLightMode),
              GetShaderTagID(CoreString("PREPASSBASE")));
    EXPECT_EQ(second.m_Passes[0].m_State.m_Name, "C");
    EXPECT_EQ(second.m_Passes[0].m_State.m_Tags.tags.Find(kShaderTagLightMode), GetShaderTagID(CoreString("VERTEX")));
    // The programs follow in source order across the sub-shaders: A's two
    // stages, B's, then C's.
    EXPECT_EQ(second.m_Passes[0].programs[1].m_SubPrograms[0].m_BlobIndex, 4u);
    // A "subshader" line before any pass is the first sub-shader itself.
    const std::string leading = std::string("#! shader \"Test/Lead\"\n#! subshader\n") + (std::strchr(kTwo, '\n') + 1);
    // The text after the first newline drops kTwo's own shader line, and the new header puts a
    // "subshader" line in its place. If that line opened a further sub-shader, the count would be
    // 3, or the compile would fail for a sub-shader without passes.
    ASSERT_TRUE(CompileShaderSource(leading, "lead.shader", parsed, blobs, error)) << error;
    EXPECT_EQ(parsed.m_SubShaders.size(), 2u);

    struct Bad
    {
        const char* text;
        const char* message;
    };
    const Bad bad[] = {
        {"#! shader \"T\"\n#! tag A B\n#! subshader\n#! pass \"P\"\n", "bad.shader: line 3: a sub-shader has no pass"},
        {"#! shader \"T\"\n#! pass \"P\"\n#! subshader\n", "bad.shader: line 3: a sub-shader has no pass"},
        {"#! shader \"T\"\n#! pass \"P\"\n#! lod 200\n",
         "bad.shader: line 3: lod belongs before the sub-shader's first pass"},
    };
    // The same error string serves all rows and is compared whole, so a failing compile has to
    // replace the earlier message and not append to it.
    for (const Bad& b : bad)
    {
        EXPECT_FALSE(CompileShaderSource(b.text, "bad.shader", parsed, blobs, error)) << b.text;
        EXPECT_EQ(error, b.message) << b.text;
    }
}

// A shader stores its compressed programs as one blob with four parallel lists: platform, offset,
// compressed length and decompressed length. Each row writes the same compressed bytes with
// different lists, and a list that doesn't fit them must leave the program blob empty while the
// object still reads.
TEST_F(ShaderStoredFormTest, OnlyAWellFormedSliceFillsTheProgramBlob)
{
    DataBuilder builder;
    DataFile& file = builder.AddFile("test.assets");
    std::string error;
    Shader* written = MakeShaderAssetFromText(file, kTwoVariantSource, "two.shader", 0, error);
    ASSERT_NE(written, nullptr) << error;
    // A real slice of 16 bytes: N = 1, entry (12, 4), then 4 bytes.
    const std::vector<uint8_t> blob = {1, 0, 0, 0, 12, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    Shader::PlatformBlobs good;
    // The slice is 4 bytes of count, 8 bytes for the one entry and 4 bytes of data, which is why
    // the entry's offset is 12 and the whole is 16. The call compresses it and fills in the four
    // lists for platform 9.
    ASSERT_TRUE(AddShaderPlatformSlice(good, 9, blob, error));
    const uint32_t compressed = good.compressedLengths[0];
    // Every row after the first breaks one rule. An offset of 1 with the full compressed length
    // ends one byte past the blob. A decompressed length of compressed * 255 + 17 claims more than
    // 255 bytes of output for each byte of input. A length of 15 is plausible but differs from the
    // 16 bytes that the slice really yields.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
        // The size of the program blob after reading; 0 means that the slice was refused.
        size_t expected;
    } cases[] = {
        {"well formed", {9}, {0}, {compressed}, {16}, 16},
        {"no platforms", {}, {}, {}, {}, 0},
        {"offsets too short", {9}, {}, {compressed}, {16}, 0},
        {"slice past the blob", {9}, {1}, {compressed}, {16}, 0},
        {"empty slice", {9}, {0}, {0}, {16}, 0},
        {"more than a block can hold", {9}, {0}, {compressed}, {compressed * 255 + 17}, 0},
        {"decodes to another length", {9}, {0}, {compressed}, {15}, 0},
    };
    for (const Case& c : cases)
    {
        Shader::PlatformBlobs blobs;
        // The compressed bytes stay intact in every row, so a refusal can only come from the
        // lists.
        blobs.compressedBlob = good.compressedBlob;
        for (uint32_t v : c.platforms)
            blobs.platforms.push_back(v);
        for (uint32_t v : c.offsets)
            blobs.offsets.push_back(v);
        for (uint32_t v : c.compressedLengths)
            blobs.compressedLengths.push_back(v);
        for (uint32_t v : c.decompressedLengths)
            blobs.decompressedLengths.push_back(v);
        written->SetBlobsToWrite(blobs);
        // A new object for each row, so that a blob filled by an earlier row can't hide a refusal
        // or cause a false success.
        ObjectPtr<Shader> read = MakeObject<Shader>();
        ReadObject(*read, WriteObject(*written));
        // This has to stop the test on a mismatch, because the comparison below reads blob.size()
        // bytes from the result.
        ASSERT_EQ(read->GetProgramBlob().size(), c.expected) << c.what;
        if (c.expected)
        {
            EXPECT_EQ(std::memcmp(read->GetProgramBlob().data(), blob.data(), blob.size()), 0);
        }
    }
}

TEST_F(ShaderStoredFormTest, FirstLayoutPassStateUpgradesOnReading)
{
    // A stored state of version 1: one blend state for every target, its
    // fields directly under the state.
    SerializedShaderState current;
    // The old tree is built by hand, since the current type can only describe its current layout.
    // The bytes written further down must follow it field by field: the name first, then the blend
    // fields.
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        // The object only gives the root node an address. None of its own fields are transferred,
        // so the tree holds just what is added here.
        build.BeginTransfer("Base", "SerializedShaderState", &current, 0);
        // The version recorded in the tree tells the state's reading code that it has the old
        // layout before it.
        build.SetVersion(1);
        CoreString name("OLD");
        build.Transfer(name, "m_Name");
        SerializedShaderRTBlendState flat;
        // Calling the blend state's Transfer directly adds its fields as children of the root.
        // Passing it to build.Transfer with a name would wrap them in a node of their own, which
        // the old layout doesn't have.
        flat.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(writer);
    {
        CoreString name("OLD");
        write.Transfer(name, "m_Name");
        SerializedShaderRTBlendState flat;
        flat.srcBlend.val = 5;
        flat.destBlend.val = 10;
        flat.Transfer(write);
    }
    write.GetWriter().CompleteWriting();
    const std::vector<uint8_t> bytes = WriterBytes(writer);
    FlatCacher cacher(bytes);
    // This reader finds fields by name in the stored tree instead of assuming the current layout,
    // so a field that the tree lacks is left as it was.
    ConvertingReadTransfer read(0, kMemShader, tree);
    read.SetupRead(cacher.Get(), 0, bytes.size());
    SerializedShaderState state;
    // Set to the opposite of the expected result, so that the check below proves the upgrade
    // writes the flag.
    state.rtSeparateBlend = true;
    if (read.BeginTransfer("Base", "SerializedShaderState", nullptr, true) != 0)
    {
        state.Transfer(read);
        read.EndTransfer();
    }
    EXPECT_EQ(state.m_Name, "OLD");
    EXPECT_FLOAT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_FLOAT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    // The single stored blend state goes to target 0 only. Target 1 has a source blend of 1 and
    // not the stored 5, and the last target still writes all channels, with a mask of 15.
    EXPECT_FLOAT_EQ(state.rtBlend[1].srcBlend.val, 1.0f);
    EXPECT_FLOAT_EQ(state.rtBlend[7].colMask.val, 15.0f);
    EXPECT_FALSE(state.rtSeparateBlend);
    // Fields the old layout lacks keep their defaults.
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.gpuProgramID, -1);
}

TEST_F(ShaderStoredFormTest, DumperListsTheProgramsOfEachPlatform)
{
    // The dump opens a real file by its path, so the file system and the read manager have to
    // exist first. They are destroyed in reverse order at the end.
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    DataBuilder builder;
    DataFile& file = builder.AddFile("shaders.assets");
    std::string error;
    ASSERT_NE(MakeShaderAssetFromText(file, kTwoVariantSource, "two.shader", 0, error), nullptr) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(builder.Write(file, bytes, error)) << error;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-shaders-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern is the real directory name from here on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/shaders.assets";
    ASSERT_TRUE(WriteBytesToFile(path, bytes));
    // Entries 0 and 1 belong to the variant without keywords, 2 and 3 to the one with both. Each
    // expected line is searched for in the whole text, so a match doesn't show which platform it
    // was listed under.
    std::string out;
    EXPECT_TRUE(DumpSerializedFile(path.c_str(), out)) << out;
    // Two variants, each a vertex entry with the program and a fragment entry without code.
    for (const char* line :
         {"  programs for platform 5: ", "  programs for platform 9: ", "    entry 0: type 4, keywords [], code ",
          "    entry 1: type 4, keywords [], code 0 bytes\n",
          "    entry 3: type 4, keywords [FOG_LINEAR SHADOWS_SCREEN], code 0 bytes\n",
          "    entry 2: type 5, keywords [FOG_LINEAR SHADOWS_SCREEN], code "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out.substr(out.find("programs for"));
    std::filesystem::remove_all(pattern);
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
}

TEST_F(ShaderStoredFormTest, ToolsListTheShadersABakedShaderNamesAndItResolvesThemThere)
{
    // A and B name each other as fallback, which forms a cycle, and C names a shader that doesn't
    // exist.
    const char* kA = "#! shader \"Test/A\"\n#! fallback \"Test/B\"\n#! pass \"A\"\nvoid main() {}\n";
    const char* kB = "#! shader \"Test/B\"\n#! fallback \"Test/A\"\n#! pass \"B\"\nvoid main() {}\n";
    const char* kC = "#! shader \"Test/C\"\n#! fallback \"Test/Missing\"\n#! pass \"C\"\nvoid main() {}\n";
    DataBuilder builder;
    DataFile& file = builder.AddFile("test.assets");
    std::string error;
    Shader* a = MakeShaderAssetFromText(file, kA, "a.shader", 0, error);
    Shader* b = MakeShaderAssetFromText(file, kB, "b.shader", 0, error);
    Shader* c = MakeShaderAssetFromText(file, kC, "c.shader", 0, error);
    ASSERT_TRUE(a && b && c) << error;
    // Fallback names are matched against the shaders in this list, so all three have to be made
    // first. C's unknown name adds no dependency and is no error.
    LinkShaderDependencies({a, b, c});
    ASSERT_EQ(a->GetDependencies().size(), 1u);
    EXPECT_EQ(a->GetDependencies()[0], b->GetInstanceID());
    EXPECT_EQ(b->GetDependencies()[0], a->GetInstanceID());
    EXPECT_TRUE(c->GetDependencies().empty());
    // Each names the other as its fallback: both parse once, without end.
    for (Shader* s : {a, b, c})
        s->SetBaked(true);
    // Only A is asked to parse. B is supported afterwards because building A needs its fallback
    // and so parses B on the way.
    a->ParseIfNeeded();
    ASSERT_TRUE(a->IsSupported());
    ASSERT_TRUE(b->IsSupported());
    // B was parsed while A was being built, so it has no copy of A; A has its own and B's.
    EXPECT_EQ(a->GetShaderLabShader()->GetSubShaderCount(), 2);
    EXPECT_EQ(b->GetShaderLabShader()->GetSubShaderCount(), 1);
    c->ParseIfNeeded();
    // With its fallback not found, C is left with its own sub-shader alone.
    EXPECT_EQ(c->GetShaderLabShader()->GetSubShaderCount(), 1);
}
} // namespace
