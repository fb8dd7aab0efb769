/*
 * Turns a tree of entries and groups into rectangles in an order that matters: CalcWidth,
 * SetHorizontal, CalcHeight, SetVertical, so heights are measured once widths are placed. Begin
 * and BeginWindow select the groups stored for an id and, in the layout event, replace them with
 * empty ones; Layout or LayoutWholeScreen later measures and places what was added. Groups send
 * both axes through CalcAxis and SetAxis, the first leaving child totals, stretch counts and
 * margins for the second. Scroll groups wrap these steps so that contents may exceed the visible
 * size. The current cache, both id maps and the space style are shared statics.
 */
#include "imgui/GUILayout.h"

#include <algorithm>
#include <cmath>

#include "core/app/Application.h"
#include "zaltro/box.h"
#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
GUILayoutUtility::Statics GUILayoutUtility::s_statics;

namespace
{
// Nearest integer, halves to the even neighbour (the default rounding mode).
float RoundEven(float v)
{
    return std::nearbyint(v);
}
// The lower bound is tested first, so with crossed bounds a small value still gets a: ClampF(5,
// 10, 3) is 10.
float ClampF(float v, float a, float b)
{
    return v < a ? a : (v > b ? b : v);
}
// Clamping t keeps the result between a and b, so an entry never leaves its range through
// interpolation alone.
float LerpF(float a, float b, float t)
{
    return a + (b - a) * ClampF(t, 0.0f, 1.0f);
}
// Compares identity, not contents: a separate style with the same values as the none style does
// not count as none, and its group then handles padding and margins itself.
bool IsNone(GUIStyle* style)
{
    return style == GUIStyle::get_none().get();
}
// Goes through SpaceStyleIdentity because get_spaceStyle would clear the stretch flag of the
// shared style as a side effect of the test.
bool IsSpace(GUIStyle* style)
{
    return style == GUILayoutUtility::SpaceStyleIdentity();
}

// One axis of an entry, so that widths and heights share the algorithms.
struct Axis
{
    bool horizontal;
    // Min, Max and Stretch return references, so the algorithms both read and assign the entry's
    // fields through them.
    float& Min(GUILayoutEntry* e) const { return horizontal ? e->minWidth : e->minHeight; }
    float& Max(GUILayoutEntry* e) const { return horizontal ? e->maxWidth : e->maxHeight; }
    int32_t& Stretch(GUILayoutEntry* e) const { return horizontal ? e->stretchWidth : e->stretchHeight; }
    int32_t Start(RectOffset* o) const { return horizontal ? o->get_left() : o->get_top(); }
    int32_t End(RectOffset* o) const { return horizontal ? o->get_right() : o->get_bottom(); }
    int32_t Total(RectOffset* o) const { return horizontal ? o->get_horizontal() : o->get_vertical(); }
    void SetStart(RectOffset* o, int32_t v) const { horizontal ? o->set_left(v) : o->set_top(v); }
    void SetEnd(RectOffset* o, int32_t v) const { horizontal ? o->set_right(v) : o->set_bottom(v); }
    // Dispatches virtually: placing an entry that is itself a group goes on to place that group's
    // own entries.
    void Place(GUILayoutEntry* e, float pos, float size) const
    {
        if (horizontal)
            e->SetHorizontal(pos, size);
        else
            e->SetVertical(pos, size);
    }
    void Calc(GUILayoutEntry* e) const
    {
        if (horizontal)
            e->CalcWidth();
        else
            e->CalcHeight();
    }
};
} // namespace

// ---- GUILayoutEntry

void GUILayoutEntry::ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    rect = Rect{0, 0, 0, 0};
    // Runs last and through a virtual ApplyStyleSettings, so for a group the override is called
    // while construction is still under way.
    set_style(style);
}

void GUILayoutEntry::ctor(float minW, float maxW, float minH, float maxH, Ref<GUIStyle> style,
                          Ref<GUILayoutOptions> options)
{
    // The style comes first because it resets both stretch fields; options applied before it would
    // lose their stretch settings.
    ctor(minW, maxW, minH, maxH, style);
    ApplyOptions(options);
}

void GUILayoutEntry::set_style(Ref<GUIStyle> value)
{
    // Null becomes the none style, which lets the layout code dereference m_Style without testing
    // it.
    if (value.get() == nullptr)
        value = GUIStyle::get_none();
    // Assigned before the settings are applied, so an override that reads m_Style sees the new
    // style.
    m_Style = value;
    ApplyStyleSettings(value);
}

