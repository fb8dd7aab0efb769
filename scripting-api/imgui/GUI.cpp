/*
 * Implements the immediate-mode GUI that scripts draw from OnGUI: events, styles, skins, and the
 * calls for labels, buttons, textures and windows. The engine brackets a pass with BeginGUI, which
 * records the skin mode and owner and resets the shared state, and EndGUI, which lays out and
 * cleans up. In between, controls take their style from the current skin, wrap their text in a
 * shared temporary content and forward to the engine by signature. Styles, style states and events
 * are thin objects around a native pointer, and their finalizers free it only when they own it.
 * Much state is static, so the order of calls matters.
 */
#include "imgui/GUI.h"

#include "imgui/GUILayout.h"

#include <string>

#include "System/Reflection/MethodInfo.h"
#include "core/app/Debug.h"
#include "core/math/MathTypes.h"
#include "core/objects/MarkerAttributes.h"
#include "graphics/GeometryUtility.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
Event::Statics Event::s_statics;
GUIStyle::Statics GUIStyle::s_statics;
GUIContent::Statics GUIContent::s_statics;
GUISkin::Statics GUISkin::s_statics;
GUIUtility::Statics GUIUtility::s_statics;
GUI::Statics GUI::s_statics;

#define EVENT_CALL(sig) "OrvexEngine.Event::" sig

// ---- Event

void Event::ctor(int32_t displayIndex)
{
    ZALTRO_ICALL(EVENT_CALL("Init(System.Int32)"), void (*)(Event*, int32_t))(this, displayIndex);
}

void Event::Finalize()
{
    // Stands in for a finally block: the destructor runs after the Cleanup call below, also when
    // that call raises, so the base finalizer is not skipped.
    struct Base
    {
        Event* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    ZALTRO_ICALL(EVENT_CALL("Cleanup()"), void (*)(Event*))(this);
}

int32_t Event::get_rawType()
{
    return ZALTRO_ICALL(EVENT_CALL("get_rawType()"), int32_t(*)(Event*))(this);
}
int32_t Event::get_type()
{
    return ZALTRO_ICALL(EVENT_CALL("get_type()"), int32_t(*)(Event*))(this);
}
Vector2 Event::get_mousePosition()
{
    Vector2 value{};
    ZALTRO_ICALL(EVENT_CALL("Internal_GetMousePosition(OrvexEngine.Vector2&)"), void (*)(Event*, Vector2*))
    (this, &value);
    return value;
}
int32_t Event::get_modifiers()
{
    return ZALTRO_ICALL(EVENT_CALL("get_modifiers()"), int32_t(*)(Event*))(this);
}
char16_t Event::get_character()
{
    return ZALTRO_ICALL(EVENT_CALL("get_character()"), char16_t (*)(Event*))(this);
}
int32_t Event::get_keyCode()
{
    // The engine returns 16 bits without a sign, so the widened result lies between 0 and 65535.
    return ZALTRO_ICALL(EVENT_CALL("get_keyCode()"), uint16_t(*)(Event*))(this);
}
Ref<System::String> Event::get_commandName()
{
    return ZALTRO_ICALL(EVENT_CALL("get_commandName()"), System::String * (*)(Event*))(this);
}
void Event::set_displayIndex(int32_t index)
{
    ZALTRO_ICALL(EVENT_CALL("set_displayIndex(System.Int32)"), void (*)(Event*, int32_t))(this, index);
}
bool Event::get_isKey()
{
    const int32_t t = get_type();
    return t == 4 || t == 5;
}
bool Event::get_isMouse()
{
    const int32_t t = get_type();
    return t == 0 || t == 1 || t == 2 || t == 3 || t == 16 || t == 20 || t == 21;
}
// Two events are equal when they share class, type and modifiers, and then key code for keys or
// position for mouse events. The type decides which detail is compared.
bool Event::Equals(System::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    Event* e = dynamic_cast<Event*>(other);
    if (e == nullptr || e->klass != klass)
        return false;
    // Bit 0x20 is masked out on both sides, so modifiers 0x21 and 0x01 count as the same.
    if (get_type() != e->get_type() || (get_modifiers() & ~0x20) != (e->get_modifiers() & ~0x20))
        return false;
    if (get_isKey())
        return get_keyCode() == e->get_keyCode();
    if (get_isMouse())
        return get_mousePosition() == e->get_mousePosition();
    // Events that are neither key nor mouse events equal only themselves, through the identity
    // test above: two separate events of type 8 are different even with the same modifiers.
    return false;
}

int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    if (get_isKey())
        hash = int32_t(uint16_t(get_keyCode()));
    else if (get_isMouse())
        hash = get_mousePosition().GetHashCode();
    return (hash * 37) | get_modifiers();
}

// Type, modifiers, character and key code are printed as numbers. Type 4 with no modifiers,
// character 97 and key code 97 gives "Event:4 modifiers:0 character:97 keyCode:97"; a zero
// character is left out.
Ref<System::String> Event::ToString()
{
    const int32_t t = get_type();
    std::string text = "Event:" + std::to_string(t);
    if (get_isKey())
    {
        text += " modifiers:" + std::to_string(get_modifiers());
        if (get_character() != 0)
            text += " character:" + std::to_string(int(get_character()));
        text += " keyCode:" + std::to_string(get_keyCode());
    }
    else if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        text += " position:(" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                ") modifiers:" + std::to_string(get_modifiers());
    }
    else if (t == 13 || t == 14)
        text += " command:" + get_commandName()->ToUtf8();
    return System::String::FromUtf8(text);
}

