/*
 * Forwards curve and gradient work to the engine and ties each native block to its managed object:
 * the constructor calls Init, the finaliser calls Cleanup and then the base finaliser. The
 * registrations at the end record the fields, the pointer marshalling and the default
 * constructors.
 */
#include "core/math/Curves.h"

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
void AnimationCurve::ctor(Ref<zaltro::Array<Keyframe>> keys)
{
    // The cast fixes the call's signature without a check, so it must match the parameter list in
    // the name. The constructor without arguments arrives here with null keys.
    ZALTRO_ICALL("OrvexEngine.AnimationCurve::Init(OrvexEngine.Keyframe[])",
                 void (*)(AnimationCurve*, zaltro::Array<Keyframe>*))
    (this, keys.get());
}

float AnimationCurve::Evaluate(float time)
{
    return ZALTRO_ICALL("OrvexEngine.AnimationCurve::Evaluate(System.Single)", float (*)(AnimationCurve*, float))(this,
                                                                                                                  time);
}

// The base finaliser runs whatever the clean-up does.
void AnimationCurve::Finalize()
{
    // The destructor of this local runs when the function is left, after Cleanup and also if
    // Cleanup throws.
    struct Base
    {
        AnimationCurve* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    ZALTRO_ICALL("OrvexEngine.AnimationCurve::Cleanup()", void (*)(AnimationCurve*))(this);
}

void Gradient::ctor()
{
    ZALTRO_ICALL("OrvexEngine.Gradient::Init()", void (*)(Gradient*))(this);
}

void Gradient::Finalize()
{
    // Same arrangement as in AnimationCurve::Finalize: base is declared before the call so that it
    // is destroyed after it.
    struct Base
    {
        Gradient* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    ZALTRO_ICALL("OrvexEngine.Gradient::Cleanup()", void (*)(Gradient*))(this);
}
} // namespace OrvexEngine

ZALTRO_VALUE(OrvexEngine::Keyframe, "OrvexEngine", "Keyframe", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Time", &OrvexEngine::Keyframe::m_Time).Private();
    c.Field("m_Value", &OrvexEngine::Keyframe::m_Value).Private();
    c.Field("m_InTangent", &OrvexEngine::Keyframe::m_InTangent).Private();
    c.Field("m_OutTangent", &OrvexEngine::Keyframe::m_OutTangent).Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::AnimationCurve, "OrvexEngine", "AnimationCurve", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    c.Field("m_Ptr", &OrvexEngine::AnimationCurve::m_Ptr).Private();
    c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::AnimationCurve, &OrvexEngine::AnimationCurve::m_Ptr>());
    // The constructor is overloaded, so the cast picks the one without arguments; Gradient has a
    // single one and needs no cast.
    c.Ctor<static_cast<void (OrvexEngine::AnimationCurve::*)()>(&OrvexEngine::AnimationCurve::ctor)>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Gradient, "OrvexEngine", "Gradient", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::Gradient::m_Ptr).Private();
    c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::Gradient, &OrvexEngine::Gradient::m_Ptr>());
    c.Ctor<&OrvexEngine::Gradient::ctor>();
}
