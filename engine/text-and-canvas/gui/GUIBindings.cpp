/*
 * Exposes the native GUI to managed code as functions registered by name, and also owns the
 * fallback styles and the default skin lookup. Calls on an object go through Ref, which turns the
 * managed wrapper into its native record; calls without one act on the current GUIState. Controls
 * first copy the managed content into one shared GUIContent and pass it straight on to the drawing
 * code. Windows go both ways: GUI_DoWindow stores handles to managed objects, and
 * RunWindowDelegate later calls managed code with them. RegisterIMGUIInternalCalls installs the
 * calls and the window hooks, while access to style fields is registered separately.
 */
#include "engine/text-and-canvas/gui/GUIBindings.h"

// Sections: helpers; Event; GUI; GUILayoutUtility; GUIStyleState and
// GUIStyle; GUIUtility; the built-in skin's styles; registration.

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/fields/ScriptFieldValueTypes.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/text-and-canvas/gui/GUIStyle.h"
#include "engine/text-and-canvas/gui/GUIStylePainter.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"
#include "engine/text-and-canvas/gui/GUIWindows.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "zaltro/api.h"

// --- helpers --------------------------------------------------------------------------------

namespace
{
// Drops the signature so that functions of different shapes can go through RegisterInternalCall.
// The compiler then no longer compares a binding with its managed declaration, so a change of
// parameters has to be made on both sides.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}

// The native record behind a managed Event, GUIStyle or GUIStyleState; a
// null object or an empty pointer raises as every such call does.
template <class T> T& Ref(ScriptingObjectPtr self)
{
    T* native = self ? GetHandleNativePtr<T>(self) : nullptr;
    if (native == nullptr)
        RaiseNullReferenceException("GetRef");
    // This dereference relies on the raise above not returning.
    return *native;
}

// Looked up anew for each call and not kept, so a binding acts on whichever state is current at
// that moment.
GUIState& CurrentState()
{
    return GetCurrentGUIState();
}

// Text shared by the two systemCopyBuffer bindings; they read and write this string and go no
// further than this process.
core::string g_CopyBuffer(kMemEditorGui);

// Reads a managed GUIContent's fields by name (offsets cached per class).
struct ContentFields
{
    // Class the offsets below were looked up for; null until the first content that is not null
    // arrives.
    ScriptingClassPtr klass = nullptr;
    // Byte offsets from the start of the managed object. -1 marks a field the class does not have,
    // which ReadReference answers with null.
    int32_t text = -1, image = -1, tooltip = -1;
};
// Holds one class at a time: a content of another class replaces all three offsets, and going back
// to the first looks them up again.
ContentFields s_ContentFields;

// Reads an object reference straight out of a managed object's memory. The object must not be null
// once the offset is valid; ConvertContent sees to that by returning early.
ScriptingObjectPtr ReadReference(ScriptingObjectPtr object, int32_t offset)
{
    if (offset < 0)
        return nullptr;
    ScriptingObjectPtr value;
    // Copying the bytes avoids the alignment and aliasing assumptions of reading through a cast
    // pointer.
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

// The process-wide native content, filled before each control call.
GUIContent& ConvertContent(ScriptingObjectPtr managed)
{
    // Made on the first call and kept for the process. Each call returns the same object, so a
    // result holds only until the next conversion and has to be used at once.
    static GUIContent* s_Content = NewWithLabel(GUIContent, kMemEditorGui);
    GUIContent& content = *s_Content;
    // Emptied up front, so that a null content, or one whose fields are missing or unset, does not
    // show what the previous control left behind.
    content.text.clear();
    content.tooltip.clear();
    content.image = 0;
    if (managed == nullptr)
    {
        // A null content does not raise: the control goes on with empty text and no image.
        WarningString("GUIContent is null. Use GUIContent.none.");
        return content;
    }
    ScriptingClassPtr klass = ScriptingObjectGetClass(managed);
    if (klass != s_ContentFields.klass)
    {
        s_ContentFields.klass = klass;
        auto offsetOf = [klass](const char* name)
        {
            ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
            return field ? ScriptingFieldGetOffset(field) : -1;
        };
        s_ContentFields.text = offsetOf("m_Text");
        s_ContentFields.image = offsetOf("m_Image");
        s_ContentFields.tooltip = offsetOf("m_Tooltip");
    }
    if (ScriptingObjectPtr text = ReadReference(managed, s_ContentFields.text))
        content.text = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(text)).c_str();
    if (ScriptingObjectPtr tooltip = ReadReference(managed, s_ContentFields.tooltip))
        content.tooltip = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(tooltip)).c_str();
    content.image = GetInstanceIDFromScriptingWrapper(ReadReference(managed, s_ContentFields.image));
    return content;
}