Ref<RectOffset> GUILayoutEntry::get_margin()
{
    return m_Style->get_margin();
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    rect.m_XMin = x;
    rect.m_Width = width;
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
}

// A fixed size in the style beats its stretch flag: a fixedWidth of 80 with stretching switched on
// still gives stretchWidth 0.
void GUILayoutEntry::ApplyStyleSettings(Ref<GUIStyle> style)
{
    stretchWidth = (style->get_fixedWidth() == 0.0f && style->get_stretchWidth()) ? 1 : 0;
    stretchHeight = (style->get_fixedHeight() == 0.0f && style->get_stretchHeight()) ? 1 : 0;
}

// Options are applied in array order and later ones win. For example MaxWidth followed by
// StretchWidth 1 leaves the entry stretchable, while the opposite order ends with stretchWidth 0.
void GUILayoutEntry::ApplyOptions(Ref<GUILayoutOptions> options)
{
    if (options.get() == nullptr)
        return;
    for (const Ref<GUILayoutOption>& option : *options)
    {
        switch (option->type)
        {
        case GUILayoutOption::kFixedWidth:
            minWidth = maxWidth = zaltro::Unbox<float>(option->value);
            stretchWidth = 0;
            break;
        case GUILayoutOption::kFixedHeight:
            minHeight = maxHeight = zaltro::Unbox<float>(option->value);
            stretchHeight = 0;
            break;
        case GUILayoutOption::kMinWidth:
            minWidth = zaltro::Unbox<float>(option->value);
            // The newest limit wins and drags the other along: on a range of 0 to 30, a minimum of
            // 50 gives 50 to 50.
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case GUILayoutOption::kMaxWidth:
            maxWidth = zaltro::Unbox<float>(option->value);
            // Same rule from the other side: on a range of 80 to 120, a maximum of 60 gives 60 to
            // 60, and stretching is switched off so that the entry cannot grow past it.
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case GUILayoutOption::kMinHeight:
            minHeight = zaltro::Unbox<float>(option->value);
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case GUILayoutOption::kMaxHeight:
            maxHeight = zaltro::Unbox<float>(option->value);
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case GUILayoutOption::kStretchWidth:
            stretchWidth = zaltro::Unbox<int32_t>(option->value);
            break;
        case GUILayoutOption::kStretchHeight:
            stretchHeight = zaltro::Unbox<int32_t>(option->value);
            break;
        // Kinds that only concern groups, such as spacing, pass through here untouched and are
        // picked up by the group's override.
        default:
            break;
        }
    }
    // Catches a range that was already crossed on entry and that no option repaired. A maximum of
    // 0 is left alone because it stands for "no limit given", which CalcAxis tests for.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

// ---- GUILayoutGroup

void GUILayoutGroup::ctor()
{
    entries = zaltro::New<System::Collections::Generic::List<Ref<GUILayoutEntry>>>();
    isVertical = true;
    resetCoords = false;
    spacing = 0;
    sameSize = true;
    isWindow = false;
    // -1 marks a group that belongs to no window; Layout chooses its path by this value.
    windowID = -1;
    m_Cursor = 0;
    m_StretchableCountX = 100;
    m_StretchableCountY = 100;
    m_HeightOptionGiven = false;
    m_WidthOptionGiven = false;
    m_ChildMinWidth = m_ChildMaxWidth = m_ChildMinHeight = m_ChildMaxHeight = 100;
    // The margin exists before the style is applied: applying copies into it.
    m_GroupMargin = zaltro::New<RectOffset>();
    // The zero maximums tell CalcAxis to derive the size from the entries. This call reaches the
    // group's ApplyStyleSettings, which writes to m_GroupMargin, hence its place at the end.
    GUILayoutEntry::ctor(0, 0, 0, 0, GUIStyle::get_none());
}

void GUILayoutGroup::ApplyOptions(Ref<GUILayoutOptions> options)
{
    if (options.get() == nullptr)
        return;
    // The base class handles sizes and stretching; the second walk below only records which axis
    // had a size option and reads the spacing.
    GUILayoutEntry::ApplyOptions(options);
    for (const Ref<GUILayoutOption>& option : *options)
    {
        switch (option->type)
        {
        case GUILayoutOption::kFixedWidth:
        case GUILayoutOption::kMinWidth:
        case GUILayoutOption::kMaxWidth:
            m_WidthOptionGiven = true;
            break;
        case GUILayoutOption::kFixedHeight:
        case GUILayoutOption::kMinHeight:
        case GUILayoutOption::kMaxHeight:
            m_HeightOptionGiven = true;
            break;
        case GUILayoutOption::kSpacing:
            // Spacing arrives as a boxed int, unlike the size options, which are boxed floats.
            spacing = float(zaltro::Unbox<int32_t>(option->value));
            break;
        default:
            break;
        }
    }
}

// Copies the four numbers instead of keeping the style's object, because CalcAxis may overwrite
// the group's margin and that must not change a style shared with other entries.
void GUILayoutGroup::ApplyStyleSettings(Ref<GUIStyle> style)
{
    GUILayoutEntry::ApplyStyleSettings(style);
    Ref<RectOffset> margin = style->get_margin();
    m_GroupMargin->set_left(margin->get_left());
    m_GroupMargin->set_right(margin->get_right());
    m_GroupMargin->set_top(margin->get_top());
    m_GroupMargin->set_bottom(margin->get_bottom());
}

void GUILayoutGroup::CalcWidth()
{
    CalcAxis(true);
}
void GUILayoutGroup::CalcHeight()
{
    CalcAxis(false);
}

// Measures the entries first, then derives this group's own range from them. The child totals and
// the stretch count are kept in members because SetAxis needs them later to share out the space.
void GUILayoutGroup::CalcAxis(bool horizontal)
{
    const Axis a{horizontal};
    float& childMin = horizontal ? m_ChildMinWidth : m_ChildMinHeight;
    float& childMax = horizontal ? m_ChildMaxWidth : m_ChildMaxHeight;
    int32_t& stretchable = horizontal ? m_StretchableCountX : m_StretchableCountY;
    RectOffset* padding = m_Style->get_padding().get();
    const int32_t count = entries->get_Count();
    // An empty group is exactly as large as its padding. This return comes before the limits and
    // the style's fixed size are looked at, and leaves the child totals and stretch count as they
    // were.
    if (count == 0)
    {
        a.Min(this) = a.Max(this) = float(a.Total(padding));
        return;
    }
    childMin = childMax = 0;
    stretchable = 0;
    int32_t startMargin = 0, endMargin = 0;
    bool first = true;
    // Along the group's direction the entries add up; across it the largest wins.
    const bool along = horizontal != isVertical;
    if (!along)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* e = entries->get_Item(i).get();
            // Must come before the margin is read: an entry that is a group with the none style
            // rewrites its margin while it is measured.
            a.Calc(e);
            Ref<RectOffset> m = e->get_margin();
            if (!IsSpace(e->m_Style.get()))
            {
                if (first)
                {
                    startMargin = a.Start(m.get());
                    endMargin = a.End(m.get());
                    first = false;
                }
                else
                {
                    // Only the margin that all non-space entries have in common is kept as the
                    // group's; what an entry has beyond it stays inside the child size.
                    startMargin = std::min(a.Start(m.get()), startMargin);
                    endMargin = std::min(a.End(m.get()), endMargin);
                }
                // Heights across a horizontal group are taken without the entries' margins.
                const float total = horizontal ? float(a.Total(m.get())) : 0.0f;
                childMin = std::max(a.Min(e) + total, childMin);
                childMax = std::max(a.Max(e) + total, childMax);
            }
            stretchable += a.Stretch(e);
        }
        if (horizontal)
        {
            // Takes the common margin back out. Entries of 100 with margins 4 and 4, and of 90
            // with margins 10 and 10, need 108 and 110; the result is 110 - 8 = 102.
            childMin -= float(startMargin + endMargin);
            childMax -= float(startMargin + endMargin);
        }
    }
    else
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntry* e = entries->get_Item(i).get();
            a.Calc(e);
            Ref<RectOffset> m = e->get_margin();
            if (IsSpace(e->m_Style.get()))
            {
                // A space adds just its own size: no gap, no spacing, and the margin remembered
                // from the entry before it stays in force for the one after.
                childMin += a.Min(e);
                childMax += a.Max(e);
            }
            else
            {
                // Neighbouring margins overlap instead of adding up: 4 after 10 gives a gap of 10.
                // The first entry has no gap here because its margin is accounted for at the
                // group's edge.
                const float gap = first ? 0.0f : float(std::max(a.Start(m.get()), lastMargin));
                childMin += gap + a.Min(e) + spacing;
                childMax += gap + a.Max(e) + spacing;
                lastMargin = a.End(m.get());
                first = false;
            }
            stretchable += a.Stretch(e);
        }
        // Drops the spacing counted after the last entry. Three entries of 50 with margins of 4
        // and spacing 5 sum to 173 and end at 168: 150 for the entries, 8 for gaps, 10 for
        // spacing.
        childMin -= spacing;
        childMax -= spacing;
        startMargin = a.Start(entries->get_Item(0)->get_margin().get());
        endMargin = lastMargin;
    }

    float padStart = 0, padEnd = 0;
    // The padding of widths follows the height option flag and the other way round.
    const bool optionGiven = horizontal ? m_HeightOptionGiven : m_WidthOptionGiven;
    if (!IsNone(m_Style.get()) || optionGiven)
    {
        // Inside a styled group, padding and outer child margin overlap too: padding 6 and margin
        // 4 keep 6 free, not 10.
        padStart = float(std::max(a.Start(padding), startMargin));
        padEnd = float(std::max(a.End(padding), endMargin));
    }
    else
    {
        // A plain group adds no border of its own, so the child margins move outward and become
        // the margin its parent sees through get_margin.
        a.SetStart(m_GroupMargin.get(), startMargin);
        a.SetEnd(m_GroupMargin.get(), endMargin);
    }
    // A minimum set earlier, for instance by an option, acts as a floor that the contents can
    // raise but not lower.
    a.Min(this) = std::max(a.Min(this), childMin + padStart + padEnd);
    // A maximum of 0 means none was given, so the contents decide it and their stretch counts
    // carry over to the group. With a given maximum the group does not stretch at all.
    if (a.Max(this) == 0.0f)
    {
        const bool styleStretch = horizontal ? m_Style->get_stretchWidth() : m_Style->get_stretchHeight();
        a.Stretch(this) += stretchable + (styleStretch ? 1 : 0);
        a.Max(this) = childMax + padStart + padEnd;
    }
    else
        a.Stretch(this) = 0;
    // Keeps maximum >= minimum, so contents that need 300 widen a given maximum of 200 to 300.
    a.Max(this) = std::max(a.Max(this), a.Min(this));
    const float fixed = horizontal ? m_Style->get_fixedWidth() : m_Style->get_fixedHeight();
    // The style's fixed size is applied last and overrides both options and contents.
    if (fixed != 0.0f)
    {
        a.Min(this) = a.Max(this) = fixed;
        a.Stretch(this) = 0;
    }
}