bool Event::PopEvent(Ref<Event> outEvent)
{
    return ZALTRO_ICALL(EVENT_CALL("PopEvent(OrvexEngine.Event)"), bool (*)(Event*))(outEvent.get());
}
// One master event is made on the first call and reused, so references to Event's current all
// point to the same object, whose contents change. It must exist before the last line, which hands
// its native pointer to the engine.
void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    Statics& s = S();
    if (s.masterEvent.get() == nullptr)
        s.masterEvent = zaltro::New<Event>(displayIndex);
    s.masterEvent->set_displayIndex(displayIndex);
    s.current = s.masterEvent;
    ZALTRO_ICALL(EVENT_CALL("Internal_SetNativeEvent(System.IntPtr)"), void (*)(intptr_t))(s.masterEvent->m_Ptr);
}
#undef EVENT_CALL

// ---- GUIStyleState

#define STATE_CALL(sig) "OrvexEngine.GUIStyleState::" sig

void GUIStyleState::ctor()
{
    ZALTRO_ICALL(STATE_CALL("Init()"), void (*)(GUIStyleState*))(this);
}

void GUIStyleState::Finalize()
{
    // The base finalizer runs last here too, whether Cleanup is called, skipped or raises.
    struct Base
    {
        GUIStyleState* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    // A state of a style points into the style's record, which the style frees.
    if (m_SourceStyle.get() == nullptr)
        ZALTRO_ICALL(STATE_CALL("Cleanup()"), void (*)(GUIStyleState*))(this);
}

// Builds a state that borrows its record from a style. AllocRaw is used in place of the
// constructor, because Init would create a separate native record.
Ref<GUIStyleState> GUIStyleState::ProduceFromStyle(Ref<GUIStyle> style, int32_t index)
{
    intptr_t native = 0;
    ZALTRO_ICALL(
        "OrvexEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
        void (*)(GUIStyle*, int32_t, intptr_t*))
    (style.get(), index, &native);
    Ref<GUIStyleState> state = Ref<GUIStyleState>(zaltro::AllocRaw<GUIStyleState>());
    // The pointer must be set before get_background, which passes this state to the engine.
    state->m_Ptr = native;
    // Does two jobs: it keeps the style, and so the record, alive as long as the state is, and it
    // tells Finalize not to free the record.
    state->m_SourceStyle = style;
    state->m_Background = state->get_background();
    return state;
}

Ref<Texture2D> GUIStyleState::get_background()
{
    return ZALTRO_ICALL(STATE_CALL("GetBackgroundInternal()"), Texture2D * (*)(GUIStyleState*))(this);
}
void GUIStyleState::set_textColor(Color value)
{
    ZALTRO_ICALL(STATE_CALL("INTERNAL_set_textColor(OrvexEngine.Color&)"), void (*)(GUIStyleState*, Color*))
    (this, &value);
}
#undef STATE_CALL

// ---- GUIStyle

#define STYLE_CALL(sig) "OrvexEngine.GUIStyle::" sig

void GUIStyle::ctor()
{
    ZALTRO_ICALL(STYLE_CALL("Init()"), void (*)(GUIStyle*))(this);
}

void GUIStyle::Finalize()
{
    struct Base
    {
        GUIStyle* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    // A style made by Builtin wraps a record that the engine handed out, so it is not freed here.
    if (!m_Builtin)
        ZALTRO_ICALL(STYLE_CALL("Cleanup()"), void (*)(GUIStyle*))(this);
}

// Skips the constructor, as ProduceFromStyle does, and takes the pointer from the engine instead.
// m_Builtin has to be set, or Finalize would clean up the engine's record.
Ref<GUIStyle> GUIStyle::Builtin(int32_t index)
{
    Ref<GUIStyle> style = Ref<GUIStyle>(zaltro::AllocRaw<GUIStyle>());
    style->m_Ptr =
        ZALTRO_ICALL("OrvexEngine.GUISkin::Internal_GetBuiltinStyle(System.Int32)", intptr_t(*)(int32_t))(index);
    style->m_Builtin = true;
    return style;
}

// One shared style made on first use. A change to it is seen by everything that uses the empty
// style, such as the window code below.
Ref<GUIStyle> GUIStyle::get_none()
{
    Statics& s = S();
    if (s.none.get() == nullptr)
        s.none = zaltro::New<GUIStyle>();
    return s.none;
}

Ref<System::String> GUIStyle::get_name()
{
    return ZALTRO_ICALL(STYLE_CALL("get_name()"), System::String * (*)(GUIStyle*))(this);
}
// The state is made once and cached, so repeated calls return the same object and a change made
// through it reaches this style's record.
Ref<GUIStyleState> GUIStyle::get_normal()
{
    if (m_Normal.get() == nullptr)
        m_Normal = GUIStyleState::ProduceFromStyle(Ref<GUIStyle>(this), 0);
    return m_Normal;
}

namespace
{
// Wraps a part of the style's native record: index 1 is the margin and 2 the padding. The style is
// passed to the offset's constructor together with the pointer that depends on it.
Ref<RectOffset> OffsetOf(GUIStyle* style, int32_t index)
{
    intptr_t native = 0;
    ZALTRO_ICALL(
        "OrvexEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
        void (*)(GUIStyle*, int32_t, intptr_t*))
    (style, index, &native);
    Ref<RectOffset> offset = Ref<RectOffset>(zaltro::AllocRaw<RectOffset>());
    offset->ctor(Ref<System::Object>(style), native);
    return offset;
}
} // namespace

// Cached like the normal state, so the engine is asked for the pointer only once per style.
Ref<RectOffset> GUIStyle::get_padding()
{
    if (m_Padding.get() == nullptr)
        m_Padding = OffsetOf(this, 2);
    return m_Padding;
}
Ref<RectOffset> GUIStyle::get_margin()
{
    if (m_Margin.get() == nullptr)
        m_Margin = OffsetOf(this, 1);
    return m_Margin;
}
void GUIStyle::set_alignment(int32_t anchor)
{
    ZALTRO_ICALL(STYLE_CALL("set_alignment(OrvexEngine.TextAnchor)"), void (*)(GUIStyle*, int32_t))(this, anchor);
}
void GUIStyle::set_wordWrap(bool value)
{
    ZALTRO_ICALL(STYLE_CALL("set_wordWrap(System.Boolean)"), void (*)(GUIStyle*, bool))(this, value);
}
void GUIStyle::set_fontSize(int32_t value)
{
    ZALTRO_ICALL(STYLE_CALL("set_fontSize(System.Int32)"), void (*)(GUIStyle*, int32_t))(this, value);
}
void GUIStyle::set_fontStyle(int32_t value)
{
    ZALTRO_ICALL(STYLE_CALL("set_fontStyle(OrvexEngine.FontStyle)"), void (*)(GUIStyle*, int32_t))(this, value);
}
float GUIStyle::get_fixedWidth()
{
    return ZALTRO_ICALL(STYLE_CALL("get_fixedWidth()"), float (*)(GUIStyle*))(this);
}
float GUIStyle::get_fixedHeight()
{
    return ZALTRO_ICALL(STYLE_CALL("get_fixedHeight()"), float (*)(GUIStyle*))(this);
}
bool GUIStyle::get_stretchWidth()
{
    return ZALTRO_ICALL(STYLE_CALL("get_stretchWidth()"), bool (*)(GUIStyle*))(this);
}
void GUIStyle::set_stretchWidth(bool value)
{
    ZALTRO_ICALL(STYLE_CALL("set_stretchWidth(System.Boolean)"), void (*)(GUIStyle*, bool))(this, value);
}
bool GUIStyle::get_stretchHeight()
{
    return ZALTRO_ICALL(STYLE_CALL("get_stretchHeight()"), bool (*)(GUIStyle*))(this);
}
// Takes no style: the font is set for the whole GUI. GUISkin calls this when a skin becomes
// current or the current skin's font changes.
void GUIStyle::SetDefaultFont(Ref<Object> font)
{
    ZALTRO_ICALL(STYLE_CALL("SetDefaultFont(OrvexEngine.Font)"), void (*)(Object*))(font.get());
}
#undef STYLE_CALL

// ---- GUIContent

void GUIContent::ctor()
{
    m_Text = System::String::FromUtf8("");
    m_Tooltip = System::String::FromUtf8("");
}
// The text is kept as given, null included; only the tooltip is set to an empty string.
void GUIContent::ctor(Ref<System::String> text)
{
    m_Text = text;
    m_Tooltip = System::String::FromUtf8("");
}

void InitialiseGUIContentStatics();
// The three temporaries are made once and refilled, which spares controls a new content object on
// each call.
void InitialiseGUIContentStatics()
{
    GUIContent::Statics& s = GUIContent::s_statics;
    s.tempText = zaltro::New<GUIContent>();
    s.tempImage = zaltro::New<GUIContent>();
    s.tempTextImage = zaltro::New<GUIContent>();
    s.none = zaltro::New<GUIContent>(System::String::FromUtf8(""));
}

// Returns the same object each time, so the next Temp call overwrites it: Temp("A") followed by
// Temp("B") leaves both references showing B. Pass it straight to a control and do not store it.
// The tooltip is reset so that none is left from an earlier use.
Ref<GUIContent> GUIContent::Temp(Ref<System::String> text)
{
    Ref<GUIContent> temp = S().tempText;
    temp->m_Text = text;
    temp->m_Tooltip = System::String::FromUtf8("");
    return temp;
}

// Called at the end of EndGUI, so that the static temporaries do not keep a script's texts and
// textures alive between passes.
void GUIContent::ClearStaticCache()
{
    Statics& s = S();
    s.tempText->m_Text = nullptr;
    s.tempText->m_Tooltip = System::String::FromUtf8("");
    s.tempImage->m_Image = nullptr;
    s.tempImage->m_Tooltip = System::String::FromUtf8("");
    s.tempTextImage->m_Text = nullptr;
    s.tempTextImage->m_Image = nullptr;
}

// ---- GUISkin

void GUISkin::set_font(Ref<Object> font)
{
    m_Font = font;
    // Only the current skin changes the default font at once; for another skin the font is stored
    // and takes effect in MakeCurrent.
    if (S().current.get() == this)
        GUIStyle::SetDefaultFont(font);
}

// The skin and its font are in place before the listeners run, so a listener that looks up the
// current skin finds the new one. The delegate is held in a local, so the test and the call use
// the same one.
void GUISkin::MakeCurrent()
{
    S().current = Ref<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font);
    if (Ref<SkinChangedDelegate> changed = S().skinChanged; changed.get())
        changed->Invoke();
}

void GUISettings::ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color{0.5f, 0.5f, 1.0f, 1.0f};
}

