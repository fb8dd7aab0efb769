// Reads arbitrary bytes as packets of four particles (start and end points and
// radii) and runs the 2D physics' particle collision query and trigger test on
// them against a fixed world of boxes (static, turned, dynamic and trigger).
// Every hit names a lane of the packets below the particle count, lies inside
// that lane's swept box, and carries no NaN when the input was finite; the
// packets are read in place from an exactly sized buffer, so a read past them
// stops the run.
// fuzz-libs: physics2d objects
// fuzz-covers: engine/physics2d
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/log/Console.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/ParticleQueries2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

std::vector<Collider2D*> s_Colliders;

void AddBox(Vector3f at, float w, float h, float degrees, bool dynamic, bool trigger)
{
    GameObject* go = CreateGameObject("Box", "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(at);
    go->GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), degrees * 0.0174532925f));
    if (dynamic)
        static_cast<Rigidbody2D*>(AddComponent(*go, &Rigidbody2D::s_TypeRecord, nullptr, nullptr))
            ->SetGravityScale(0.0f);
    auto* box = static_cast<BoxCollider2D*>(AddComponent(*go, &BoxCollider2D::s_TypeRecord, nullptr, nullptr));
    box->SetSize(Vector2f(w, h));
    box->SetIsTrigger(trigger);
    s_Colliders.push_back(box);
}

bool Reasonable(float v)
{
    return std::isfinite(v) && std::fabs(v) < 1e6f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsolePrintHook(&Quiet);
    RegisterAllNativeClasses();
    Physics2DSettings::RegisterModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    Object* o = Object::ProduceFromFactory(&Physics2DSettings::s_TypeRecord, &Physics2DSettings::s_TypeRecord, 0,
                                           kMemPhysics2D, kCreateObjectDefault);
    auto* settings = static_cast<Physics2DSettings*>(o);
    settings->Reset();
    settings->m_QueriesHitTriggers = true;
    SetGameManager(kManagerPhysics2DSettings, settings);
    PhysicsManager2D::Get()->DestroyWorld();
    PhysicsManager2D::Get()->CreateWorld(Vector2f(0.0f, 0.0f));
    AddBox({0, -0.5f, 0}, 20, 1, 0, false, false);
    AddBox({3, 2, 0}, 1, 3, 30, false, false);
    AddBox({-4, 1, 0}, 2, 2, 0, true, false);
    AddBox({0, 4, 0}, 2, 2, 45, false, true);
    AddBox({8, 0, 0}, 0.05f, 6, 0, false, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the settings; then per packet 4 starts, 4 ends
    // (x, y) and 4 radii: 20 floats.
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    constexpr size_t kPacketBytes = 20 * sizeof(float);
    const size_t groups = std::min<size_t>((size - 1) / kPacketBytes, 64);
    if (groups == 0)
        return 0;
    // Exactly sized: the sanitizer stops a read past the last packet.
    ParticleQueryGroup* packets = new ParticleQueryGroup[groups];
    bool finite = true;
    for (size_t g = 0; g < groups; ++g)
    {
        float f[20];
        std::memcpy(f, data + 1 + g * kPacketBytes, kPacketBytes);
        ParticleQueryGroup& q = packets[g];
        for (int l = 0; l < 4; ++l)
        {
            q.index[l] = int32_t(g * 4 + size_t(l));
            q.startX[l] = f[l];
            q.startY[l] = f[4 + l];
            q.startZ[l] = 0.0f;
            q.endX[l] = f[8 + l];
            q.endY[l] = f[12 + l];
            q.endZ[l] = 0.0f;
            q.radius[l] = f[16 + l];
            q.result[l] = 0;
            for (float v : {q.startX[l], q.startY[l], q.endX[l], q.endY[l], q.radius[l]})
                finite = finite && Reasonable(v);
        }
    }
    const uint32_t count = uint32_t(groups * 4) - (flags & 3u);
    ParticleCollisionSettings settings;
    settings.maxCollisionShapes = (flags & 4) ? 2 : 256;
    settings.collidesWithDynamic = (flags & 8) ? 1 : 0;
    settings.colliderForce = (flags & 16) ? 3.0f : 0.0f;
    settings.multiplyBySize = (flags >> 5) & 1;
    settings.multiplyBySpeed = (flags >> 6) & 1;
    settings.multiplyByAngle = (flags >> 7) & 1;
    std::vector<ParticleCollisionHit> hits;
    std::vector<ParticleColliderForce2D> forces;
    FindParticleCollisions2D(0.02f, packets, groups, count, settings, hits, forces);
    std::vector<bool> seen(groups * 4, false);
    for (const ParticleCollisionHit& h : hits)
    {
        if (h.particleIndex < 0 || uint32_t(h.particleIndex) >= count || seen[size_t(h.particleIndex)])
            std::abort();
        seen[size_t(h.particleIndex)] = true;
        const ParticleQueryGroup& q = packets[size_t(h.particleIndex) / 4];
        const int l = h.particleIndex % 4;
        // The push-out moves a point by at most the solver's largest correction.
        const float grow = q.radius[l] + 0.25f;
        const float x0 = std::min(q.startX[l], q.endX[l]) - grow, x1 = std::max(q.startX[l], q.endX[l]) + grow;
        const float y0 = std::min(q.startY[l], q.endY[l]) - grow, y1 = std::max(q.startY[l], q.endY[l]) + grow;
        if (finite)
        {
            for (float v : {h.point.x, h.point.y, h.normal.x, h.normal.y, h.direction.x, h.direction.y})
                if (std::isnan(v))
                    std::abort();
            if (!(h.point.x >= x0 && h.point.x <= x1 && h.point.y >= y0 && h.point.y <= y1))
                std::abort();
        }
    }
    if (finite)
        for (const ParticleColliderForce2D& f : forces)
            if (std::isnan(f.force.x) || std::isnan(f.force.y) || !f.body)
                std::abort();
    TestParticlesInColliders2D(packets, groups, s_Colliders.data(), s_Colliders.size());
    for (size_t g = 0; g < groups; ++g)
        for (int l = 0; l < 4; ++l)
            if (packets[g].result[l] != 0 && packets[g].result[l] != 1)
                std::abort();
    delete[] packets;
    return 0;
}