// --- Event ------------------------------------------------------------------------------------

void Event_Init(ScriptingObjectPtr self, int32_t displayIndex)
{
    // Checked before the allocation, so that a raise leaves no InputEvent without an owner.
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    InputEvent* event = NewWithLabel(InputEvent, kMemEditorGui, displayIndex);
    // From here on the event belongs to the wrapper, and Event_Cleanup frees it under the same
    // memory label.
    SetHandleNativePtr(self, event);
}
void Event_Cleanup(ScriptingObjectPtr self)
{
    // Clean-up passes over a null object, or one without a record, where the other event calls
    // raise.
    if (self == nullptr)
        return;
    if (InputEvent* event = TakeHandleNativePtr<InputEvent>(self))
    {
        // A GUI state still pointing at it falls back to its own event. The
        // last events are freed when the scripting runtime shuts down, after
        // the GUI's states are gone: none is made again for this.
        ForgetGUIEvent(event);
        DeleteWithLabel(event, kMemEditorGui);
    }
}
// The type exactly as stored; Event_get_type is the variant that takes the GUI state into account.
int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    return Ref<InputEvent>(self).type;
}
// Filters the type through the GUI state of the event's own display, which need not be the current
// state.
int32_t Event_get_type(ScriptingObjectPtr self)
{
    const InputEvent& e = Ref<InputEvent>(self);
    // The index selects a state, so one outside 0 to kGUIDisplayCount - 1 falls back on display 0;
    // an index of -1, for example, uses the state of display 0.
    const int32_t display = e.displayIndex >= 0 && e.displayIndex < kGUIDisplayCount ? e.displayIndex : 0;
    return GetFilteredEventType(GetGUIState(display), e);
}
void Event_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Ref<InputEvent>(self).mousePosition;
}
int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return Ref<InputEvent>(self).modifiers;
}
uint16_t Event_get_character(ScriptingObjectPtr self)
{
    return Ref<InputEvent>(self).character;
}
uint16_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return Ref<InputEvent>(self).keyCode;
}
ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = Ref<InputEvent>(self).GetCommandName();
    // An event without a command name gives an empty string, not null.
    return ScriptingStringNew(name ? name : "");
}
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t index)
{
    Ref<InputEvent>(self).displayIndex = index;
}
// Makes a native event the current one of its display's GUI state. The state then points at the
// event itself, which is why Event_Cleanup has it forgotten before freeing it.
void Event_Internal_SetNativeEvent(void* native)
{
    InputEvent* event = static_cast<InputEvent*>(native);
    if (event == nullptr)
        return;
    const int32_t display =
        event->displayIndex >= 0 && event->displayIndex < kGUIDisplayCount ? event->displayIndex : 0;
    GUIState& state = GetGUIState(display);
    // An event that is already current is left alone, so that handing it in again does not set it
    // a second time.
    if (&state.GetCurrentEvent() != event)
        state.SetCurrentEvent(event);
}
bool Event_PopEvent(ScriptingObjectPtr target)
{
    // Resolved before the host is asked, so that a null target raises without an event having been
    // taken from the host.
    InputEvent& out = Ref<InputEvent>(target);
    const IMGUIHostServices& host = GetIMGUIHostServices();
    // A host that installs no popEvent counts as having no events.
    return host.popEvent != nullptr && host.popEvent(out);
}

// --- GUI --------------------------------------------------------------------------------------