// The style fields are not filled here. m_CustomStyles gets one element, which is not given a
// style.
void GUISkin::ctor()
{
    ScriptableObject::ctor();
    m_CustomStyles = zaltro::Array<Ref<GUIStyle>>::New(1);
    m_Settings = zaltro::New<GUISettings>();
}

// The macro first gives each listed style field the button style; label, box and window are then
// overwritten, so those lines must come after it. Fields that share a style share the object: a
// change to the box style also changes the window style.
Ref<GUISkin> GUISkin::MakeBuiltinSkin()
{
    // Managed only: no engine object stands behind this skin.
    Ref<GUISkin> skin = Ref<GUISkin>(zaltro::AllocRaw<GUISkin>());
    Ref<GUIStyle> label = GUIStyle::Builtin(0), button = GUIStyle::Builtin(1), box = GUIStyle::Builtin(2);
#define ORVEX_GUISKIN_FALLBACK(field, getter) skin->field = button;
    ORVEX_GUISKIN_STYLES(ORVEX_GUISKIN_FALLBACK)
#undef ORVEX_GUISKIN_FALLBACK
    skin->m_label = label;
    skin->m_box = box;
    skin->m_window = box;
    // The constructor did not run, so the custom styles and the settings are created by hand here.
    skin->m_CustomStyles = zaltro::Array<Ref<GUIStyle>>::New(1);
    skin->m_Settings = zaltro::New<GUISettings>();
    return skin;
}

