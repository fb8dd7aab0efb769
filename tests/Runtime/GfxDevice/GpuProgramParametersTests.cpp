// Program parameters built from the shader data: the sorted value lists,
// the builtin matrix slots, the reserved size, and the value streams the
// writers produce from property sheets and the device's builtin values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

namespace
{
// Expected values look ids up by name at run time, so no test depends on the number a name was
// given.
int32_t Id(const char* name)
{
    return FastPropertyName(name).index;
}

// The reverse of Id. Builtin ids are put together from bits, while the Add functions take names,
// so tests turn such an id into its name here.
const char* NameOf(int32_t id)
{
    FastPropertyName n;
    n.index = id;
    return n.GetName();
}

// The copy gives the float's bit pattern without breaking aliasing rules: 1.0f becomes 0x3F800000.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Views a stream as 32-bit words so that headers, ids and floats compare bit for bit. `from`
// counts bytes and must not exceed the size, as the unsigned subtraction would wrap; up to three
// odd bytes at the end are dropped.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& bytes, size_t from = 0)
{
    std::vector<uint32_t> out((bytes.size() - from) / 4);
    std::memcpy(out.data(), bytes.data() + from, out.size() * 4);
    return out;
}

void Append(std::vector<uint32_t>& to, std::initializer_list<float> floats)
{
    for (float f : floats)
        to.push_back(Bits(f));
}

void AppendZeros(std::vector<uint32_t>& to, size_t count)
{
    to.insert(to.end(), count, 0u);
}

// The matrix expected where no source holds one. It equals its transpose, so it says nothing about
// row or column order.
const std::initializer_list<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The kind comes from the name, so "OrvexInstancingProps" becomes the per-instance block. Tests
// that want the device's block overwrite the kind afterwards.
GpuProgramParameters::ConstantBufferInfo Block(const char* name, uint32_t size)
{
    GpuProgramParameters::ConstantBufferInfo b;
    b.nameId = Id(name);
    b.size = size;
    b.kind = GpuProgramParameters::ConstantBufferKindOf(name);
    return b;
}

TEST(GpuProgramParameters, FreshParametersAreEmptyWithUnusedBuiltinSlots)
{
    GpuProgramParameters params;
    EXPECT_EQ(params.GetFloatCount(), 0);
    EXPECT_EQ(params.GetVectorCount(), 0);
    EXPECT_EQ(params.GetMatrixCount(), 0);
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_TRUE(params.GetUAVParams().empty());
    EXPECT_TRUE(params.GetSamplerParams().empty());
    EXPECT_TRUE(params.GetImageParams().empty());
    for (int32_t slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        const GpuProgramParameters::BuiltinMatrixParam& m = params.GetBuiltinMatrixParam(slot);
        // Unused is -1 because 0 is a valid index.
        EXPECT_EQ(m.index, -1);
        EXPECT_EQ(m.rows, 0);
        EXPECT_EQ(m.cols, 0);
        EXPECT_EQ(m.blockKey, 0);
        EXPECT_EQ(m.vectorForm, 0);
    }
}

// Adds parameters out of order, then checks the sorted lists, the builtin slots, the reserved size
// and the collected names. In the vector calls the numbers after the name are index, array size,
// type, component count and block.
TEST(GpuProgramParameters, BuildingSortsTheListsFillsTheBuiltinSlotsAndReservesTheStream)
{
    InitFastPropertyNames();
    GpuProgramParameters params;
    // Parameters refer to blocks by their position in this order: 0 is CBufMain, 1 is
    // OrvexInstancingProps, and -1 means loose.
    params.AddConstantBuffer(Block("CBufMain", 128));
    params.AddConstantBuffer(Block("OrvexInstancingProps", 160));
    dynamic_array<int32_t> names(kMemTempAlloc);
    // Loose: added out of order; a bool and a float array are both floats,
    // a four-component integer vector is a vector.
    params.AddMatrixParam("_Mat", 3, 0, GpuProgramParameters::kValueFloat, 4, 4, -1, &names);
    params.AddVectorParam("_IntVec", 2, 0, GpuProgramParameters::kValueInt, 4, -1, &names);
    params.AddVectorParam("_FloatArray", 0, 8, GpuProgramParameters::kValueFloat, 1, -1, &names);
    params.AddVectorParam("_Vec3", 4, 0, GpuProgramParameters::kValueFloat, 3, -1, &names);
    params.AddVectorParam("_Flag", 1, 0, GpuProgramParameters::kValueBool, 1, -1, &names);
    // Object-to-world goes to its slot only; the view matrix in a block
    // fills its slot and stays in the block's list.
    params.AddMatrixParam("orvex_ObjectToWorld", 5, 0, GpuProgramParameters::kValueFloat, 4, 4, -1, &names);
    params.AddValueParam("orvex_MatrixV", 64, 0, GpuProgramParameters::kValueFloat, 4, 4, 0,
                         GpuProgramParameters::kValueFlagMatrix | GpuProgramParameters::kValueFlagRowVectors, &names);
    // Added after the view matrix but expected before it in the block, since vectors come ahead of
    // matrices.
    params.AddVectorParam("_Tint", 0, 0, GpuProgramParameters::kValueFloat, 4, 0, &names);
    params.AddVectorParam("_Colors", 0, 10, GpuProgramParameters::kValueFloat, 4, 1, &names);
    params.AddTextureParam("_MainTex", 0, 0, kTexDim2D, &names);
    params.AddTextureParam("_Tint", 1, -1, kTexDimAny, &names); // a name seen twice enters once
    params.AddSamplerParam({3, 0x55u});
    // Follows the last added parameter; tests that add more to a finished program call it again.
    params.CalculateBufferSize();

    EXPECT_EQ(params.GetFloatCount(), 2);
    EXPECT_EQ(params.GetVectorCount(), 2);
    EXPECT_EQ(params.GetMatrixCount(), 1);
    const auto& loose = params.GetValueParams();
    ASSERT_EQ(loose.size(), 5u);
    // Floats come first, then vectors, then matrices. The two floats are compared as a set, which
    // leaves their order between themselves open.
    EXPECT_EQ((std::set<int32_t>{loose[0].nameId, loose[1].nameId}),
              (std::set<int32_t>{Id("_FloatArray"), Id("_Flag")}));
    // The float vector precedes the integer one, although it was added later and has the higher
    // index (4 against 2).
    EXPECT_EQ(loose[2].nameId, Id("_Vec3"));
    EXPECT_EQ(loose[3].nameId, Id("_IntVec"));
    EXPECT_EQ(loose[3].type, GpuProgramParameters::kValueInt);
    EXPECT_EQ(loose[4].nameId, Id("_Mat"));
    EXPECT_EQ(loose[4].flags, GpuProgramParameters::kValueFlagMatrix);
    EXPECT_EQ(loose[2].flags, 0);

    const auto& block = params.GetConstantBuffers()[0];
    ASSERT_EQ(block.values.size(), 2u);
    EXPECT_EQ(block.values[0].nameId, Id("_Tint"));
    EXPECT_EQ(block.values[1].nameId, Id("orvex_MatrixV"));
    EXPECT_EQ(block.floatCount, 0);
    EXPECT_EQ(block.vectorCount, 1);
    EXPECT_EQ(block.matrixCount, 1);

    const auto& world = params.GetBuiltinMatrixParam(kBuiltinObjectToWorld);
    EXPECT_EQ(world.index, 5);
    EXPECT_EQ(world.rows, 4);
    EXPECT_EQ(world.cols, 4);
    // A key of 0 marks a matrix outside the blocks; the view matrix below has a key because it
    // lies in one.
    EXPECT_EQ(world.blockKey, 0);
    const auto& view = params.GetBuiltinMatrixParam(2);
    EXPECT_EQ(view.index, 64);
    // The key packs the low 16 bits of the block's name id with the block's size in the upper
    // half; a size of 128 adds 0x800000.
    EXPECT_EQ(view.blockKey, int32_t((uint32_t(Id("CBufMain")) & 0xFFFFu) | (128u << 16)));
    EXPECT_EQ(view.vectorForm, 1);
    // No matrix for slot 1 was added, so it keeps its unused mark.
    EXPECT_EQ(params.GetBuiltinMatrixParam(1).index, -1);
    for (const auto& p : loose)
        EXPECT_NE(p.nameId, Id("orvex_ObjectToWorld"));

    // Loose: float array 4 + 32, bool 8, two vectors 20 each, matrix 68, end 4 = 156.
    // Block 0: vector 20, matrix 68, end 4 = 92. The per-instance block: 4.
    // 20 per block, 12 per texture, 8 per sampler, 12 more.
    EXPECT_EQ(params.GetValuesSize(), 40 + 156 + 92 + 4 + 24 + 8 + 12);

    // A std::set is sorted and free of duplicates, so comparing with it also checks that the
    // collected names are. The filter drops ids from 0x40000000 up; -1 needs its own test because
    // it is the largest value when read as unsigned.
    std::set<int32_t> expected;
    for (const char* n : {"_Mat", "_IntVec", "_FloatArray", "_Vec3", "_Flag", "_Tint", "_Colors", "_MainTex",
                          "orvex_ObjectToWorld", "orvex_MatrixV"})
        if (Id(n) == -1 || uint32_t(Id(n)) < 0x40000000u)
            expected.insert(Id(n));
    EXPECT_EQ(std::vector<int32_t>(names.begin(), names.end()), std::vector<int32_t>(expected.begin(), expected.end()));
}

// A float array, a vector and a matrix the sheets do not hold, two textures
// (one found, one not), a buffer from the global sheet and a sampler.
struct StreamFixture
{
    // The sources are spread on purpose: _Weights and _MainTex are in the local sheet, _BlockVec
    // and _Data in the global one, and the names starting with _No in neither.
    GpuProgramParameters params;
    ShaderPropertySheet local{kMemTempAlloc};
    ShaderPropertySheet global{kMemTempAlloc};
    BuiltinShaderValues builtins;
    StreamFixture()
    {
        // Comes ahead of the first name lookup, which Block makes on the next line.
        InitFastPropertyNames();
        params.AddConstantBuffer(Block("CBufDevice", 64));
        GpuProgramParameters::ConstantBufferInfo device = Block("CBufDevice2", 64);
        // Replaces the kind taken from the name, so that _DeviceVec lies in a block whose values
        // the stream must leave out.
        device.kind = GpuProgramParameters::kConstantBufferBuiltin;
        params.AddConstantBuffer(device);
        params.AddVectorParam("_Weights", 0, 8, GpuProgramParameters::kValueFloat, 1, -1);
        params.AddVectorParam("_NoVector", 1, 0, GpuProgramParameters::kValueFloat, 4, -1);
        params.AddMatrixParam("_NoMatrix", 2, 0, GpuProgramParameters::kValueFloat, 4, 4, -1);
        params.AddVectorParam("_BlockVec", 0, 0, GpuProgramParameters::kValueFloat, 4, 0);
        params.AddVectorParam("_DeviceVec", 0, 0, GpuProgramParameters::kValueFloat, 4, 1);
        params.AddTextureParam("_MainTex", 3, 1, kTexDim2D);
        params.AddTextureParam("_NoTex", 4, -1, kTexDim3D);
        params.AddBufferParam("_Data", 2);
        params.AddSamplerParam({7, 0x1234u});
        params.CalculateBufferSize();
        // Three values for a parameter declared with eight elements, which leaves five for the
        // writer to fill.
        const float weights[3] = {1, 2, 3};
        local.SetArray(FastPropertyName("_Weights"), ShaderPropertySheet::kFloat, weights, 3);
        const float blockVec[4] = {5, 6, 7, 8};
        global.SetVector(FastPropertyName("_BlockVec"), blockVec);
        TextureID tex;
        tex.m_ID = 77;
        local.SetTexture(FastPropertyName("_MainTex"), tex, kTexDim2D);
        global.SetBuffer(FastPropertyName("_Data"), 5);
    }
};

// Spells out the whole stream: loose values, one section for each block, textures, buffers,
// samplers. A value starts with a header word that holds its index in the low half and its element
// count in the high half, and 0xFFFF ends a value section.
TEST(GpuProgramParameters, TheValueStreamFillsDefaultsAndEndsEachSection)
{
    StreamFixture f;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // Four bytes, so the stream that follows still starts on a word boundary.
    out.push_back(0xAB); // what the array held stays in front
    out.push_back(0xCD);
    out.push_back(0xEF);
    out.push_back(0x01);
    bool missing = false;
    f.params.PrepareValues(&f.local, &f.global, out, 0, nullptr, &missing, &f.builtins);

    std::vector<uint32_t> w;
    // Index 0 and eight elements make 0x00080000. The count is the declared size, not the three
    // values found.
    w.push_back(0 | (8u << 16)); // _Weights: 3 found, 5 zeros
    Append(w, {1, 2, 3});
    AppendZeros(w, 5);
    w.push_back(1 | (1u << 16)); // _NoVector: zeros
    AppendZeros(w, 4);
    w.push_back(2 | (1u << 16)); // _NoMatrix: identity
    Append(w, kIdentity);
    w.push_back(0xFFFF);
    w.push_back(0 | (1u << 16)); // the block's vector, from the global sheet
    Append(w, {5, 6, 7, 8});
    w.push_back(0xFFFF);
    w.push_back(0xFFFF); // the device's block: its end only
    w.push_back(2);      // textures: {unit, sampler, id}
    // Unit 3 has sampler 1 and texture 77. Unit 4 has sampler -1, written as all ones, and id 0
    // because _NoTex was not found.
    w.insert(w.end(), {3u, 1u, 77u, 4u, 0xFFFFFFFFu, 0u});
    // The first word is the buffer's position in the parameter list, not its binding, which is 2.
    w.insert(w.end(), {0u, 5u, 0xFFFFFFFFu}); // buffer 0 holds 5; the list's end
    w.insert(w.end(), {1u, 7u, 0x1234u});     // samplers
    EXPECT_EQ(Words(out, 4), w);
    // The four bytes put in first, read as one little-endian word.
    EXPECT_EQ(Words(out)[0], 0x01EFCDABu);
    EXPECT_TRUE(missing);
    // The reserved size is an upper bound. The stream itself comes to 52 words, or 208 bytes.
    EXPECT_LE(out.size() - 4, size_t(f.params.GetValuesSize()));
}

// A texture parameter found nowhere binds the default texture of its
// dimension (900 + the dimension here); it still counts as missing and gets
// no patch record, and a found one is untouched.
TEST(GpuProgramParameters, ATextureFoundNowhereBindsTheDefaultOfItsDimension)
{
    StreamFixture f;
    f.params.AddTextureParam("_NoTexAny", 5, 2, kTexDimAny);
    // A parameter has joined since the fixture made its own call, so the size is worked out again.
    f.params.CalculateBufferSize();
    // The plus turns the captureless lambda into a plain function pointer, the form the lookup
    // takes.
    SetDimensionDefaultTextureLookup(+[](int32_t dimension)
                                     {
                                         TextureID t;
                                         t.m_ID = 900 + dimension;
                                         return t;
                                     });
    dynamic_array<uint8_t> out(kMemTempAlloc);
    DisplayListPatchInfo patches;
    bool missing = false;
    f.params.PrepareValues(&f.local, &f.global, out, 0, &patches, &missing, &f.builtins);
    // The lookup is not tied to this program, so it is cleared before the checks: an ASSERT that
    // ends the test early must not leave it set for later tests.
    SetDimensionDefaultTextureLookup(nullptr);
    const std::vector<uint32_t> w = Words(out);
    // The texture section, found by its bindings; the count word precedes them.
    const std::vector<uint32_t> bindings = {3u, 1u, 77u, 4u, 0xFFFFFFFFu, 903u, 5u, 2u, 901u};
    // Searching for the triples keeps the test independent of the length of the value sections
    // ahead of them.
    auto at = std::search(w.begin(), w.end(), bindings.begin(), bindings.end());
    // Has to stop the test on failure, because the next line reads the word before the match.
    ASSERT_NE(at, w.end()) << "the bindings {unit, sampler, id}";
    EXPECT_EQ(*(at - 1), 3u) << "three texture parameters";
    EXPECT_TRUE(missing);
    EXPECT_TRUE(patches.patches[kPatchTexture].empty()) << "neither default is patched; the local texture is not";
}

// A patch record says where in the stream a value lies and where it came from, for values that did
// not come from the local sheet. The checks read the stream at the recorded offsets, so a wrong
// offset shows up as a wrong value.
TEST(GpuProgramParameters, PatchRecordsNoteEveryValueNotFromTheLocalSheet)
{
    StreamFixture f;
    // A builtin vector and a builtin texture slot join the program.
    GpuProgramParameters& params = f.params;
    // The id is the vector bit joined with slot 0x3F; the same slot number is used to set the
    // value in `builtins` below.
    const int32_t builtinVector = int32_t(kPropertyNameVectorBit | 0x3Fu);
    const char* builtinVectorName = NameOf(builtinVector);
    params.AddVectorParam(builtinVectorName, 5, 0, GpuProgramParameters::kValueFloat, 4, -1);
    params.AddTextureParam("_GlobalTex", 6, 2, kTexDimAny);
    params.CalculateBufferSize();
    const Vector4f fade(0.25f, 0.5f, 0, 0);
    f.builtins.SetVector(0x3F, fade);
    TextureID globalTex;
    globalTex.m_ID = 91;
    f.global.SetTexture(FastPropertyName("_GlobalTex"), globalTex, kTexDimCUBE);

    DisplayListPatchInfo patches;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // Eight bytes already in the array check that offsets count from its start and not from the
    // start of the stream.
    out.resize_initialized(8, 0);
    bool missing = false;
    // With a base of 1000 and eight bytes in front, the first word of the stream has offset 1008.
    params.PrepareValues(&f.local, &f.global, out, 1000, &patches, &missing, &f.builtins);
    const std::vector<uint32_t> w = Words(out);
    // Takes the base off again: offset 1008 gives word 2, the first after the eight bytes in
    // front.
    auto wordAt = [&](int64_t offset) { return w[size_t((offset - 1000) / 4)]; };

    // Loose, sorted: _Weights (floats), _NoVector and the builtin vector, _NoMatrix.
    // Local _Weights: no record. Float patches none.
    EXPECT_TRUE(patches.patches[kPatchFloat].empty());
    // Guards the comparison further down, which indexes `seen` by the three expected rows.
    ASSERT_EQ(patches.patches[kPatchVector].size(), 3u); // _NoVector, the builtin, _BlockVec
    ASSERT_EQ(patches.patches[kPatchMatrix].size(), 1u);
    // Descriptors hold more than the offset, so the mask is needed to get the vector's place in
    // the sheet's data.
    const uint32_t blockVecPlace = f.global.GetDescriptorAt(f.global.FindPropertyIndex(FastPropertyName("_BlockVec"),
                                                                                       ShaderPropertySheet::kVector)) &
                                   ShaderPropertySheet::kOffsetMask;
    struct Row
    {
        int32_t name;
        uint32_t high;
        float first;
    };
    // The source's high word depends on where the value was found: all ones for nowhere, the slot
    // number for a builtin, the place in the data for the global sheet.
    std::vector<Row> rows = {
        {Id("_NoVector"), 0xFFFFFFFFu, 0.0f}, {builtinVector, 0x3Fu, 0.25f}, {Id("_BlockVec"), blockVecPlace, 5.0f}};
    std::vector<Row> seen;
    for (const DisplayListPatch& p : patches.patches[kPatchVector])
    {
        EXPECT_EQ(p.valueCount, 1);
        EXPECT_EQ(p.textureWordA, 0);
        float first;
        // The offset points at the first value and not at its header: for the builtin vector it
        // reads 0.25.
        const uint32_t bits = wordAt(p.offset);
        std::memcpy(&first, &bits, 4);
        seen.push_back({int32_t(p.sourceLow), p.sourceHigh, first});
    }
    // Records follow the sorted parameters, whose order depends on ids given at run time, so both
    // sides are sorted by name before they are compared.
    auto byName = [](const Row& a, const Row& b) { return a.name < b.name; };
    std::sort(rows.begin(), rows.end(), byName);
    std::sort(seen.begin(), seen.end(), byName);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(seen[i].name, rows[i].name);
        EXPECT_EQ(seen[i].high, rows[i].high);
        EXPECT_EQ(seen[i].first, rows[i].first);
    }
    const DisplayListPatch& m = patches.patches[kPatchMatrix][0];
    EXPECT_EQ(int32_t(m.sourceLow), Id("_NoMatrix"));
    EXPECT_EQ(m.sourceHigh, 0xFFFFFFFFu);
    // A matrix found nowhere was written as identity, so its first word is 1.0.
    EXPECT_EQ(wordAt(m.offset), Bits(1.0f));
    EXPECT_EQ(patches.valueTotals[kPatchVector], 3u);
    EXPECT_EQ(patches.valueTotals[kPatchMatrix], 1u);