void GUI_get_color(ColorRGBAf* out)
{
    *out = CurrentState().color;
}
void GUI_set_color(const ColorRGBAf* value)
{
    // The value is copied into the state, so the caller's colour need not outlive the call.
    CurrentState().color = *value;
}
void GUI_set_changed(bool changed)
{
    // The state keeps its flags as numbers: 1 or 0 goes in, and GUI_get_enabled reads anything but
    // 0 as true.
    CurrentState().changed = changed ? 1 : 0;
}
bool GUI_get_enabled()
{
    return CurrentState().enabled != 0;
}
void GUI_set_enabled(bool enabled)
{
    CurrentState().enabled = enabled ? 1 : 0;
}
// The style arrives as a native GUIStyle pointer, unlike in GUI_DoWindow, which gets the managed
// wrapper. There is nothing to resolve, and only null is caught.
void GUI_DoLabel(const Rectf* rect, ScriptingObjectPtr content, void* style)
{
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    GUIStyleDrawing::Label(CurrentState(), *rect, ConvertContent(content), *static_cast<GUIStyle*>(style));
}
bool GUI_DoButton(const Rectf* rect, ScriptingObjectPtr content, void* style)
{
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    return GUIStyleDrawing::Button(CurrentState(), *rect, ConvertContent(content), *static_cast<GUIStyle*>(style));
}
// A window declared by GUI code: the window keeps its callback, skin and
// style alive through strong handles until the dispatch releases them after
// the event; the rectangle it answers is where the window now is (a window
// dragged or moved keeps its new place).
GUIManagedHandle HoldManaged(ScriptingObjectPtr object)
{
    // Handle 0 stands for no object, so a null callback, skin or style takes no handle and
    // ReleaseManaged skips it.
    return object ? static_cast<GUIManagedHandle>(ZaltroGCHandleNew(object, false)) : 0;
}
void ReleaseManaged(GUIManagedHandle handle)
{
    if (handle != 0)
        ZaltroGCHandleFree(static_cast<uint64_t>(handle));
}
void GUI_DoWindow(int32_t id, const Rectf* clientRect, ScriptingObjectPtr func, ScriptingObjectPtr title,
                  ScriptingObjectPtr style, ScriptingObjectPtr skin, int32_t ownerInstanceID, bool forceRect,
                  Rectf* result)
{
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    // Resolved before the window is declared, so that a style without a native record raises while
    // the windows are still untouched.
    GUIStyle& nativeStyle = Ref<GUIStyle>(style);
    GUIState& state = CurrentState();
    // The title pointer refers to the text of the shared content, which the next ConvertContent
    // call overwrites.
    GUIWindow& window =
        GUIWindows::DeclareWindow(state, id, ownerInstanceID, *clientRect, ConvertContent(title).text.c_str(), false);
    // A window declared again may still hold the handles of its last declaration. They are freed
    // before the new ones are stored, or each repeat would leak up to three handles.
    ReleaseManaged(window.callback);
    ReleaseManaged(window.skin);
    ReleaseManaged(window.style);
    window.callback = HoldManaged(func);
    window.skin = HoldManaged(skin);
    window.style = HoldManaged(style);
    // Points into the record behind the style's wrapper; the strong handle in window.style keeps
    // that wrapper from being collected.
    window.nativeStyle = &nativeStyle;
    window.forceRect = forceRect ? 1 : 0;
    *result = window.rect;
}

// Calls the managed window function for one window. An exception thrown there is not logged but
// handed back, so the caller decides what to do with it. If the managed method is not available,
// nothing runs and the exception output is left as it was.
void RunWindowDelegate(GUIWindow& window, void** exception)
{
    ScriptingMethodPtr method = GetIMGUIModuleClassHandles().gui_CallWindowDelegate;
    if (method == nullptr)
        return;
    // Turns a handle back into its object; handle 0 becomes a null argument.
    auto target = [](GUIManagedHandle h)
    { return h ? static_cast<ScriptingObjectPtr>(ZaltroGCHandleGetTarget(static_cast<uint64_t>(h))) : nullptr; };
    ManagedCall call(method);
    call.SetLogExceptions(false);
    // Arguments go by position, so their order and types have to match the managed method. Of the
    // rectangle only the size is passed, not the position.
    call.AddObject(target(window.callback));
    call.AddInt(window.id);
    call.AddInt(window.ownerInstanceID);
    call.AddObject(target(window.skin));
    call.AddInt(window.forceRect);
    call.AddFloat(window.rect.width);
    call.AddFloat(window.rect.height);
    call.AddObject(target(window.style));
    ScriptingExceptionPtr raised = nullptr;
    call.Invoke(&raised);
    *exception = raised;
}