// ---- GUIUtility

#define UTILITY_CALL(sig) "OrvexEngine.GUIUtility::" sig

float GUIUtility::get_pixelsPerPoint()
{
    return ZALTRO_ICALL(UTILITY_CALL("Internal_GetPixelsPerPoint()"), float (*)())();
}
Ref<System::String> GUIUtility::get_systemCopyBuffer()
{
    return ZALTRO_ICALL(UTILITY_CALL("get_systemCopyBuffer()"), System::String * (*)())();
}
void GUIUtility::set_systemCopyBuffer(Ref<System::String> value)
{
    ZALTRO_ICALL(UTILITY_CALL("set_systemCopyBuffer(System.String)"), void (*)(System::String*))(value.get());
}

// Asks the engine each time for the skin of the mode stored by BeginGUI. The cast gives null both
// for a missing asset and for one that is not a GUISkin, and either leads to the built-in skin,
// which is made once and kept.
Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    Statics& s = S();
    Ref<System::Object> asset =
        ZALTRO_ICALL(UTILITY_CALL("Internal_GetDefaultSkin(System.Int32)"), System::Object * (*)(int32_t))(s.skinMode);
    if (auto* skin = dynamic_cast<GUISkin*>(asset.get()))
        return Ref<GUISkin>(skin);
    // No skin asset: the built-in styles make the skin.
    if (s.builtinSkin.get() == nullptr)
        s.builtinSkin = GUISkin::MakeBuiltinSkin();
    return s.builtinSkin;
}

// Throws when the engine reports a GUI depth of 0 or less, that is, outside OnGUI. Drawing
// functions call this first, so misuse raises an exception before anything is drawn.
void GUIUtility::CheckOnGUI()
{
    if (ZALTRO_ICALL(UTILITY_CALL("Internal_GetGUIDepth()"), int32_t(*)())() <= 0)
        zaltro::Throw<System::ArgumentException>(
            zaltro::Utf8ToUtf16("You can only call GUI functions from inside OnGUI."));
}

// Sets the skin field directly instead of calling DoSetSkin, so no skin becomes current yet; the
// first get_skin of the pass picks the default.
void GUIUtility::ResetGlobalState()
{
    GUI::S().skin = nullptr;
    S().exiting = false;
    GUI::set_changed(false);
}

// Two nested TargetInvocationExceptions around an ExitGUIException give true. A wrapper with no
// inner exception stops the loop and gives false.
bool GUIUtility::IsExitGUIException(Ref<System::Exception> exception)
{
    // A reflected call wraps what its method raised: look through the wrappers.
    while (zaltro::IsInst<System::Reflection::TargetInvocationException>(exception).get() &&
           exception->get_InnerException().get())
        exception = exception->get_InnerException();
    return dynamic_cast<ExitGUIException*>(exception.get()) != nullptr;
}

