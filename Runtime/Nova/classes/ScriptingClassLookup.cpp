/*
 * Resolves assembly, namespace and name strings to the runtime's class and method handles, using a
 * list of opened assemblies that SetLoadedScriptingAssemblies replaces as a whole. Class lookups
 * go from an assembly name to an image and from there to a class; method lookups then climb from
 * that class through its parents. A miss gives a null handle, which the Require and Corlib
 * variants also log. Modules that cache such handles register callbacks here, to be run when the
 * tables are rebuilt or released.
 */
#include "Runtime/Nova/classes/ScriptingClassLookup.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/CallbackArray.h"

namespace
{
std::vector<ScriptingAssembly> s_Assemblies;
uint64_t s_AssembliesGeneration = 0;
CallbackArray s_RebuildTables;
CallbackArray s_ReleaseTables;

// The fallback search covers the assemblies after the first, up to this one.
constexpr size_t kLastFallbackPosition = 44;

// "Game" matches "Game.dll" and "Managed/Game.dll"; so does the full name.
bool AssemblyNameMatches(std::string_view requested, std::string_view imageName)
{
    // Compared untrimmed first, as a request with its extension normally has to match here:
    // "Game.dll" matches the image "Game.dll" but not "Managed/Game.dll", which is trimmed to
    // "Game".
    if (requested == imageName)
        return true;
    const size_t slash = imageName.find_last_of("/\\");
    if (slash != std::string_view::npos)
        imageName.remove_prefix(slash + 1);
    // Only the last dot counts, so "OrvexEngine.CoreModule.dll" answers to
    // "OrvexEngine.CoreModule" and not to "OrvexEngine".
    const size_t dot = imageName.rfind('.');
    if (dot != std::string_view::npos)
        imageName = imageName.substr(0, dot);
    return requested == imageName;
}

void LogLookupError(const char* format, const char* a, const char* b, const char* c, const char* d = nullptr)
{
    char message[1024];
    if (d)
        std::snprintf(message, sizeof(message), format, a, b, c, d);
    else
        std::snprintf(message, sizeof(message), format, a, b, c);
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

void SetLoadedScriptingAssemblies(const std::vector<const char*>& assemblyNames)
{
    ++s_AssembliesGeneration;
    s_Assemblies.clear();
    // A null name still gets an entry, with a null image, so positions here equal those in the
    // caller's list. GetLoadedScriptingImage and the fallback for position 0 depend on that.
    for (const char* name : assemblyNames)
        s_Assemblies.push_back({name, name ? ScriptingOpenAssembly(name) : nullptr});
}

const std::vector<ScriptingAssembly>& GetLoadedScriptingAssemblies()
{
    // The list itself, not a copy: the next SetLoadedScriptingAssemblies call changes it and
    // invalidates references to its entries.
    return s_Assemblies;
}

uint64_t GetLoadedScriptingAssembliesGeneration()
{
    return s_AssembliesGeneration;
}

bool IsScriptingAssemblyOpened(const char* assembly)
{
    if (assembly == nullptr)
        return false;
    // Answered without the list, so the core library counts as open even before assemblies have
    // been set.
    if (AssemblyNameMatches(assembly, "mscorlib.dll"))
        return true;
    for (const ScriptingAssembly& a : s_Assemblies)
        if (a.image != nullptr && AssemblyNameMatches(assembly, ScriptingImageGetName(a.image)))
            return true;
    return false;
}

ScriptingImagePtr GetLoadedScriptingImage(size_t position)
{
    return position < s_Assemblies.size() ? s_Assemblies[position].image : nullptr;
}

ScriptingClassPtr FindClassInLoadedAssemblies(const char* assembly, const char* ns, const char* name)
{
    if (assembly == nullptr || ns == nullptr || name == nullptr)
        return nullptr;
    if (AssemblyNameMatches(assembly, "mscorlib.dll"))
        return ScriptingClassFromName(ScriptingGetCorlib(), ns, name);
    if (s_Assemblies.empty())
        return nullptr;
    ScriptingClassPtr result = nullptr;
    size_t lastMatch = SIZE_MAX;
    // Runs to the end of the list, so with several images under one name the last of them decides
    // both result and lastMatch.
    for (size_t i = 0; i < s_Assemblies.size(); ++i)
    {
        ScriptingImagePtr image = s_Assemblies[i].image;
        if (image && AssemblyNameMatches(assembly, ScriptingImageGetName(image)))
        {
            result = ScriptingClassFromName(image, ns, name);
            lastMatch = i;
        }
    }
    // Classes moved out of the first assembly are still found by the name
    // they were asked for under.
    if (result == nullptr && lastMatch == 0)
    {
        for (size_t i = 1; i < s_Assemblies.size() && i <= kLastFallbackPosition - 1; ++i)
        {
            if (s_Assemblies[i].image == nullptr)
                continue;
            if ((result = ScriptingClassFromName(s_Assemblies[i].image, ns, name)) != nullptr)
                break;
        }
    }
    return result;
}

ScriptingClassPtr FindScriptingClass(const char* assembly, const char* ns, const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::string_view rest(name);
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return FindClassInLoadedAssemblies(assembly, ns, name);
    // The part before the slash is copied because the lookup takes a null-terminated string.
    CoreString outer(name, slash, kMemTempAlloc);
    ScriptingClassPtr klass = FindClassInLoadedAssemblies(assembly, ns, outer.c_str());
    rest.remove_prefix(slash + 1);
    std::vector<ScriptingClassPtr> nested;
    // For "A/B/C", A comes from the assembly, B from A's nested types and C from B's. A miss at
    // any level leaves klass null and ends the loop.
    while (klass)
    {
        slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        nested.clear();
        ScriptingClassGetNestedTypes(klass, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr k : nested)
            if (part == ScriptingClassGetName(k))
            {
                found = k;
                break;
            }
        klass = found;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return klass;
}

// A miss is logged but still returned as null, so callers have to check the handle.
ScriptingClassPtr RequireScriptingClass(const char* assembly, const char* ns, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClass(assembly, ns, name);
    if (klass == nullptr)
        LogLookupError("Unable to find type [%s]%s.%s", assembly, ns, name);
    return klass;
}

ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method)
{
    return FindMethodByName(FindScriptingClass(assembly, ns, klass), method);
}

ScriptingMethodPtr RequireScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method)
{
    ScriptingMethodPtr m = FindScriptingMethod(assembly, ns, klass, method);
    if (m == nullptr)
        LogLookupError("Unable to find method %s in [%s]%s.%s", method, assembly, ns, klass);
    return m;
}

ScriptingClassPtr FindCorlibClass(const char* ns, const char* name)
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), ns, name);
    if (klass == nullptr)
        LogLookupError("Unable to find corlib type %s.%s%s", ns, name, "");
    return klass;
}

