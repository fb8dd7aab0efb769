#include <gtest/gtest.h>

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

    const float xv[4] = {4, 0, 0, 0}, zv[4] = {6, 0, 0, 0};
    sheet.QueueVector(PropertyName("dyn_x"), xv);
    sheet.QueueFloat(PropertyName("dyn_y"), 5.0f);
    sheet.QueueVector(PropertyName("dyn_z"), zv);
    EXPECT_TRUE(sheet.HasDynamicProperties());
    EXPECT_FALSE(sheet.QueueProperty(ShaderPropertySheet::kTexture, PropertyName("dyn_u"), 0));
    sheet.FlushPendingProperties();

    EXPECT_FALSE(sheet.HasDynamicProperties());
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"dyn_a", "dyn_y", "dyn_b", "dyn_x", "dyn_z", "dyn_t"}));
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 2, 5, 5, 6, 6}));
    EXPECT_EQ(FloatOf(sheet, 1), 5.0f);
    float v[4];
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
    sheet.SetMatrix(PropertyName("dyn_m"), m);
    const float v[4] = {};
    sheet.SetVector(PropertyName("dyn_v1"), v);
    sheet.SetVector(PropertyName("dyn_v2"), v);
    sheet.SetFloat(PropertyName("dyn_f"), 1.0f);

    // Nothing pending: nothing changes.
    const std::vector<std::string> before = Names(sheet);
    sheet.FlushPendingProperties();
    EXPECT_EQ(Names(sheet), before);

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
    EXPECT_EQ(Starts(sheet), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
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
    EXPECT_EQ(scope.GetSheet().GetPendingCount(), 2u);
    const Vector4f& held = device->GetBuiltinVectorParam(index);
    EXPECT_EQ(held.x, 5.0f);
    EXPECT_EQ(held.w, 8.0f);
    // A material property, or a builtin matrix, is no builtin vector.
    EXPECT_FALSE(scope.SetBuiltinVector(PropertyName("dyn_plain"), Vector4f(0, 0, 0, 0)));
    EXPECT_FALSE(scope.SetBuiltinVector(FastPropertyName("_LightMatrix0"), Vector4f(0, 0, 0, 0)));
    EXPECT_EQ(scope.GetSheet().GetPendingCount(), 2u);
    // Applying merges and empties the sheet (no program is bound here).
    scope.Apply();
    EXPECT_FALSE(scope.GetSheet().HasDynamicProperties());
    EXPECT_EQ(scope.GetSheet().GetEntryCount(), 0);
}
} // namespace
