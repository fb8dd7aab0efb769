#pragma once
// Managed classes and methods by assembly, namespace and name, and the
// per-module tables of class and method handles built from those lookups.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Nova/classes/ScriptingTypes.h"

// The scripts' assemblies in the order the script manager lists them, each
// with its opened image (null when it could not be opened).
struct ScriptingAssembly
{
    const char* name;
    ScriptingImagePtr image;
};
// Opens each named assembly and makes the list the one lookups search.
// Names must stay valid while the list is in use.
void SetLoadedScriptingAssemblies(const std::vector<const char*>& assemblyNames);
const std::vector<ScriptingAssembly>& GetLoadedScriptingAssemblies();
// Counts the calls of SetLoadedScriptingAssemblies: a class table built for
// one count holds the handles of that set of assemblies.
uint64_t GetLoadedScriptingAssembliesGeneration();
// True when one of the opened assemblies answers to the name (as lookups
// match it), or for the core library.
bool IsScriptingAssemblyOpened(const char* assembly);
// The image at a position of the list, null when out of range or not open.
ScriptingImagePtr GetLoadedScriptingImage(size_t position);

ScriptingClassPtr FindClassInLoadedAssemblies(const char* assembly, const char* ns, const char* name);
// "Outer/Inner" names a nested class, at any depth.
ScriptingClassPtr FindScriptingClass(const char* assembly, const char* ns, const char* name);
ScriptingClassPtr RequireScriptingClass(const char* assembly, const char* ns, const char* name);
ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method);
ScriptingMethodPtr RequireScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method);
ScriptingClassPtr FindCorlibClass(const char* ns, const char* name);
ScriptingMethodPtr FindCorlibMethod(const char* ns, const char* klass, const char* method);

enum ScriptingMethodSearchFlags : int
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchThisClassOnly = 8,
};
// paramCount -1 accepts any count.
ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int paramCount, int flags);
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindMethodInAssembly(const char* assembly, const char* ns, const char* klass, const char* method);
ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
// The class and its parents, each on its own, stopping before `stop`.
ScriptingMethodPtr FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stop);
ScriptingClassPtr FirstNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stop);

// Module tables register their builder and release function once each; the
// rebuild list runs when the scripts' assemblies have been opened.
typedef void (*ScriptingClassTableFunction)();
void RegisterScriptingClassTableCallbacks(ScriptingClassTableFunction builder, ScriptingClassTableFunction release);
void RebuildScriptingClassTables();
void ReleaseScriptingClassTables();
