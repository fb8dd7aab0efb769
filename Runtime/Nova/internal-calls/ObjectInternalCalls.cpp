// Native side of the engine object's internal calls that need nothing beyond
// the object system: destruction, names and the text of an object.

#include <cstdio>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"

namespace
{
// Destroys by instance id and not by pointer, and hands the delay on unchanged.
void Object_Destroy(ScriptingObjectPtr self, float delay)
{
    // A null or destroyed object passes id 0, which resolves to nothing.
    DestroyDelayed(GetInstanceIDFromScriptingWrapper(self), delay);
}

void Object_DestroyImmediate(ScriptingObjectPtr self, bool)
{
    // This path works on the native pointer itself, read without raising, so a null or already
    // destroyed object reaches the checked destroy as a null pointer.
    DestroyImmediateChecked(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(self)));
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    // The lookup raises for an object with no native side, so GetName is never called through a
    // null pointer.
    return ScriptingStringNew(GetNativeObjectOrThrow(&self)->GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* object = GetNativeObjectOrThrow(&self);
    // The converted text is a temporary that lives until the end of this statement, so the pointer
    // is valid only while SetName runs.
    object->SetName(ScriptingStringToUTF8(name).c_str());
}

// Builds "name (type)". Unlike the name calls it does not raise for a missing native object but
// answers "null", so a destroyed object can still be printed.
ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(self));
    if (object == nullptr)
        return ScriptingStringNew("null");
    // The name is copied first, so the appends below leave the object's own name alone.
    CoreString text(object->GetName());
    // A script behaviour names its script class ("Namespace.Class").
    if (auto* behaviour = dynamic_object_cast<NovaBehaviour>(object))
    {
        // The script class name is added without the engine prefix: a behaviour of class
        // Game.Mover on "Player" reads "Player (Game.Mover)".
        text += " (";
        text += behaviour->GetScriptFullClassName();
        text += ")";
        return ScriptingStringNew(text.c_str());
    }
    // Other objects get the engine namespace in front of their type record's class name, such as
    // "Main (OrvexEngine.Transform)".
    text += " (OrvexEngine.";
    text += object->GetTypeRecord()->className;
    text += ")";
    return ScriptingStringNew(text.c_str());
}
} // namespace

void RegisterObjectInternalCalls()
{
    // The registered text has to equal the managed type and method name exactly, since it is what
    // ties the two sides together.
    RegisterInternalCall("OrvexEngine.Object::Destroy", reinterpret_cast<const void*>(&Object_Destroy));
    RegisterInternalCall("OrvexEngine.Object::DestroyImmediate",
                         reinterpret_cast<const void*>(&Object_DestroyImmediate));
    RegisterInternalCall("OrvexEngine.Object::get_name", reinterpret_cast<const void*>(&Object_get_name));
    RegisterInternalCall("OrvexEngine.Object::set_name", reinterpret_cast<const void*>(&Object_set_name));
    RegisterInternalCall("OrvexEngine.Object::ToString", reinterpret_cast<const void*>(&Object_ToString));
}