void GUILayoutGroup::SetHorizontal(float x, float width)
{
    SetAxis(true, x, width);
}
void GUILayoutGroup::SetVertical(float y, float height)
{
    SetAxis(false, y, height);
}

// Stores the group's own rectangle first, then places the entries. It relies on the totals left by
// CalcAxis for the same axis, so that must have run beforehand.
void GUILayoutGroup::SetAxis(bool horizontal, float pos, float size)
{
    const Axis a{horizontal};
    if (horizontal)
        GUILayoutEntry::SetHorizontal(pos, size);
    else
        GUILayoutEntry::SetVertical(pos, size);
    const int32_t count = entries->get_Count();
    if (!horizontal && count == 0)
        return;
    // Only the entries' coordinates restart at 0; the group's own rectangle already holds the real
    // position.
    if (resetCoords)
        pos = 0;
    RectOffset* padding = m_Style->get_padding().get();
    const bool along = horizontal != isVertical;
    if (!along)
    {
        // Across the group: every entry gets the whole size less its margins.
        if (!IsNone(m_Style.get()))
        {
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* e = entries->get_Item(i).get();
                RectOffset* m = e->get_margin().get();
                const float start = float(std::max(a.Start(m), a.Start(padding)));
                const float s = size - float(std::max(a.End(m), a.End(padding))) - start;
                // Stretchable entries take the full remainder, the others stay in their range.
                // With size 200, padding 6 and margins 4 the remainder is 200 - 6 - 6 = 188; an
                // entry with maximum 100 gets 100.
                const float placed = a.Stretch(e) != 0 ? s : ClampF(s, a.Min(e), a.Max(e));
                a.Place(e, RoundEven(pos + start), RoundEven(placed));
            }
        }
        else
        {
            // Undoes the outward move of the margins made in CalcAxis, so each entry can apply its
            // own. For the group of width 102 and margins 4, size0 is 110; an entry with margins
            // 10 then gets 90, placed 6 inside the group.
            const float pos0 = pos - float(a.Start(m_GroupMargin.get()));
            const float size0 = size + float(a.Total(m_GroupMargin.get()));
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* e = entries->get_Item(i).get();
                RectOffset* m = e->get_margin().get();
                const float s = size0 - float(a.Total(m));
                const float placed = a.Stretch(e) != 0 ? s : ClampF(s, a.Min(e), a.Max(e));
                a.Place(e, RoundEven(pos0 + float(a.Start(m))), RoundEven(placed));
            }
        }
        return;
    }

    // Along the group: the entries share the size between their minimum and maximum.
    if (!IsNone(m_Style.get()))
    {
        float padStart = float(a.Start(padding));
        float padEnd = float(a.End(padding));
        if (count > 0)
        {
            // Matches the overlap of padding and outer margins used when measuring; the first
            // entry therefore gets no start margin in the loop below.
            padStart = std::max(padStart, float(a.Start(entries->get_Item(0)->get_margin().get())));
            padEnd = std::max(padEnd, float(a.End(entries->get_Item(count - 1)->get_margin().get())));
        }
        size -= padStart + padEnd;
        pos += padStart;
    }
    size -= spacing * float(count - 1);
    const float childMin = horizontal ? m_ChildMinWidth : m_ChildMinHeight;
    const float childMax = horizontal ? m_ChildMaxWidth : m_ChildMaxHeight;
    const int32_t stretchable = horizontal ? m_StretchableCountX : m_StretchableCountY;
    float t = 0;
    // Equal totals leave t at 0 and avoid a division by zero. Totals of 100 and 200 with 150
    // available give t = 0.5, so each entry lands midway in its range. Below the minimum t stays 0
    // and the entries overflow.
    if (childMin != childMax)
        t = ClampF((size - childMin) / (childMax - childMin), 0.0f, 1.0f);
    float extra = 0;
    // Space beyond the maximum goes to stretchable entries in proportion to their stretch value:
    // 60 left over at a count of 2 is 30 per unit. With a count of 0 it stays empty.
    if (size > childMax && stretchable > 0)
        extra = (size - childMax) / float(stretchable);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntry* e = entries->get_Item(i).get();
        const float s = LerpF(a.Min(e), a.Max(e), t) + extra * float(a.Stretch(e));
        if (!IsSpace(e->m_Style.get()))
        {
            RectOffset* m = e->get_margin().get();
            pos += float(std::max(first ? 0 : a.Start(m), lastMargin));
            lastMargin = a.End(m);
            first = false;
        }
        // Only the stored values are rounded. The running position keeps its fraction, so errors
        // do not add up: three sizes of 33.33 start at 0, 33 and 67.
        a.Place(e, RoundEven(pos), RoundEven(s));
        pos += s + spacing;
    }
}

