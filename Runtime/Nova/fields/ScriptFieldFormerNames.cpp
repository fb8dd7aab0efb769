/*
 * Walks the classes of the loaded assemblies, and for each class its own fields and those of its
 * bases, and turns the old names found in field attributes into renames. The walk up the bases
 * stops at the engine's serialization bases or at a core library class. Old names are read
 * straight out of the attribute objects at a field offset looked up once, then copied so the
 * registry can keep the pointers.
 */
#include "Runtime/Nova/fields/ScriptFieldFormerNames.h"

#include <mutex>
#include <set>
#include <string>

#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/fields/ScriptingServices.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
// The rename registry keeps the names it is given; attribute texts are
// managed strings, so their UTF-8 copies live here for the process.
const char* KeepName(const CoreString& name)
{
    static std::mutex s_Mutex;
    static std::set<std::string> s_Names;
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Set nodes do not move and nothing is erased, so the pointer stays valid as later names are
    // added; a repeated name gets its first copy back.
    return s_Names.emplace(name.c_str()).first->c_str();
}

bool IsSerializationBase(ScriptingClassPtr klass, const CoreModuleClassHandles& core)
{
    return klass == core.novaBehaviour || klass == core.scriptableObject || klass == core.object ||
           ScriptingClassGetImage(klass) == ScriptingGetCorlib();
}

void RegisterClassFormerNames(ScriptingClassPtr node, const CoreModuleClassHandles& core, int32_t oldNameOffset)
{
    const char* nodeName = ScriptingClassGetName(node);
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    for (ScriptingClassPtr k = node; k && !IsSerializationBase(k, core); k = ScriptingClassGetParent(k))
    {
        fields.clear();
        ScriptingClassGetFields(k, fields);
        for (ScriptingFieldPtr field : fields)
        {
            // One field may carry several attributes: with two, i = 0 and 1 register names and i =
            // 2 ends the loop.
            for (int i = 0;; ++i)
            {
                ScriptingObjectPtr attribute = ScriptingFieldGetAttribute(field, core.formerlySerializedAsAttribute, i);
                if (attribute == nullptr)
                    break;
                ScriptingStringPtr oldName =
                    *reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<uint8_t*>(attribute) + oldNameOffset);
                if (ScriptingStringLength(&oldName) == 0)
                    continue;
                // The key is the class the walk began at, not k, so a field of base A is
                // registered under B in B's walk.
                RegisterFieldRename(nodeName, KeepName(ScriptingStringToUTF8(oldName)), ScriptingFieldGetName(field));
            }
        }
    }
}
} // namespace

void RegisterFormerScriptFieldNames()
{
    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    if (core.formerlySerializedAsAttribute == nullptr)
        return;
    ScriptingFieldPtr oldNameField = ScriptingClassGetFieldFromName(core.formerlySerializedAsAttribute, "m_oldName");
    if (oldNameField == nullptr)
        return;
    const int32_t oldNameOffset = ScriptingFieldGetOffset(oldNameField);
    for (const ScriptingAssembly& assembly : GetLoadedScriptingAssemblies())
    {
        if (assembly.image == nullptr)
            continue;
        for (int i = 0;; ++i)
        {
            ScriptingClassPtr klass = ScriptingImageGetClass(assembly.image, i);
            if (klass == nullptr)
                break;
            // The engine's modules listed beside the scripts too: their
            // classes (the events' stored calls) are nodes of script data.
            RegisterClassFormerNames(klass, core, oldNameOffset);
        }
    }
}