// A material that is not available gives null to the managed side and does not raise.
ScriptingObjectPtr MaterialWrapper(Material* material)
{
    return material ? GetOrCreateScriptingWrapper(material) : nullptr;
}
ScriptingObjectPtr GUI_get_blendMaterial()
{
    return MaterialWrapper(GUIStylePainterAccess::GetClipMaterial());
}
ScriptingObjectPtr GUI_get_blitMaterial()
{
    return MaterialWrapper(GUIStylePainterAccess::GetBlitMaterial());
}
ScriptingObjectPtr GUI_get_roundedRectMaterial()
{
    return MaterialWrapper(GUIStylePainterAccess::GetRoundedRectMaterial());
}

// --- GUILayoutUtility -----------------------------------------------------------------------

void Layout_GetWindowRect(int32_t id, Rectf* out)
{
    *out = GUIWindows::GetWindowRect(CurrentState(), id);
}
void Layout_MoveWindow(int32_t id, const Rectf* rect)
{
    GUIWindows::MoveWindow(CurrentState(), id, *rect);
}

// --- GUIStyleState and GUIStyle ------------------------------------------------------------

void StyleState_Init(ScriptingObjectPtr self)
{
    // Null is rejected before the allocation, as in Event_Init.
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    SetHandleNativePtr(self, NewWithLabel(GUIStyleState, kMemEditorGui));
}
void StyleState_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    if (GUIStyleState* state = TakeHandleNativePtr<GUIStyleState>(self))
        DeleteWithLabel(state, kMemEditorGui);
}
ScriptingObjectPtr StyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    const InstanceID id = Ref<GUIStyleState>(self).background;
    // Id 0 means no background and gives null without a lookup.
    return id ? InstanceIDToScriptingObject(id) : nullptr;
}
void StyleState_set_textColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    Ref<GUIStyleState>(self).textColor = *color;
}

