/*
 * Checks how queued properties merge into a property sheet grouped by kind, how recorded vectors
 * either overwrite an entry or queue a new one, and how a scope that overrides builtin vectors
 * records its writes. The sheet tests set or queue values, flush, and then compare names, kind
 * starts and stored values by index. Queued values get an index only through the flush, so index
 * checks come after it. The colour space query is global state, so the test that replaces it puts
 * null back at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"
#include "tests/shaders/ShaderTestSupport.h"

namespace
{
std::vector<std::string> Names(const ShaderPropertySheet& sheet)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < sheet.GetEntryCount(); ++i)
        out.push_back(sheet.GetNameAt(i).GetName());
    return out;
}

// The entry count is appended as a closing bound, so kind k covers the indices from element k up
// to, but not including, element k + 1, even for the last kind. Equal neighbours mean an empty
// kind.
std::vector<int32_t> Starts(const ShaderPropertySheet& sheet)
{
    std::vector<int32_t> out;
    for (int k = 0; k < ShaderPropertySheet::kKindCount; ++k)
        out.push_back(sheet.GetKindStart(ShaderPropertySheet::Kind(k)));
    out.push_back(sheet.GetEntryCount());
    return out;
}

float FloatOf(const ShaderPropertySheet& sheet, int32_t index)
{
    return sheet.GetFloatAt(index);
}

TEST(DynamicPropertySheet, PendingAdditionsFollowTheirKindInQueueOrder)
{
    EnsureShaderRegistries();
    DynamicPropertySheet sheet;
    sheet.SetFloat(PropertyName("dyn_a"), 1.0f);
    const float bv[4] = {2, 2, 2, 2};
    sheet.SetVector(PropertyName("dyn_b"), bv);
    TextureID t;
    t.m_ID = 3;
    sheet.SetTexture(PropertyName("dyn_t"), t);

    // A float is queued between two vectors, so the flush has to regroup by kind and still keep
    // dyn_x ahead of dyn_z.
    const float xv[4] = {4, 0, 0, 0}, zv[4] = {6, 0, 0, 0};
    sheet.QueueVector(PropertyName("dyn_x"), xv);
    sheet.QueueFloat(PropertyName("dyn_y"), 5.0f);
    sheet.QueueVector(PropertyName("dyn_z"), zv);
    EXPECT_TRUE(sheet.HasDynamicProperties());
    // Textures cannot be queued: the call returns false and dyn_u must not turn up among the names
    // after the flush.
    EXPECT_FALSE(sheet.QueueProperty(ShaderPropertySheet::kTexture, PropertyName("dyn_u"), 0));
    sheet.FlushPendingProperties();

    EXPECT_FALSE(sheet.HasDynamicProperties());
    // dyn_y lands behind dyn_a at index 1, dyn_x and dyn_z behind dyn_b at 3 and 4, and dyn_t
    // moves from index 2 to 5. In the starts, floats are 0 to 1, vectors 2 to 4, matrices are
    // empty at 5, and the texture is at 5.
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"dyn_a", "dyn_y", "dyn_b", "dyn_x", "dyn_z", "dyn_t"}));
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 2, 5, 5, 6, 6}));
    EXPECT_EQ(FloatOf(sheet, 1), 5.0f);
    float v[4];
    // Index 4 is dyn_z, so its value must have travelled with its name.
    sheet.GetVectorAt(4, v);
    EXPECT_EQ(v[0], 6.0f);
    TextureID bound;
    ASSERT_TRUE(sheet.GetTexture(PropertyName("dyn_t"), &bound, nullptr));
    EXPECT_EQ(bound.m_ID, 3);
}

TEST(DynamicPropertySheet, FloatsOnlyShiftLaterKindsAndDuplicatesAreNotLookedUp)
{
    EnsureShaderRegistries();
    DynamicPropertySheet sheet;
    const float m[16] = {};
    // The matrix is set first and the float last, yet the sheet orders them dyn_f, dyn_v1, dyn_v2,
    // dyn_m, because direct sets also insert by kind.
    sheet.SetMatrix(PropertyName("dyn_m"), m);
    const float v[4] = {};
    sheet.SetVector(PropertyName("dyn_v1"), v);
    sheet.SetVector(PropertyName("dyn_v2"), v);
    sheet.SetFloat(PropertyName("dyn_f"), 1.0f);

    // Nothing pending: nothing changes.
    const std::vector<std::string> before = Names(sheet);
    sheet.FlushPendingProperties();
    EXPECT_EQ(Names(sheet), before);

    // dyn_f is already held, but queueing does not search for it: the flush adds a second record
    // behind the first. Two new floats move the vector start from 1 to 3 and the matrix start from
    // 3 to 5.
    sheet.QueueFloat(PropertyName("dyn_f"), 2.0f);
    sheet.QueueFloat(PropertyName("dyn_g"), 3.0f);
    sheet.FlushPendingProperties();
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"dyn_f", "dyn_f", "dyn_g", "dyn_v1", "dyn_v2", "dyn_m"}));
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 3, 5, 6, 6, 6}));
    EXPECT_EQ(FloatOf(sheet, 0), 1.0f);
    EXPECT_EQ(FloatOf(sheet, 1), 2.0f);
    EXPECT_EQ(FloatOf(sheet, 2), 3.0f);

    // The render loops clear the sheet between draws and start again.
    sheet.Clear(true);
    sheet.QueueMatrix(PropertyName("dyn_m"), m);
    sheet.FlushPendingProperties();
    // Only the matrix is left: floats and vectors are empty at 0, and each later start is 1.
    // Leftover entries or starts from before the clear would show here.
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
}
TEST(DynamicPropertySheet, RecordedVectorsOverwriteWhatTheSheetHoldsOrQueueAChange)
{
    EnsureShaderRegistries();
    // sRGB 0.5 in linear space: ((0.5 + 0.055) / 1.055)^2.4 = 0.21404;
    // 0.02 is below the knee: 0.02 / 12.92 = 0.0015480.
    const float colour[4] = {0.5f, 0.02f, 1.0f, 0.5f};
    // Alpha is not converted, so 0.5 stays 0.5 in the last component while 0.5 in the first
    // becomes 0.21404.
    const float linear[4] = {0.21404f, 0.0015480f, 1.0f, 0.5f};
    struct Case
    {
        const char* what;
        int colourSpace;
        uint32_t flags;
        bool held; // the name is in the sheet before the call
        // Records waiting after the call and before the flush; 0 means the value went into the
        // held entry.
        size_t pending;
        bool converted;
    };
    const uint32_t kColour = ShaderPropertySheet::kFlagGammaColor, kAdd = ShaderPropertySheet::kFlagAlwaysAdd;
    const Case cases[] = {
        {"a held vector is overwritten in place", 1, 0, true, 0, false},
        {"a held vector set as a colour takes the mark and converts", 1, kColour, true, 0, true},
        {"a new vector is queued as given", 1, 0, false, 1, false},
        {"a new colour is queued converted", 1, kColour, false, 1, true},
        {"a colour in gamma space is kept as given", 0, kColour, false, 1, false},
        {"always-add queues a second record of a held name", 1, kAdd, true, 1, false},
    };
    for (const Case& c : cases)
    {
        // The unary plus turns each lambda into a plain function pointer, which gives both arms of
        // the conditional one common type.
        SetShaderColorSpaceQuery(c.colourSpace == 1 ? +[] { return 1; } : +[] { return 0; });
        DynamicPropertySheet sheet;
        const float old[4] = {9, 9, 9, 9};
        if (c.held)
            sheet.SetVector(PropertyName("dyn_rec"), old);
        // This static overload takes the sheet as an argument and chooses between overwriting and
        // queueing; the member call above just puts the old value in place.
        DynamicPropertySheet::SetVector(sheet, PropertyName("dyn_rec"), colour, c.flags);
        EXPECT_EQ(sheet.GetPendingCount(), c.pending) << c.what;
        sheet.FlushPendingProperties();
        // For example, always-add on a held name gives 1 + 1 = 2 entries, and an overwrite gives 1
        // + 0 = 1.
        ASSERT_EQ(sheet.GetEntryCount(), (c.held ? 1 : 0) + int32_t(c.pending)) << c.what;
        // The sheet holds vectors alone and new records go behind held ones, so the last entry is
        // the one this call wrote.
        const int32_t last = sheet.GetEntryCount() - 1;
        const uint32_t descriptor = sheet.GetDescriptorAt(last);
        // The mark follows the flag and not the conversion: a colour in gamma space carries it
        // although its values are stored as given.
        EXPECT_EQ((descriptor & ShaderPropertySheet::kGammaBit) != 0, (c.flags & kColour) != 0) << c.what;
        EXPECT_EQ((descriptor >> ShaderPropertySheet::kArraySizeShift) & ShaderPropertySheet::kArraySizeMask, 1u)
            << c.what;
        float stored[4];
        std::memcpy(stored, sheet.GetValueBytesAt(last), 16);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(stored[k], c.converted ? linear[k] : colour[k], 1e-5f) << c.what << " component " << k;
    }

    // Two sets of one new name before a flush leave one entry with the
    // second value: a second record would hide it behind the first.
    SetShaderColorSpaceQuery(+[] { return 0; });
    DynamicPropertySheet sheet;
    const float first[4] = {1, 2, 3, 4}, second[4] = {5, 6, 7, 8};
    DynamicPropertySheet::SetVector(sheet, PropertyName("dyn_twice"), first, 0);
    DynamicPropertySheet::SetVector(sheet, PropertyName("dyn_twice"), second, 0);
    EXPECT_EQ(sheet.GetPendingCount(), 1u);
    sheet.FlushPendingProperties();
    int32_t count = 0;
    const float* values = sheet.GetValues(PropertyName("dyn_twice"), ShaderPropertySheet::kVector, &count);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(sheet.GetEntryCount(), 1);
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[3], 8.0f);
    // The query outlives this test, so it is reset for whatever runs next.
    SetShaderColorSpaceQuery(nullptr);
}

TEST(BuiltinOverrideScope, RecordsEachBuiltinVectorItWrites)
{
    EnsureShaderRegistries();
    auto device = std::make_unique<GfxDevice>();
    BuiltinOverrideScope scope(*device);
    EXPECT_FALSE(scope.GetSheet().HasDynamicProperties());
    const FastPropertyName shar("orvex_SHAr");
    ASSERT_TRUE(IsBuiltinPropertyNameId(shar.index));
    const int32_t index = FindBuiltinVectorParam("orvex_SHAr");
    ASSERT_GE(index, 0);

    EXPECT_TRUE(scope.SetBuiltinVector(shar, Vector4f(1, 2, 3, 4)));
    EXPECT_TRUE(scope.GetSheet().HasDynamicProperties());
    EXPECT_EQ(scope.GetSheet().GetPendingCount(), 1u);
    // Twice: two records, the device holding the second value.
    EXPECT_TRUE(scope.SetBuiltinVector(shar, Vector4f(5, 6, 7, 8)));
    // Unlike the recorded SetVector above, which reuses a pending record of the same name, the
    // scope adds one for each write.
    EXPECT_EQ(scope.GetSheet().GetPendingCount(), 2u);
    // Read before Apply, so the value must have reached the device during SetBuiltinVector itself.
    const Vector4f& held = device->GetBuiltinVectorParam(index);
    EXPECT_EQ(held.x, 5.0f);
    EXPECT_EQ(held.w, 8.0f);
    // A material property, or a builtin matrix, is no builtin vector.
    EXPECT_FALSE(scope.SetBuiltinVector(PropertyName("dyn_plain"), Vector4f(0, 0, 0, 0)));
    EXPECT_FALSE(scope.SetBuiltinVector(FastPropertyName("_LightMatrix0"), Vector4f(0, 0, 0, 0)));
    // The two refused writes left no record behind.
    EXPECT_EQ(scope.GetSheet().GetPendingCount(), 2u);
    // Applying merges and empties the sheet (no program is bound here).
    scope.Apply();
    EXPECT_FALSE(scope.GetSheet().HasDynamicProperties());
    EXPECT_EQ(scope.GetSheet().GetEntryCount(), 0);
}
} // namespace
