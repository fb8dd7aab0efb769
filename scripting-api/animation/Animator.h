#pragma once
// OrvexEngine.Animator: scripts steer an animator by parameter name.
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
};
} // namespace OrvexEngine
