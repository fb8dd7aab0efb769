// Billboard axes for cameras looking down each axis, the builtin vectors and
// keyword they write, and the scope that puts the camera's values back.
#include "engine/meshes/Billboards.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
// A world-to-camera matrix from its three rows (the camera's axes in the world).
Matrix4x4f FromRows(const Vector3f& r0, const Vector3f& r1, const Vector3f& r2)
{
    Matrix4x4f m = Matrix4x4f::identity;
    const Vector3f rows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r)
    {
        m.m_Data[r] = rows[r].x;
        m.m_Data[r + 4] = rows[r].y;
        m.m_Data[r + 8] = rows[r].z;
    }
    return m;
}

TEST(Billboards, AxesForACameraLookingDownEachAxis)
{
    // T = forward x up normalised (the right row when looking straight up or
    // down, as it stands), N = up x T, angle = atan2(-T.x, T.z) in [0, 2 pi).
    struct Case
    {
        const char* what;
        Matrix4x4f view;
        Vector3f tangent, normal;
        float angle;
    } cases[] = {
        {"+z (identity)", Matrix4x4f::identity, {-1, 0, 0}, {0, 0, 1}, 1.5707964f},
        {"-z (half turn about y)", FromRows({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}), {1, 0, 0}, {0, 0, -1}, 4.712389f},
        {"+x (quarter turn about y)", FromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), {0, 0, 1}, {1, 0, 0}, 0.0f},
        {"-x", FromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}), {0, 0, -1}, {-1, 0, 0}, 3.1415927f},
        // Straight down, the right row scaled by 2: kept unnormalised.
        {"-y", FromRows({2, 0, 0}, {0, 0, 1}, {0, -1, 0}), {2, 0, 0}, {0, 0, -1}, 4.712389f},
        {"+y", FromRows({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), {1, 0, 0}, {0, 0, -1}, 4.712389f},
    };
    for (const Case& c : cases)
    {
        Vector3f t, n;
        float angle = -1.0f;
        ComputeBillboardAxes(c.view, &t, &n, &angle);
        EXPECT_NEAR(t.x, c.tangent.x, 1e-6f) << c.what;
        EXPECT_NEAR(t.y, c.tangent.y, 1e-6f) << c.what;
        EXPECT_NEAR(t.z, c.tangent.z, 1e-6f) << c.what;
        EXPECT_NEAR(n.x, c.normal.x, 1e-6f) << c.what;
        EXPECT_NEAR(n.y, c.normal.y, 1e-6f) << c.what;
        EXPECT_NEAR(n.z, c.normal.z, 1e-6f) << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-5f) << c.what;
    }
}

TEST(Billboards, TheValuesGoToTheBuiltinsAndTheScopePutsThemBack)
{
    // The keyword registry as the engine's start-up makes it, emptied at the end.
    InitShaderKeywords();
    ShaderKeywordSet keywords;
    BuiltinShaderValues values;
    const int32_t normal = FindBuiltinVectorParam("orvex_BillboardNormal");
    const int32_t tangent = FindBuiltinVectorParam("orvex_BillboardTangent");
    const int32_t params = FindBuiltinVectorParam("orvex_BillboardCameraParams");
    ASSERT_GE(normal, 0);
    const int32_t keyword = GetBillboardFaceCameraPositionKeyword();
    ASSERT_GE(keyword, 0);

    const float angle = SetBillboardCameraParams(keywords, values, true, Matrix4x4f::identity, {1, 2, 3});
    EXPECT_NEAR(angle, 1.5707964f, 1e-6f);
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_TRUE(values.changed);
    EXPECT_EQ(values.GetVector(normal).z, 1.0f);
    EXPECT_EQ(values.GetVector(tangent).x, -1.0f);
    EXPECT_EQ(values.GetVector(params).x, 1.0f);
    EXPECT_EQ(values.GetVector(params).z, 3.0f);
    EXPECT_NEAR(values.GetVector(params).w, 1.5707964f, 1e-6f);

    {
        // A light's view for a shadow pass, then the camera's values again.
        BillboardCameraParams scope(keywords, values);
        scope.Set(false, FromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), {9, 9, 9});
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(values.GetVector(normal).x, 1.0f);
        EXPECT_EQ(values.GetVector(params).x, 9.0f);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(values.GetVector(normal).z, 1.0f);
    EXPECT_EQ(values.GetVector(params).x, 1.0f);

    // A scope never set restores nothing: what changed meanwhile stays.
    {
        BillboardCameraParams scope(keywords, values);
        SetBillboardCameraParams(keywords, values, false, Matrix4x4f::identity, {5, 5, 5});
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_EQ(values.GetVector(params).x, 5.0f);

    // Through a device: its builtin vectors, marked changed for the next draw.
    GfxDevice device;
    device.ClearBuiltinParamsChanged();
    SetBillboardCameraParams(keywords, device, true, FromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}), {4, 5, 6});
    EXPECT_TRUE(device.IsBuiltinParamsChanged());
    EXPECT_EQ(device.GetBuiltinVectorParam(normal).x, -1.0f);
    EXPECT_EQ(device.GetBuiltinVectorParam(tangent).z, -1.0f);
    EXPECT_EQ(device.GetBuiltinVectorParam(params).y, 5.0f);
    EXPECT_NEAR(device.GetBuiltinVectorParam(params).w, 3.1415927f, 1e-5f);
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    CleanupShaderKeywords();
}
} // namespace
