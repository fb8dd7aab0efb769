#pragma once
// The managed half of the immediate-mode GUI: the event that GUI code reads,
// the bracket the engine calls around every OnGUI (GUIUtility), styles and
// their states over native records, content, the skin and the controls.
// Drawing, hit testing and control ids are the engine's.

#include <cstdint>

#include "System/Exception.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "graphics/Material.h"
#include "web/Texture2D.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class Event : public System::Object
{
    ZALTRO_DECLARE(Event)
public:
    intptr_t m_Ptr; // the native event record

    struct Statics
    {
        Ref<Event> current;
        Ref<Event> masterEvent;
    };
    ZALTRO_STATICS(Statics)

    void ctor() { ctor(0); }
    void ctor(int32_t displayIndex);
    void Finalize() override;

    int32_t get_rawType();
    int32_t get_type();
    Vector2 get_mousePosition();
    int32_t get_modifiers();
    char16_t get_character();
    int32_t get_keyCode();
    Ref<System::String> get_commandName();
    void set_displayIndex(int32_t index);
    bool get_isKey();
    bool get_isMouse();
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
    Ref<System::String> ToString() override;

    static Ref<Event> get_current() { return S().current; }
    static bool PopEvent(Ref<Event> outEvent);
    // Engine-called before the events of a display are delivered.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
};

class ExitGUIException : public System::Exception
{
    ZALTRO_DECLARE(ExitGUIException)
};

class GUIStyle;

class GUIStyleState : public System::Object
{
    ZALTRO_DECLARE(GUIStyleState)
public:
    intptr_t m_Ptr;
    Ref<GUIStyle> m_SourceStyle; // null when the state owns its record
    Ref<Texture> m_Background;

    void ctor();
    void Finalize() override;
    static Ref<GUIStyleState> ProduceFromStyle(Ref<GUIStyle> style, int32_t index);
    Ref<Texture2D> get_background();
    void set_textColor(Color value);
};

class GUIStyle : public System::Object
{
    ZALTRO_DECLARE(GUIStyle)
public:
    intptr_t m_Ptr;
    Ref<GUIStyleState> m_Normal;
    Ref<RectOffset> m_Padding;
    Ref<RectOffset> m_Margin;
    bool m_Builtin; // a style of the built-in skin: the engine owns the record

    struct Statics
    {
        Ref<GUIStyle> none;
    };
    ZALTRO_STATICS(Statics)

    void ctor();
    void Finalize() override;
    static Ref<GUIStyle> Builtin(int32_t index);
    static Ref<GUIStyle> get_none();

    Ref<System::String> get_name();
    Ref<GUIStyleState> get_normal();
    Ref<RectOffset> get_padding();
    Ref<RectOffset> get_margin();
    void set_alignment(int32_t anchor);
    void set_wordWrap(bool value);
    void set_fontSize(int32_t value);
    void set_fontStyle(int32_t value);
    float get_fixedWidth();
    float get_fixedHeight();
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    static void SetDefaultFont(Ref<Object> font);
};

class GUIContent : public System::Object
{
    ZALTRO_DECLARE(GUIContent)
public:
    Ref<System::String> m_Text;
    Ref<Texture> m_Image;
    Ref<System::String> m_Tooltip;

    struct Statics
    {
        Ref<GUIContent> tempText;
        Ref<GUIContent> tempImage;
        Ref<GUIContent> tempTextImage;
        Ref<GUIContent> none;
    };
    ZALTRO_STATICS(Statics)

    void ctor();
    void ctor(Ref<System::String> text);
    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    static Ref<GUIContent> Temp(Ref<System::String> text);
    static void ClearStaticCache();
};

// The styles of a skin, in stored order: (field, getter).
#define ORVEX_GUISKIN_STYLES(X)                                                                                        \
    X(m_box, box)                                                                                                      \
    X(m_button, button)                                                                                                \
    X(m_toggle, toggle)                                                                                                \
    X(m_label, label)                                                                                                  \
    X(m_textField, textField)                                                                                          \
    X(m_textArea, textArea)                                                                                            \
    X(m_window, window)                                                                                                \
    X(m_horizontalSlider, horizontalSlider)                                                                            \
    X(m_horizontalSliderThumb, horizontalSliderThumb)                                                                  \
    X(m_verticalSlider, verticalSlider)                                                                                \
    X(m_verticalSliderThumb, verticalSliderThumb)                                                                      \
    X(m_horizontalScrollbar, horizontalScrollbar)                                                                      \
    X(m_horizontalScrollbarThumb, horizontalScrollbarThumb)                                                            \
    X(m_horizontalScrollbarLeftButton, horizontalScrollbarLeftButton)                                                  \
    X(m_horizontalScrollbarRightButton, horizontalScrollbarRightButton)                                                \
    X(m_verticalScrollbar, verticalScrollbar)                                                                          \
    X(m_verticalScrollbarThumb, verticalScrollbarThumb)                                                                \
    X(m_verticalScrollbarUpButton, verticalScrollbarUpButton)                                                          \
    X(m_verticalScrollbarDownButton, verticalScrollbarDownButton)                                                      \
    X(m_ScrollView, scrollView)

// Text editing settings of a skin.
class GUISettings : public System::Object
{
    ZALTRO_DECLARE(GUISettings)
public:
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void ctor();
    bool get_selectWordOnDoubleClick() { return m_DoubleClickSelectsWord; }
    bool get_selectLineOnTripleClick() { return m_TripleClickSelectsLine; }
    Color get_cursorColor() { return m_CursorColor; }
    float get_caretBlinkSpeed() { return m_CursorFlashSpeed; }
    Color get_selectionColor() { return m_SelectionColor; }
};