void Style_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // The record belongs to the wrapper, and Style_Cleanup deletes it, unlike the built-in styles,
    // which wrappers merely point at.
    SetHandleNativePtr(self, NewWithLabel(GUIStyle, kMemEditorGui));
}
void Style_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    if (GUIStyle* style = TakeHandleNativePtr<GUIStyle>(self))
    {
        // Styles of the built-in skin belong to the module.
        if (!IsBuiltinGUIStyle(style))
            DeleteWithLabel(style, kMemEditorGui);
    }
}
ScriptingStringPtr Style_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(Ref<GUIStyle>(self).name.c_str());
}
// Hands out a pointer into the style itself: writing through it changes the style, and it is valid
// only as long as the style's record. An index outside the states gives null.
void Style_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index, void** out)
{
    GUIStyle& style = Ref<GUIStyle>(self);
    *out = index >= 0 && index < kStyleStateCount ? &style.states[index] : nullptr;
}
void Style_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index, void** out)
{
    *out = Ref<GUIStyle>(self).GetRectOffset(index);
}
void Style_set_alignment(ScriptingObjectPtr self, int32_t v)
{
    Ref<GUIStyle>(self).alignment = v;
}
void Style_set_wordWrap(ScriptingObjectPtr self, bool v)
{
    Ref<GUIStyle>(self).wordWrap = v;
}
float Style_get_fixedWidth(ScriptingObjectPtr self)
{
    return Ref<GUIStyle>(self).fixedWidth;
}
float Style_get_fixedHeight(ScriptingObjectPtr self)
{
    return Ref<GUIStyle>(self).fixedHeight;
}
bool Style_get_stretchWidth(ScriptingObjectPtr self)
{
    return Ref<GUIStyle>(self).stretchWidth;
}
void Style_set_stretchWidth(ScriptingObjectPtr self, bool v)
{
    Ref<GUIStyle>(self).stretchWidth = v;
}
bool Style_get_stretchHeight(ScriptingObjectPtr self)
{
    return Ref<GUIStyle>(self).stretchHeight;
}
void Style_set_fontSize(ScriptingObjectPtr self, int32_t v)
{
    Ref<GUIStyle>(self).fontSize = v;
}
void Style_set_fontStyle(ScriptingObjectPtr self, int32_t v)
{
    Ref<GUIStyle>(self).fontStyle = v;
}
void Style_SetDefaultFont(ScriptingObjectPtr font)
{
    // The font is passed on by instance id, so no managed reference is held for it here.
    GUIStylePainterAccess::SetUserDefaultFont(GetInstanceIDFromScriptingWrapper(font));
}
// Style fields of scripts store and load the record behind the managed style.
bool Style_GetStoredForm(ScriptingObjectPtr object, ScriptGUIStyleValue& out)
{
    // A null object or one without a record answers false and leaves the output untouched. Ref
    // would raise here, whereas this caller gets a result it can test.
    const GUIStyle* style = object ? GetHandleNativePtr<GUIStyle>(object) : nullptr;
    if (style == nullptr)
        return false;
    // The length is given explicitly, so the name is copied whole even if it contains a zero byte.
    out.name.assign(style->name.c_str(), style->name.size());
    for (int32_t i = 0; i < kStyleStateCount; ++i)
    {
        out.states[i].background.id = style->states[i].background;
        out.states[i].textColor = style->states[i].textColor;
    }
    // The two lists pair up by position, border with border, margin with margin and so on. An
    // offset added to one has to go into the other at the same place, and the loop's bound of 4
    // has to grow with them.
    const RectOffset* offsets[4] = {&style->border, &style->margin, &style->padding, &style->overflow};
    ScriptRectOffsetValue* stored[4] = {&out.border, &out.margin, &out.padding, &out.overflow};
    for (int32_t i = 0; i < 4; ++i)
        *stored[i] = ScriptRectOffsetValue{offsets[i]->left, offsets[i]->right, offsets[i]->top, offsets[i]->bottom};
    out.font.id = style->font;
    out.fontSize = style->fontSize;
    out.fontStyle = style->fontStyle;
    out.alignment = style->alignment;
    out.wordWrap = style->wordWrap;
    out.richText = style->richText;
    out.textClipping = style->textClipping;
    out.imagePosition = style->imagePosition;
    out.contentOffset = style->contentOffset;
    out.fixedWidth = style->fixedWidth;
    out.fixedHeight = style->fixedHeight;
    out.stretchWidth = style->stretchWidth;
    out.stretchHeight = style->stretchHeight;
    return true;
}
// The mirror of Style_GetStoredForm: a field added to one has to be added to the other, or it is
// lost on the way through the stored form. The record is overwritten in place, so pointers handed
// out by Style_GetStyleStatePtr stay valid.
bool Style_SetStoredForm(ScriptingObjectPtr object, const ScriptGUIStyleValue& in)
{
    GUIStyle* style = object ? GetHandleNativePtr<GUIStyle>(object) : nullptr;
    if (style == nullptr)
        return false;
    style->name.assign(in.name.c_str(), in.name.size());
    for (int32_t i = 0; i < kStyleStateCount; ++i)
    {
        // Only the id is taken over; the texture is not looked up here, and neither is the font
        // further down.
        style->states[i].background = in.states[i].background.id;
        style->states[i].textColor = in.states[i].textColor;
    }
    RectOffset* offsets[4] = {&style->border, &style->margin, &style->padding, &style->overflow};
    const ScriptRectOffsetValue* stored[4] = {&in.border, &in.margin, &in.padding, &in.overflow};
    for (int32_t i = 0; i < 4; ++i)
        *offsets[i] = RectOffset{stored[i]->left, stored[i]->right, stored[i]->top, stored[i]->bottom};
    style->font = in.font.id;
    style->fontSize = in.fontSize;
    style->fontStyle = in.fontStyle;
    style->alignment = in.alignment;
    style->wordWrap = in.wordWrap;
    style->richText = in.richText;
    style->textClipping = in.textClipping;
    style->imagePosition = in.imagePosition;
    style->contentOffset = in.contentOffset;
    style->fixedWidth = in.fixedWidth;
    style->fixedHeight = in.fixedHeight;
    style->stretchWidth = in.stretchWidth;
    style->stretchHeight = in.stretchHeight;
    return true;
}

