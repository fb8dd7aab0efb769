/*
 * Keeps one process-wide record of core-library classes and methods plus the engine core image, so
 * users read handles instead of looking names up. FillCommonScriptingClasses looks the entries up
 * by namespace and name and overwrites the record; GetCommonScriptingClasses fills it on first use
 * and afterwards just hands it out. A fill also builds the core module's handle table if that is
 * not current, because the image is taken from its Object class.
 */
#include "Runtime/Nova/classes/CommonScriptingClasses.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"

namespace
{
CommonScriptingClasses s_Common;
// Set at the end of a fill. It holds back the getter only: a direct call still fills the record
// again.
bool s_Filled = false;
} // namespace

void FillCommonScriptingClasses()
{
    CommonScriptingClasses& c = s_Common;
    ScriptingClassPtr engineObject = GetCoreModuleClassHandles().object;
    // Null when the engine's core module is not opened, since the Object entry is then null as
    // well.
    c.engineCoreImage = engineObject ? ScriptingClassGetImage(engineObject) : nullptr;
    c.iEnumerator = FindCorlibClass("System.Collections", "IEnumerator");
    c.systemObject = FindCorlibClass("System", "Object");
    c.systemType = FindCorlibClass("System", "Type");
    c.valueType = FindCorlibClass("System", "ValueType");
    c.attribute = FindCorlibClass("System", "Attribute");
    c.string = FindCorlibClass("System", "String");
    c.int32 = FindCorlibClass("System", "Int32");
    c.single = FindCorlibClass("System", "Single");
    c.doubleClass = FindCorlibClass("System", "Double");
    c.sByte = FindCorlibClass("System", "SByte");
    c.byte = FindCorlibClass("System", "Byte");
    c.charClass = FindCorlibClass("System", "Char");
    c.intPtr = FindCorlibClass("System", "IntPtr");
    c.uInt16 = FindCorlibClass("System", "UInt16");
    c.uInt32 = FindCorlibClass("System", "UInt32");
    c.uInt64 = FindCorlibClass("System", "UInt64");
    c.int16 = FindCorlibClass("System", "Int16");
    c.int64 = FindCorlibClass("System", "Int64");
    c.uInt64 = FindCorlibClass("System", "UInt64");
    c.boolean = FindCorlibClass("System", "Boolean");
    c.multicastDelegate = FindCorlibClass("System", "MulticastDelegate");
    c.attributeUsageAttribute = FindCorlibClass("System", "AttributeUsageAttribute");
    c.hashtable = FindCorlibClass("System.Collections", "Hashtable");
    c.arrayList = FindCorlibClass("System.Collections", "ArrayList");
    c.iList = FindCorlibClass("System.Collections", "IList");
    c.iDictionary = FindCorlibClass("System.Collections", "IDictionary");
    c.dateTime = FindCorlibClass("System", "DateTime");
    c.fixedBufferAttribute = FindCorlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
    c.iEnumeratorMoveNext = FindCorlibMethod("System.Collections", "IEnumerator", "MoveNext");
    c.iEnumeratorGetCurrent = FindCorlibMethod("System.Collections", "IEnumerator", "get_Current");
    c.iDisposableDispose = FindCorlibMethod("System", "IDisposable", "Dispose");
    c.enumClass = FindCorlibClass("System", "Enum");
    // The array class is derived from System.Single, so this must come after that lookup and stays
    // null without it.
    c.singleArray = c.single ? ScriptingArrayClassGet(c.single, 1) : nullptr;
    s_Filled = true;
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    // Code that runs before any script manager woke (tools, tests of the
    // field transfers) still finds the core library's classes.
    if (!s_Filled)
        FillCommonScriptingClasses();
    // The record is refilled in place: the reference stays valid, but handles copied from it may
    // be out of date after a new fill.
    return s_Common;
}
