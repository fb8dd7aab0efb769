// The scripting API against the engine's own calls on the same work: a
// position read-modify-write of 10,000 transforms through the managed
// Transform (internal calls) against the native Transform, and a vector and
// quaternion loop through the managed value types against plain C++ structs
// on the same numbers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Transform.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace
{
constexpr int kObjects = 10000;

void StartRuntimeOnce()
{
    static bool started = []
    {
        RegisterAllNativeClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv);
        // Ties the native Transform type to its managed class. Scene casts the wrappers it gets to
        // that class, so this must be done before the first wrapper is made.
        SetScriptClassForNativeType(&Transform::s_TypeRecord, OrvexEngine::Transform::StaticClass());
        return true;
    }();
    (void)started;
}

// Three parallel lists: index i is the same object as a GameObject, as its native Transform and as
// its managed wrapper. Each position benchmark builds its own scene before timing starts, so both
// begin from the same state.
struct Scene
{
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    std::vector<OrvexEngine::Transform*> wrappers;
    Scene()
    {
        // The runtime must be up before the first GameObject is created, so this stays ahead of
        // the loop.
        StartRuntimeOnce();
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* go = CreateGameObject("bench", "Transform", nullptr);
            objects.push_back(go);
            transforms.push_back(go->GetTransformPtr());
            // Wrappers are obtained here so that the timed loop pays only for the calls on them.
            wrappers.push_back(
                static_cast<OrvexEngine::Transform*>(GetOrCreateScriptingWrapper(go->GetTransformPtr())));
        }
    }
    // Only the GameObjects are destroyed. The other two lists are plain pointers to what belongs
    // to them and must not be used afterwards.
    ~Scene()
    {
        for (GameObject* go : objects)
            DestroyObjectWithChecks(go);
    }
};

void TransformPosition_ManagedApi(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        for (OrvexEngine::Transform* t : scene.wrappers)
        {
            // The position is a local copy, so the change counts only once it is set again: two
            // calls into the engine per transform.
            OrvexEngine::Vector3 p = t->get_position();
            p.x += 1.0f;
            t->set_position(p);
        }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(TransformPosition_ManagedApi)->Unit(benchmark::kMicrosecond);

void TransformPosition_NativeCalls(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        for (Transform* t : scene.transforms)
        {
            // Mirrors the managed loop with one read, one addition and one write, so the
            // difference in time is the cost of the way in.
            Vector3f p = t->GetPosition();
            p.x += 1.0f;
            t->SetPosition(p);
        }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(TransformPosition_NativeCalls)->Unit(benchmark::kMicrosecond);

// The same inputs for both math loops.
struct Inputs
{
    // Seven floats for each element: three for the vector, then four for the quaternion. Element 2
    // uses numbers 14 to 20.
    std::vector<float> numbers;
    Inputs()
    {
        numbers.resize(kObjects * 7);
        // Gives repeatable values between -3 and 3. The quaternions are therefore not of unit
        // length, and Rotate does more than turn a vector; both loops get the same numbers, so the
        // work stays equal.
        for (size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = std::sin(float(i) * 0.37f) * 3.0f;
    }
};

void VectorMath_ManagedValueTypes(benchmark::State& state)
{
    using namespace OrvexEngine;
    Inputs in;
    for (auto _ : state)
    {
        // The sum starts anew in every iteration and is handed to DoNotOptimize at the end, which
        // keeps the whole chain of results alive.
        Vector3 sum{0, 0, 0};
        for (int i = 0; i < kObjects; ++i)
        {
            const float* n = &in.numbers[size_t(i) * 7];
            const Vector3 v{n[0], n[1], n[2]};
            const Quaternion q{n[3], n[4], n[5], n[6]};
            const Vector3 r = Quaternion::Rotate(q, v);
            const Vector3 u = Vector3::Normalize(r);
            // Takes the point a quarter of the way from u to v and scales it by their dot product.
            sum = sum + Vector3::Lerp(u, v, 0.25f) * Vector3::Dot(u, v);
            sum = sum + Quaternion::Rotate(Quaternion::Multiply(q, q), u);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(VectorMath_ManagedValueTypes)->Unit(benchmark::kMicrosecond);

// Plain C++ on the same numbers, written out.
struct V3
{
    float x, y, z;
};
struct Q4
{
    // The scalar part w comes last, matching the order in which the loop fills the struct from
    // n[3] to n[6].
    float x, y, z, w;
};
inline V3 Add(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 Mul(V3 a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
inline float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Rotate(Q4 q, V3 v)
{
    // Doubling the components first makes each product below one of the 2xy terms of the rotation
    // matrix, whose three rows follow. For q = (0, 0, 1, 0), z2 is 2, and (1, 0, 0) becomes (-1,
    // 0, 0), a half turn about z.
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    return {(1.0f - (q.y * y2 + q.z * z2)) * v.x + (q.x * y2 - q.w * z2) * v.y + (q.x * z2 + q.w * y2) * v.z,
            (q.x * y2 + q.w * z2) * v.x + (1.0f - (q.x * x2 + q.z * z2)) * v.y + (q.y * z2 - q.w * x2) * v.z,
            (q.x * z2 - q.w * y2) * v.x + (q.y * z2 + q.w * x2) * v.y + (1.0f - (q.x * x2 + q.y * y2)) * v.z};
}
// The quaternion product, in which order matters: for unit quaternions, rotating by the result
// applies b first and then a.
inline Q4 Multiply(Q4 a, Q4 b)
{
    return {(a.w * b.x + a.x * b.w) + a.y * b.z - a.z * b.y, (a.w * b.y + a.y * b.w) + a.z * b.x - a.x * b.z,
            (a.w * b.z + a.z * b.w) + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline V3 Normalize(V3 v)
{
    const float m = std::sqrt(Dot(v, v));
    // A length of about 0.00001 or less gives the zero vector in place of a division by almost
    // nothing. (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    return m > 9.99999975e-06f ? V3{v.x / m, v.y / m, v.z / m} : V3{0, 0, 0};
}
// The factor is not clamped: from 0 to 8, 0.25 gives 2 and 2 gives 16.
inline V3 Lerp(V3 a, V3 b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void VectorMath_PlainCpp(benchmark::State& state)
{
    Inputs in;
    for (auto _ : state)
    {
        V3 sum{0, 0, 0};
        for (int i = 0; i < kObjects; ++i)
        {
            const float* n = &in.numbers[size_t(i) * 7];
            const V3 v{n[0], n[1], n[2]};
            const Q4 q{n[3], n[4], n[5], n[6]};
            // These four steps repeat the managed loop one for one. A change to either loop has to
            // be made in both, or the two times no longer measure the same work.
            const V3 r = Rotate(q, v);
            const V3 u = Normalize(r);
            sum = Add(sum, Mul(Lerp(u, v, 0.25f), Dot(u, v)));
            sum = Add(sum, Rotate(Multiply(q, q), u));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(VectorMath_PlainCpp)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
