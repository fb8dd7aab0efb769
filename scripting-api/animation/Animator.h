#pragma once
// OrvexEngine.Animator: scripts steer an animator by parameter name.
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"

namespace OrvexEngine
{
class Animator : public Behaviour
{
    ZALTRO_DECLARE(Animator)
public:
    void SetBool(Ref<System::String> name, bool value);
    void SetTrigger(Ref<System::String> name);
    void ResetTrigger(Ref<System::String> name);
    bool get_hasBoundPlayables();
    // The root motion of the last update, in world space: what a script that
    // receives OnAnimatorMove applies itself.
    Vector3 get_deltaPosition();
    Quaternion get_deltaRotation();
};
} // namespace OrvexEngine