    // Textures: the local one none; the missing one none (flag); the global one
    // with its binding's words.
    ASSERT_EQ(patches.patches[kPatchTexture].size(), 1u);
    const DisplayListPatch& t = patches.patches[kPatchTexture][0];
    EXPECT_EQ(int32_t(t.sourceLow), Id("_GlobalTex"));
    // For a texture the high word is the property's index in the global sheet, not a place in its
    // data.
    EXPECT_EQ(int32_t(t.sourceHigh), f.global.FindTextureProperty(FastPropertyName("_GlobalTex")));
    EXPECT_EQ(t.textureWordA, 6);
    EXPECT_EQ(t.textureWordB, 2);
    // A texture's record points at the start of its {unit, sampler, id} triple, so the id lies 8
    // bytes further on.
    EXPECT_EQ(wordAt(t.offset), 6u);
    EXPECT_EQ(wordAt(t.offset + 8), 91u);
    EXPECT_TRUE(missing);

    // The buffer from the global sheet: its value word.
    ASSERT_EQ(patches.patches[kPatchBuffer].size(), 1u);
    const DisplayListPatch& b = patches.patches[kPatchBuffer][0];
    EXPECT_EQ(int32_t(b.sourceLow), Id("_Data"));
    EXPECT_EQ(wordAt(b.offset), 5u);
    // A buffer's record points at its value, and the word before it is the position in the
    // parameter list, 0 here.
    EXPECT_EQ(wordAt(b.offset - 4), 0u);
}