// Must run before any control of the pass. The skin mode is stored for GetDefaultSkin, and the
// owner id for DoWindow and EndGUI. With useGUILayout 0 no layout is begun.
void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    Statics& s = S();
    s.skinMode = skinMode;
    s.ownerInstanceID = instanceID;
    ResetGlobalState();
    if (useGUILayout != 0)
        GUILayoutUtility::Begin(instanceID);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // Tells the engine that the pass is over when EndGUI is left by any path, including an
    // exception from the layout step.
    struct Final
    {
        ~Final() { ZALTRO_ICALL(UTILITY_CALL("Internal_ExitGUI()"), void (*)())(); }
    } final;
    Ref<Event> e = Event::get_current();
    // Type 8 is the layout event, and sizes are worked out only then. layoutType 1 and 2 choose
    // the kind of layout; with other values none runs.
    if (e.get() != nullptr && e->get_type() == 8)
    {
        if (layoutType == 1)
            GUILayoutUtility::Layout();
        else if (layoutType == 2)
            GUILayoutUtility::LayoutWholeScreen();
    }
    // Windows ran under their own ids: the owner's layout is current again.
    GUILayoutUtility::SelectIDList(S().ownerInstanceID, false);
    GUIContent::ClearStaticCache();
}

// Ends a pass in which OnGUI raised. It leaves out the layout and cache clearing of EndGUI, and
// the result separates a deliberate exit (true) from a real error (false).
bool GUIUtility::EndGUIFromException(Ref<System::Exception> exception)
{
    ZALTRO_ICALL(UTILITY_CALL("Internal_ExitGUI()"), void (*)())();
    return IsExitGUIException(exception);
}

bool GUIUtility::EndContainerGUIFromException(Ref<System::Exception>)
{
    return false;
}
bool GUIUtility::ProcessEvent(int32_t, intptr_t)
{
    return false;
}
void GUIUtility::TakeCapture() {}
void GUIUtility::RemoveCapture() {}
#undef UTILITY_CALL

// ---- GUI

#define GUI_CALL(sig) "OrvexEngine.GUI::" sig

Color GUI::get_color()
{
    Color c{};
    ZALTRO_ICALL(GUI_CALL("INTERNAL_get_color(OrvexEngine.Color&)"), void (*)(Color*))(&c);
    return c;
}
void GUI::set_color(Color value)
{
    ZALTRO_ICALL(GUI_CALL("INTERNAL_set_color(OrvexEngine.Color&)"), void (*)(Color*))(&value);
}
bool GUI::get_enabled()
{
    return ZALTRO_ICALL(GUI_CALL("get_enabled()"), bool (*)())();
}
void GUI::set_enabled(bool value)
{
    ZALTRO_ICALL(GUI_CALL("set_enabled(System.Boolean)"), void (*)(bool))(value);
}
void GUI::set_changed(bool value)
{
    ZALTRO_ICALL(GUI_CALL("set_changed(System.Boolean)"), void (*)(bool))(value);
}

Ref<Material> GUI::get_blendMaterial()
{
    return ZALTRO_ICALL(GUI_CALL("get_blendMaterial()"), Material * (*)())();
}
Ref<Material> GUI::get_blitMaterial()
{
    return ZALTRO_ICALL(GUI_CALL("get_blitMaterial()"), Material * (*)())();
}
Ref<Material> GUI::get_roundedRectMaterial()
{
    return ZALTRO_ICALL(GUI_CALL("get_roundedRectMaterial()"), Material * (*)())();
}

// The short overloads each add one or more defaults and pass on to the next: scale mode 0, alpha
// blending on, aspect 0 meaning the image's own, the current GUI colour, and no border or
// rounding. The last overload does the work.
void GUI::DrawTexture(Rect position, Ref<Texture> image)
{
    DrawTexture(position, image, 0);
}
void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode)
{
    DrawTexture(position, image, scaleMode, true);
}
void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend)
{
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}
void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), 0.0f, 0.0f);
}
void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                      Color color, float borderWidth, float borderRadius)
{
    // One width is applied to all four sides.
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color,
                Vector4{borderWidth, borderWidth, borderWidth, borderWidth}, borderRadius);
}
void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                      Color color, Vector4 borderWidths, float borderRadius)
{
    // Comes before the event test, so a call outside OnGUI raises even when nothing would be
    // drawn.
    GUIUtility::CheckOnGUI();
    if (Event::get_current()->get_type() != 7) // repaint only
        return;
    if (!OrvexEngine::Object::IsAlive(image))
    {
        Debug::LogWarning(System::String::FromUtf8("null texture passed to GUI.DrawTexture"));
        return;
    }
    // An aspect of 0 asks for the image's own: 200 by 100 gives 2. The casts matter, since 100 by
    // 200 in whole numbers would give 0 instead of 0.5.
    if (imageAspect == 0.0f)
        imageAspect = float(image->get_width()) / float(image->get_height());
    const float dx = borderWidths.x, dy = borderWidths.y, dz = borderWidths.z, dw = borderWidths.w;
    // Compares the squared length of the four widths, so borders count as absent when that length
    // is below about 0.00001.
    const bool noBorders = dx * dx + dy * dy + dz * dz + dw * dw < 9.99999944e-11f;
    Ref<Material> material;
    // The plain materials serve only when there is neither a border nor a corner radius; either
    // one needs the rounded rectangle material, and alphaBlend then plays no part in the choice.
    if (noBorders && !(borderRadius > Mathf::Epsilon))
        material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    else
        material = get_roundedRectMaterial();
    // Starts out empty, so with a scale mode other than 0, 1 or 2 the two rectangles keep their
    // initial values: the result of CalculateScaledTextureRects is not looked at here.
    Internal_DrawTextureArguments args{};
    args.texture = image;
    CalculateScaledTextureRects(position, scaleMode, imageAspect, args.screenRect, args.sourceRect);
    args.color = Color32::FromColor(color);
    args.borderWidths = borderWidths;
    args.cornerRadius = borderRadius;
    args.pass = -1;
    args.mat = material;
    Graphics::Internal_DrawTexture(args);
}