// ---- GUIScrollGroup

void GUIScrollGroup::ctor()
{
    GUILayoutGroup::ctor();
    allowHorizontalScroll = true;
    allowVerticalScroll = true;
}

void GUIScrollGroup::CalcWidth()
{
    const float keptMin = minWidth;
    const float keptMax = maxWidth;
    // Zeroing the limits makes the base class measure the bare contents; the caller's limits wait
    // in keptMin and keptMax.
    if (allowHorizontalScroll)
    {
        minWidth = 0;
        maxWidth = 0;
    }
    GUILayoutGroup::CalcWidth();
    // The content range is saved before the visible one replaces it, as SetHorizontal compares the
    // available width with it.
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        // Scrolling contents need not fit, so without a given minimum the parent is asked for at
        // most 32: contents of 500 report 32, contents of 20 report 20.
        if (keptMin != 0.0f)
            minWidth = keptMin;
        else if (minWidth > 32.0f)
            minWidth = 32.0f;
        if (keptMax != 0.0f)
        {
            maxWidth = keptMax;
            stretchWidth = 0;
        }
    }
}

// Decides whether a horizontal scrollbar is needed. Width 200 less a vertical bar of 15 with left
// margin 1 leaves 184; contents with minimum 300 are laid out at 300 and the flag is set.
void GUIScrollGroup::SetHorizontal(float x, float width)
{
    float w = width;
    if (needsVerticalScrollbar)
        w -= verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left());
    if (allowHorizontalScroll && w < calcMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        GUILayoutGroup::SetHorizontal(x, calcMinWidth);
        // The base call stored the content width in rect; the visible width is put back, and
        // clientWidth remembers the other.
        rect.m_Width = width;
        clientWidth = calcMinWidth;
    }
    else
    {
        needsHorizontalScrollbar = false;
        if (allowHorizontalScroll)
        {
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
        }
        GUILayoutGroup::SetHorizontal(x, w);
        rect.m_Width = width;
        clientWidth = w;
    }
}

