/*
 * Turns a style, a GUI state and some content into painter calls, and runs the two controls built
 * on them. Button works from the type of the current event and reaches Draw only on repaint; Draw
 * derives hover, active and focus from the control id, and DrawStates picks one look from them.
 * DrawStates then sets the clip, paints the background and passes the snapped rectangle on to
 * place image and text. The state carries what outlives a call: the hot control, tooltips, the
 * changed flag and the event's type, which becomes kUsed once a button has taken it. Drawing
 * expects the clip state to be set up beforehand.
 */
#include "engine/text-and-canvas/gui/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "engine/text-and-canvas/gui/GUIClip.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"

namespace
{
// The left and top edges belong to the rectangle, the right and bottom ones do not, so two
// controls sharing an edge never both contain the mouse. With x 0 and width 10, a mouse at 10 is
// outside.
bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

Vector2f TextureSize(InstanceID texture)
{
    const GUIStylePainter& painter = GetGUIStylePainter();
    return texture != 0 && painter.textureSize ? painter.textureSize(texture) : Vector2f(0.0f, 0.0f);
}

// A missing texture has size (0, 0), so an id that no longer resolves counts as no background,
// just like id 0.
bool HasBackground(const GUIStyleState& s)
{
    const Vector2f size = TextureSize(s.background);
    return size.x > 0.0f || size.y > 0.0f;
}

void SetClipRect(const Rectf& r)
{
    if (GetGUIStylePainter().setClipRect)
        GetGUIStylePainter().setClipRect(r);
}

// Rectangles that do not meet give a width or height of exactly 0, never a negative one;
// DrawContent relies on that when it compares with 0.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float w = std::max(std::min(a.x + a.width, b.x + b.width) - x, 0.0f);
    const float h = std::max(std::min(a.y + a.height, b.y + b.height) - y, 0.0f);
    return Rectf(x, y, w, h);
}

// Expects r already snapped, and the clip already set to the visible rectangle by DrawStates,
// since the early return below leaves the clip as it is.
void DrawContent(const GUIStyle& style, GUIState& state, const Rectf& r, const GUIContent& content,
                 const GUIStyleState& chosen)
{
    const GUIStylePainter& painter = GetGUIStylePainter();
    ColorRGBAf tint = Multiply(state.color, state.contentColor);
    ColorRGBAf textColor = Multiply(chosen.textColor, tint);
    // Disabled controls halve alpha only; the chosen text colour has been multiplied by the tint
    // already, so both values need the change.
    if (!state.enabled)
    {
        tint.a *= 0.5f;
        textColor.a *= 0.5f;
    }

    const bool wantsText = style.imagePosition != kImageOnly && !content.text.empty();
    const Rectf c = style.padding.Remove(r);
    Vector2f textSize(0.0f, 0.0f);
    if (wantsText && painter.measureText)
    {
        float wrapWidth = 0.0f;
        if (style.wordWrap)
        {
            wrapWidth = c.width;
            const Vector2f image = style.imagePosition == kImageLeft ? TextureSize(content.image) : Vector2f(0, 0);
            if (image.x > 0.0f && image.y > 0.0f)
            {
                // The image's share has to be known before the text can wrap, so this repeats the
                // fit of LayoutContent without the text. A 40x40 image in a 100x20 content box
                // scales by 0.5 to 20 wide, leaving 80 for the text.
                const float s = std::clamp(std::min(c.width / image.x, c.height / image.y), 0.0f, 1.0f);
                wrapWidth -= std::floor(image.x * s + 0.5f);
            }
        }
        // A wrap width of 0 asks for unwrapped text; that is what styles without wordWrap pass.
        textSize = painter.measureText(style, state, content.text.c_str(), wrapWidth);
    }
    const Vector2f imageSize = style.imagePosition != kTextOnly ? TextureSize(content.image) : Vector2f(0, 0);

    GUIContentLayout layout = GUIStyleDrawing::LayoutContent(c, imageSize, textSize, style.imagePosition,
                                                             style.alignment, style.contentOffset);
    // Only the text rectangle is snapped here, because centring can leave it on half units.
    layout.textRect = GUIStyleDrawing::SnapToPixels(layout.textRect);

    const Rectf& visible = state.clipState.visibleRect;
    bool clipped = false;
    // The tighter clip is set only when the content really exceeds its box; otherwise the visible
    // rectangle is enough.
    if (style.textClipping == 1 && (c.width < layout.totalSize.x || c.height < layout.totalSize.y))
    {
        // The clip box moves with the content offset, as the content itself does, so an offset
        // alone does not cut anything off.
        const Rectf moved(c.x + style.contentOffset.x + style.clipOffset.x,
                          c.y + style.contentOffset.y + style.clipOffset.y, c.width, c.height);
        const Rectf k = Intersect(moved, visible);
        if (k.width == 0.0f || k.height == 0.0f)
            return;
        SetClipRect(k);
        clipped = true;
    }
    else
        SetClipRect(visible);

    if (wantsText && painter.drawText && layout.textRect.width != 0.0f)
        painter.drawText(style, state, layout.textRect, content.text.c_str(), GUIStyleDrawing::ToColor32(textColor));
    if (layout.imageRect.width != 0.0f && painter.drawTexture)
        painter.drawTexture(layout.imageRect, content.image, GUIStyleDrawing::ToColor32(tint), RectOffset{});
    // Puts the wider clip back, so that the narrowed one does not cut what is drawn next.
    if (clipped)
        SetClipRect(visible);
}
} // namespace

