/*
 * Checks how a material combines its saved properties, its shader's defaults and the built sheet
 * that passes are applied from. Each test runs on a fresh fixture with three fake shaders, changes
 * a material through its public calls, and reads the effect from the saved maps, the shared data
 * or the record of the last applied pass. The shared data is reference counted, so tests that
 * acquire it must release it. Further tests cover the stored form, the CRC, renderer instances,
 * the builtin materials and shutdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Materials are engine objects and have to go through DestroyObject; a plain delete by unique_ptr
// would bypass that.
struct MaterialDeleter
{
    void operator()(Material* m) const { Object::DestroyObject(m); }
};
typedef std::unique_ptr<Material, MaterialDeleter> MaterialPtr;

MaterialPtr NewMaterial(Shader* shader = nullptr)
{
    return MaterialPtr(Material::CreateMaterial(shader, 0));
}

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
uint32_t ReferenceCrc(const std::vector<uint8_t>& bytes)
{
    // The register starts with all bits set and is complemented at the end, so leading zero bytes
    // still change the result.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
    {
        crc ^= b;
        // Subtracting the low bit from 0u gives a mask: bit 1 gives 0xFFFFFFFF and the polynomial
        // is folded in, bit 0 gives 0 and the step is a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Copies the value's bytes in host order and adds no padding, so T must be a plain type such as
// int32_t or float.
template <typename T> void Append(std::vector<uint8_t>& out, T value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

void SetColorDefault(ShaderPropertySheet& sheet, const char* name, float r, float g, float b, float a)
{
    const float v[4] = {r, g, b, a};
    sheet.SetVector(PropertyName(name), v);
}

// m_Link is a member, so the shader table is installed before SetUp and withdrawn after TearDown.
// Materials held in a test's local pointers are destroyed before that, while their shaders still
// exist.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMaterialClassesRegistered();
        InitGlobalShaderPassContext();
        // The tests repeat these ids as literals: 9001 for the error shader, 9002 for A and 9003
        // for B. Changing one here breaks the expected CRC bytes and the shader id checks.
        m_Error = &m_Link.Add(9001, "Hidden/InternalErrorShader");
        SetColorDefault(m_Error->defaults, "_ErrColor", 1, 0, 1, 1);
        m_Link.SetErrorShader(m_Error);

        m_A = &m_Link.Add(9002, "Test/A");
        SetColorDefault(m_A->defaults, "_Color", 1, 1, 1, 1);
        m_A->defaults.SetFloat(PropertyName("_Glossiness"), 0.5f);
        m_A->defaults.SetFloat(PropertyName("_Cull"), 2.0f);
        ShaderTexturePropertyName mainTex(PropertyName("_MainTex"));
        m_A->defaults.AddTextureProperty(mainTex);
        // "_Cull" is listed as read by the render states and "_Glossiness" is not; the test of
        // stale hashes depends on that difference.
        m_A->hashedProperties.push_back(PropertyName("_Cull").index);
        // Differs from the record's default of 1, and makes pass 1 a valid one to apply.
        m_A->passCount = 2;

        m_B = &m_Link.Add(9003, "Test/B");
        // B shares "_Glossiness" with A under another default and lacks "_Color", so switching
        // between the two shows which values come from the saved properties.
        m_B->defaults.SetFloat(PropertyName("_Glossiness"), 0.1f);
    }
    void TearDown() override
    {
        CleanupGlobalShaderPassContext();
        // Other suites of this process count on the builtin tags alone.
        CleanupShaderTagRegistry();
    }

    FakeShaderLink m_Link;
    FakeShader* m_Error = nullptr;
    FakeShader* m_A = nullptr;
    FakeShader* m_B = nullptr;
};

TEST_F(MaterialTest, BuildLaysSavedValuesOverShaderDefaultsAndKeepsTheRestSaved)
{
    MaterialPtr m = NewMaterial();
    // Without a shader the error shader's defaults are built.
    EXPECT_TRUE(m->HasProperty(PropertyName("_ErrColor")));
    EXPECT_EQ(m->GetShader(), m_Error->AsShader());

    // Written straight into the saved maps, past the material's setters, so the values reach the
    // sheet through the build that SetShader triggers.
    m->GetSavedProperties().GetColors()[PropertyName("_Color").index] = ColorRGBAf(0.5f, 0.25f, 0, 1);
    m->GetSavedProperties().GetFloats()[PropertyName("_Unused").index] = 3.0f;
    m->SetCustomRenderQueue(2450);
    m->SetShader(m_A->AsShader());
    // Changing the shader resets the queue: the 2450 set above is gone and -1, no custom queue, is
    // back.
    EXPECT_EQ(m->GetCustomRenderQueue(), -1);
    EXPECT_EQ(m->GetPassCount(), 2);

    const ColorRGBAf c = m->GetColor(PropertyName("_Color"));
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 0.25f);
    // Nothing was saved under this name, so A's default of 0.5 shows through.
    EXPECT_EQ(m->GetFloat(PropertyName("_Glossiness")), 0.5f);
    // A saved value whose name the shader does not declare stays out of the sheet, yet remains
    // saved, as checked further down.
    EXPECT_FALSE(m->HasProperty(PropertyName("_Unused")));
    EXPECT_TRUE(m->HasProperty(PropertyName("_MainTex")));
    // The build adds the shader's defaults to the saved properties.
    EXPECT_EQ(m->GetSavedProperties().GetFloats().at(PropertyName("_Glossiness").index), 0.5f);
    EXPECT_EQ(m->GetSavedProperties().GetFloats().at(PropertyName("_Unused").index), 3.0f);
    EXPECT_EQ(m->GetSavedProperties().GetTexEnvs().count(PropertyName("_MainTex").index), 1u);

    // A -> B (no "_Color") -> A brings the saved colour back.
    m->SetShader(m_B->AsShader());
    EXPECT_FALSE(m->HasProperty(PropertyName("_Color")));
    EXPECT_EQ(m->GetFloat(PropertyName("_Glossiness")), 0.5f); // saved value wins over B's 0.1
    m->SetShader(m_A->AsShader());
    EXPECT_EQ(m->GetColor(PropertyName("_Color")).r, 0.5f);
}

// Two stores are involved: the sheet, which the getters read, and the saved properties, from which
// a build makes the sheet anew. A value that reached the sheet alone is lost at the next build.
TEST_F(MaterialTest, SettersChangeSavedValuesOnlyWhenSavedAndSheetOnlyValuesDoNotSurviveABuild)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    m->SetFloat(PropertyName("_Glossiness"), 0.9f); // saved: kept
    m->SetFloat(PropertyName("_NotDeclared"), 4.0f);
    // The temporary array lives until the end of the full statement, which covers the call.
    // Although "_Color" has a saved entry from the build, SetVector leaves it as it was.
    m->SetVector(PropertyName("_Color"), std::array<float, 4>{0, 1, 0, 1}.data()); // sheet only
    EXPECT_EQ(m->GetSavedProperties().GetFloats().count(PropertyName("_NotDeclared").index), 0u);
    EXPECT_EQ(m->GetFloat(PropertyName("_NotDeclared")), 4.0f);
    EXPECT_EQ(m->GetColor(PropertyName("_Color")).g, 1.0f);

    m->BuildProperties();
    EXPECT_EQ(m->GetFloat(PropertyName("_Glossiness")), 0.9f);
    EXPECT_FALSE(m->HasProperty(PropertyName("_NotDeclared")));
    EXPECT_EQ(m->GetColor(PropertyName("_Color")).g, 1.0f); // the saved default again (1, 1, 1, 1)
    EXPECT_EQ(m->GetColor(PropertyName("_Color")).r, 1.0f);
}

// Shared data is copied on write. A holder of a reference keeps the values it acquired, and the
// material moves on to a record of its own; without that, a draw already set up could change under
// its holder.
TEST_F(MaterialTest, HoldersKeepTheirSnapshotWhenTheMaterialChanges)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    SharedMaterialData* held = m->AcquireSharedMaterialData();
    ASSERT_NE(held, nullptr);
    // One reference belongs to the material and one to this test.
    EXPECT_EQ(held->GetRefCount(), 2);
    m->SetColor(PropertyName("_Color"), ColorRGBAf(0, 0, 1, 1));

    // The change had to detach the material, which gave up its reference: the count on the old
    // record goes from 2 to 1.
    EXPECT_NE(m->GetSharedMaterialData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    float v[4];
    held->properties.GetVectorAt(
        held->properties.FindPropertyIndex(PropertyName("_Color"), ShaderPropertySheet::kVector), v);
    // Blue is 1 in the default white and in the new colour (0, 0, 1, 1) alike, so it is the red
    // check below that tells the two apart.
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[0], 1.0f); // still the default white
    EXPECT_EQ(m->GetColor(PropertyName("_Color")).r, 0.0f);
    // This was the last reference, so the pointer must not be used from here on.
    held->Release();

    // Alone, the material changes its data in place.
    const SharedMaterialData* own = m->GetSharedMaterialData();
    m->SetColor(PropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(m->GetSharedMaterialData(), own);
}

// TryAcquireSharedMaterialData gives nullptr while the hashes are stale, whereas
// AcquireSharedMaterialData brings them up to date first. A property change makes them stale if
// the shader's affectsHashes operation reports that property.
TEST_F(MaterialTest, OnlyPropertiesTheStatesReadMakeTheHashesStale)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    SharedMaterialData* first = m->TryAcquireSharedMaterialData();
    ASSERT_NE(first, nullptr);
    // Taken before the release, because the material may change the record in place afterwards.
    const uint32_t key = first->stateKey;
    first->Release();

    struct Case
    {
        const char* property;
        // The order of the cases matters: nothing in the loop refreshes the hashes, so with
        // "_Cull" first, "_Glossiness" would find them stale too.
        bool stale;
    } cases[] = {{"_Glossiness", false}, {"_Cull", true}};
    for (const Case& c : cases)
    {
        m->SetFloat(PropertyName(c.property), 1.0f);
        SharedMaterialData* tried = m->TryAcquireSharedMaterialData();
        EXPECT_EQ(tried == nullptr, c.stale) << c.property;
        if (tried)
            tried->Release();
    }
    SharedMaterialData* acquired = m->AcquireSharedMaterialData();
    EXPECT_FALSE(acquired->HashesDirty());
    // The fake shader numbers its computations, so a different key proves that the state key was
    // computed again, even though its inputs are not compared.
    EXPECT_NE(acquired->stateKey, key);
    acquired->Release();
}

// A material's keywords are added to the pass context for the duration of one pass. If they
// stayed, the next material drawn with the same context would inherit them.
TEST_F(MaterialTest, KeywordsJoinTheContextForOnePassAndComeBack)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    m->EnableKeyword("MAT_TEST_Z");
    m->EnableKeyword("MAT_TEST_A");
    // Enabled as Z then A, but listed in sorted order.
    EXPECT_EQ(std::string(m->GetShaderKeywords().c_str()), "MAT_TEST_A MAT_TEST_Z");

    // Enabling again changes nothing and leaves the hashes clean.
    m->AcquireSharedMaterialData()->Release();
    m->EnableKeyword("MAT_TEST_A");
    EXPECT_FALSE(m->GetSharedMaterialData()->HashesDirty());
    m->DisableKeyword("MAT_TEST_Z");
    EXPECT_EQ(std::string(m->GetShaderKeywords().c_str()), "MAT_TEST_A");
    EXPECT_TRUE(m->GetSharedMaterialData()->HashesDirty());

    ShaderPassContext& context = GetGlobalShaderPassContext();
    const int32_t fog = GetOrCreateShaderKeyword("MAT_TEST_FOG");
    context.keywords.Enable(fog);
    // The 7 is the fake pass's result, handed through by the material.
    EXPECT_EQ(m->SetPassOfSubShader(1, context, 0), 7u);
    // The record copied the context's keywords during the pass, so it shows the union: the fog
    // keyword set from outside and the material's own.
    EXPECT_TRUE(m_A->appliedKeywords.IsEnabled(fog));
    EXPECT_TRUE(m_A->appliedKeywords.IsEnabled(GetOrCreateShaderKeyword("MAT_TEST_A")));
    EXPECT_EQ(m_A->appliedPass, 1);
    EXPECT_EQ(m_A->appliedSheet, &m->GetSharedMaterialData()->properties);
    EXPECT_EQ(m_A->appliedStateKey, m->GetSharedMaterialData()->stateKey);
    // After the call the material's keyword is gone again, while the fog keyword, which was there
    // before, stays.
    EXPECT_FALSE(context.keywords.IsEnabled(GetOrCreateShaderKeyword("MAT_TEST_A")));
    EXPECT_TRUE(context.keywords.IsEnabled(fog));
    context.keywords.Clear();
}

// Overrides are kept in ascending order of tag id, not in the order they were set and not by the
// text of the names. Setting value 0, the empty tag, takes an override away, and asking for an
// absent one gives 0 as well.
TEST_F(MaterialTest, TagOverridesStaySortedAndAnEmptyValueRemoves)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    const ShaderTagID custom = GetShaderTagID("MatTestTag");
    const ShaderTagID opaque = GetShaderTagID("Opaque");
    m->SetTagOverride(custom, opaque);
    m->SetTagOverride(kShaderTagRenderType, opaque);
    m->SetTagOverride(kShaderTagQueue, opaque);
    // A reference into the material's current data; it is read before the next change and not used
    // after it.
    const auto& list = m->GetSharedMaterialData()->tagOverrides;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; }));
    m->SetTagOverride(kShaderTagQueue, 0);
    EXPECT_EQ(m->GetTagOverride(kShaderTagQueue), 0);
    EXPECT_EQ(m->GetTagOverride(custom), opaque);
    // A change of shader drops the "RenderType" override.
    m->SetShader(m_B->AsShader());
    EXPECT_EQ(m->GetTagOverride(kShaderTagRenderType), 0);
    EXPECT_EQ(m->GetTagOverride(custom), opaque);
}

// The CRC is rebuilt from bytes laid out by hand: shader id, 32 bytes that are zero for this
// material, then the saved floats and the saved colours, each value behind its name's index. Here
// that makes 4 + 32 + 8 + 20 = 64 bytes. Order and widths are part of the expectation, so
// reordering the sections changes the result.
TEST_F(MaterialTest, CrcCoversSavedValuesAndNotSheetOnlyOnes)
{
    MaterialPtr m = NewMaterial(m_B->AsShader());
    // Saved: B's "_Glossiness" (0.1) and, from the build with the error
    // shader while the new material had no shader yet, "_ErrColor".
    std::vector<uint8_t> bytes;
    Append<int32_t>(bytes, 9003);
    for (int i = 0; i < 32; ++i)
        bytes.push_back(0);
    // The index goes in, not the text of the name.
    Append<int32_t>(bytes, PropertyName("_Glossiness").index);
    Append<float>(bytes, 0.1f);
    Append<int32_t>(bytes, PropertyName("_ErrColor").index);
    for (float f : {1.0f, 0.0f, 1.0f, 1.0f})
        Append<float>(bytes, f);
    EXPECT_EQ(m->ComputeCRC(), ReferenceCrc(bytes));

    const uint32_t before = m->ComputeCRC();
    const float v[4] = {1, 2, 3, 4};
    // The name has no saved entry, so the value lands in the sheet alone and the CRC must not
    // move.
    m->SetVector(PropertyName("_SheetOnly"), v);
    EXPECT_EQ(m->ComputeCRC(), before);
    m->SetFloat(PropertyName("_Glossiness"), 0.2f);
    EXPECT_NE(m->ComputeCRC(), before);
}

// Knows the single id 4242 and leaves the info untouched for others. The texel size is the
// reciprocal of the size: 1/8 = 0.125 and 1/4 = 0.25.
bool FakeTexture(InstanceID id, TextureBindingInfo* info)
{
    if (id != 4242)
        return false;
    info->textureID.m_ID = 17;
    info->dimension = 2;
    info->width = 8;
    info->height = 4;
    info->texelWidth = 0.125f;
    info->texelHeight = 0.25f;
    return true;
}

TEST_F(MaterialTest, TexturesBindTheirDeviceIdAndStayReferencedByInstanceId)
{
    // Installed before a texture is set, because binding asks the resolver to turn the instance id
    // into a device id.
    SetTextureBindingResolver(&FakeTexture);
    MaterialPtr m = NewMaterial(m_A->AsShader());
    m->SetTexture(PropertyName("_MainTex"), 4242);
    m->SetTextureScaleAndOffset(PropertyName("_MainTex"), Vector2f(2, 2), Vector2f(0.5f, 0));
    // The material keeps answering with the instance id 4242, whereas its sheet holds the device
    // id 17. The two numbers differ, so mixing them up would show.
    EXPECT_EQ(m->GetTexture(PropertyName("_MainTex")), 4242);
    TextureID bound;
    ASSERT_TRUE(m->GetProperties().GetTexture(PropertyName("_MainTex"), &bound, nullptr));
    EXPECT_EQ(bound.m_ID, 17);

    // A rebuild takes the saved reference, scale and offset again.
    m->BuildProperties();
    ASSERT_TRUE(m->GetProperties().GetTexture(PropertyName("_MainTex"), &bound, nullptr));
    EXPECT_EQ(bound.m_ID, 17);
    int32_t count = 0;
    const float* st = m->GetProperties().GetValues(PropertyName("_MainTex_ST"), ShaderPropertySheet::kVector, &count);
    ASSERT_NE(st, nullptr);
    // The companion vector holds scale x, scale y, offset x, offset y; for this texture (2, 2,
    // 0.5, 0), which puts the x offset at index 2.
    EXPECT_EQ(st[0], 2.0f);
    EXPECT_EQ(st[2], 0.5f);
    // An id the shader has no entry for is not saved.
    m->SetTexture(PropertyName("_Other"), 4242);
    EXPECT_EQ(m->GetTexture(PropertyName("_Other")), 0);
    SetTextureBindingResolver(nullptr);
}

// The settings below differ from what a new material has, so a field lost in writing or reading
// shows up as a mismatch. The same bytes are read twice over: directly, and by the converting read
// that follows a type tree.
TEST_F(MaterialTest, StoredFormRoundTripsTagsPassesKeywordsAndProperties)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    m->SetName("Crate");
    m->EnableKeyword("MAT_TEST_KEY");
    m->SetTagOverride(kShaderTagRenderType, GetShaderTagID("Opaque"));
    m->SetTagOverride(GetShaderTagID("AAA_MatTest"), GetShaderTagID("Yes"));
    m->SetLightmapFlags(2);
    m->SetDoubleSidedGI(true);
    m->SetCustomRenderQueue(2600);
    m->SetColor(PropertyName("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));

    const std::vector<uint8_t> bytes = WriteObject(*m);
    const std::string text(bytes.begin(), bytes.end());
    // Tags are written in byte order of their names.
    EXPECT_LT(text.find("AAA_MatTest"), text.find("RenderType"));

    ObjectPtr<Material> back = MakeObject<Material>();
    // Comparing the sizes shows that the read consumed the data exactly, with nothing left over.
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    // The read fills the stored fields; the awake step follows before the built values, such as
    // the colour below, are asked for.
    back->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_STREQ(back->GetName(), "Crate");
    EXPECT_EQ(back->GetShaderInstanceID(), 9002);
    EXPECT_EQ(std::string(back->GetShaderKeywords().c_str()), "MAT_TEST_KEY");
    // The stored form is the string checked above; this checks the keyword set derived from it,
    // which is what passes use.
    EXPECT_TRUE(back->GetSharedMaterialData()->keywords.IsEnabled(GetOrCreateShaderKeyword("MAT_TEST_KEY")));
    EXPECT_EQ(back->GetLightmapFlags(), 2u);
    EXPECT_TRUE(back->GetDoubleSidedGI());
    EXPECT_EQ(back->GetCustomRenderQueue(), 2600);
    EXPECT_EQ(back->GetTagOverride(kShaderTagRenderType), GetShaderTagID("Opaque"));
    EXPECT_EQ(back->GetTagOverride(GetShaderTagID("AAA_MatTest")), GetShaderTagID("Yes"));
    EXPECT_EQ(back->GetColor(PropertyName("_Color")).r, 0.5f);
    // One comparison that covers the shader id and the saved values together.
    EXPECT_EQ(back->ComputeCRC(), m->ComputeCRC());

    // The converting read through the stored tree, big-endian too, gives the same.
    const TypeTree tree = BuildTree(*m);
    const std::string described = DescribeTree(tree);
    // The converting read finds fields by these names, so renaming one would cut off data already
    // stored under the old name.
    for (const char* field :
         {"m_Shader PPtr<Shader>", "m_ShaderKeywords string", "m_LightmapFlags unsigned int",
          "m_EnableInstancingVariants bool", "m_DoubleSidedGI bool", "m_CustomRenderQueue int", "stringTagMap map",
          "disabledShaderPasses vector", "m_SavedProperties OrvexPropertySheet"})
        EXPECT_NE(described.find(field), std::string::npos) << field;
    std::vector<uint8_t> swapped = bytes;
    // Reverses the stored values in a copy, with the tree telling where each one starts and how
    // wide it is.
    SwapLeaves(tree.Root(), swapped, 0);
    for (bool bigEndian : {false, true})
    {
        ObjectPtr<Material> converted = MakeObject<Material>();
        // The flag has to match the bytes: the swapped copy is read with it and the original
        // without it.
        ConvertRead(*converted, tree, bigEndian ? swapped : bytes, bigEndian ? kTransferSwapEndianness : 0);
        converted->AwakeAfterLoad(kAwakeAfterFileLoad);
        EXPECT_EQ(converted->GetCustomRenderQueue(), 2600) << bigEndian;
        EXPECT_EQ(converted->GetTagOverride(GetShaderTagID("AAA_MatTest")), GetShaderTagID("Yes"));
        EXPECT_EQ(converted->ComputeCRC(), m->ComputeCRC());
    }
}

TEST_F(MaterialTest, AnEmptyStoredTagValueIsKeptOnReading)
{
    // Stored by hand-made data: a material whose tag map holds ("MatTestEmpty", "").
    MaterialPtr m = NewMaterial(m_A->AsShader());
    std::vector<uint8_t> bytes = WriteObject(*m);
    // Splice one pair into the (empty) stored map: its count is the int32
    // right after the custom render queue (-1).
    const int32_t queue = -1;
    // Finds the first run of four 0xFF bytes, so the splice depends on no such run occurring
    // earlier in the data.
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&queue),
                          reinterpret_cast<const uint8_t*>(&queue) + 4);
    ASSERT_NE(at, bytes.end());
    // Steps over the four bytes of the queue to the map's count.
    const size_t countAt = size_t(at - bytes.begin()) + 4;
    std::vector<uint8_t> pair;
    // "MatTestEmpty" has 12 characters, a multiple of 4, so no padding follows it. The value is a
    // length of 0 with no characters, which makes the pair 4 + 12 + 4 = 20 bytes.
    Append<int32_t>(pair, 12);
    const char* name = "MatTestEmpty";
    pair.insert(pair.end(), name, name + 12);
    Append<int32_t>(pair, 0);
    // The count was 0, so setting its lowest byte makes it 1 in little-endian order. The pair then
    // goes in behind the four count bytes.
    bytes[countAt] = 1;
    bytes.insert(bytes.begin() + long(countAt) + 4, pair.begin(), pair.end());

    ObjectPtr<Material> back = MakeObject<Material>();
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    const auto& list = back->GetSharedMaterialData()->tagOverrides;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, GetShaderTagID("MatTestEmpty"));
    // Unlike SetTagOverride, where value 0 removes the entry, reading keeps the name with its
    // empty value.
    EXPECT_EQ(list[0].value, 0);
}

TEST_F(MaterialTest, WritingAnUnbuiltMaterialCompletesItsSavedProperties)
{
    // A material as read from a file, before its awake: nothing built yet.
    ObjectPtr<Material> loaded = MakeObject<Material>();
    // Serves to produce valid bytes that refer to shader B, which the object under test then
    // reads.
    MaterialPtr shaped = NewMaterial(m_B->AsShader());
    std::vector<uint8_t> bytes = WriteObject(*shaped);
    ReadObject(*loaded, bytes);
    // Emptied so that the check below can succeed only if writing itself fills in B's defaults.
    loaded->GetSavedProperties().Clear();
    // The bytes are not needed; the effect on the object's saved properties is what counts.
    WriteObject(*loaded);
    EXPECT_EQ(loaded->GetSavedProperties().GetFloats().count(PropertyName("_Glossiness").index), 1u);
}

// The first request for renderer 777 makes a copy that records its owner. A second request made
// with that copy gives it back as it is, which keeps the suffix from being added twice. The raw
// pointers obtained here are destroyed by the test itself.
TEST_F(MaterialTest, RendererInstancesAreMadeOnceAndCarryTheSourceSettings)
{
    MaterialPtr source = NewMaterial(m_A->AsShader());
    source->SetName("Hero");
    source->SetCustomRenderQueue(2500);
    source->EnableKeyword("MAT_TEST_INST");
    source->SetTagOverride(GetShaderTagID("MatTestInst"), GetShaderTagID("On"));
    source->SetColor(PropertyName("_Color"), ColorRGBAf(0.25f, 0, 0, 1));

    Material* instance = Material::GetInstanceForRenderer(source.get(), 777, 0);
    ASSERT_NE(instance, source.get());
    EXPECT_STREQ(instance->GetName(), "Hero (Instance)");
    EXPECT_EQ(instance->GetOwnerRendererID(), 777);
    EXPECT_EQ(instance->GetCustomRenderQueue(), 2500);
    EXPECT_EQ(instance->GetColor(PropertyName("_Color")).r, 0.25f);
    // The shared data names its owner too, so the instance must have a record of its own rather
    // than the source's.
    EXPECT_EQ(instance->GetSharedMaterialData()->ownerMaterial, instance->GetInstanceID());
    EXPECT_EQ(Material::GetInstanceForRenderer(instance, 777, 0), instance);
    EXPECT_STREQ(instance->GetName(), "Hero (Instance)");
    // Changing the instance leaves the source alone.
    instance->SetColor(PropertyName("_Color"), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(source->GetColor(PropertyName("_Color")).r, 0.25f);
    instance->SetShader(m_B->AsShader());
    // A change of shader resets the queue inherited from the source, 2500, as it does for other
    // materials.
    EXPECT_EQ(instance->GetCustomRenderQueue(), -1);
    Object::DestroyObject(instance);

    // A plain copy, unlike a renderer instance, is made with the hide flags passed in, here 0.
    Material* copy = Material::CreateMaterialCopy(*source, 0);
    EXPECT_EQ(copy->GetHideFlags(), 0u);
    EXPECT_EQ(std::string(copy->GetShaderKeywords().c_str()), "MAT_TEST_INST");
    EXPECT_EQ(copy->GetTagOverride(GetShaderTagID("MatTestInst")), GetShaderTagID("On"));
    EXPECT_EQ(copy->GetColor(PropertyName("_Color")).r, 0.25f);
    Object::DestroyObject(copy);
}

TEST_F(MaterialTest, BuiltinMaterialsAreHiddenAndFallBackToTheErrorShader)
{
    // The missing material comes with the end of graphics start-up.
    GetEngineEventCallbacks().engineGraphicsInitialized().Invoke();
    Material* missing = GetMissingMaterial();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetHideFlags(), 61u);
    // No shader is recorded for it, so the error shader does not appear as its id, unlike the
    // fallback below.
    EXPECT_EQ(missing->GetShaderInstanceID(), 0);

    // No "Standard" shader: the error shader.
    Material* fallback = GetBuiltinDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetShaderInstanceID(), 9001);
    EXPECT_EQ(fallback->GetHideFlags(), 61u);
    // The same object answers both calls; no second default material is made.
    EXPECT_EQ(GetDefaultMaterial(), fallback);

    // A named shader is taken when the name map knows it.
    FakeShader& stencilShader = m_Link.Add(9010, "Hidden/Internal-StencilWrite");
    Material* stencil = GetStencilWriteMaterial();
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->GetShaderInstanceID(), 9010);
    EXPECT_STREQ(stencil->GetName(), "Hidden/Internal-StencilWrite");

    // Forgetting a shader points built data at the error shader.
    stencil->AcquireSharedMaterialData()->Release();
    EXPECT_EQ(stencil->GetSharedMaterialData()->shader, stencilShader.AsShader());
    // Built data holds a plain shader pointer, which would dangle once the shader is gone.
    // Replacing it with the error shader keeps the data usable.
    Material::ForgetDestroyedShader(stencilShader.AsShader());
    EXPECT_EQ(stencil->GetSharedMaterialData()->shader, m_Error->AsShader());
}
} // namespace

TEST_F(MaterialTest, ShutDownDropsTheBuiltStateOfEveryMaterialLeft)
{
    MaterialPtr a = NewMaterial(m_A->AsShader());
    MaterialPtr b = NewMaterial(m_B->AsShader());
    // Holding a reference to a's data, but not to b's, covers both ways of invalidating: a has to
    // move to a new record, while b has no other holder.
    SharedMaterialData* held = a->AcquireSharedMaterialData();
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(b->GetSharedMaterialData()->IsBuilt());

    Material::InvalidateAllMaterials();

    EXPECT_FALSE(a->GetSharedMaterialData()->IsBuilt());
    EXPECT_FALSE(b->GetSharedMaterialData()->IsBuilt());
    EXPECT_EQ(b->GetSharedMaterialData()->properties.GetEntryCount(), 0);
    // The holder's snapshot is a record of its own, still built.
    EXPECT_NE(a->GetSharedMaterialData(), held);
    // Invalidation must not reach into data that someone else still holds, so its sheet and
    // properties stay readable until the release.
    EXPECT_TRUE(held->IsBuilt());
    EXPECT_TRUE(held->properties.HasProperty(PropertyName("_Color")));
    held->Release();
}

// A render loop applying a pass from data it acquired may force render states
// over the pass's own; the material's own pass application forces none.
TEST_F(MaterialTest, ASharedPassCarriesTheRenderStateOverrideItIsGiven)
{
    MaterialPtr m = NewMaterial(m_A->AsShader());
    SharedMaterialData* data = m->AcquireSharedMaterialData();
    ASSERT_NE(data, nullptr);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    RenderStateOverride forced;
    forced.flags = 4; // depth
    EXPECT_EQ(ApplySharedMaterialPass(*data, context, m_A->AsShader(), 0, 1, nullptr, &forced), 7u);
    // Compares addresses: the override must arrive as the very object passed in, not as a copy.
    EXPECT_EQ(m_A->appliedOverride, &forced);
    EXPECT_EQ(m_A->appliedSheet, &data->properties);
    EXPECT_EQ(ApplySharedMaterialPass(*data, context, m_A->AsShader(), 0, 1, nullptr), 7u);
    EXPECT_EQ(m_A->appliedOverride, nullptr);
    EXPECT_EQ(m_A->appliedGrabs, nullptr);
    // A render loop's prepared grabs reach the pass (the fake never reads them).
    int storage = 0;
    // The address of a local serves as a distinct non-null pointer. It must not be dereferenced as
    // a GrabPassCache.
    GrabPassCache* prepared = reinterpret_cast<GrabPassCache*>(&storage);
    ApplySharedMaterialPass(*data, context, m_A->AsShader(), 0, 1, nullptr, nullptr, prepared);
    EXPECT_EQ(m_A->appliedGrabs, prepared);
    forced.flags = 0;
    // Put in by hand because the previous call left null here; a null afterwards therefore proves
    // that the material's own pass wrote it. The grabs pointer is still set from the call above
    // and serves the same purpose.
    m_A->appliedOverride = &forced;
    m->SetPassOfSubShader(0, context, 0);
    EXPECT_EQ(m_A->appliedOverride, nullptr);
    EXPECT_EQ(m_A->appliedGrabs, nullptr);
    data->Release();
}

// A built material counts its sheet: the record, 8 bytes of name and
// descriptor per entry and the value bytes (shader B: one float, 4 bytes).
TEST_F(MaterialTest, TheFootprintCountsTheBuiltSheetAndItsValues)
{
    MaterialPtr m = NewMaterial(m_B->AsShader());
    ASSERT_TRUE(m->GetSharedMaterialData()->IsBuilt());
    // Taking the difference of two measurements cancels whatever else the material counts. B's
    // sheet has one float, so 8 + 4 bytes remain beside the record itself.
    const size_t built = m->GetMemoryFootprint();
    m->InvalidateProperties();
    const size_t unbuilt = m->GetMemoryFootprint();
    EXPECT_EQ(built - unbuilt, sizeof(ShaderPropertySheet) + 8 + 4);
}