void GUIScrollGroup::CalcHeight()
{
    const float keptMin = minHeight;
    const float keptMax = maxHeight;
    if (allowVerticalScroll)
    {
        minHeight = 0;
        maxHeight = 0;
    }
    GUILayoutGroup::CalcHeight();
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    // Reads the flag set by SetHorizontal, which must therefore have run first. The bar is added
    // after the content range was saved, so calcMinHeight never includes it.
    if (needsHorizontalScrollbar)
    {
        const float bar = horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
        minHeight += bar;
        maxHeight += bar;
    }
    if (allowVerticalScroll)
    {
        if (keptMin != 0.0f)
            minHeight = keptMin;
        else if (minHeight > 32.0f)
            minHeight = 32.0f;
        if (keptMax != 0.0f)
        {
            maxHeight = keptMax;
            stretchHeight = 0;
        }
    }
}

void GUIScrollGroup::SetVertical(float y, float height)
{
    float h = height;
    if (needsHorizontalScrollbar)
        h -= horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
    if (allowVerticalScroll && h < calcMinHeight)
    {
        // A vertical scrollbar will now take width that the entries have already used, so they are
        // placed again in the narrower space, but not below their minimum: 200 less 15 and 1 gives
        // 184.
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            clientWidth = std::max(rect.m_Width - verticalScrollbar->get_fixedWidth() -
                                       float(verticalScrollbar->get_margin()->get_left()),
                                   calcMinWidth);
            const float width = rect.m_Width;
            // The qualified call skips this class's override, so the horizontal scrollbar decision
            // is not made a second time.
            GUILayoutGroup::SetHorizontal(rect.m_XMin, clientWidth);
            // Measured again because an entry's height may depend on its new width. This also
            // renews calcMinHeight, which is used just below.
            CalcHeight();
            rect.m_Width = width;
        }
        const float keptMin = minHeight;
        const float keptMax = maxHeight;
        // The content range stands in only while the base class places the entries; the range
        // reported to the parent is restored afterwards.
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GUILayoutGroup::SetVertical(y, calcMinHeight);
        minHeight = keptMin;
        maxHeight = keptMax;
        rect.m_Height = height;
        clientHeight = calcMinHeight;
    }
    else
    {
        if (allowVerticalScroll)
        {
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
        }
        GUILayoutGroup::SetVertical(y, h);
        rect.m_Height = height;
        clientHeight = h;
    }
}

