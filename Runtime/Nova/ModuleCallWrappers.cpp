/*
 * Each wrapper fetches its method from a module's handle table, builds a ManagedCall on the stack,
 * appends the arguments and invokes it. The event wrappers clear the caller's exception slot first
 * and then go through Run, which picks between reporting to the caller and logging. The attribute
 * questions share AskAttributeHelper or, for a number, use InvokeInt, and keep logging on. No
 * state is held between calls.
 */
#include "Runtime/Nova/ModuleCallWrappers.h"

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"

namespace
{
// Invokes with the caller's slot (logging off) or a local one (logging on).
ScriptingObjectPtr Run(ManagedCall& call, ScriptingExceptionPtr* exception)
{
    // Invoke would accept a null slot as well; what matters is the logging switch, which must be
    // set before the call. With a slot the caller alone learns of the exception, so a caller that
    // ignores its slot loses the error.
    ScriptingExceptionPtr local = nullptr;
    call.SetLogExceptions(exception == nullptr);
    return call.Invoke(exception ? exception : &local);
}

// Invoke clears the slot too, but it is not reached when the table entry is absent. Clearing up
// front keeps a caller from taking an older exception for one raised by this call.
void Clear(ScriptingExceptionPtr* exception)
{
    if (exception)
        *exception = nullptr;
}

// The System.Type argument of the attribute helpers; the result is the
// helper's answer or null (the exception is always logged).
ScriptingObjectPtr AskAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    if (method == nullptr)
        return nullptr;
    ManagedCall call(method);
    // The managed helpers take a System.Type, so the runtime class handle is converted to its type
    // object first.
    call.AddObject(ScriptingClassGetTypeObject(klass));
    return Run(call, nullptr);
}
} // namespace

void InvokeMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetIMGUIModuleClassHandles().event_Internal_MakeMasterEventCurrent)
    {
        ManagedCall call(method);
        call.AddInt(displayIndex);
        Run(call, exception);
    }
}

// Arguments are positional: the eight appends must follow the managed parameter order, and nothing
// here checks their number or types. forceRect travels as an int, not as a bool.
void InvokeCallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                              int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                              ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gui_CallWindowDelegate)
    {
        ManagedCall call(method);
        call.AddObject(callback);
        call.AddInt(id);
        call.AddInt(instanceID);
        call.AddObject(skin);
        call.AddInt(forceRect);
        call.AddFloat(width);
        call.AddFloat(height);
        call.AddObject(style);
        Run(call, exception);
    }
}

// Repeats the slot and logging rule of Run because the answer has to be unboxed by InvokeBool.
// False means a managed false, an absent method or an exception.
bool InvokeEndGUIFromException(ScriptingObjectPtr thrown, ScriptingExceptionPtr* exception)
{
    Clear(exception);
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_EndGUIFromException;
    if (method == nullptr)
        return false;
    ManagedCall call(method);
    call.AddObject(thrown);
    ScriptingExceptionPtr local = nullptr;
    call.SetLogExceptions(exception == nullptr);
    return call.InvokeBool(exception ? exception : &local);
}

void InvokeBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_BeginGUI)
    {
        ManagedCall call(method);
        call.AddInt(skinMode);
        call.AddInt(instanceID);
        // Passed as an int like the other two, although the name reads like a flag; AddBool would
        // change the argument's kind and stored form.
        call.AddInt(useGUILayout);
        Run(call, exception);
    }
}

void InvokeEndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_EndGUI)
    {
        ManagedCall call(method);
        call.AddInt(layoutType);
        Run(call, exception);
    }
}

void InvokeRemoveCapture(ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_RemoveCapture)
    {
        ManagedCall call(method);
        Run(call, exception);
    }
}

void InvokeTakeCapture(ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gUIUtility_TakeCapture)
    {
        ManagedCall call(method);
        Run(call, exception);
    }
}

void InvokeSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                               ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetConnectModuleClassHandles().analyticsSessionInfo_CallSessionStateChanged)
    {
        ManagedCall call(method);
        // The state goes over as an enum and the two numbers as 64-bit values. AddInt would narrow
        // the numbers to 32 bits.
        call.AddEnum(sessionState);
        call.AddInt64(sessionId);
        call.AddInt64(sessionElapsedTime);
        call.AddBool(sessionChanged);
        Run(call, exception);
    }
}

void InvokeAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetAudioModuleClassHandles().audioSettings_InvokeOnAudioManagerUpdate)
    {
        ManagedCall call(method);
        Run(call, exception);
    }
}

void InvokeAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception)
{
    Clear(exception);
    if (ScriptingMethodPtr method = GetAudioModuleClassHandles().audioSettings_InvokeOnAudioSourcePlay)
    {
        ManagedCall call(method);
        call.AddObject(source);
        Run(call, exception);
    }
}

ScriptingClassPtr GetDisallowMultipleBase(ScriptingClassPtr klass)
{
    ScriptingObjectPtr type = AskAttributeHelper(
        GetCoreModuleClassHandles().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass);
    return ScriptingClassFromSystemType(type);
}

ScriptingClassPtr GetDisallowMultipleBase(void*, ScriptingClassPtr klass)
{
    return GetDisallowMultipleBase(klass);
}

ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    // The helper's result arrives as a plain object reference and is only relabelled as an array;
    // its type is not checked, so the managed method has to return an array or null.
    return reinterpret_cast<ScriptingArrayPtr>(
        AskAttributeHelper(GetCoreModuleClassHandles().attributeHelperEngine_GetRequiredComponents, klass));
}

ScriptingArrayPtr GetRequiredComponentTypes(void*, ScriptingClassPtr klass)
{
    return GetRequiredComponentTypes(klass);
}

// Unlike Run, this passes a slot and still leaves logging on, the ManagedCall default. An
// exception is therefore logged and answered with 0, which looks the same as a class whose order
// really is 0.
int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass)
{
    ScriptingMethodPtr method = GetCoreModuleClassHandles().attributeHelperEngine_GetDefaultExecutionOrderFor;
    if (method == nullptr)
        return 0;
    ManagedCall call(method);
    call.AddObject(ScriptingClassGetTypeObject(klass));
    ScriptingExceptionPtr exception = nullptr;
    return call.InvokeInt(&exception);
}

int32_t GetDefaultExecutionOrder(void*, ScriptingClassPtr klass)
{
    return GetDefaultExecutionOrder(klass);
}
