/*
 * Forwards the script-side Animator calls to engine functions looked up by name, and registers the
 * class with the scripting runtime. No animator state is kept here: each method passes its own
 * object and its arguments on as raw pointers.
 */
#include "animation/Animator.h"

#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
void Animator::SetBool(Ref<System::String> name, bool value)
{
    // The name string picks the engine function and the pointer type fixes how it is called, so
    // both must agree with the engine's side. The parameter name is passed on without a null test.
    ZALTRO_ICALL("OrvexEngine.Animator::SetBoolString", void (*)(Animator*, System::String*, bool))
    (this, name.get(), value);
}

void Animator::SetTrigger(Ref<System::String> name)
{
    ZALTRO_ICALL("OrvexEngine.Animator::SetTriggerString", void (*)(Animator*, System::String*))(this, name.get());
}

void Animator::ResetTrigger(Ref<System::String> name)
{
    ZALTRO_ICALL("OrvexEngine.Animator::ResetTriggerString", void (*)(Animator*, System::String*))(this, name.get());
}

bool Animator::get_hasBoundPlayables()
{
    return ZALTRO_ICALL("OrvexEngine.Animator::get_hasBoundPlayables", bool (*)(Animator*))(this);
}

Vector3 Animator::get_deltaPosition()
{
    // The vector comes back through a pointer to this local, not as a return value; the rotation
    // below works the same way.
    Vector3 value;
    ZALTRO_ICALL("OrvexEngine.Animator::INTERNAL_get_deltaPosition(OrvexEngine.Vector3&)",
                 void (*)(Animator*, Vector3*))
    (this, &value);
    return value;
}

Quaternion Animator::get_deltaRotation()
{
    Quaternion value;
    ZALTRO_ICALL("OrvexEngine.Animator::INTERNAL_get_deltaRotation(OrvexEngine.Quaternion&)",
                 void (*)(Animator*, Quaternion*))
    (this, &value);
    return value;
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Animator, "OrvexEngine", "Animator", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    // Methods inherited from Behaviour come through this base; only Animator's own are listed
    // below.
    c.Base<OrvexEngine::Behaviour>();
    c.Method<&OrvexEngine::Animator::SetBool>("SetBool");
    c.Method<&OrvexEngine::Animator::SetTrigger>("SetTrigger");
    c.Method<&OrvexEngine::Animator::ResetTrigger>("ResetTrigger");
    c.Method<&OrvexEngine::Animator::get_hasBoundPlayables>("get_hasBoundPlayables");
    c.Method<&OrvexEngine::Animator::get_deltaPosition>("get_deltaPosition");
    c.Method<&OrvexEngine::Animator::get_deltaRotation>("get_deltaRotation");
}
