// Native side of the scripts' on-screen keyboard: the keyboard record behind
// a managed keyboard object, forwarding to the shell's keyboard.

#include "engine/platform-ios/input/KeyboardBindings.h"

#include <cstring>
#include <new>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/platform-ios/input/KeyboardParams.h"

namespace
{
struct ConstructorArguments
{
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
};

void TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                                       const ConstructorArguments* args,
                                                                       ScriptingStringPtr text,
                                                                       ScriptingStringPtr placeholder)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    void* memory =
        AllocateWithLabel(sizeof(KeyboardParams), alignof(KeyboardParams), kMemScriptManager, 0, __FILE__, __LINE__);
    auto* record = new (memory) KeyboardParams();
    const CoreString initial = ScriptingStringToUTF8(text);
    const CoreString hint = ScriptingStringToUTF8(placeholder);
    KeyboardParams::Set(*record, initial.c_str(), static_cast<int32_t>(args->keyboardType), args->autocorrection != 0,
                        args->multiline != 0, args->secure != 0, args->alert != 0, hint.c_str());
    SetHandleNativePtr(self, record);
}

void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    KeyboardParams* record = GetHandleNativePtr<KeyboardParams>(self);
    if (record == nullptr)
        return;
    KeyboardHide();
    record->~KeyboardParams();
    FreeWithLabel(record, kMemScriptManager);
    SetHandleNativePtr(self, nullptr);
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetHandleNativePtr<KeyboardParams>(self) ? KeyboardGetText().c_str() : "");
}
void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (GetHandleNativePtr<KeyboardParams>(self))
        KeyboardSetText(ScriptingStringToUTF8(text).c_str());
}
void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    KeyboardSetInputHidden(hidden);
}
bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    return GetHandleNativePtr<KeyboardParams>(self) && KeyboardIsActive();
}
void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool active)
{
    if (GetHandleNativePtr<KeyboardParams>(self))
        KeyboardSetVisible(active);
}
bool TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    return GetHandleNativePtr<KeyboardParams>(self) && KeyboardIsDone();
}
bool TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    return GetHandleNativePtr<KeyboardParams>(self) && KeyboardWasCanceled();
}
bool TouchScreenKeyboard_get_canGetSelection(ScriptingObjectPtr)
{
    return KeyboardIsCreated();
}
void TouchScreenKeyboard_GetSelectionInternal(ScriptingObjectPtr, int32_t* start, int32_t* length)
{
    KeyboardGetSelection(start, length);
}
} // namespace

void RegisterKeyboardInternalCalls()
{
#define ORVEX_CALL(name)                                                                                               \
    RegisterInternalCall("OrvexEngine.TouchScreenKeyboard::" #name,                                                    \
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_##name))
    ORVEX_CALL(TouchScreenKeyboard_InternalConstructorHelper);
    ORVEX_CALL(Destroy);
    ORVEX_CALL(get_text);
    ORVEX_CALL(set_text);
    ORVEX_CALL(set_hideInput);
    ORVEX_CALL(get_active);
    ORVEX_CALL(set_active);
    ORVEX_CALL(get_done);
    ORVEX_CALL(get_wasCanceled);
    ORVEX_CALL(get_canGetSelection);
    ORVEX_CALL(GetSelectionInternal);
#undef ORVEX_CALL
}