// ---- LayoutCache

void LayoutCache::ctor()
{
    topLevel = zaltro::New<GUILayoutGroup>();
    layoutGroups = zaltro::New<GroupStack>();
    // The stack starts with the top-level group, so there is an enclosing group from the
    // beginning.
    layoutGroups->Push(topLevel);
    windows = zaltro::New<GUILayoutGroup>();
}

// ---- GUILayoutUtility

Ref<LayoutCache> GUILayoutUtility::get_current()
{
    Statics& s = S();
    if (s.current.get() == nullptr)
        s.current = zaltro::New<LayoutCache>();
    return s.current;
}

GUIStyle* GUILayoutUtility::SpaceStyleIdentity()
{
    Statics& s = S();
    if (s.spaceStyle.get() == nullptr)
        s.spaceStyle = zaltro::New<GUIStyle>();
    return s.spaceStyle.get();
}

// The style object is shared, so the flag is reset on each request; a stretch setting left by
// earlier use would otherwise carry over.
Ref<GUIStyle> GUILayoutUtility::get_spaceStyle()
{
    Ref<GUIStyle> style(SpaceStyleIdentity());
    style->set_stretchWidth(false);
    return style;
}

// Windows and other owners have separate maps, so equal ids do not collide. The current cache
// takes over the stored references, not copies, and an unknown id gets a new cache.
Ref<LayoutCache> GUILayoutUtility::SelectIDList(int32_t instanceID, bool isWindow)
{
    Statics& s = S();
    Ref<CacheMap>& map = isWindow ? s.storedWindows : s.storedLayouts;
    if (map.get() == nullptr)
        map = zaltro::New<CacheMap>();
    Ref<LayoutCache> cache;
    if (!map->TryGetValue(instanceID, cache))
    {
        cache = zaltro::New<LayoutCache>();
        map->set_Item(instanceID, cache);
    }
    Ref<LayoutCache> current = get_current();
    current->topLevel = cache->topLevel;
    current->layoutGroups = cache->layoutGroups;
    current->windows = cache->windows;
    return cache;
}

namespace
{
bool InLayoutPass()
{
    Ref<Event> e = Event::get_current();
    // Without a current event this is false, so callers replay the stored groups instead of
    // replacing them.
    return e.get() != nullptr && e->get_type() == 8;
}
} // namespace