// Gives out a raw pointer to a style the module owns. Style_Cleanup recognises such a pointer and
// does not delete it.
void* Skin_Internal_GetBuiltinStyle(int32_t index)
{
    return GetBuiltinGUIStyle(index);
}

// --- GUIUtility -------------------------------------------------------------------------------

float Utility_GetPixelsPerPoint()
{
    return CurrentState().clipState.pixelsPerPoint;
}
ScriptingStringPtr Utility_get_systemCopyBuffer()
{
    return ScriptingStringNew(g_CopyBuffer.c_str());
}
void Utility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    // Null empties the buffer, and the getter then gives an empty string.
    g_CopyBuffer = value ? ScriptingStringToUTF8(value).c_str() : "";
}
// The stored skin's managed object; none makes the managed side fall back
// on the built-in styles.
ScriptingObjectPtr Utility_GetDefaultSkin(int32_t)
{
    // A missing skin is reported by GetDefaultSkinObject itself; the check below is then skipped
    // and null is returned without a second message.
    Object* skin = GetDefaultSkinObject();
    ScriptingObjectPtr wrapper = skin ? InstanceIDToScriptingObject(skin->GetInstanceID()) : nullptr;
    // A stored skin whose script did not load (or is of another class) is
    // damaged: said once, then the built-in styles stand in.
    ScriptingClassPtr skinClass = GetIMGUIModuleClassHandles().gUISkin;
    // Accepts the skin class and classes derived from it. While the skin class itself is not
    // known, the check is skipped and the wrapper is returned as it is.
    if (skin && skinClass &&
        (wrapper == nullptr || (ScriptingObjectGetClass(wrapper) != skinClass &&
                                !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), skinClass))))
    {
        // Remembers the id and not just a flag, so that another damaged skin installed later is
        // reported as well.
        static InstanceID s_Reported = 0;
        if (s_Reported != skin->GetInstanceID())
        {
            s_Reported = skin->GetInstanceID();
            LogString("The default GUI skin has no skin script instance; the built-in styles stand in for it.");
        }
        return nullptr;
    }
    return wrapper;
}
void Utility_ExitGUI() {}
int32_t Utility_GetGUIDepth()
{
    return CurrentState().guiDepth;
}

// --- the built-in skin's styles --------------------------------------------------------------

// A framed panel: a one-texel light rim around an opaque charcoal fill.
void FillBoxTexel(Texture2D*, uint8_t* p, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // In the 8 by 8 texture a coordinate of 0 or 7 is rim: texel (0, 5) gets 200 and texel (3, 3)
    // gets 34.
    const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    p[0] = rim ? 200 : 34;
    p[1] = rim ? 200 : 34;
    p[2] = rim ? 200 : 34;
    p[3] = 255;
}

// The slots are filled together by GetBuiltinGUIStyle, so slot 0 alone tells whether the set has
// been made.
GUIStyle* s_BuiltinStyles[3] = {};
} // namespace

void RegisterGUIStyleFieldAccess()
{
    // Both directions are set together, since a style that can be stored also has to be loaded;
    // unregistering puts a default ScriptGUIStyleAccess back.
    GetScriptGUIStyleAccess().get = &Style_GetStoredForm;
    GetScriptGUIStyleAccess().set = &Style_SetStoredForm;
}
void UnregisterGUIStyleFieldAccess()
{
    GetScriptGUIStyleAccess() = ScriptGUIStyleAccess();
}

namespace
{
// Without a finder the search counts as failed.
DefaultSkinFinder s_DefaultSkinFinder = nullptr;
// Id of the skin that was found, 0 for none. An id does not dangle when the object is destroyed,
// as a pointer would.
InstanceID s_DefaultSkin = 0;
// Set once a search has been tried, whatever its result, so that a missing skin is not searched
// for and logged on each call.
bool s_DefaultSkinLooked = false;
} // namespace

// Forgets the earlier result along with the old finder, so the next GetDefaultSkinObject call
// searches again, even after a failed search.
void SetDefaultSkinFinder(DefaultSkinFinder finder)
{
    s_DefaultSkinFinder = finder;
    s_DefaultSkin = 0;
    s_DefaultSkinLooked = false;
}

