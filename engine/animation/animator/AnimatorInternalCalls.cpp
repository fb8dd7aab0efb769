/*
 * Binds script calls on an animator to the native object. Each entry point turns the script object
 * into an Animator through one shared lookup, then forwards the request or reads a value. The
 * setters by name also share one path that hands a refused write, with the parameter's name, to
 * the animator's error report.
 */
#include "engine/animation/animator/AnimatorInternalCalls.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/animation/animator/Animator.h"

namespace
{
// The lookup runs first in every entry point, so a call that raises here has changed nothing on an
// animator.
Animator& AnimatorOf(ScriptingObjectPtr self)
{
    Animator* animator = dynamic_object_cast<Animator>(GetNativeObjectOrThrow(&self));
    // The cast gives null for a native object of another type; the raise must not return, as the
    // pointer is dereferenced right after.
    if (animator == nullptr)
        RaiseNullReferenceException("%s", "");
    return *animator;
}

// A refused request goes to the animator's parameter report.
void ReportParameterResult(const Animator& animator, int32_t result, const CoreString& name)
{
    if (result != kParameterWritten)
        Animator::ReportParameterError(animator, result, name.c_str());
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    Animator& animator = AnimatorOf(self);
    // The write goes by the id made from the name; the text serves only the report, which could
    // not name the parameter from a result code.
    const CoreString text = ScriptingStringToUTF8(name);
    ReportParameterResult(animator, animator.SetBoolById(Animator::StringToParameterId(name), value), text);
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOf(self);
    const CoreString text = ScriptingStringToUTF8(name);
    ReportParameterResult(animator, animator.SetTriggerById(Animator::StringToParameterId(name)), text);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOf(self);
    const CoreString text = ScriptingStringToUTF8(name);
    ReportParameterResult(animator, animator.ResetTriggerById(Animator::StringToParameterId(name)), text);
}

bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self)
{
    return AnimatorOf(self).HasBoundPlayables();
}

// The vector goes back through the caller's pointer, which stays unwritten when the lookup raises.
void Animator_INTERNAL_get_deltaPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = AnimatorOf(self).GetDeltaPosition();
}

void Animator_INTERNAL_get_deltaRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = AnimatorOf(self).GetDeltaRotation();
}

// F is deduced as the whole function type, so one template takes every signature. The cast then
// drops it, and the compiler cannot check a function's parameters against the script's
// declaration.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace

// The strings are the keys the functions are registered under: a C++ function can be renamed
// freely, its string only together with the script method.
void RegisterAnimatorInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Animator::SetBoolString", Fn(&Animator_SetBoolString));
    RegisterInternalCall("OrvexEngine.Animator::SetTriggerString", Fn(&Animator_SetTriggerString));
    RegisterInternalCall("OrvexEngine.Animator::ResetTriggerString", Fn(&Animator_ResetTriggerString));
    RegisterInternalCall("OrvexEngine.Animator::get_hasBoundPlayables", Fn(&Animator_get_hasBoundPlayables));
    RegisterInternalCall("OrvexEngine.Animator::INTERNAL_get_deltaPosition", Fn(&Animator_INTERNAL_get_deltaPosition));
    RegisterInternalCall("OrvexEngine.Animator::INTERNAL_get_deltaRotation", Fn(&Animator_INTERNAL_get_deltaRotation));
}