// A builtin slot holds a texture together with its dimension. A parameter takes the texture when
// it asks for that dimension or for kTexDimAny; otherwise it counts as missing and id 0 is
// written.
TEST(GpuProgramParameters, ABuiltinTextureSlotIsTakenWhenItsDimensionFits)
{
    InitFastPropertyNames();
    const int32_t slot = 2;
    const int32_t slotId = int32_t(kPropertyNameTextureBits | uint32_t(slot));
    struct Case
    {
        int32_t slotDimension;
        int32_t wanted;
        uint32_t expectedTexture;
        bool expectedPatch;
    };
    const Case cases[] = {
        {kTexDim2D, kTexDim2D, 40u, true},    // matching dimension
        {kTexDimCUBE, kTexDimAny, 40u, true}, // any dimension asked for
        {kTexDimCUBE, kTexDim2D, 0u, false},  // mismatch: nothing, flagged
    };
    for (const Case& c : cases)
    {
        GpuProgramParameters params;
        // The parameter is added under the slot's registered name, which ties it to the builtin
        // texture.
        params.AddTextureParam(NameOf(slotId), 0, -1, c.wanted);
        params.CalculateBufferSize();
        BuiltinShaderValues builtins;
        TextureID tex;
        tex.m_ID = 40;
        builtins.SetTexture(slot, tex, c.slotDimension);
        DisplayListPatchInfo patches;
        dynamic_array<uint8_t> out(kMemTempAlloc);
        bool missing = false;
        // With no sheets given, the builtin values are the only source.
        params.PrepareValues(nullptr, nullptr, out, 0, &patches, &missing, &builtins);
        const std::vector<uint32_t> w = Words(out);
        // loose end, texture count, {unit, sampler, id}, buffers end, samplers.
        ASSERT_EQ(w.size(), 7u);
        // Word 4 is the id: the loose end and the count are words 0 and 1, and the triple is words
        // 2 to 4.
        EXPECT_EQ(w[4], c.expectedTexture);
        EXPECT_EQ(missing, !c.expectedPatch);
        ASSERT_EQ(patches.patches[kPatchTexture].size(), c.expectedPatch ? 1u : 0u);
        if (c.expectedPatch)
        {
            // For slot 2 the low word is 0xC0000002, the slot with the top two bits set, and the
            // high word is the bare slot number.
            EXPECT_EQ(patches.patches[kPatchTexture][0].sourceLow, uint32_t(slot) | 0xC0000000u);
            EXPECT_EQ(patches.patches[kPatchTexture][0].sourceHigh, uint32_t(slot));
        }
    }
}

