#pragma once
// What the rendering bindings share: the receiver check every instance call
// starts with, and the cast of a registered function.
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/Object.h"

namespace graphicsbindings
{
// The engine object behind a wrapper, or null for a null wrapper, a destroyed
// object or one of another class.
template <class T> T* Resolve(ScriptingObjectPtr wrapper)
{
    return wrapper ? dynamic_object_cast<T>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper))) : nullptr;
}

// The receiver of an instance call: a null wrapper or a dead object raises the
// null-reference exception with an empty message before anything else happens.
template <class T> T& Self(ScriptingObjectPtr wrapper)
{
    T* object = Resolve<T>(wrapper);
    if (object == nullptr)
        RaiseNullReferenceException("%s", "");
    return *object;
}

template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace graphicsbindings
