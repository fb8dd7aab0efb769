// The UI's 3D ray queries bind to the 3D physics module when it is present
// and come back with the module's hits; this suite has no 2D module, so the
// 2D slots stay empty beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "ui-library/events/RaycastDelegateCache.h"

namespace
{
using OrvexEngine::EventSystems::RaycastDelegateCache;
using OrvexEngine::EventSystems::RaycastHit;

class UiPhysicsQueries : public physicstest::SceneFixture
{
};

TEST_F(UiPhysicsQueries, TheThreeQueriesOfThe3DModuleAreBoundAndFindItsColliders)
{
    // Two unit boxes on the ray's line: their near faces lie at z = -0.5 and
    // z = 2.5, 4.5 and 7.5 from the ray's origin at z = -5.
    GameObject* nearGo = MakeObject("Near", Vector3f(0, 0, 0));
    PhysicsTestCollider* nearBox = AddBox(*nearGo, Vector3f(1, 1, 1));
    GameObject* farGo = MakeObject("Far", Vector3f(0, 0, 3));
    AddBox(*farGo, Vector3f(1, 1, 1));
    auto* nearCollider = reinterpret_cast<OrvexEngine::Collider*>(GetOrCreateScriptingWrapper(nearBox));

    Ref<RaycastDelegateCache> cache = RaycastDelegateCache::GetInstance();
    ASSERT_NE(cache->raycast3D, nullptr);
    ASSERT_NE(cache->raycast3DAll, nullptr);
    ASSERT_NE(cache->raycastNonAlloc3D, nullptr);
    EXPECT_EQ(cache->raycast2D, nullptr);
    EXPECT_EQ(cache->rayIntersectionAll2D, nullptr);
    EXPECT_EQ(cache->rayIntersectionNonAlloc2D, nullptr);

    const OrvexEngine::Ray ray{OrvexEngine::Vector3{0, 0, -5}, OrvexEngine::Vector3{0, 0, 1}};
    const float far = 100.0f;

    RaycastHit first{};
    ASSERT_TRUE(cache->raycast3D(ray, &first, far, -1));
    EXPECT_NEAR(first.m_Distance, 4.5f, 1e-4f);
    EXPECT_EQ(first.m_Collider.get(), nearCollider);

    Ref<zaltro::Array<RaycastHit>> all = cache->raycast3DAll(ray, far, -1);
    ASSERT_TRUE(all);
    std::vector<float> distances;
    for (int32_t i = 0; i < all->get_Length(); ++i)
        distances.push_back((*all)[i].m_Distance);
    std::sort(distances.begin(), distances.end());
    ASSERT_EQ(distances.size(), 2u);
    EXPECT_NEAR(distances[0], 4.5f, 1e-4f);
    EXPECT_NEAR(distances[1], 7.5f, 1e-4f);

    // The caller's buffer takes the nearest hits that fit, and the count
    // never passes the number of hits.
    struct Case
    {
        int32_t bufferSize;
        int32_t expectedCount;
        std::vector<float> expectedDistances;
    };
    const Case cases[] = {{1, 1, {4.5f}}, {2, 2, {4.5f, 7.5f}}, {4, 2, {4.5f, 7.5f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bufferSize);
        Ref<zaltro::Array<RaycastHit>> buffer = zaltro::Array<RaycastHit>::New(c.bufferSize);
        ASSERT_EQ(cache->raycastNonAlloc3D(ray, buffer, far, -1), c.expectedCount);
        for (int32_t i = 0; i < c.expectedCount; ++i)
            EXPECT_NEAR((*buffer)[i].m_Distance, c.expectedDistances[size_t(i)], 1e-4f);
        EXPECT_EQ((*buffer)[0].m_Collider.get(), nearCollider);
    }
    // A ray that stops short of the far box finds only the near one.
    EXPECT_EQ(cache->raycast3DAll(ray, 6.0f, -1)->get_Length(), 1);
}
} // namespace