// Works out where on screen to draw and which part of the texture to show, the latter in fractions
// from 0 to 1. Mode 0 stretches, mode 1 fills the area and crops the image, and mode 2 fits the
// whole image inside the area. Other modes return false and leave both rectangles untouched.
bool GUI::CalculateScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect& screenRect,
                                      Rect& sourceRect)
{
    const float destAspect = position.m_Width / position.m_Height;
    switch (scaleMode)
    {
    case 0:
        screenRect = position;
        sourceRect = Rect{0, 0, 1, 1};
        return true;
    case 1:
        screenRect = position;
        if (imageAspect < destAspect)
        {
            // The image is narrower than the area, so its top and bottom are cropped: aspect 1 in
            // an area of aspect 2 gives s = 0.5 and shows the middle half, from 0.25 to 0.75 of
            // the height.
            const float s = imageAspect / destAspect;
            sourceRect = Rect{0, (1 - s) * 0.5f, 1, s};
        }
        else
        {
            // The image is wider, so the sides are cropped: aspect 2 in a square area gives s =
            // 0.5 and a source starting at 0.25 with width 0.5.
            const float s = destAspect / imageAspect;
            sourceRect = Rect{0.5f - s * 0.5f, 0, s, 1};
        }
        return true;
    case 2:
        sourceRect = Rect{0, 0, 1, 1};
        if (imageAspect < destAspect)
        {
            // The drawn area is narrowed and centred: a square image in an area 200 wide and 100
            // high at x = 0 gives s = 0.5, so it starts at 50 and is 100 wide.
            const float s = imageAspect / destAspect;
            screenRect = Rect{position.m_XMin + position.m_Width * (1 - s) * 0.5f, position.m_YMin,
                              s * position.m_Width, position.m_Height};
        }
        else
        {
            // The drawn area is lowered in height and centred: aspect 2 in a 100 by 100 area at y
            // = 0 gives s = 0.5, so it starts at 25 and is 50 high.
            const float s = destAspect / imageAspect;
            screenRect = Rect{position.m_XMin, position.m_YMin + position.m_Height * (1 - s) * 0.5f, position.m_Width,
                              s * position.m_Height};
        }
        return true;
    default:
        return false;
    }
}

// After BeginGUI the field is null, and the first call here installs the default skin for the rest
// of the pass.
Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    if (S().skin.get() == nullptr)
        DoSetSkin(nullptr);
    return S().skin;
}
void GUI::set_skin(Ref<GUISkin> value)
{
    GUIUtility::CheckOnGUI();
    DoSetSkin(value);
}
void GUI::DoSetSkin(Ref<GUISkin> value)
{
    // A destroyed skin counts as none: the default skin stands in.
    if (!OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(value.get())))
        value = GUIUtility::GetDefaultSkin();
    // Stored before MakeCurrent, so that a listener to the skin change reads the new skin.
    S().skin = value;
    value->MakeCurrent();
}

void GUI::Label(Rect position, Ref<System::String> text)
{
    Label(position, GUIContent::Temp(text), get_skin()->get_label());
}
// The engine receives the style's native pointer rather than the object, so style must not be
// null.
void GUI::Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    ZALTRO_ICALL(GUI_CALL("INTERNAL_CALL_DoLabel(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)"),
                 void (*)(Rect*, GUIContent*, intptr_t))
    (&position, content.get(), style->m_Ptr);
}
// A box is a label drawn with the skin's box style.
void GUI::Box(Rect position, Ref<System::String> text)
{
    Label(position, GUIContent::Temp(text), get_skin()->get_box());
}
bool GUI::Button(Rect position, Ref<System::String> text)
{
    return Button(position, GUIContent::Temp(text), get_skin()->get_button());
}
bool GUI::Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return ZALTRO_ICALL(GUI_CALL("INTERNAL_CALL_DoButton(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)"),
                        bool (*)(Rect*, GUIContent*, intptr_t))(&position, content.get(), style->m_Ptr);
}

// Uses the box style for the frame and forces the given size during layout.
Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text)
{
    Ref<GUISkin> skin = get_skin();
    return DoWindow(id, clientRect, func, GUIContent::Temp(text), skin->get_box(), skin, true);
}

// The engine gets the address of this call's copy of the rectangle and writes its answer to
// result, so the caller must keep the returned rectangle for the next pass. The owner id stored by
// BeginGUI ties the window to the behaviour that opened it.
Rect GUI::DoWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> title, Ref<GUIStyle> style,
                   Ref<GUISkin> skin, bool forceRectOnLayout)
{
    GUIUtility::CheckOnGUI();
    Rect result{};
    ZALTRO_ICALL(GUI_CALL("INTERNAL_CALL_DoWindow(System.Int32,OrvexEngine.Rect&,OrvexEngine.GUI/"
                          "WindowFunction,OrvexEngine.GUIContent,OrvexEngine.GUIStyle,OrvexEngine.GUISkin,"
                          "System.Int32,System.Boolean,OrvexEngine.Rect&)"),
                 void (*)(int32_t, Rect*, WindowFunction*, GUIContent*, GUIStyle*, GUISkin*, int32_t, bool, Rect*))
    (id, &clientRect, func.get(), title.get(), style.get(), skin.get(), GUIUtility::S().ownerInstanceID,
     forceRectOnLayout, &result);
    return result;
}