ScriptingMethodPtr FindCorlibMethod(const char* ns, const char* klass, const char* method)
{
    ScriptingMethodPtr m = FindMethodByName(ScriptingClassFromName(ScriptingGetCorlib(), ns, klass), method);
    if (m == nullptr)
        LogLookupError("Unable to find method %s in corlib %s.%s", method, ns, klass);
    return m;
}

// The first method that passes wins, so a subclass's method hides its parent's, and among
// overloads the one listed first is taken. Setting both the instance and static flags finds
// nothing, as each rejects what the other accepts.
ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int paramCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    const bool filtered = (flags & (kSearchInstanceOnly | kSearchStaticOnly | kSearchNoParameters)) != 0;
    std::vector<ScriptingMethodPtr> methods;
    for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetParent(k))
    {
        methods.clear();
        ScriptingClassGetMethods(k, methods);
        for (ScriptingMethodPtr m : methods)
        {
            if (std::strcmp(ScriptingMethodGetName(m), name) != 0)
                continue;
            const int count = ScriptingMethodGetParameterCount(m);
            if (paramCount != -1 && count != paramCount)
                continue;
            // A generic definition has no type arguments and cannot be called as it stands, so the
            // search goes on to a plain method of that name.
            if (ScriptingMethodIsGenericDefinition(m))
                continue;
            if (filtered)
            {
                const bool instance = ScriptingMethodIsInstance(m);
                if ((flags & kSearchStaticOnly) && instance)
                    continue;
                if ((flags & kSearchInstanceOnly) && !instance)
                    continue;
                if ((flags & kSearchNoParameters) && count != 0)
                    continue;
            }
            return m;
        }
        if (flags & kSearchThisClassOnly)
            break;
    }
    return nullptr;
}

// Accepts a null class, so that a failed class lookup can be passed straight in, as the finders
// here do.
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name)
{
    return klass ? FindMethodInClass(klass, name, -1, 0) : nullptr;
}

// The class name is taken literally: unlike FindScriptingMethod, this does not split
// "Outer/Inner".
ScriptingMethodPtr FindMethodInAssembly(const char* assembly, const char* ns, const char* klass, const char* method)
{
    return FindMethodByName(FindClassInLoadedAssemblies(assembly, ns, klass), method);
}

ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetParent(k))
    {
        // The flag is forced on so that FindMethodInClass looks at one class and this loop does
        // the climbing.
        if (ScriptingMethodPtr m = FindMethodInClass(k, name, -1, flags | kSearchThisClassOnly))
            return m;
        if (flags & kSearchThisClassOnly)
            break;
    }
    return nullptr;
}

// Null when klass is stop itself. If stop is null or not among the parents, the search runs up to
// the root.
ScriptingMethodPtr FindMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stop)
{
    for (ScriptingClassPtr k = klass; k && k != stop; k = ScriptingClassGetParent(k))
        if (ScriptingMethodPtr m = FindMethodInClass(k, name, -1, kSearchThisClassOnly))
            return m;
    return nullptr;
}

// Returns stop even when it is a generic definition; null means that the parents ran out first.
ScriptingClassPtr FirstNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stop)
{
    for (ScriptingClassPtr k = klass; k; k = ScriptingClassGetParent(k))
        if (k == stop || !ScriptingClassIsGenericDefinition(k))
            return k;
    return nullptr;
}

// A null function is skipped, and one already registered is not added again, so repeated calls do
// not make it run twice.
void RegisterScriptingClassTableCallbacks(ScriptingClassTableFunction builder, ScriptingClassTableFunction release)
{
    if (builder && !s_RebuildTables.Contains(builder))
        s_RebuildTables.Register(builder);
    if (release && !s_ReleaseTables.Contains(release))
        s_ReleaseTables.Register(release);
}

void RebuildScriptingClassTables()
{
    s_RebuildTables.Invoke<>();
}

void ReleaseScriptingClassTables()
{
    // The release functions run before the lists are emptied, since the list is what leads to
    // them.
    s_ReleaseTables.Invoke<>();
    s_RebuildTables.Clear();
    s_ReleaseTables.Clear();
}
