/*
 * Maps built-in script value rows to their managed class and meta flags, and holds small helpers
 * for references and styles. Class lookup reads two shared tables, one of common classes and one
 * of core module classes; only the GUI style row asks the GUI interface. The style access record
 * is a single shared object that callers get by reference and may fill in.
 */
#include "Runtime/Nova/fields/ScriptFieldValueTypes.h"

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/fields/ScriptFieldValueHandlers.h"
#include "engine/core/registration/IMGUIInterface.h"
#include "engine/core/registration/ModuleInterfaces.h"

// The local static is built on the first call and every caller gets the same object, so pointers
// stored through one reference are seen through all others. Both start as null, so test them
// before calling.
ScriptGUIStyleAccess& GetScriptGUIStyleAccess()
{
    static ScriptGUIStyleAccess s_Access;
    return s_Access;
}

namespace script_fields
{
// Starts at the object's own class and climbs to its parents, so a method on a derived class is
// found before one on its base. A null style, or a chain without the method, does nothing.
void CallStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    for (ScriptingClassPtr k = ScriptingObjectGetClass(style); k; k = ScriptingClassGetParent(k))
        if (ScriptingMethodPtr method = FindMethodInClass(k, "InternalOnAfterDeserialize", 0, 0))
        {
            ManagedCall call(style, method);
            call.SetLogExceptions(true);
            // The exception stays in this local and is not passed on; the caller gets no sign of
            // failure. The walk ends after one call, whatever its outcome.
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception);
            return;
        }
}
} // namespace script_fields

ScriptingClassPtr GetScriptValueRowClass(ScriptValueRow row)
{
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    const CoreModuleClassHandles& m = GetCoreModuleClassHandles();
    switch (row)
    {
    case kScriptRowInt32:
        return c.int32;
    case kScriptRowBoolean:
        return c.boolean;
    case kScriptRowSingle:
        return c.single;
    case kScriptRowString:
        return c.string;
    case kScriptRowVector3:
        return m.vector3;
    case kScriptRowVector3Int:
        return m.vector3Int;
    case kScriptRowVector2:
        return m.vector2;
    case kScriptRowVector2Int:
        return m.vector2Int;
    case kScriptRowQuaternion:
        return m.quaternion;
    case kScriptRowColor:
        return m.color;
    case kScriptRowBounds:
        return m.bounds;
    case kScriptRowBoundsInt:
        return m.boundsInt;
    case kScriptRowByte:
        return c.byte;
    case kScriptRowInt16:
        return c.int16;
    case kScriptRowInt64:
        return c.int64;
    case kScriptRowChar:
        return c.charClass;
    case kScriptRowVector4:
        return m.vector4;
    case kScriptRowRect:
        return m.rect;
    case kScriptRowRectInt:
        return m.rectInt;
    case kScriptRowMatrix4x4:
        return m.matrix4x4;
    case kScriptRowColor32:
        return m.color32;
    case kScriptRowLayerMask:
        return m.layerMask;
    case kScriptRowPropertyName:
        return m.propertyName;
    case kScriptRowAnimationCurve:
        return m.animationCurve;
    case kScriptRowGradient:
        return m.gradient;
    case kScriptRowRectOffset:
        return m.rectOffset;
    case kScriptRowSByte:
        return c.sByte;
    case kScriptRowUInt16:
        return c.uInt16;
    case kScriptRowUInt32:
        return c.uInt32;
    case kScriptRowUInt64:
        return c.uInt64;
    case kScriptRowDouble:
        return c.doubleClass;
    case kScriptRowGUIStyle:
    {
        // The interface can be null, and the row then has no class, the same answer as for an
        // unknown row.
        IIMGUI* imgui = GetIMGUIInterface();
        return imgui ? static_cast<ScriptingClassPtr>(imgui->GetGUIStyleClass()) : nullptr;
    }
    default:
        return nullptr;
    }
}

TransferMetaFlags GetScriptValueRowMetaFlags(ScriptValueRow row)
{
    if (row == kScriptRowBoolean)
        return 0x100;
    if (row == kScriptRowChar)
        return 0x2000000;
    return 0;
}

namespace script_fields
{
// Returns the wrapper only if its class is fieldClass or derives from it; a mismatch gives null.
// With a null fieldClass the check is skipped and the wrapper is returned as found.
ScriptingObjectPtr ResolveScriptReference(InstanceID id, ScriptingClassPtr fieldClass, TransferFlags flags)
{
    ScriptingObjectPtr wrapper = InstanceIDToScriptingObjectWithOptions(id, fieldClass, flags);
    if (wrapper && fieldClass)
    {
        ScriptingClassPtr actual = ScriptingObjectGetClass(wrapper);
        if (actual != fieldClass && !ScriptingClassIsSubclassOf(actual, fieldClass))
            return nullptr;
    }
    return wrapper;
}

// The precision keeps the text inside the buffer: 6 characters of prefix, at most 120 of name, 1
// closing bracket and the terminator make exactly 128. Longer names are cut, so two that share
// their first 120 characters give the same text. A null class gives "PPtr<$>".
void FormatScriptPPtrTypeName(ScriptingClassPtr klass, char (&buffer)[128])
{
    const char* name = klass ? ScriptingClassGetName(klass) : "";
    snprintf(buffer, sizeof(buffer), "PPtr<$%.120s>", name ? name : "");
}
} // namespace script_fields
