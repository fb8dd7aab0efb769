#pragma once
// The argument checks the command-buffer and compute bindings share: an
// object argument must name a live engine object of its class, and a
// plug-in callback value a registered rendering callback.
#include <cstdint>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "engine/graphics-bindings/BindingHelpers.h"

namespace graphicsbindings
{
// The engine object behind an argument, never null: a null wrapper, a
// destroyed object or one of another class raises the argument-null
// exception under the parameter's name.
template <class T> T* Argument(ScriptingObjectPtr wrapper, const char* name)
{
    T* object = Resolve<T>(wrapper);
    if (object == nullptr)
        RaiseArgumentNullException(name);
    return object;
}

// The callback id a plug-in call names; a value that names no registered
// rendering plug-in callback is refused.
inline int32_t PluginCallbackArgument(intptr_t callback)
{
    if (callback <= 0 || callback > INT32_MAX || !GetRenderingPluginCallback(int32_t(callback)))
        RaiseArgumentException("Invalid plug-in callback: no rendering plug-in callback is registered under that id");
    return int32_t(callback);
}
} // namespace graphicsbindings