Object* GetDefaultSkinObject()
{
    if (Object* skin = s_DefaultSkin ? PPtrToObject(s_DefaultSkin) : nullptr)
        return skin;
    // One search per finder: a skin that was found and has since been destroyed also ends here
    // with null.
    if (s_DefaultSkinLooked)
        return nullptr;
    // Set before the finder runs, so that a call made from inside the finder returns null and does
    // not recurse.
    s_DefaultSkinLooked = true;
    Object* skin = s_DefaultSkinFinder ? s_DefaultSkinFinder() : nullptr;
    if (skin == nullptr)
    {
        LogString("Couldn't load the default GUI skin; the built-in styles stand in for it.");
        return nullptr;
    }
    s_DefaultSkin = skin->GetInstanceID();
    return skin;
}

bool IsBuiltinGUIStyle(const GUIStyle* style)
{
    // Asked by styles released at shut-down too: never makes the built-in ones.
    for (const GUIStyle* builtin : s_BuiltinStyles)
        if (builtin != nullptr && builtin == style)
            return true;
    // Addresses are compared, not contents: a copy of a built-in style gives false, and so does
    // null.
    return false;
}

GUIStyle* GetBuiltinGUIStyle(int32_t index)
{
    if (index < 0 || index >= 3)
        return nullptr;
    if (s_BuiltinStyles[0] == nullptr)
    {
        for (GUIStyle*& style : s_BuiltinStyles)
            style = NewWithLabel(GUIStyle, kMemEditorGui);
        // A texture of this name is reused if there is one, and creating it needs a graphics
        // device. With neither, boxID is 0 and the button and box styles get no background.
        Texture2D* box = FindBuiltinTexture("OrvexGUIBox");
        if (box == nullptr && IsGfxDeviceCreated())
            box = CreateBuiltinTexture2D("OrvexGUIBox", 8, 8, kTexFormatRGBA32, &FillBoxTexel, false, false);
        const InstanceID boxID = box ? box->GetInstanceID() : 0;
        const ColorRGBAf light(0.9f, 0.9f, 0.9f, 1.0f);

        GUIStyle& label = *s_BuiltinStyles[0];
        label.name = "label";
        label.states[kStyleNormal].textColor = light;
        label.padding = RectOffset{3, 3, 3, 3};
        label.wordWrap = true;

        // Slot 0 is the label, so the names are shifted by one: i = 1 takes names[0], the button,
        // and i = 2 takes names[1], the box.
        const char* names[2] = {"button", "box"};
        for (int32_t i = 1; i < 3; ++i)
        {
            GUIStyle& s = *s_BuiltinStyles[i];
            s.name = names[i - 1];
            // The text colour goes into each state, the background below only into the normal one.
            for (GUIStyleState& st : s.states)
                st.textColor = light;
            s.states[kStyleNormal].background = boxID;
            // Two per side takes in the one-texel rim that FillBoxTexel draws.
            s.border = RectOffset{2, 2, 2, 2};
            s.padding = RectOffset{4, 4, 4, 4};
            s.alignment = i == 1 ? 4 : 1; // buttons centred, boxes titled at the top
        }
    }
    return s_BuiltinStyles[index];
}

// --- registration -------------------------------------------------------------------------

