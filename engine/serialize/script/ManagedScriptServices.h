#pragma once
// The managed-runtime side of the script-field services that the scripting
// bridge will own: which images hold scripts, and the pairing of engine
// objects with their managed wrappers (the wrapper's first field points to
// the engine object; the engine object keeps a strong handle on the wrapper).
#include "engine/serialize/script/ScriptingServices.h"

// File name of the engine's core module image.
constexpr const char* kScriptingCoreModuleImage = "OrvexEngine.CoreModule.dll";

// Script assemblies: serializable classes are looked for only in these.
void RegisterScriptAssemblyImage(ScriptingImagePtr image);
void UnregisterScriptAssemblyImage(ScriptingImagePtr image);
int32_t GetScriptAssemblyIndex(ScriptingImagePtr image);

// Installs the object model's wrapper-release hook (clears the wrapper's
// native pointer and frees the handle when the engine object goes).
void InstallScriptingWrapperHooks();

// Binds `wrapper` to `object` unless the object already has a live wrapper,
// which is returned instead.
ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr wrapper, Object* object);
// The object's wrapper, made from the core module class of the same name as
// the object's class (or its nearest base that has one) when it has none.
ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object);
// The engine object a wrapper is bound to, null when unbound or gone.
Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