// _Colors lies in the per-instance block, which this writer leaves out. What remains is the loose
// end, the block's end, no textures, the buffer list's end and no samplers. With nothing to look
// up, null is accepted for the sheets, flag and builtins.
TEST(GpuProgramParameters, AnInstancedOnlyProgramWritesOnlyEndsAndEmptySections)
{
    InitFastPropertyNames();
    GpuProgramParameters params;
    params.AddConstantBuffer(Block("OrvexInstancingProps", 160));
    params.AddVectorParam("_Colors", 0, 10, GpuProgramParameters::kValueFloat, 4, 0);
    params.CalculateBufferSize();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    params.PrepareValues(nullptr, nullptr, out, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(Words(out), (std::vector<uint32_t>{0xFFFF, 0xFFFF, 0, 0xFFFFFFFFu, 0}));
}

// In contrast to PrepareValues, this writer fills in no defaults: names the sheet lacks are
// skipped, arrays keep the length found, and the per-instance block is written.
TEST(GpuProgramParameters, OverridingValuesHoldOnlyWhatTheSheetHas)
{
    // Built for its constructor, which readies the property names; the test uses its own
    // parameters and sheet.
    StreamFixture f;
    GpuProgramParameters params;
    params.AddConstantBuffer(Block("OrvexInstancingProps", 160));
    GpuProgramParameters::ConstantBufferInfo device = Block("CBufDevice2", 64);
    device.kind = GpuProgramParameters::kConstantBufferBuiltin;
    params.AddConstantBuffer(device);
    params.AddVectorParam("_Weights", 0, 8, GpuProgramParameters::kValueFloat, 1, -1);
    params.AddVectorParam("_NoVector", 1, 0, GpuProgramParameters::kValueFloat, 4, -1);
    params.AddVectorParam("_Colors", 0, 10, GpuProgramParameters::kValueFloat, 4, 0);
    params.AddVectorParam("_DeviceVec", 0, 0, GpuProgramParameters::kValueFloat, 4, 1);
    params.AddTextureParam("_NoTex", 0, -1, kTexDim2D);
    params.AddTextureParam("_MainTex", 3, 1, kTexDim2D);
    params.AddTextureParam("_WrongDim", 5, -1, kTexDim3D);
    params.AddBufferParam("_Other", 1);
    params.AddBufferParam("_Data", 2);
    params.CalculateBufferSize();
    ShaderPropertySheet sheet(kMemTempAlloc);
    const float weights[3] = {1, 2, 3};
    sheet.SetArray(FastPropertyName("_Weights"), ShaderPropertySheet::kFloat, weights, 3);
    // Two vectors for a parameter declared with ten, so the header must say 2.
    const float colors[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    sheet.SetArray(FastPropertyName("_Colors"), ShaderPropertySheet::kVector, colors, 2);
    const float deviceVec[4] = {9, 9, 9, 9};
    // The sheet does hold this one, which shows that the device's block is skipped for its kind
    // and not for want of a value.
    sheet.SetVector(FastPropertyName("_DeviceVec"), deviceVec);
    TextureID tex;
    tex.m_ID = 77;
    sheet.SetTexture(FastPropertyName("_MainTex"), tex, kTexDim2D);
    // Stored as a 2D texture while the parameter asks for 3D, so it is left out like an absent
    // one.
    sheet.SetTexture(FastPropertyName("_WrongDim"), tex, kTexDim2D);
    sheet.SetBuffer(FastPropertyName("_Data"), 5);

    dynamic_array<uint8_t> out(kMemTempAlloc);
    params.PrepareOverridingValues(sheet, out);
    std::vector<uint32_t> w;
    // Three elements at index 0 make 0x00030000, while PrepareValues would have written the
    // declared eight.
    w.push_back(0 | (3u << 16)); // three floats, no zero fill; _NoVector absent
    Append(w, {1, 2, 3});
    w.push_back(0xFFFF);
    w.push_back(0 | (2u << 16)); // the per-instance block is written
    Append(w, {1, 0, 0, 1, 0, 1, 0, 1});
    w.push_back(0xFFFF);
    w.push_back(0xFFFF); // the device's block: its end only
    w.push_back(1);      // one texture of the three
    w.insert(w.end(), {3u, 1u, 77u});
    // _Other, at position 0, is absent, yet _Data keeps position 1, so the reader can still tell
    // which parameter the handle belongs to.
    w.insert(w.end(), {1u, 5u});          // buffer 1 (position in the list), handle 5
    w.insert(w.end(), {0xFFFFFFFFu, 0u}); // the end, and no samplers
    EXPECT_EQ(Words(out), w);
}
} // namespace

namespace
{
TEST(GpuProgramParameters, DrawBindingsCarryTheBuffersCounters)
{
    InitFastPropertyNames();
    GpuProgramParameters params;
    // The last two arguments are the counter's binding and offset. _Plain leaves them out and must
    // come back with -1 for both.
    params.AddBufferParam("_Hits", 2, nullptr, 1, 4);
    params.AddBufferParam("_Plain", 0);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetBuffer(FastPropertyName("_Hits"), 5);
    sheet.SetBuffer(FastPropertyName("_Plain"), 6);
    params.CalculateBufferSize();
    // Through the value stream: the reader gives each buffer its
    // parameter's binding and counter.
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr, nullptr);
    GpuProgramParameters::StreamContents contents;
    // The callback receives the decoded values. This program declares none, so a single call is
    // already a failure.
    ASSERT_TRUE(params.ReadValueStream(stream.data(), stream.size(), contents, false,
                                       [](size_t, const GpuProgramParameters::ValueParameter&, const float*, int32_t)
                                       { ADD_FAILURE() << "no values"; }));
    const auto& buffers = contents.buffers;
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].binding, 2);
    // The stream carries only positions and handles; binding 2 and the counter come from the
    // parameter at that position.
    EXPECT_EQ(buffers[0].buffer, 5u);
    EXPECT_EQ(buffers[0].counterBinding, 1);
    EXPECT_EQ(buffers[0].counterOffset, 4);
    EXPECT_EQ(buffers[1].binding, 0);
    EXPECT_EQ(buffers[1].counterBinding, -1);
    EXPECT_EQ(buffers[1].counterOffset, -1);
}
// Follows the parameters' ownership through allocation, replacement, release and the end of the
// record.
TEST(CreateGpuProgramOutput, StartsEmptyAndOwnsTheParametersItAllocates)
{
    CreateGpuProgramOutput output;
    EXPECT_EQ(output.parameters, nullptr);
    EXPECT_EQ(output.channelMask, -1);
    EXPECT_EQ(output.shaderName, nullptr);
    EXPECT_STREQ(GpuProgramMessageName(output), "<unknown>");
    const CoreString name("Hidden/Blit");
    // The record holds a pointer to the name, so the string must outlive its use.
    output.shaderName = &name;
    EXPECT_STREQ(GpuProgramMessageName(output), "Hidden/Blit");

    GpuProgramParameters* first = output.AllocateParameters();
    // The returned pointer is the one the record owns, so the caller must not free it.
    ASSERT_EQ(output.parameters, first);
    EXPECT_TRUE(first->GetValueParams().empty());
    EXPECT_TRUE(first->GetTextureParams().empty());
    EXPECT_EQ(first->GetValuesSize(), 0);
    // Gives the first record some content, so that an empty second one proves it is a new record.
    first->AddVectorParam("_Color", 0, 0, 0, 4, -1);
    // A second allocation replaces (and frees) the first record.
    GpuProgramParameters* second = output.AllocateParameters();
    // `first` is dangling from here on. Its address is not compared with `second`, since the
    // allocator may hand out the same memory again.
    EXPECT_EQ(output.parameters, second);
    EXPECT_TRUE(second->GetValueParams().empty());
    output.Destroy();
    EXPECT_EQ(output.parameters, nullptr);
    // Destroy cleared the pointer, so a second call finds nothing to free.
    output.Destroy(); // nothing left to free
    // The record frees what it still owns when it goes away (the sanitizer build checks it).
    output.AllocateParameters()->AddTextureParam("_MainTex", 0, -1, 2);
}
} // namespace