// The pointer leads into this style, so writing through it changes the style and it lives no
// longer than the style does. Indexes outside 0..3 give null.
RectOffset* GUIStyle::GetRectOffset(int32_t index)
{
    switch (index)
    {
    case 0:
        return &border;
    case 1:
        return &margin;
    case 2:
        return &padding;
    case 3:
        return &overflow;
    default:
        return nullptr;
    }
}

namespace GUIStyleDrawing
{
// Both edges are rounded and the width follows from them, so rectangles that share an edge still
// share it afterwards. With x 0.4 and width 10.3, the edges 0.4 and 10.7 become 0 and 11, giving
// width 11.
Rectf SnapToPixels(const Rectf& r)
{
    const float x = std::floor(r.x + 0.5f), y = std::floor(r.y + 0.5f);
    return Rectf(x, y, std::floor(r.x + r.width + 0.5f) - x, std::floor(r.y + r.height + 0.5f) - y);
}

ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    // The clamp comes first because converting a float outside the byte's range is undefined. The
    // added 0.5 rounds to nearest: 0.5 becomes 128.
    auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Later tests override earlier ones: focus beats hover, and active beats both. A candidate is
// taken only if it has a background, so a style may leave states empty.
int32_t ChooseState(const GUIStyle& style, bool enabled, bool mouseUsable, bool hover, bool active, bool on,
                    bool keyboardFocus)
{
    hover = hover && mouseUsable;
    const int32_t base = on ? kStyleOnNormal : kStyleNormal;
    // Relies on the enum listing hover, active and focused right after normal, in the same order
    // for both halves. An "on" control under the mouse looks at 4 + 1 = 5, kStyleOnHover.
    const int32_t hoverIndex = base + 1, activeIndex = base + 2, focusedIndex = base + 3;
    int32_t candidate = -1;
    if (hover && HasBackground(style.states[hoverIndex]))
        candidate = hoverIndex;
    if (keyboardFocus)
    {
        // Without a focused background, focus borrows the hover one, even when the mouse is
        // elsewhere.
        if (HasBackground(style.states[focusedIndex]))
            candidate = focusedIndex;
        else if (HasBackground(style.states[hoverIndex]))
            candidate = hoverIndex;
    }
    // Active needs hover as well, so a pressed control loses its pressed look once the mouse
    // leaves it or is not usable.
    if (hover && active && HasBackground(style.states[activeIndex]))
        candidate = activeIndex;
    int32_t chosen = candidate;
    if (!on)
    {
        if (!enabled || candidate < 0)
            chosen = kStyleNormal;
    }
    else if (!enabled || candidate < 0 || !HasBackground(style.states[candidate]))
        chosen = kStyleOnNormal;
    // A state without a background draws as normal.
    if (!HasBackground(style.states[chosen]))
        chosen = kStyleNormal;
    return chosen;
}

// Shrinks the image to fit beside or above the text, never enlarging it, then aligns the pair as
// one block. Text is never scaled. For a 100x20 box, a 40x40 image on the left, 30x12 text and
// alignment 4, the image becomes 20x20 and the total 50x20. The image then lands at (25, 0) and
// the text at (46, 4).
GUIContentLayout LayoutContent(const Rectf& c, Vector2f image, Vector2f text, int32_t imagePosition, int32_t alignment,
                               const Vector2f& offset)
{
    GUIContentLayout out;
    float iw = image.x, ih = image.y;
    const float tw = text.x, th = text.y;
    // Also keeps the divisions by the image width away from 0.
    if (iw > 0.0f)
    {
        float s = 1.0f;
        switch (imagePosition)
        {
        case kImageLeft:
            s = std::clamp(std::min((c.width - tw) / iw, c.height / ih), 0.0f, 1.0f);
            break;
        case kImageAbove:
            s = std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0f, 1.0f);
            break;
        case kImageOnly:
            s = std::min(std::min(c.width / iw, c.height / ih), 1.0f);
            break;
        default:
            break;
        }
        if (imagePosition != kTextOnly)
        {
            iw = std::floor(iw * s + 0.5f);
            ih = std::floor(ih * s + 0.5f);
        }
    }
    Vector2f total;
    switch (imagePosition)
    {
    case kImageLeft:
        total = Vector2f(iw + tw, std::max(th, ih));
        break;
    case kImageAbove:
        total = Vector2f(std::max(iw, tw), ih + th);
        break;
    case kImageOnly:
        total = Vector2f(iw, ih);
        break;
    default:
        total = Vector2f(tw, th);
        break;
    }
    out.totalSize = total;
    // The factors are 0, 0.5 or 1 of the free space. Alignment 5 is column 2, row 1, so right and
    // middle; values outside 0..8 fall back to the upper left.
    const float hf = alignment >= 0 && alignment <= 8 ? 0.5f * float(alignment % 3) : 0.0f;
    const float vf = alignment >= 0 && alignment <= 8 ? 0.5f * float(alignment / 3) : 0.0f;
    const float x0 = offset.x + c.x + hf * (c.width - total.x);
    const float y0 = offset.y + c.y + vf * (c.height - total.y);
    switch (imagePosition)
    {
    case kImageLeft:
        // Rectangles left at their default mean nothing to draw, which DrawContent detects by a
        // width of 0. The one-unit gap before the text is not part of totalSize.
        if (iw > 0.0f)
            out.imageRect = Rectf(x0, y0 + (total.y - ih) / 2.0f, iw, ih);
        if (tw > 0.0f)
            out.textRect = Rectf(iw > 0.0f ? x0 + iw + 1.0f : x0, y0 + (total.y - th) / 2.0f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            out.imageRect = Rectf(std::floor(x0 + (total.x - iw) / 2.0f + 0.5f), y0, iw, ih);
        if (tw > 0.0f)
            out.textRect = Rectf(x0 + (total.x - tw) / 2.0f, y0 + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            out.imageRect = Rectf(std::floor(x0 + (total.x - iw) / 2.0f + 0.5f), y0, iw, ih);
        break;
    default:
        if (tw > 0.0f)
            out.textRect = Rectf(x0, y0, tw, th);
        break;
    }
    return out;
}

void DrawStates(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, bool hover,
                bool active, bool on, bool keyboardFocus)
{
    // A fixed size of 0 means not fixed. Snapping comes before overflow and padding are applied,
    // so background and content start from the same whole-pixel rectangle.
    const Rectf r = SnapToPixels(Rectf(rect.x, rect.y, style.fixedWidth != 0.0f ? style.fixedWidth : rect.width,
                                       style.fixedHeight != 0.0f ? style.fixedHeight : rect.height));
    const int32_t index =
        ChooseState(style, state.enabled != 0, state.utility->mouseUsable != 0, hover, active, on, keyboardFocus);
    const GUIStyleState& chosen = style.states[index];

    SetClipRect(state.clipState.visibleRect);
    const GUIStylePainter& painter = GetGUIStylePainter();
    if (HasBackground(chosen) && painter.drawTexture)
    {
        ColorRGBAf tint = Multiply(state.color, state.backgroundColor);
        if (!state.enabled)
            tint.a *= 0.5f;
        // Overflow enlarges the painted background only; the content below is still laid out in r.
        painter.drawTexture(style.overflow.Add(r), chosen.background, ToColor32(tint), style.border);
    }
    DrawContent(style, state, r, content, chosen);
}

// Works out the interaction flags for a control id, then records tooltips. Changes the state, so
// the order of controls matters: a later control under the mouse overwrites the tooltip of an
// earlier one.
void Draw(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID,
          bool on)
{
    const InputEvent& e = state.GetCurrentEvent();
    const int32_t hot = state.utility->hotControl;
    const bool inside = Contains(rect, e.mousePosition);
    bool hover = false, underMouse = false;
    if (inside && state.clipState.mouseInClip != 0)
    {
        // Set even while another control is hot, as it reports what lies under the mouse, not who
        // reacts.
        state.mouseUsed = 1;
        // While one control holds the mouse, the others under it show no hover.
        hover = hot == controlID || hot == 0;
        underMouse = true;
    }
    const bool active = hot == controlID && state.enabled && inside;
    const bool focus = state.keyboardControl == controlID && state.enabled && state.containerFocus;
    DrawStates(style, state, rect, content, hover, active, on, focus);
    if (!content.tooltip.empty())
    {
        // The hot control keeps its tooltip even when the mouse has been dragged off it.
        if (hot == controlID || underMouse)
            state.mouseTooltip = content.tooltip;
        if (focus)
            state.keyboardTooltip = content.tooltip;
    }
}

// Has no control id, hence no hover or focus look, and it does not set mouseUsed. The tooltip test
// checks the visible rectangle itself, so a scrolled-away part of the label shows none.
void Label(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.GetCurrentEvent().type != InputEvent::kRepaint)
        return;
    DrawStates(style, state, rect, content, false, false, false, false);
    const Vector2f mouse = state.GetCurrentEvent().mousePosition;
    if (!content.tooltip.empty() && Contains(rect, mouse) && Contains(state.clipState.visibleRect, mouse))
        state.mouseTooltip = content.tooltip;
}

// Returns true only in the call that completes a click or a space press. Mouse down makes the
// button hot, and the matching mouse up, seen in a later call, reports the click.
bool Button(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // The button's hint: its controls find their ids again by it.
    constexpr int32_t kButtonHint = 2001146706;
    const int32_t id = GetControlID(state, kButtonHint, kGUIFocusNative, &rect);
    InputEvent& e = state.GetCurrentEvent();
    const bool inside = Contains(rect, e.mousePosition);
    switch (GetEventTypeForControl(state, e, id))
    {
    case InputEvent::kMouseDown:
        if (inside)
        {
            SetHotControl(state, id);
            // The event is held by reference, so the new type is what later controls and the
            // delivery see.
            e.type = InputEvent::kUsed;
        }
        return false;
    case InputEvent::kMouseUp:
        if (state.utility->hotControl == id)
        {
            // The mouse is released wherever it goes up, but only a release inside counts, so
            // dragging off the button cancels the click.
            SetHotControl(state, 0);
            e.type = InputEvent::kUsed;
            if (inside)
            {
                state.changed = 1;
                return true;
            }
        }
        return false;
    case InputEvent::kMouseDrag:
        // Swallows the drag, so nothing else reacts to it while this button is held.
        if (state.utility->hotControl == id)
            e.type = InputEvent::kUsed;
        return false;
    case InputEvent::kKeyDown:
        // Character 32 is the space; it acts at once on key down, without making the button hot.
        if (e.character == 32 && state.keyboardControl == id)
        {
            e.type = InputEvent::kUsed;
            state.changed = 1;
            return true;
        }
        return false;
    case InputEvent::kRepaint:
        Draw(style, state, rect, content, id, false);
        return false;
    default:
        return false;
    }
}
} // namespace GUIStyleDrawing
