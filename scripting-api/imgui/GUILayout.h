#pragma once
// Automatic layout of the immediate-mode GUI. In the layout pass GUI code
// declares entries inside groups; the groups gather minimum and maximum
// sizes bottom-up (CalcWidth, CalcHeight), then hand the available space out
// top-down (SetHorizontal, SetVertical). The passes that follow replay the
// same groups from the per-owner cache and find their rectangles there.

#include <cstdint>

#include "System/Collections/Generic/Dictionary.h"
#include "System/Collections/Generic/List.h"
#include "System/Collections/Generic/StackQueue.h"
#include "imgui/GUI.h"
#include "zaltro/array.h"

namespace OrvexEngine
{
class GUILayoutOption : public System::Object
{
    ZALTRO_DECLARE(GUILayoutOption)
public:
    enum Kind : int32_t
    {
        kFixedWidth = 0,
        kFixedHeight = 1,
        kMinWidth = 2,
        kMaxWidth = 3,
        kMinHeight = 4,
        kMaxHeight = 5,
        kStretchWidth = 6,
        kStretchHeight = 7,
        kSpacing = 13,
    };
    int32_t type;
    Ref<System::Object> value; // a boxed float for sizes, a boxed int for flags and spacing

    void ctor(int32_t kind, Ref<System::Object> boxed)
    {
        type = kind;
        value = boxed;
    }
};

using GUILayoutOptions = zaltro::Array<Ref<GUILayoutOption>>;

class GUILayoutEntry : public System::Object
{
    ZALTRO_DECLARE(GUILayoutEntry)
public:
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    Ref<GUIStyle> m_Style;

    void ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style);
    void ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);

    Ref<GUIStyle> get_style() { return m_Style; }
    void set_style(Ref<GUIStyle> value);

    virtual Ref<RectOffset> get_margin();
    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void SetHorizontal(float x, float width);
    virtual void SetVertical(float y, float height);
    virtual void ApplyStyleSettings(Ref<GUIStyle> style);
    virtual void ApplyOptions(Ref<GUILayoutOptions> options);
};

class GUILayoutGroup : public GUILayoutEntry
{
    ZALTRO_DECLARE(GUILayoutGroup)
public:
    Ref<System::Collections::Generic::List<Ref<GUILayoutEntry>>> entries;
    bool isVertical;
    bool resetCoords;
    float spacing;
    bool sameSize;
    bool isWindow;
    int32_t windowID;
    int32_t m_Cursor;
    int32_t m_StretchableCountX;
    int32_t m_StretchableCountY;
    bool m_HeightOptionGiven;
    bool m_WidthOptionGiven;
    float m_ChildMinWidth;
    float m_ChildMaxWidth;
    float m_ChildMinHeight;
    float m_ChildMaxHeight;
    Ref<RectOffset> m_GroupMargin;

    void ctor();

    void Add(Ref<GUILayoutEntry> entry) { entries->Add(entry); }

    Ref<RectOffset> get_margin() override { return m_GroupMargin; }
    void CalcWidth() override;
    void CalcHeight() override;
    void SetHorizontal(float x, float width) override;
    void SetVertical(float y, float height) override;
    void ApplyStyleSettings(Ref<GUIStyle> style) override;
    void ApplyOptions(Ref<GUILayoutOptions> options) override;

private:
    // Both axes share one body: `along` is the axis entries are laid out in
    // one after the other (widths of a horizontal group, heights of a vertical one).
    void CalcAxis(bool horizontal);
    void SetAxis(bool horizontal, float pos, float size);
};

// A group inside a scroll view: when the space is smaller than its contents
// it lays them out at their minimum and asks for a scrollbar.
class GUIScrollGroup : public GUILayoutGroup
{
    ZALTRO_DECLARE(GUIScrollGroup)
public:
    float calcMinWidth;
    float calcMaxWidth;
    float calcMinHeight;
    float calcMaxHeight;
    float clientWidth;
    float clientHeight;
    bool allowHorizontalScroll;
    bool allowVerticalScroll;
    bool needsHorizontalScrollbar;
    bool needsVerticalScrollbar;
    Ref<GUIStyle> horizontalScrollbar;
    Ref<GUIStyle> verticalScrollbar;

    void ctor();
    void CalcWidth() override;
    void SetHorizontal(float x, float width) override;
    void CalcHeight() override;
    void SetVertical(float y, float height) override;
};

class LayoutCache : public System::Object
{
    ZALTRO_DECLARE(LayoutCache)
public:
    using GroupStack = System::Collections::Generic::Stack<Ref<GUILayoutGroup>>;
    Ref<GUILayoutGroup> topLevel;
    Ref<GroupStack> layoutGroups;
    Ref<GUILayoutGroup> windows;

    void ctor();
};

class GUILayoutUtility : public System::Object
{
    ZALTRO_DECLARE(GUILayoutUtility)
public:
    using CacheMap = System::Collections::Generic::Dictionary<int32_t, Ref<LayoutCache>>;
    struct Statics
    {
        Ref<CacheMap> storedLayouts;
        Ref<CacheMap> storedWindows;
        Ref<LayoutCache> current;
        Ref<GUIStyle> spaceStyle;
    };
    ZALTRO_STATICS(Statics)

    static Ref<LayoutCache> get_current();
    static Ref<GUIStyle> get_spaceStyle();
    // The space style without touching its flags, for identity tests.
    static GUIStyle* SpaceStyleIdentity();

    static Ref<LayoutCache> SelectIDList(int32_t instanceID, bool isWindow);
    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, Ref<GUIStyle> style, Ref<GUILayoutOptions> options);
    static void Layout();
    static void LayoutWholeScreen();
    static void LayoutFreeGroup(Ref<GUILayoutGroup> group);
    static void LayoutSingleGroup(Ref<GUILayoutGroup> group);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);
};

class GUILayout : public System::Object
{
    ZALTRO_DECLARE(GUILayout)
public:
    static Ref<GUILayoutOption> Width(float width);
    static Ref<GUILayoutOption> Height(float height);
    // A window whose frame is laid out around its contents.
    static Rect Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text);
};
} // namespace OrvexEngine