// Runs one window's function with its own layout and skin. The window's id is selected first, so
// that the layout calls in func go to that window; EndGUI later selects the owner's id again.
void GUI::CallWindowDelegate(Ref<WindowFunction> func, int32_t id, int32_t, Ref<GUISkin> skin, int32_t forceRect,
                             float width, float height, Ref<GUIStyle> style)
{
    GUILayoutUtility::SelectIDList(id, true);
    Ref<GUISkin> saved = S().skin;
    Ref<Event> e = Event::get_current();
    // With no current event this counts as an ordinary pass, without layout.
    const bool layoutPass = e.get() != nullptr && e->get_type() == 8;
    if (layoutPass)
    {
        // Stays null unless the size is forced; then it holds exactly the width and the height.
        Ref<GUILayoutOptions> options;
        if (forceRect != 0)
        {
            options = GUILayoutOptions::New(2);
            options->Data()[0] = GUILayout::Width(width);
            options->Data()[1] = GUILayout::Height(height);
        }
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    else
        GUILayoutUtility::BeginWindow(id, GUIStyle::get_none(), nullptr);
    DoSetSkin(skin);
    // Puts the earlier skin back when the function is left, also if func raises. The saved skin
    // may be null, in which case DoSetSkin installs the default.
    struct Restore
    {
        Ref<GUISkin> skin;
        ~Restore() { GUI::DoSetSkin(skin); }
    } restore{saved};
    if (func.get())
        func->Invoke(id);
    // Must come after func and while the window's id is still selected. The earlier skin returns
    // only after this step.
    if (layoutPass)
        GUILayoutUtility::Layout();
}
#undef GUI_CALL

// Finds the display mask that a script method carries in this attribute. The answer is -1 when
// there is no object, no such method or no such attribute.
int32_t GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Object> klass, Ref<System::String> methodName)
{
    // The engine hands the behaviour itself; a type stands for itself.
    Ref<System::Type> type = zaltro::IsInst<System::Type>(klass);
    if (type.get() == nullptr && klass.get() != nullptr)
        type = System::Type::GetTypeFromClass(klass->klass);
    if (type.get() == nullptr)
        return -1;
    // The sum of 4, 16 and 32, the .NET binding flags for instance, public and non-public members,
    // so a private OnGUI is found as well.
    constexpr int32_t kInstanceAnyVisibility = 52;
    Ref<System::Reflection::MethodInfo> method =
        type->GetMethod(methodName, kInstanceAnyVisibility, nullptr, nullptr, nullptr);
    if (method.get() == nullptr)
        return -1;
    Ref<zaltro::Array<Ref<System::Object>>> attributes = method->GetCustomAttributes(true);
    // Compares the exact class, which makes the static_cast below valid, and stops at the first
    // match. A null attribute array skips the loop.
    for (int32_t i = 0; attributes.get() && i < attributes->get_Length(); ++i)
        if (System::Object* a = (*attributes)[i].get(); a && a->klass == StaticClass())
            return static_cast<GUITargetAttribute*>(a)->displayMask;
    return -1;
}
} // namespace OrvexEngine

using namespace OrvexEngine;
using OrvexEngine::SerializeField;

namespace
{
constexpr const char* kIMGUI = "OrvexEngine.IMGUIModule.dll";
constexpr auto kPublic = zaltro::TypeAttr::Public;
} // namespace

ZALTRO_CLASS_NAMED(OrvexEngine::Event, "OrvexEngine", "Event", kIMGUI, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &Event::m_Ptr).Private();
    c.Statics(&Event::s_statics);
    // The cast selects the constructor that takes a display index and fixes the signature that is
    // registered.
    c.Ctor<static_cast<void (Event::*)(int32_t)>(&Event::ctor)>();
    c.StaticMethod<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent").Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::ExitGUIException, "OrvexEngine", "ExitGUIException", kIMGUI,
                   kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Exception>();
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kGUIStyleStateRefusal[] =
    u"Cannot marshal field 'm_SourceStyle' of type 'GUIStyleState': Reference type field marshaling is not supported.";