void GUILayoutUtility::Begin(int32_t instanceID)
{
    Ref<LayoutCache> cache = SelectIDList(instanceID, false);
    if (!InLayoutPass())
        return; // the selection already replays the cached layout
    Ref<LayoutCache> current = get_current();
    // Both caches must get the new group: the current one for the code that runs now, the stored
    // one so that later events find the same entries.
    cache->topLevel = current->topLevel = zaltro::New<GUILayoutGroup>();
    // The stack is the same object in both caches, so it is refilled in place and needs no second
    // assignment.
    current->layoutGroups->Clear();
    current->layoutGroups->Push(current->topLevel);
    cache->windows = current->windows = zaltro::New<GUILayoutGroup>();
}

void GUILayoutUtility::BeginWindow(int32_t windowID, Ref<GUIStyle> style, Ref<GUILayoutOptions> options)
{
    Ref<LayoutCache> cache = SelectIDList(windowID, true);
    if (!InLayoutPass())
        return;
    Ref<LayoutCache> current = get_current();
    Ref<GUILayoutGroup> group = zaltro::New<GUILayoutGroup>();
    cache->topLevel = current->topLevel = group;
    // Style before options, because set_style recomputes the stretch fields that the options may
    // change.
    group->set_style(style);
    // Any id other than -1 makes Layout treat this group through LayoutSingleGroup instead of
    // fitting it to the screen.
    group->windowID = windowID;
    if (options.get() != nullptr)
        group->ApplyOptions(options);
    current->layoutGroups->Clear();
    current->layoutGroups->Push(group);
    cache->windows = current->windows = zaltro::New<GUILayoutGroup>();
}

namespace
{
// Screen sizes are divided by the pixels per point: 1920 pixels at a scale of 2 are 960 units.
// With limitToGroup the group takes no more than its own maximum, otherwise it fills the screen.
void LayoutTopLevel(GUILayoutGroup* top, bool limitToGroup)
{
    const float ppp = GUIUtility::get_pixelsPerPoint();
    const float screenWidth = float(Screen::get_width()) / ppp;
    const float screenHeight = float(Screen::get_height()) / ppp;
    top->CalcWidth();
    top->SetHorizontal(0, limitToGroup ? std::min(screenWidth, top->maxWidth) : screenWidth);
    top->CalcHeight();
    top->SetVertical(0, limitToGroup ? std::min(screenHeight, top->maxHeight) : screenHeight);
}
} // namespace

void GUILayoutUtility::Layout()
{
    Ref<LayoutCache> current = get_current();
    if (current->topLevel->windowID == -1)
        LayoutTopLevel(current->topLevel.get(), true);
    else
        LayoutSingleGroup(current->topLevel);
    // Groups kept in windows are outside the top-level tree, so they are laid out separately.
    LayoutFreeGroup(current->windows);
}

void GUILayoutUtility::LayoutWholeScreen()
{
    Ref<LayoutCache> current = get_current();
    LayoutTopLevel(current->topLevel.get(), false);
    LayoutFreeGroup(current->windows);
}

// Each entry of the list must be a group, since it is cast to one. The cursor is rewound to the
// first entry for the events that follow.
void GUILayoutUtility::LayoutFreeGroup(Ref<GUILayoutGroup> group)
{
    const int32_t count = group->entries->get_Count();
    for (int32_t i = 0; i < count; ++i)
        LayoutSingleGroup(zaltro::Cast<GUILayoutGroup>(group->entries->get_Item(i)));
    group->m_Cursor = 0;
}

void GUILayoutUtility::LayoutSingleGroup(Ref<GUILayoutGroup> g)
{
    if (!g->isWindow)
    {
        // Saved before measuring, which overwrites them. With an original maximum of 200 and
        // contents that need 300, maxWidth becomes 300 and the clamp brings the width back to 200.
        float oldMin = g->minWidth, oldMax = g->maxWidth;
        g->CalcWidth();
        g->SetHorizontal(g->rect.m_XMin, ClampF(g->maxWidth, oldMin, oldMax));
        oldMin = g->minHeight;
        oldMax = g->maxHeight;
        g->CalcHeight();
        g->SetVertical(g->rect.m_YMin, ClampF(g->maxHeight, oldMin, oldMax));
        return;
    }
    g->CalcWidth();
    // A window keeps its position and its size as far as the contents permit: a width of 150 with
    // a content minimum of 180 becomes 180. The result is reported back once both axes are placed.
    const Rect r = Internal_GetWindowRect(g->windowID);
    g->SetHorizontal(r.m_XMin, ClampF(r.m_Width, g->minWidth, g->maxWidth));
    g->CalcHeight();
    g->SetVertical(r.m_YMin, ClampF(r.m_Height, g->minHeight, g->maxHeight));
    Internal_MoveWindow(g->windowID, g->rect);
}