// The styles controls draw with when none is given. The default skin is a
// stored script object among the engine's built-in resources; its styles
// come in through the script fields.
class GUISkin : public ScriptableObject
{
    ZALTRO_DECLARE(GUISkin)
public:
    Ref<Object> m_Font;
#define ORVEX_GUISKIN_FIELD(field, getter) Ref<GUIStyle> field;
    ORVEX_GUISKIN_STYLES(ORVEX_GUISKIN_FIELD)
#undef ORVEX_GUISKIN_FIELD
    Ref<zaltro::Array<Ref<GUIStyle>>> m_CustomStyles;
    Ref<GUISettings> m_Settings;

    // Told whenever a skin becomes the current one.
    class SkinChangedDelegate final : public zaltro::DelegateOf<void()>
    {
        ZALTRO_DECLARE(SkinChangedDelegate)
    };
    struct Statics
    {
        Ref<GUISkin> current;
        Ref<SkinChangedDelegate> skinChanged; // null unless a script subscribed
    };
    ZALTRO_STATICS(Statics)

    void ctor();
#define ORVEX_GUISKIN_GETTER(field, getter)                                                                            \
    Ref<GUIStyle> get_##getter()                                                                                       \
    {                                                                                                                  \
        return field;                                                                                                  \
    }
    ORVEX_GUISKIN_STYLES(ORVEX_GUISKIN_GETTER)
#undef ORVEX_GUISKIN_GETTER
    Ref<zaltro::Array<Ref<GUIStyle>>> get_customStyles()
    {
        return m_CustomStyles;
    }
    Ref<GUISettings> get_settings()
    {
        return m_Settings;
    }
    Ref<Object> get_font()
    {
        return m_Font;
    }
    void set_font(Ref<Object> font);
    void MakeCurrent();
    // The skin used when the stored one is missing: the engine's built-in
    // label, button and box styles, the button's style for the other controls.
    static Ref<GUISkin> MakeBuiltinSkin();
};

class GUIUtility : public System::Object
{
    ZALTRO_DECLARE(GUIUtility)
public:
    struct Statics
    {
        int32_t skinMode;
        int32_t ownerInstanceID;
        bool exiting;
        Ref<GUISkin> builtinSkin;
    };
    ZALTRO_STATICS(Statics)

    static float get_pixelsPerPoint();
    static Ref<System::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(Ref<System::String> value);
    static Ref<GUISkin> GetDefaultSkin();
    static void CheckOnGUI();
    static void ResetGlobalState();
    static bool IsExitGUIException(Ref<System::Exception> exception);

    // Engine-called around every OnGUI.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(Ref<System::Exception> exception);
    static bool EndContainerGUIFromException(Ref<System::Exception> exception);
    static bool ProcessEvent(int32_t instanceID, intptr_t nativeEventPtr);
    static void TakeCapture();
    static void RemoveCapture();
};

class GUI : public System::Object
{
    ZALTRO_DECLARE(GUI)
public:
    class WindowFunction final : public zaltro::DelegateOf<void(int32_t)>
    {
        ZALTRO_DECLARE(WindowFunction)
    };

    struct Statics
    {
        Ref<GUISkin> skin;
    };
    ZALTRO_STATICS(Statics)

    static Color get_color();
    static void set_color(Color value);
    static bool get_enabled();
    static void set_enabled(bool value);
    static void set_changed(bool value);
    static Ref<GUISkin> get_skin();
    static void set_skin(Ref<GUISkin> value);
    static void DoSetSkin(Ref<GUISkin> value);

    // Draws the image over the position in the repaint pass (scale modes:
    // 0 stretch, 1 scale and crop, 2 scale to fit); border widths or a
    // radius draw a rounded rectangle.
    static void DrawTexture(Rect position, Ref<Texture> image);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                            Color color, float borderWidth, float borderRadius);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                            Color color, Vector4 borderWidths, float borderRadius);
    // False for an unknown mode, leaving both rectangles as they were.
    static bool CalculateScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect& screenRect,
                                            Rect& sourceRect);
    static Ref<Material> get_blendMaterial();
    static Ref<Material> get_blitMaterial();
    static Ref<Material> get_roundedRectMaterial();
    static void Label(Rect position, Ref<System::String> text);
    static void Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void Box(Rect position, Ref<System::String> text);
    static bool Button(Rect position, Ref<System::String> text);
    static bool Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);

    // Declares a window for this event; its contents come from func, called
    // back by the engine per event. Returns where the window now is.
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text);
    static Rect DoWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> title,
                         Ref<GUIStyle> style, Ref<GUISkin> skin, bool forceRectOnLayout);

    // Engine-called: runs one window's contents with the window's skin.
    static void CallWindowDelegate(Ref<WindowFunction> func, int32_t id, int32_t instanceID, Ref<GUISkin> skin,
                                   int32_t forceRect, float width, float height, Ref<GUIStyle> style);
};

// Put on a behaviour's OnGUI to choose its displays.
class GUITargetAttribute : public System::Attribute
{
    ZALTRO_DECLARE(GUITargetAttribute)
public:
    int32_t displayMask;

    // The displays as a bit set (display 0 is bit 0).
    void ctor(int32_t mask) { displayMask = mask; }

    // Engine-called: the display mask of a behaviour's OnGUI, -1 without the attribute.
    static int32_t GetGUITargetAttrValue(Ref<System::Object> target, Ref<System::String> methodName);
};
} // namespace OrvexEngine
