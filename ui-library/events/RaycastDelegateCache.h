#pragma once
// The one place that binds the physics queries the UI casts rays with, so
// the raycasters work, and find nothing, when a physics module is absent. The
// slots are bound once, at first use; an empty slot means its query is not
// there.

#include "core/math/Geometry.h"
#include "core/objects/Component.h"
#include "physics/Physics.h"
#include "physics2d/Physics2D.h"

namespace OrvexEngine::EventSystems
{
// The 3D queries' own hit record.
using RaycastHit = OrvexEngine::RaycastHit;

class RaycastDelegateCache : public System::Object
{
    ZALTRO_DECLARE(RaycastDelegateCache)
public:
    using Raycast3D = bool (*)(Ray, RaycastHit*, float, int32_t);
    using Raycast3DAll = Ref<zaltro::Array<RaycastHit>> (*)(Ray, float, int32_t);
    using Raycast2D = RaycastHit2D (*)(Vector2, Vector2, float, int32_t);
    using RayIntersectionAll2D = Ref<zaltro::Array<RaycastHit2D>> (*)(Ray, float, int32_t);
    using RayIntersectionNonAlloc2D = int32_t (*)(Ray, Ref<zaltro::Array<RaycastHit2D>>, float, int32_t);
    using RaycastNonAlloc3D = int32_t (*)(Ray, Ref<zaltro::Array<RaycastHit>>, float, int32_t);

    Raycast3D raycast3D;
    Raycast3DAll raycast3DAll;
    Raycast2D raycast2D;
    RayIntersectionAll2D rayIntersectionAll2D;
    RayIntersectionNonAlloc2D rayIntersectionNonAlloc2D;
    RaycastNonAlloc3D raycastNonAlloc3D;

    void ctor();
    static Ref<RaycastDelegateCache> GetInstance();
};
} // namespace OrvexEngine::EventSystems