// The rectangle comes back through a pointer and starts zeroed. The signature in the string and
// the function pointer type describe the same parameters and must change together.
Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect r{};
    ZALTRO_ICALL("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,OrvexEngine.Rect&)",
                 void (*)(int32_t, Rect*))
    (windowID, &r);
    return r;
}

// The rectangle is a local copy, so anything written through the pointer does not reach the
// group's own rect.
void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    ZALTRO_ICALL("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,OrvexEngine.Rect&)",
                 void (*)(int32_t, Rect*))
    (windowID, &r);
}

// ---- GUILayout

Ref<GUILayoutOption> GUILayout::Width(float width)
{
    return zaltro::New<GUILayoutOption>(int32_t(GUILayoutOption::kFixedWidth), zaltro::Box<float>(width));
}
Ref<GUILayoutOption> GUILayout::Height(float height)
{
    return zaltro::New<GUILayoutOption>(int32_t(GUILayoutOption::kFixedHeight), zaltro::Box<float>(height));
}
// The rectangle is passed on unchanged, no layout options are involved, and the frame uses the
// skin's box style.
Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text)
{
    Ref<GUISkin> skin = GUI::get_skin();
    return GUI::DoWindow(id, screenRect, func, GUIContent::Temp(text), skin->get_box(), skin, false);
}
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
constexpr const char* kIMGUILayout = "OrvexEngine.IMGUIModule.dll";
constexpr auto kLayoutPublic = zaltro::TypeAttr::Public;
} // namespace

ZALTRO_CLASS_NAMED(OrvexEngine::GUILayoutOption, "OrvexEngine", "GUILayoutOption", kIMGUILayout,
                   kLayoutPublic | zaltro::TypeAttr::Sealed)
{
    c.Field("type", &GUILayoutOption::type);
    c.Field("value", &GUILayoutOption::value);
}
// The registered names are plain strings, so renaming a C++ member does not rename the field
// registered for it.
ZALTRO_CLASS_NAMED(OrvexEngine::GUILayoutEntry, "OrvexEngine", "GUILayoutEntry", kIMGUILayout, 0)
{
    c.Field("minWidth", &GUILayoutEntry::minWidth);
    c.Field("maxWidth", &GUILayoutEntry::maxWidth);
    c.Field("minHeight", &GUILayoutEntry::minHeight);
    c.Field("maxHeight", &GUILayoutEntry::maxHeight);
    c.Field("rect", &GUILayoutEntry::rect);
    c.Field("stretchWidth", &GUILayoutEntry::stretchWidth);
    c.Field("stretchHeight", &GUILayoutEntry::stretchHeight);
    c.Field("m_Style", &GUILayoutEntry::m_Style).Private();
}
// Lists only part of the members: the cursor, the stretch counts and the child totals stay
// internal to the layout code.
ZALTRO_CLASS_NAMED(OrvexEngine::GUILayoutGroup, "OrvexEngine", "GUILayoutGroup", kIMGUILayout, 0)
{
    c.Base<GUILayoutEntry>();
    c.Field("entries", &GUILayoutGroup::entries);
    c.Field("isVertical", &GUILayoutGroup::isVertical);
    c.Field("resetCoords", &GUILayoutGroup::resetCoords);
    c.Field("spacing", &GUILayoutGroup::spacing);
    c.Field("sameSize", &GUILayoutGroup::sameSize);
    c.Field("isWindow", &GUILayoutGroup::isWindow);
    c.Field("windowID", &GUILayoutGroup::windowID);
    c.Field("m_GroupMargin", &GUILayoutGroup::m_GroupMargin).Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUIScrollGroup, "OrvexEngine", "GUIScrollGroup", kIMGUILayout, 0)
{
    c.Base<GUILayoutGroup>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::LayoutCache, "OrvexEngine", "LayoutCache", kIMGUILayout, 0)
{
    c.Field("topLevel", &LayoutCache::topLevel);
    c.Field("layoutGroups", &LayoutCache::layoutGroups);
    c.Field("windows", &LayoutCache::windows);
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUILayoutUtility, "OrvexEngine", "GUILayoutUtility", kIMGUILayout, kLayoutPublic)
{
    c.Statics(&GUILayoutUtility::s_statics);
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUILayout, "OrvexEngine", "GUILayout", kIMGUILayout, kLayoutPublic)
{
    c.StaticMethod<&GUILayout::Width>("Width");
    c.StaticMethod<&GUILayout::Height>("Height");
    c.StaticMethod<&GUILayout::Window>("Window");
}