ZALTRO_CLASS_NAMED(OrvexEngine::GUIStyleState, "OrvexEngine", "GUIStyleState", kIMGUI, kPublic)
{
    c.Field("m_Ptr", &GUIStyleState::m_Ptr).Private();
    c.Field("m_SourceStyle", &GUIStyleState::m_SourceStyle).Private();
    c.Field("m_Background", &GUIStyleState::m_Background).Private();
    c.Ctor<&GUIStyleState::ctor>();
    c.Marshal(zaltro::RefusedMarshal<kGUIStyleStateRefusal>());
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kGUIStyleRefusal[] =
    u"Cannot marshal field 'm_Normal' of type 'GUIStyle': Reference type field marshaling is not supported.";
ZALTRO_CLASS_NAMED(OrvexEngine::GUIStyle, "OrvexEngine", "GUIStyle", kIMGUI, kPublic)
{
    c.Field("m_Ptr", &GUIStyle::m_Ptr).Private();
    c.Field("m_Normal", &GUIStyle::m_Normal).Private();
    c.Field("m_Padding", &GUIStyle::m_Padding).Private();
    c.Field("m_Margin", &GUIStyle::m_Margin).Private();
    c.Field("m_Builtin", &GUIStyle::m_Builtin).Private();
    c.Statics(&GUIStyle::s_statics);
    c.Ctor<&GUIStyle::ctor>();
    c.Marshal(zaltro::RefusedMarshal<kGUIStyleRefusal>());
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kGUIContentRefusal[] =
    u"Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported.";
ZALTRO_CLASS_NAMED(OrvexEngine::GUIContent, "OrvexEngine", "GUIContent", kIMGUI, kPublic)
{
    c.Field("m_Text", &GUIContent::m_Text).Private();
    c.Field("m_Image", &GUIContent::m_Image).Private();
    c.Field("m_Tooltip", &GUIContent::m_Tooltip).Private();
    c.Statics(&GUIContent::s_statics);
    // Runs InitialiseGUIContentStatics as the static constructor; Temp and ClearStaticCache use
    // the temporaries without a null test and depend on it.
    c.Cctor(&OrvexEngine::InitialiseGUIContentStatics);
    // The cast is needed because ctor has two overloads; this registers the one without
    // parameters.
    c.Ctor<static_cast<void (GUIContent::*)()>(&GUIContent::ctor)>();
    c.Marshal(zaltro::RefusedMarshal<kGUIContentRefusal>());
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUISettings, "OrvexEngine", "GUISettings", kIMGUI,
                   kPublic | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    c.Field("m_DoubleClickSelectsWord", &GUISettings::m_DoubleClickSelectsWord).Private().Attr<SerializeField>();
    c.Field("m_TripleClickSelectsLine", &GUISettings::m_TripleClickSelectsLine).Private().Attr<SerializeField>();
    c.Field("m_CursorColor", &GUISettings::m_CursorColor).Private().Attr<SerializeField>();
    c.Field("m_CursorFlashSpeed", &GUISettings::m_CursorFlashSpeed).Private().Attr<SerializeField>();
    c.Field("m_SelectionColor", &GUISettings::m_SelectionColor).Private().Attr<SerializeField>();
    c.Ctor<&GUISettings::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUISkin, "OrvexEngine", "GUISkin", kIMGUI, kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<ScriptableObject>();
    c.Field("m_Font", &GUISkin::m_Font).Private().Attr<SerializeField>();
// #field turns the member's name into its registered name, so m_label becomes "m_label".
// MakeBuiltinSkin expands the same list, so a style added there is both registered and given a
// fallback.
#define ORVEX_GUISKIN_META(field, getter) c.Field(#field, &GUISkin::field).Private().Attr<SerializeField>();
    ORVEX_GUISKIN_STYLES(ORVEX_GUISKIN_META)
#undef ORVEX_GUISKIN_META
    c.Field("m_CustomStyles", &GUISkin::m_CustomStyles).Private().Attr<SerializeField>();
    c.Field("m_Settings", &GUISkin::m_Settings).Private().Attr<SerializeField>();
    c.Statics(&GUISkin::s_statics);
    c.Ctor<&GUISkin::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUISkin::SkinChangedDelegate, "", "SkinChangedDelegate", kIMGUI,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<GUISkin>();
    zaltro::RegisterDelegateClass(c);
}
// The engine finds the pass functions by these strings, so they must stay as they are even if the
// C++ names change.
ZALTRO_CLASS_NAMED(OrvexEngine::GUIUtility, "OrvexEngine", "GUIUtility", kIMGUI, kPublic)
{
    c.Statics(&GUIUtility::s_statics);
    c.StaticMethod<&GUIUtility::BeginGUI>("BeginGUI").Private();
    c.StaticMethod<&GUIUtility::EndGUI>("EndGUI").Private();
    c.StaticMethod<&GUIUtility::EndGUIFromException>("EndGUIFromException").Private();
    c.StaticMethod<&GUIUtility::EndContainerGUIFromException>("EndContainerGUIFromException").Private();
    c.StaticMethod<&GUIUtility::ProcessEvent>("ProcessEvent").Private();
    c.StaticMethod<&GUIUtility::TakeCapture>("TakeCapture").Private();
    c.StaticMethod<&GUIUtility::RemoveCapture>("RemoveCapture").Private();
}
// Nested in GUI, hence the empty namespace. This is the type of the function passed to Window and
// invoked by CallWindowDelegate.
ZALTRO_CLASS_NAMED(OrvexEngine::GUI::WindowFunction, "", "WindowFunction", kIMGUI,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<GUI>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUI, "OrvexEngine", "GUI", kIMGUI, kPublic)
{
    c.Statics(&GUI::s_statics);
    c.StaticMethod<&GUI::CallWindowDelegate>("CallWindowDelegate").Private();
    c.StaticMethod<&GUI::Window>("Window");
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUITargetAttribute, "OrvexEngine", "GUITargetAttribute", kIMGUI,
                   kPublic | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    // The value that GetGUITargetAttrValue returns when a method carries this attribute.
    c.Field("displayMask", &GUITargetAttribute::displayMask);
    c.StaticMethod<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue").Private();
}
