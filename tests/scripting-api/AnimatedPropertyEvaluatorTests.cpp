// Float curves written into a script object's fields by dotted path: floats,
// doubles and booleans bind (a value type's field through its outer field),
// other fields and unknown names do not; booleans take the 0.001 threshold.
#include <gtest/gtest.h>

#include "animation/Playables.h"
#include "core/math/Vector.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/clips/AnimatedPropertyEvaluator.h"
#include "zaltro/register.h"

namespace ApiTests
{
class CurveTarget : public OrvexEngine::Playables::PlayableBehaviour
{
    ZALTRO_DECLARE(CurveTarget)
public:
    float speed;
    double precise;
    bool on;
    OrvexEngine::Vector3 offset;
    int32_t count;
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::CurveTarget, "ApiTests", "CurveTarget", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    using T = ApiTests::CurveTarget;
    c.Base<OrvexEngine::Playables::PlayableBehaviour>();
    c.Field("speed", &T::speed);
    c.Field("precise", &T::precise);
    c.Field("on", &T::on);
    c.Field("offset", &T::offset);
    c.Field("count", &T::count);
}

namespace
{
FloatCurve Curve(const char* attribute, std::initializer_list<std::pair<float, float>> keys)
{
    FloatCurve f;
    f.attribute = CoreString(attribute);
    for (const auto& [t, v] : keys)
    {
        Keyframe k;
        k.time = t;
        k.value = v;
        k.inSlope = k.outSlope = 0;
        f.curve.GetKeysForEditing().push_back(k);
    }
    return f;
}
} // namespace

TEST(AnimatedProperties, CurvesBindByDottedPathAndWriteTheirKinds)
{
    Ref<ApiTests::CurveTarget> target = zaltro::New<ApiTests::CurveTarget>();
    dynamic_array<FloatCurve> curves(kMemDynamicArray);
    curves.push_back(Curve("speed", {{0.0f, 3.0f}}));
    curves.push_back(Curve("precise", {{0.0f, 1.5f}}));
    curves.push_back(Curve("on", {{0.0f, 0.0005f}}));
    curves.push_back(Curve("offset.y", {{0.0f, -2.0f}}));
    curves.push_back(Curve("count", {{0.0f, 7.0f}}));    // an int: not animated
    curves.push_back(Curve("missing", {{0.0f, 1.0f}}));  // no such field
    curves.push_back(Curve("offset.w", {{0.0f, 1.0f}})); // no such field of the value
    curves.push_back(Curve("..speed.", {{0.0f, 4.0f}})); // empty pieces are dropped
    AnivexAnimation animation;
    IAnimatedPropertyEvaluator* e = animation.CreateAnimatedPropertyEvaluator(&curves, target.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<AnimatedPropertyEvaluator*>(e)->GetBindingCount(), 5u);
    target->on = true;
    target->count = 1;
    e->Evaluate(target.get(), 0.5f);
    EXPECT_EQ(target->speed, 4.0f); // the later curve on the same field wins
    EXPECT_EQ(target->precise, 1.5);
    EXPECT_FALSE(target->on);
    EXPECT_EQ(target->offset.y, -2.0f);
    EXPECT_EQ(target->offset.x, 0.0f);
    EXPECT_EQ(target->count, 1);
    animation.DestroyAnimatedPropertyEvaluator(&e);
    EXPECT_EQ(e, nullptr);
    // Without an object nothing binds.
    IAnimatedPropertyEvaluator* unbound = animation.CreateAnimatedPropertyEvaluator(&curves, nullptr);
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(static_cast<AnimatedPropertyEvaluator*>(unbound)->GetBindingCount(), 0u);
    animation.DestroyAnimatedPropertyEvaluator(&unbound);
    dynamic_array<FloatCurve> none(kMemDynamicArray);
    EXPECT_EQ(animation.CreateAnimatedPropertyEvaluator(&none, target.get()), nullptr);
}
