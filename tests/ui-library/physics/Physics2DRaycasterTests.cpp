// The 2D physics raycaster against the real 2D physics queries and camera:
// which colliders a pointer hits, their distances from the camera, the
// sorting data of their renderers, and the reusable hit buffer. Built into
// the graphics API suite, which runs cameras and 2D physics.

#include <gtest/gtest.h>

#include <cmath>

#include "core/objects/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/objects/GameObject.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/scripting-api-graphics/RendererSupport.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/events/PhysicsRaycaster.h"

namespace
{
using namespace OrvexEngine::EventSystems;
using graphicsapitest::Wrap;

class UiPhysics2DRaycaster : public physics2dtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // An orthographic camera of size 5 at z = -10 over the origin of a
        // 1024 x 768 screen: 384 pixels per 5 units.
        GameObject* eye = MakeObject("eye", {0, 0, -10}, false, false);
        camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetFar(100.0f);
    }
    // The raycaster is exercised on its own, looking through that camera. It
    // lives on the test's stack, where the collector sees it.
    Ref<Physics2DRaycaster> MakeRaycaster()
    {
        Ref<Physics2DRaycaster> r = zaltro::New<Physics2DRaycaster>();
        r->cameraCache = Wrap<OrvexEngine::Camera>(camera);
        return r;
    }
    static std::vector<RaycastResult> Cast(const Ref<Physics2DRaycaster>& raycaster, float x, float y)
    {
        Ref<PointerEventRecord> record = zaltro::New<PointerEventRecord>(Ref<EventSystem>());
        record->pointerPosition = OrvexEngine::Vector2{x, y};
        Ref<RaycastResultListOf> results = zaltro::New<RaycastResultListOf>();
        raycaster->Raycast(record, results);
        std::vector<RaycastResult> out;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            out.push_back(results->get_Item(i));
        return out;
    }
    Camera* camera = nullptr;
};

TEST_F(UiPhysics2DRaycaster, HitsCarryDistanceAndTheirRenderersSorting)
{
    // Box A at (0, 0) with a renderer in order 5; box B at (3, 0) without one.
    GameObject* a = MakeObject("A", {0, 0, 0}, false, true);
    auto* renderer =
        static_cast<Renderer*>(AddComponent(*a, &graphicsapitest::TestRenderer::s_TypeRecord, nullptr, nullptr));
    renderer->SetSortingOrder(5);
    MakeObject("B", {3, 0, 0}, false, true);
    Ref<Physics2DRaycaster> raycaster = MakeRaycaster();

    std::vector<RaycastResult> hits = Cast(raycaster, 512, 384);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].m_GameObject->get_name()->ToUtf8(), "A");
    EXPECT_FLOAT_EQ(hits[0].hitDistance, 10); // from (0, 0, -10) to (0, 0, 0)
    EXPECT_EQ(hits[0].sortOrderInLayer, 5);
    EXPECT_EQ(hits[0].hitIndex, 0);
    EXPECT_EQ(hits[0].worldPosition.z, 0);

    // 230.4 pixels right is 3 units: box B, no renderer, so no sorting data;
    // the hit point (3, 0, 0) is sqrt(9 + 100) from the camera.
    hits = Cast(raycaster, 512 + 230.4f, 384);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].m_GameObject->get_name()->ToUtf8(), "B");
    EXPECT_EQ(hits[0].sortOrderInLayer, 0);
    EXPECT_NEAR(hits[0].hitDistance, std::sqrt(109.0f), 1e-3f);

    EXPECT_TRUE(Cast(raycaster, 100, 700).empty());
}

TEST_F(UiPhysics2DRaycaster, ABoundedBufferIsReusedUntilItsSizeChanges)
{
    MakeObject("A", {0, 0, 0}, false, true);
    MakeObject("A2", {0, 0, 0}, false, true);
    Ref<Physics2DRaycaster> raycaster = MakeRaycaster();
    raycaster->maxHitCount = 4;
    std::vector<RaycastResult> hits = Cast(raycaster, 512, 384);
    EXPECT_EQ(hits.size(), 2u);
    auto* buffer = raycaster->hitBuffer2D.get();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->get_Length(), 4);
    Cast(raycaster, 512, 384);
    EXPECT_EQ(raycaster->hitBuffer2D.get(), buffer);
    raycaster->maxHitCount = 1;
    EXPECT_EQ(Cast(raycaster, 512, 384).size(), 1u);
    EXPECT_NE(raycaster->hitBuffer2D.get(), buffer);
}
} // namespace

namespace
{
TEST_F(UiPhysics2DRaycaster, HitsOfTheDeeperCameraComeFirstWhateverTheirDistance)
{
    // The same box seen by the fixture's camera (depth 0, 10 units away) and
    // by a second one of depth 1 that stands 50 units away.
    MakeObject("A", {0, 0, 0}, false, true);
    GameObject* farEye = MakeObject("far eye", {0, 0, -50}, false, false);
    auto* farCamera = static_cast<Camera*>(AddComponent(*farEye, &Camera::s_TypeRecord, nullptr, nullptr));
    farCamera->SetOrthographic(true);
    farCamera->SetOrthographicSize(5.0f);
    farCamera->SetFar(100.0f);
    farCamera->SetDepth(1.0f);
    Ref<Physics2DRaycaster> nearCaster = MakeRaycaster();
    Ref<Physics2DRaycaster> farCaster = zaltro::New<Physics2DRaycaster>();
    farCaster->cameraCache = Wrap<OrvexEngine::Camera>(farCamera);

    const std::vector<RaycastResult> nearHits = Cast(nearCaster, 512, 384);
    const std::vector<RaycastResult> farHits = Cast(farCaster, 512, 384);
    ASSERT_EQ(nearHits.size(), 1u);
    ASSERT_EQ(farHits.size(), 1u);
    EXPECT_FLOAT_EQ(nearHits[0].hitDistance, 10);
    EXPECT_FLOAT_EQ(farHits[0].hitDistance, 50);
    EXPECT_LT(EventSystem::CompareRaycastResults(farHits[0], nearHits[0]), 0);
    EXPECT_GT(EventSystem::CompareRaycastResults(nearHits[0], farHits[0]), 0);
    // With equal depths the nearer hit wins.
    farCamera->SetDepth(0.0f);
    EXPECT_LT(EventSystem::CompareRaycastResults(nearHits[0], farHits[0]), 0);
}
} // namespace
