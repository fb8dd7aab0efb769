/*
 * Checks the property sheet through its public calls: a test fills a sheet, then reads it back as
 * stored floats, as converted values, by position or as a flat image. The sheet groups its entries
 * by kind, so adding one property can move the positions of others, and several tests depend on
 * which positions survive that. A texture property also brings companion vectors for scale and
 * offset, texel size and HDR, which live among the vectors. Two helpers stand around the sheets: a
 * log capture that lives as long as its scope, and a colour space variable that the fixture resets
 * before each test and that must be set before gamma values are written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Collects log entries between construction and destruction. The logger is given this object's
// address, so the object has to stay where it was built; the destructor unregisters with the same
// function and pointer pair.
struct CapturedLog
{
    std::vector<std::string> messages;
    std::vector<int32_t> modes;
    // Static because the logger takes a plain function; the object comes back through the user
    // pointer. Message and mode are pushed together, so equal indices in the two vectors belong to
    // one entry.
    static void Capture(void* user, const LogEntry& entry, LogType, bool)
    {
        auto* self = static_cast<CapturedLog*>(user);
        self->messages.push_back(entry.message);
        self->modes.push_back(entry.mode);
    }
    CapturedLog() { RegisterLogEntryCallback(&Capture, this); }
    ~CapturedLog() { UnregisterLogEntryCallback(&Capture, this); }
};

// What ColorSpace() answers: with 1 the sheet converts gamma colours to linear, with 0 it stores
// them as given. It is a global because the query is a plain function pointer with no user
// argument.
int s_ColorSpace = 0;
int ColorSpace()
{
    return s_ColorSpace;
}

class ShaderPropertySheetTest : public ::testing::Test
{
protected:
    // The reset matters because the gamma test's loop ends with the space at 1; without it a later
    // test that stores gamma colours would get converted values.
    void SetUp() override
    {
        s_ColorSpace = 0;
        SetShaderColorSpaceQuery(&ColorSpace);
    }
    void TearDown() override { SetShaderColorSpaceQuery(nullptr); }
};

// Reads the raw stored float, which for a gamma property in linear space differs from what
// GetFloatAt returns. A missing property gives NAN, which compares unequal to everything, so the
// caller's expectation fails instead of reading through null.
float StoredFloat(const ShaderPropertySheet& sheet, FastPropertyName name)
{
    int32_t count = 0;
    const float* v = sheet.GetValues(name, ShaderPropertySheet::kFloat, &count);
    return v ? v[0] : NAN;
}

// Positions taken before a later insertion have to keep working after it: the texture offset is
// kept across the new float, and the companion indices are relative to the start of the vector
// range.
TEST_F(ShaderPropertySheetTest, KindsStayTogetherAndCompanionIndicesSurviveLaterAdditions)
{
    ShaderPropertySheet sheet;
    ShaderTexturePropertyName mainTex(FastPropertyName("_MainTex"));
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), color);
    // Kept on purpose from before "_Cutoff" is added; the lookup further down uses this same
    // offset although the texture's position has moved from 4 to 5 by then.
    const int32_t texOffset = sheet.AddTextureProperty(mainTex, kTexDim2D, "white");
    // Three companion vectors were derived after "_Color".
    EXPECT_EQ(sheet.GetKindEnd(ShaderPropertySheet::kVector) - sheet.GetKindStart(ShaderPropertySheet::kVector), 4);
    sheet.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
    // The float went in front of every vector: every later range moved by one.
    EXPECT_EQ(sheet.GetKindStart(ShaderPropertySheet::kFloat), 0);
    EXPECT_EQ(sheet.GetKindStart(ShaderPropertySheet::kVector), 1);
    EXPECT_EQ(sheet.GetKindStart(ShaderPropertySheet::kTexture), 5);
    // One float, four vectors and one texture: 1 + 4 + 1 = 6.
    EXPECT_EQ(sheet.GetEntryCount(), 6);

    const ShaderTextureValue* value = sheet.GetTextureValueAtOffset(texOffset);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->declaredDimension, int32_t(kTexDim2D));
    EXPECT_EQ(uint32_t(value->defaultTextureName), 0xC0000000u);
    // stIndex counts from the start of the vector range, so the range start must be added to get a
    // position in the sheet. "_Color" has relative index 0, so a companion at relative 1 sits at
    // position 2 now that the float has pushed the range start to 1.
    const int32_t st = sheet.GetKindStart(ShaderPropertySheet::kVector) + value->stIndex;
    EXPECT_STREQ(sheet.GetNameAt(st).GetName(), "_MainTex_ST");
    EXPECT_TRUE(sheet.GetDescriptorAt(st) & ShaderPropertySheet::kCompanionBit);
    const float scale[2] = {2.0f, 3.0f}, offset[2] = {0.5f, 0.25f};
    // Scale and offset share one vector: scale goes to x and y, offset to z and w.
    sheet.SetTextureScaleOffset(mainTex, scale, offset);
    float v[4];
    sheet.GetVectorAt(st, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{2.0f, 3.0f, 0.5f, 0.25f}));
    // Nothing has written the texel size, so this reads the value a companion is created with,
    // four ones.
    sheet.GetVectorAt(sheet.GetKindStart(ShaderPropertySheet::kVector) + value->texelSizeIndex, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 1, 1, 1}));
    // The user's vector is not a companion.
    EXPECT_FALSE(
        sheet.GetDescriptorAt(sheet.FindPropertyIndex(FastPropertyName("_Color"), ShaderPropertySheet::kVector)) &
        ShaderPropertySheet::kCompanionBit);
}

TEST_F(ShaderPropertySheetTest, GammaColoursConvertOnlyInLinearSpace)
{
    // Expected values from the sRGB curve, worked by hand:
    // ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404; 2 ^ 2.2 = 4.59479.
    const FastPropertyName f("_GammaFloat"), vec("_GammaVector");
    const float twos[4] = {2, 2, 2, 2};
    for (int space : {0, 1})
    {
        // The space is chosen before the sheet is filled because what ends up stored depends on
        // it; a new sheet for each space keeps the two rounds apart.
        s_ColorSpace = space;
        ShaderPropertySheet sheet;
        sheet.SetFloat(f, 0.5f, ShaderPropertySheet::kFlagGammaColor);
        sheet.SetVector(vec, twos, ShaderPropertySheet::kFlagGammaColor);
        const int32_t fi = sheet.FindPropertyIndex(f, ShaderPropertySheet::kFloat);
        const int32_t vi = sheet.FindPropertyIndex(vec, ShaderPropertySheet::kVector);
        const float* stored = sheet.GetValues(vec, ShaderPropertySheet::kVector, nullptr);
        if (space == 1)
        {
            EXPECT_NEAR(StoredFloat(sheet, f), 0.21404f, 1e-4f);
            // Above 1 a plain 2.2 power applies. The sRGB curve carried on to 2 would give ((2 +
            // 0.055) / 1.055) ^ 2.4, about 4.95, so this value tells the two formulas apart.
            EXPECT_NEAR(stored[0], 4.59479f, 1e-4f);
            EXPECT_NEAR(stored[2], 4.59479f, 1e-4f);
        }
        else
        {
            EXPECT_FLOAT_EQ(StoredFloat(sheet, f), 0.5f);
            EXPECT_FLOAT_EQ(stored[0], 2.0f);
        }
        EXPECT_FLOAT_EQ(stored[3], 2.0f); // alpha is never converted
        // The getters undo the conversion, so a caller reads back what it set in both spaces:
        // stored 0.21404 returns as about 0.5. The comparison has a tolerance because the round
        // trip goes through two powers.
        EXPECT_NEAR(sheet.GetFloatAt(fi), 0.5f, 1e-5f);
        float back[4];
        sheet.GetVectorAt(vi, back);
        EXPECT_NEAR(back[0], 2.0f, 1e-4f);

        // A component write keeps the others and converts only x, y, z.
        const float zero[4] = {0, 0, 0, 0};
        // Neither component call passes kFlagGammaColor, yet y is still converted in linear space:
        // the property keeps the gamma mark it got from SetVector.
        sheet.SetVectorComponent(vec, 3, zero, 0, 0.5f);
        sheet.SetVectorComponent(vec, 1, zero, 0, 0.5f);
        // The pointer is fetched again after the writes, so the checks don't rest on the one
        // obtained before them.
        stored = sheet.GetValues(vec, ShaderPropertySheet::kVector, nullptr);
        EXPECT_FLOAT_EQ(stored[3], 0.5f);
        EXPECT_NEAR(stored[1], space == 1 ? 0.21404f : 0.5f, 1e-4f);
    }
}

TEST_F(ShaderPropertySheetTest, ArraysAreCappedWithWarnings)
{
    ShaderPropertySheet sheet;
    CapturedLog log;
    const FastPropertyName big("_BigArray"), small("_SmallArray");
    // Holds 2000 whole vectors of four floats, as many as the call below announces, so the data
    // covers the full count whatever the sheet reads.
    std::vector<float> values(2000 * 4, 1.0f);
    // An array of no elements is refused with -1 and adds no entry. It runs first, while an entry
    // count of 0 can still prove that.
    EXPECT_EQ(sheet.SetArray(FastPropertyName("_Nothing"), ShaderPropertySheet::kVector, values.data(), 0), -1);
    EXPECT_EQ(sheet.GetEntryCount(), 0);

    // The count is cut from 2000 to 1023 and the write still goes through. The warning names the
    // requested count first, then the cap.
    const int32_t i = sheet.SetArray(big, ShaderPropertySheet::kVector, values.data(), 2000);
    EXPECT_EQ(sheet.GetArraySizeAt(i), 1023);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Property (_BigArray) exceeds maximum allowed array size (2000). Cap to (1023).");
    EXPECT_EQ(log.modes[0], 512);

    std::vector<float> five(5, 7.0f), ten(10, 9.0f);
    // The first write fixes an array's size. The second offers ten values, but the size stays 5
    // and the first five elements are overwritten with 9.
    sheet.SetArray(small, ShaderPropertySheet::kFloat, five.data(), 5);
    const int32_t s = sheet.SetArray(small, ShaderPropertySheet::kFloat, ten.data(), 10);
    EXPECT_EQ(sheet.GetArraySizeAt(s), 5);
    // The log has been collecting since the start of the test: entry 0 is from "_BigArray", so a
    // total of 2 also shows that the first write of five values logged nothing.
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[1], "Property (_SmallArray) exceeds previous array size (10 vs 5). Cap to previous size.");
    int32_t count = 0;
    const float* stored = sheet.GetValues(small, ShaderPropertySheet::kFloat, &count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::vector<float>(stored, stored + 5), std::vector<float>(5, 9.0f));
}

TEST_F(ShaderPropertySheetTest, TextureDimensionsAreCheckedButTheTextureStaysBound)
{
    struct Case
    {
        int32_t declared;
        int32_t id;
        int32_t dimension;
        bool logs;
    };
    // A message needs both a texture and a real mismatch. A declared dimension of 1 accepts the
    // cubemap, and ID 0 with dimension 0 unbinds without complaint.
    const Case cases[] = {
        {kTexDim2D, 5, kTexDimCUBE, true},
        {1, 5, kTexDimCUBE, false},
        {kTexDim2D, 0, 0, false},
        {kTexDim2D, 6, kTexDim2D, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        ShaderTexturePropertyName name(FastPropertyName("_Checked"));
        sheet.AddTextureProperty(name, c.declared);
        // Created after AddTextureProperty, so just what is logged from SetTexture onwards is
        // counted for the case.
        CapturedLog log;
        TextureID id;
        id.m_ID = c.id;
        sheet.SetTexture(name.name, id, c.dimension);
        TextureID bound;
        // Starts at a value no case expects, so the case with dimension 0 passes only if
        // GetTexture really writes the result.
        int32_t dimension = -1;
        ASSERT_TRUE(sheet.GetTexture(name.name, &bound, &dimension));
        EXPECT_EQ(bound.m_ID, c.id);
        EXPECT_EQ(dimension, c.dimension);
        EXPECT_EQ(log.messages.size(), c.logs ? 1u : 0u) << c.declared << " " << c.dimension;
        // The size check above doesn't stop the test when it fails, so the list is tested for
        // being empty before its first message is read.
        if (c.logs && !log.messages.empty())
        {
            EXPECT_EQ(log.messages[0], "Error assigning cubemap texture to 2D texture property '_Checked': Dimensions "
                                       "must match");
        }
    }
}

TEST_F(ShaderPropertySheetTest, ScaleAndOffsetSnapToIdentityWithinRounding)
{
    struct Case
    {
        float scale[2];
        float offset[2];
        float expected[4];
    };
    // Scale and offset are each judged as a pair. In the second row 1.0000005 stays because its
    // partner is 2, while the offset pair snaps to zero; in the third the tiny offset stays
    // because its partner is 0.5.
    const Case cases[] = {
        {{1.0000005f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}},
        {{1.0000005f, 2.0f}, {0.0000005f, 0.0f}, {1.0000005f, 2.0f, 0.0f, 0.0f}},
        {{3.0f, 1.0f}, {0.0000005f, 0.5f}, {3.0f, 1.0f, 0.0000005f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        ShaderTexturePropertyName name(FastPropertyName("_Snapped"));
        // The texture property was never added to this sheet; setting scale and offset is enough
        // to create the "_ST" vector.
        sheet.SetTextureScaleOffset(name, c.scale, c.offset);
        const float* st = sheet.GetValues(FastPropertyName("_Snapped_ST"), ShaderPropertySheet::kVector, nullptr);
        ASSERT_NE(st, nullptr);
        // Compared exactly on purpose: 1.0000005f is four float steps above 1, and EXPECT_FLOAT_EQ
        // accepts a difference of four steps, so it could not tell a snapped value from an
        // untouched one.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(st[k], c.expected[k]) << k;
    }
}

TEST_F(ShaderPropertySheetTest, HashesFollowContentAndCopiesAreIndependent)
{
    ShaderPropertySheet empty;
    empty.ComputeHash();
    EXPECT_EQ(empty.GetHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);

    const float color[4] = {1, 0, 0, 1};
    auto fill = [&](ShaderPropertySheet& s, float f)
    {
        s.SetVector(FastPropertyName("_Color"), color);
        s.SetFloat(FastPropertyName("_Scale"), f);
    };
    ShaderPropertySheet a, b, c;
    fill(a, 1.0f);
    fill(b, 1.0f);
    fill(c, 2.0f);
    a.ComputeHash();
    b.ComputeHash();
    c.ComputeHash();
    EXPECT_NE(a.GetHash(), 0u);
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_NE(a.GetHash(), c.GetHash());
    // The sheets a and c hold the same properties and differ only in the value of "_Scale", 1
    // against 2: the content hash sees that, the layout hash does not.
    EXPECT_EQ(a.GetLayoutHash(), c.GetLayoutHash());

    ShaderPropertySheet copy(a, kMemShader);
    // No ComputeHash call is made on the copy, so the hash must have been taken over from the
    // original.
    EXPECT_EQ(copy.GetHash(), a.GetHash());
    copy.SetFloat(FastPropertyName("_Scale"), 3.0f);
    EXPECT_FLOAT_EQ(StoredFloat(a, FastPropertyName("_Scale")), 1.0f);
    EXPECT_FLOAT_EQ(StoredFloat(copy, FastPropertyName("_Scale")), 3.0f);

    TextureID id;
    id.m_ID = 42;
    copy.SetTexture(FastPropertyName("_Tex"), id);
    // Clearing a texture's references sets the binding to 0 but keeps the property, which is why
    // GetTexture still succeeds.
    copy.ClearTextureReferences(id);
    TextureID bound;
    ASSERT_TRUE(copy.GetTexture(FastPropertyName("_Tex"), &bound, nullptr));
    EXPECT_EQ(bound.m_ID, 0);
}
} // namespace

// A texture property copied between sheets takes the binding, both
// dimensions, the extra value and the default name with it, and its
// companions by name: the target's own vector layout decides where they land.
TEST_F(ShaderPropertySheetTest, ATexturePropertyCopiesWithItsCompanionsIntoAnotherLayout)
{
    ShaderPropertySheet source;
    ShaderTexturePropertyName sourceName(FastPropertyName("_CopiedTex"));
    source.AddTextureProperty(sourceName, kTexDimCUBE, "white");
    TextureID id;
    id.m_ID = 7;
    const float texel[4] = {0.25f, 0.5f, 4.0f, 2.0f};
    const float hdr[4] = {2.0f, 1.0f, 0.0f, 0.0f};
    source.SetTextureWithCompanions(sourceName, id, kTexDimCUBE, 3, texel, hdr);
    const float scale[2] = {2.0f, 3.0f}, offset[2] = {0.5f, 0.25f};
    source.SetTextureScaleOffset(sourceName, scale, offset);

    struct Case
    {
        const char* what;
        bool targetHasProperty; // bound to something else beforehand
        bool targetHasOtherVectors;
    };
    const Case cases[] = {
        {"empty target", false, false},
        {"target with vectors first", false, true},
        {"target already holding the property", true, true},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet target;
        if (c.targetHasOtherVectors)
        {
            const float v[4] = {9, 9, 9, 9};
            // These take relative vector indices 0 and 1 in the target, while the source's
            // companions have 0 to 2. Indices copied as they are would therefore point at
            // unrelated vectors here.
            target.SetVector(FastPropertyName("_FirstVector"), v);
            target.SetVector(FastPropertyName("_SecondVector"), v);
        }
        if (c.targetHasProperty)
        {
            ShaderTexturePropertyName own(FastPropertyName("_CopiedTex"));
            // Declared as 2D and bound to texture 40, so the copy has to replace the declared
            // dimension as well as the binding.
            target.AddTextureProperty(own, kTexDim2D);
            TextureID other;
            other.m_ID = 40;
            target.SetTexture(own.name, other, kTexDim2D, 0);
        }
        EXPECT_TRUE(target.CopyTexturePropertyFrom(FastPropertyName("_CopiedTex"), source)) << c.what;

        const int32_t offsetInTarget = target.FindTextureProperty(FastPropertyName("_CopiedTex"));
        const ShaderTextureValue* v = target.GetTextureValueAtOffset(offsetInTarget);
        ASSERT_NE(v, nullptr) << c.what;
        EXPECT_EQ(v->textureID, 7) << c.what;
        EXPECT_EQ(v->textureDimension, kTexDimCUBE) << c.what;
        EXPECT_EQ(v->declaredDimension, kTexDimCUBE) << c.what;
        EXPECT_EQ(v->extra, 3) << c.what;
        EXPECT_EQ(uint32_t(v->defaultTextureName), 0xC0000000u) << c.what; // builtin texture 0, "white"
        EXPECT_EQ(v->stIndex, -1) << c.what;
        EXPECT_EQ(v->texelSizeIndex, -1) << c.what;
        EXPECT_EQ(v->hdrIndex, -1) << c.what;

        const struct
        {
            const char* name;
            float expected[4];
        } companions[] = {
            {"_CopiedTex_ST", {2.0f, 3.0f, 0.5f, 0.25f}},
            {"_CopiedTex_TexelSize", {0.25f, 0.5f, 4.0f, 2.0f}},
            {"_CopiedTex_HDR", {2.0f, 1.0f, 0.0f, 0.0f}},
        };
        for (const auto& companion : companions)
        {
            const int32_t at = target.FindPropertyIndex(FastPropertyName(companion.name), ShaderPropertySheet::kVector);
            ASSERT_GE(at, 0) << c.what << " " << companion.name;
            EXPECT_NE(target.GetDescriptorAt(at) & ShaderPropertySheet::kCompanionBit, 0u) << companion.name;
            const float* got =
                target.GetValues(FastPropertyName(companion.name), ShaderPropertySheet::kVector, nullptr);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(got[k], companion.expected[k]) << c.what << " " << companion.name << " " << k;
        }

        // The indices were dropped, so a later write finds the target's own vector.
        ShaderTexturePropertyName targetName(FastPropertyName("_CopiedTex"));
        const float newScale[2] = {5.0f, 6.0f}, newOffset[2] = {0.0f, 0.0f};
        target.SetTextureScaleOffset(targetName, newScale, newOffset);
        const float* st = target.GetValues(FastPropertyName("_CopiedTex_ST"), ShaderPropertySheet::kVector, nullptr);
        EXPECT_EQ(st[0], 5.0f) << c.what;
        EXPECT_EQ(st[1], 6.0f) << c.what;
        if (c.targetHasOtherVectors)
        {
            // Still 9 after the new scale was written: the write did not land on the vector at the
            // source's old companion index.
            const float* first =
                target.GetValues(FastPropertyName("_FirstVector"), ShaderPropertySheet::kVector, nullptr);
            EXPECT_EQ(first[0], 9.0f) << c.what;
        }
    }

    // A source without the property changes nothing.
    ShaderPropertySheet target;
    EXPECT_FALSE(target.CopyTexturePropertyFrom(FastPropertyName("_NotInSource"), source));
    EXPECT_EQ(target.GetEntryCount(), 0);
}

// The flat image a sheet crosses threads in: kind starts, names, descriptors,
// values, then both hashes; a view of it answers what the sheet answers.
TEST_F(ShaderPropertySheetTest, AFlatImageHoldsTheWholeSheetAndAViewReadsItInPlace)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_FlatFloat"), 0.75f);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 0.5f};
    sheet.SetVector(FastPropertyName("_FlatColour"), colour, ShaderPropertySheet::kFlagGammaColor);
    float matrix[16];
    for (int k = 0; k < 16; ++k)
        matrix[k] = float(k);
    sheet.SetMatrix(FastPropertyName("_FlatMatrix"), matrix);
    ShaderTexturePropertyName tex(FastPropertyName("_FlatTex"));
    sheet.AddTextureProperty(tex, 1);
    TextureID id;
    id.m_ID = 12;
    sheet.SetTexture(tex.name, id, kTexDim2D);
    sheet.SetBuffer(FastPropertyName("_FlatBuffer"), 99u);
    // Hashes are not kept up to date by the setters here, so they are computed before WriteFlat
    // puts them at the end of the image.
    sheet.ComputeHash();

    // float 4 + vector 16 + matrix 64 + texture 32 + its three companions 48
    // + buffer 4 = 168 value bytes over 8 entries: 168 + 8 * 8 + 32.
    ASSERT_EQ(sheet.GetFlatSize(), 264u);
    // The 66 words are laid out as 0 to 5 kind starts, 6 to 13 names, 14 to 21 descriptors, 22 to
    // 63 values, 64 the content hash and 65 the layout hash.
    std::vector<uint32_t> image(264 / 4);
    sheet.WriteFlat(image.data());
    // One float, four vectors (the colour and three companions), one matrix, one texture and one
    // buffer. The sixth number is the end of the last kind, which is the entry count.
    const int32_t expectedStarts[6] = {0, 1, 5, 6, 7, 8};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(int32_t(image[size_t(k)]), expectedStarts[k]) << k;
    EXPECT_EQ(int32_t(image[6]), FastPropertyName("_FlatFloat").index);
    EXPECT_EQ(image[264 / 4 - 2], sheet.GetHash());
    EXPECT_EQ(image[264 / 4 - 1], sheet.GetLayoutHash());

    // The view keeps reading from the image's memory, so the image must outlive it and must not be
    // reallocated while the view is in use.
    ShaderPropertySheet view;
    ASSERT_TRUE(view.ReadFlatView(image.data(), 264));
    EXPECT_EQ(view.GetEntryCount(), 8);
    EXPECT_EQ(view.GetHash(), sheet.GetHash());
    EXPECT_EQ(view.GetLayoutHash(), sheet.GetLayoutHash());
    EXPECT_EQ(StoredFloat(view, FastPropertyName("_FlatFloat")), 0.75f);
    const int32_t colourAt = view.FindPropertyIndex(FastPropertyName("_FlatColour"), ShaderPropertySheet::kVector);
    ASSERT_GE(colourAt, 0);
    EXPECT_NE(view.GetDescriptorAt(colourAt) & ShaderPropertySheet::kGammaBit, 0u);
    const float* m = view.GetValues(FastPropertyName("_FlatMatrix"), ShaderPropertySheet::kMatrix, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[15], 15.0f);
    TextureID bound;
    int32_t dimension = 0;
    ASSERT_TRUE(view.GetTexture(tex.name, &bound, &dimension));
    EXPECT_EQ(bound.m_ID, 12);
    EXPECT_EQ(dimension, kTexDim2D);
    // In place: the view reads what is in the image now.
    const size_t floatValueWord = (24 + 8 * 8) / 4; // the float's value is the first value word
    const float changed = 2.5f;
    std::memcpy(&image[floatValueWord], &changed, 4);
    EXPECT_EQ(StoredFloat(view, FastPropertyName("_FlatFloat")), 2.5f);

    // Images that do not hold a sheet are refused and leave the view empty.
    struct Bad
    {
        const char* what;
        size_t size;
        size_t word; // word to overwrite, or SIZE_MAX
        uint32_t value;
    };
    // A descriptor holds the element count from bit 20 up and the byte offset of the value below
    // it. With 168 value bytes, a vector at 160 would end at 176, and two vectors from 148 would
    // end at 180, although one alone would end at 164 and fit. Forty entries would need 40 * 8 +
    // 32 = 352 bytes even without values.
    const Bad bad[] = {
        {"shorter than the fixed part", 28, SIZE_MAX, 0},
        {"one byte short", 263, SIZE_MAX, 0},
        {"first start not 0", 264, 0, 1},
        {"starts going down", 264, 2, 0},
        {"more entries than the image holds", 264, 5, 40},
        {"value offset past the values", 264, 6 + 8 + 2, (1u << 20) | 160u},
        {"array past the values", 264, 6 + 8 + 3, (2u << 20) | 148u},
        {"an entry of no elements", 264, 6 + 8 + 0, 0u},
    };
    for (const Bad& b : bad)
    {
        std::vector<uint32_t> copy(image);
        if (b.word != SIZE_MAX)
            copy[b.word] = b.value;
        ShaderPropertySheet refused;
        // Gives the sheet one entry first, so a count of 0 afterwards shows that a refused image
        // empties the sheet instead of leaving it as it was.
        refused.SetFloat(FastPropertyName("_Before"), 1.0f);
        EXPECT_FALSE(refused.ReadFlatView(copy.data(), b.size)) << b.what;
        EXPECT_EQ(refused.GetEntryCount(), 0) << b.what;
    }
}