void RegisterIMGUIInternalCalls()
{
// The prefix and the name are joined at compile time, so the name has to be a string literal. The
// joined text is what the managed method is found by, so renaming the native function is harmless
// but changing the string is not.
#define EVENT(name, fn) RegisterInternalCall("OrvexEngine.Event::" name, Fn(&fn))
    EVENT("Init", Event_Init);
    EVENT("Cleanup", Event_Cleanup);
    EVENT("get_rawType", Event_get_rawType);
    EVENT("get_type", Event_get_type);
    EVENT("Internal_GetMousePosition", Event_Internal_GetMousePosition);
    EVENT("get_modifiers", Event_get_modifiers);
    EVENT("get_character", Event_get_character);
    EVENT("get_commandName", Event_get_commandName);
    EVENT("get_keyCode", Event_get_keyCode);
    EVENT("Internal_SetNativeEvent", Event_Internal_SetNativeEvent);
    EVENT("set_displayIndex", Event_set_displayIndex);
    EVENT("PopEvent", Event_PopEvent);
#undef EVENT
#define GUICALL(name, fn) RegisterInternalCall("OrvexEngine.GUI::" name, Fn(&fn))
    // The entries of this group with an INTERNAL_ prefix take their colour or rectangle by
    // pointer, the others plain values or references.
    GUICALL("INTERNAL_get_color", GUI_get_color);
    GUICALL("INTERNAL_set_color", GUI_set_color);
    GUICALL("set_changed", GUI_set_changed);
    GUICALL("get_enabled", GUI_get_enabled);
    GUICALL("set_enabled", GUI_set_enabled);
    GUICALL("INTERNAL_CALL_DoLabel", GUI_DoLabel);
    GUICALL("INTERNAL_CALL_DoButton", GUI_DoButton);
    GUICALL("INTERNAL_CALL_DoWindow", GUI_DoWindow);
    GUICALL("get_blendMaterial", GUI_get_blendMaterial);
    GUICALL("get_blitMaterial", GUI_get_blitMaterial);
    GUICALL("get_roundedRectMaterial", GUI_get_roundedRectMaterial);
#undef GUICALL
    // Through these two hooks the window code reaches managed code. Releasing uses the same
    // function as GUI_DoWindow, so handles made by HoldManaged are freed in one way.
    GetGUIWindowCalls().callWindowDelegate = &RunWindowDelegate;
    GetGUIWindowCalls().releaseHandle = &ReleaseManaged;
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                         Fn(&Layout_GetWindowRect));
    RegisterInternalCall("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", Fn(&Layout_MoveWindow));
#define STATE(name, fn) RegisterInternalCall("OrvexEngine.GUIStyleState::" name, Fn(&fn))
    STATE("Init", StyleState_Init);
    STATE("Cleanup", StyleState_Cleanup);
    STATE("GetBackgroundInternal", StyleState_GetBackgroundInternal);
    STATE("INTERNAL_set_textColor", StyleState_set_textColor);
#undef STATE
#define STYLE(name, fn) RegisterInternalCall("OrvexEngine.GUIStyle::" name, Fn(&fn))
    STYLE("Init", Style_Init);
    STYLE("Cleanup", Style_Cleanup);
    STYLE("get_name", Style_get_name);
    STYLE("INTERNAL_CALL_GetStyleStatePtr", Style_GetStyleStatePtr);
    STYLE("INTERNAL_CALL_GetRectOffsetPtr", Style_GetRectOffsetPtr);
    STYLE("set_alignment", Style_set_alignment);
    STYLE("set_wordWrap", Style_set_wordWrap);
    STYLE("get_fixedWidth", Style_get_fixedWidth);
    STYLE("get_fixedHeight", Style_get_fixedHeight);
    STYLE("get_stretchWidth", Style_get_stretchWidth);
    STYLE("set_stretchWidth", Style_set_stretchWidth);
    STYLE("get_stretchHeight", Style_get_stretchHeight);
    STYLE("set_fontSize", Style_set_fontSize);
    STYLE("set_fontStyle", Style_set_fontStyle);
    STYLE("SetDefaultFont", Style_SetDefaultFont);
#undef STYLE
    RegisterInternalCall("OrvexEngine.GUISkin::Internal_GetBuiltinStyle", Fn(&Skin_Internal_GetBuiltinStyle));
#define UTILITY(name, fn) RegisterInternalCall("OrvexEngine.GUIUtility::" name, Fn(&fn))
    UTILITY("Internal_GetPixelsPerPoint", Utility_GetPixelsPerPoint);
    UTILITY("get_systemCopyBuffer", Utility_get_systemCopyBuffer);
    UTILITY("set_systemCopyBuffer", Utility_set_systemCopyBuffer);
    UTILITY("Internal_GetDefaultSkin", Utility_GetDefaultSkin);
    UTILITY("Internal_ExitGUI", Utility_ExitGUI);
    UTILITY("Internal_GetGUIDepth", Utility_GetGUIDepth);
#undef UTILITY
}
