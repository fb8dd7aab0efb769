// The internal calls scripts reach 2D physics through, on the paths that need
// no script objects: misses, empty arrays, id 0 and the settings switch.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics2d/Physics2DBindings.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Queries2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "zaltro/api.h"

namespace
{
// Resolves engine functions by the string names they are registered under and calls them through
// plain function pointers, as a script call would arrive. SetUp builds the scene first and then
// registers the calls; Resolve turns a name into a typed pointer. The tests then check that failed
// queries give a count of zero and do not touch the caller's record, and that a settings change
// shows through an already resolved getter.
class Physics2DBindings : public physics2dtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        RegisterPhysics2DInternalCalls();
    }
    template <typename F> F Resolve(const char* name)
    {
        // The cast is unchecked, so F must match the registered function's signature exactly. A
        // missing name only records a failure here, and the caller would still go on to call the
        // null pointer.
        void* f = ZaltroResolveInternalCall(name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<F>(f);
    }
};

TEST_F(Physics2DBindings, MissesLeaveTheRecordAndCountZero)
{
    MakeObject("Box", {5, 5, 0}, false, true);
    auto raycast = Resolve<int32_t (*)(const Vector2f&, const Vector2f&, float, const ContactFilter2D&, RaycastHit2D&)>(
        "OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast");
    RaycastHit2D hit;
    // A marker value: if the call cleared or filled the record on a miss, the 42 would be gone.
    hit.m_HitDistance = 42.0f;
    ContactFilter2D filter;
    filter.normalAngleMax = 359.9999f;
    EXPECT_EQ(raycast(Vector2f(0, 0), Vector2f(-1, 0), 10.0f, filter, hit), 0);
    EXPECT_EQ(hit.m_HitDistance, 42.0f);

    auto nonAlloc = Resolve<int32_t (*)(const Vector2f&, const Vector2f&, float, const ContactFilter2D&, void*)>(
        "OrvexEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc");
    // The direction (1, 1) points straight at the box at (5, 5), unlike the ray above, so the zero
    // is expected because there is no array to fill.
    EXPECT_EQ(nonAlloc(Vector2f(0, 0), Vector2f(1, 1), 100.0f, filter, nullptr), 0);

    auto intersection = Resolve<int32_t (*)(const Ray3D&, float, int32_t, RaycastHit2D&)>(
        "OrvexEngine.Physics2D::INTERNAL_CALL_Internal_GetRayIntersection");
    // The ray runs along z and crosses the 2D plane at (0, 0), well clear of the box. The mask -1
    // has every layer bit set, so the miss is not due to filtering.
    Ray3D ray{{0, 0, -10}, {0, 0, 1}};
    EXPECT_EQ(intersection(ray, 100.0f, -1, hit), 0);
    EXPECT_EQ(hit.m_HitDistance, 42.0f);
}

TEST_F(Physics2DBindings, LookupsAndSettings)
{
    auto collider = Resolve<void* (*)(int32_t)>("OrvexEngine.Physics2D::GetColliderFromInstanceID");
    auto rigidbody = Resolve<void* (*)(int32_t)>("OrvexEngine.Physics2D::GetRigidbodyFromInstanceID");
    EXPECT_EQ(collider(0), nullptr);
    EXPECT_EQ(rigidbody(0), nullptr);
    auto hitTriggers = Resolve<bool (*)()>("OrvexEngine.Physics2D::get_queriesHitTriggers");
    EXPECT_TRUE(hitTriggers());
    // Written directly into the settings object, so the second read is false only if the getter
    // looks the value up at each call.
    settings->m_QueriesHitTriggers = false;
    EXPECT_FALSE(hitTriggers());
}

} // namespace
