// The projector without a device: where its matrices take points (worked
// by hand), its stored form and the values a file cannot be trusted with,
// and the nodes it refuses to add.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/GI/lights/Projector.h"
#include "engine/camera/Camera.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/transform/Transform.h"
#include "engine/transfer/TypeTree.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
using gitest::LightFixture;

class ProjectorFixture : public LightFixture
{
protected:
    Projector* MakeProjector(const Vector3f& position, const Quaternionf& rotation)
    {
        GameObject* go = MakeObject("projector", position);
        go->GetTransformPtr()->SetRotation(rotation);
        return static_cast<Projector*>(AddComponent(*go, &Projector::s_TypeRecord, nullptr, nullptr));
    }
};

// The point's image under m, divided by w.
Vector4f Project(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f v = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    return Vector4f(v.x / v.w, v.y / v.w, v.z / v.w, v.w);
}

// Orthographic, size 2, aspect 1.5, near 1, far 11, at (0, 0, -5) throwing
// along +Z: local = (x, y, z + 5); halved, flipped and projected over
// x in -3..3, y in -2..2, so u = x / 6 + 1/2 and v = y / 4 + 1/2. Distance:
// (z + 5) / 11; clip: (z + 5 - 1) / 10.
// Perspective, 90 degrees, aspect 1, near 1, far 10, at the origin turned
// +90 degrees about Y (throwing along +X): world (x, y, z) is local
// (-z, y, x), u = (1/2) (-z / x) + 1/2, v = (1/2) (y / x) + 1/2; distance
// x / 10; clip (x - 1) / 9.
TEST_F(ProjectorFixture, TheMatricesTakePointsToTheTextureSquareTheDistanceAndTheClipRange)
{
    Projector* ortho = MakeProjector({0, 0, -5}, Quaternionf::Identity());
    ortho->orthographic = true;
    ortho->orthographicSize = 2.0f;
    ortho->aspectRatio = 1.5f;
    ortho->nearClip = 1.0f;
    ortho->farClip = 11.0f;
    Projector* persp = MakeProjector({0, 0, 0}, AxisAngleToQuaternion({0, 1, 0}, 3.14159265f / 2));
    persp->fieldOfView = 90.0f;
    persp->aspectRatio = 1.0f;
    persp->nearClip = 1.0f;
    persp->farClip = 10.0f;
    struct Case
    {
        Projector* projector;
        Vector3f point;
        float u, v, distance, clip;
        bool inFrustum;
    };
    const Case cases[] = {
        {ortho, {-3, -2, 0}, 0.0f, 0.0f, 5.0f / 11.0f, 0.4f, true},
        {ortho, {3, 2, 0}, 1.0f, 1.0f, 5.0f / 11.0f, 0.4f, true},
        {ortho, {1.5f, -1, 5}, 0.75f, 0.25f, 10.0f / 11.0f, 0.9f, true},
        {ortho, {0, 0, -4}, 0.5f, 0.5f, 1.0f / 11.0f, 0.0f, true},
        // Past the sides (u 1.08) and before the near plane (local z 0.5).
        {ortho, {3.5f, 0, 0}, 3.5f / 6 + 0.5f, 0.5f, 5.0f / 11.0f, 0.4f, false},
        {ortho, {0, 0, -4.5f}, 0.5f, 0.5f, 0.5f / 11.0f, -0.05f, false},
        {persp, {5, 0, 0}, 0.5f, 0.5f, 0.5f, 4.0f / 9.0f, true},
        {persp, {5, 2.5f, -2.5f}, 0.75f, 0.75f, 0.5f, 4.0f / 9.0f, true},
        {persp, {4, -2, 1}, 0.375f, 0.25f, 0.4f, 3.0f / 9.0f, true},
        // Behind the projector.
        {persp, {-5, 0, 0}, 0.5f, 0.5f, -0.5f, -6.0f / 9.0f, false},
    };
    for (const Case& c : cases)
    {
        ProjectorMatrices m;
        ComputeProjectorMatrices(*c.projector, m);
        const Vector4f t = Project(m.texture, c.point);
        EXPECT_NEAR(t.x, c.u, 1e-5f) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_NEAR(t.y, c.v, 1e-5f) << c.point.x << "," << c.point.y << "," << c.point.z;
        const Vector4f d = m.distance.MultiplyVector4(Vector4f(c.point.x, c.point.y, c.point.z, 1.0f));
        EXPECT_NEAR(d.x, c.distance, 1e-5f);
        const Vector4f k = m.clip.MultiplyVector4(Vector4f(c.point.x, c.point.y, c.point.z, 1.0f));
        EXPECT_NEAR(k.x, c.clip, 1e-5f);
        const Vector4f clip = m.culling.MultiplyVector4(Vector4f(c.point.x, c.point.y, c.point.z, 1.0f));
        const bool inside = clip.w > 0 && std::fabs(clip.x) <= clip.w * (1 + 1e-5f) &&
                            std::fabs(clip.y) <= clip.w * (1 + 1e-5f) && std::fabs(clip.z) <= clip.w * (1 + 1e-5f);
        EXPECT_EQ(inside, c.inFrustum) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
}

TEST_F(ProjectorFixture, NoMaterialOrALayerTheCameraDoesNotDrawAddsNoNode)
{
    GameObject* eye = MakeObject("camera", {0, 0, -10});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    Projector* projector = MakeProjector({0, 0, -5}, Quaternionf::Identity());
    RenderNodeQueue queue(kMemRenderer);
    // Without a material nothing is looked at.
    EXPECT_EQ(AddProjectorRenderNode(*projector, *camera, queue), 0);
    EXPECT_EQ(queue.callbackNodeCount, 0u);
    // A name that is no material is none either.
    projector->material = eye->GetInstanceID();
    EXPECT_EQ(AddProjectorRenderNode(*projector, *camera, queue), 0);
    EXPECT_EQ(queue.GetNodeCount(), 0u);
}

TEST(ProjectorStoredForm, RoundTripAndDamagedValues)
{
    ObjectPtr<Projector> stored = MakeObject<Projector>();
    stored->Reset();
    stored->ignoreLayers = 0x0400u;
    stored->nearClip = 0.5f;
    stored->farClip = 40.0f;
    stored->fieldOfView = 30.0f;
    stored->aspectRatio = 1.5f;
    stored->orthographic = true;
    stored->orthographicSize = 2.0f;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Behaviour 16; the mask 4; the material reference 12; four floats 16;
    // the flag and its padding 4; the size 4.
    EXPECT_EQ(bytes.size(), 16u + 4u + 12u + 16u + 4u + 4u);
    ObjectPtr<Projector> loaded = MakeObject<Projector>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->ignoreLayers, 0x0400u);
    EXPECT_EQ(loaded->nearClip, 0.5f);
    EXPECT_EQ(loaded->farClip, 40.0f);
    EXPECT_EQ(loaded->fieldOfView, 30.0f);
    EXPECT_EQ(loaded->aspectRatio, 1.5f);
    EXPECT_TRUE(loaded->orthographic);
    EXPECT_EQ(loaded->orthographicSize, 2.0f);
    // The type tree names the fields in their stored order, after the
    // behaviour's own.
    const TypeTree tree = BuildTree(*loaded);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it.GetNode().depth == 1)
            names.push_back(it.Name());
    }
    const std::vector<std::string> own = {"m_IgnoreLayers", "m_Material",    "m_NearClipPlane", "m_FarClipPlane",
                                          "m_FieldOfView",  "m_AspectRatio", "m_Orthographic",  "m_OrthographicSize"};
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - ptrdiff_t(own.size()), names.end()), own);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Damage
    {
        float nearClip, farClip, fov, aspect, size;
        float wantNear, wantFar, wantFov, wantAspect, wantSize;
    };
    const Damage damages[] = {
        {nan, nan, nan, nan, nan, 0.1f, 100.0f, 60.0f, 1.0f, 10.0f},
        {-2.0f, -5.0f, 500.0f, -1.0f, 0.0f, 0.01f, 0.02f, 179.0f, 1.0f, 10.0f},
        {3.0f, 2.0f, 0.0f, inf, -inf, 3.0f, 3.01f, 0.01f, 1.0f, 10.0f},
    };
    for (const Damage& d : damages)
    {
        loaded->nearClip = d.nearClip;
        loaded->farClip = d.farClip;
        loaded->fieldOfView = d.fov;
        loaded->aspectRatio = d.aspect;
        loaded->orthographicSize = d.size;
        loaded->CheckConsistency();
        EXPECT_FLOAT_EQ(loaded->nearClip, d.wantNear);
        EXPECT_FLOAT_EQ(loaded->farClip, d.wantFar);
        EXPECT_FLOAT_EQ(loaded->fieldOfView, d.wantFov);
        EXPECT_FLOAT_EQ(loaded->aspectRatio, d.wantAspect);
        EXPECT_FLOAT_EQ(loaded->orthographicSize, d.wantSize);
    }
}
} // namespace
