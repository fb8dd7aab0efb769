/*
 * Keeps a stack of nested clip rectangles and rewrites the event so that code inside a clip sees
 * the mouse in that clip's own coordinates. BeginTopLevel saves the absolute mouse data and pushes
 * the outermost rectangle, Push and Pop nest within it, and EndTopLevel puts the absolute values
 * back. Whenever a new top entry or matrix takes effect, Apply recomputes what depends on it:
 * matrices, mouse, delta and visible rectangle. For a repaint event it also loads the viewport and
 * matrices into the graphics device.
 */
#include "engine/text-and-canvas/gui/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Takes z as 0 and does not divide by w; Project adds that division.
Vector2f TransformAffine(const Matrix4x4f& m, const Vector2f& p)
{
    return {m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3), m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)};
}

// Projective transform of a point on the z = 0 plane; a vanishing w gives the origin.
Vector2f Project(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return {0.0f, 0.0f};
    const Vector2f a = TransformAffine(m, p);
    return {a.x / w, a.y / w};
}

// The size GUI pixels map onto: the active render texture, else the event's display.
void GetTargetSize(int32_t displayIndex, float& width, float& height)
{
    // Zero remains when no source below knows a size; LoadRepaintMatrices then divides by 1.
    width = 0.0f;
    height = 0.0f;
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    const RenderSurfaceBase* target = device ? device->GetActiveRenderColorSurface(0) : nullptr;
    // A bound render texture wins over the host's sizes. A back buffer does not: its own size is
    // used only if the host offers none.
    if (target && !target->backBuffer)
    {
        width = float(target->width);
        height = float(target->height);
        return;
    }
    const CameraHostServices& host = GetCameraHostServices();
    if (displayIndex == 0 && host.screenWidth && host.screenHeight)
    {
        width = float(host.screenWidth());
        height = float(host.screenHeight());
    }
    else if (displayIndex != 0 && host.displayWidth && host.displayHeight)
    {
        width = float(host.displayWidth(displayIndex));
        height = float(host.displayHeight(displayIndex));
    }
    else if (target)
    {
        width = float(target->width);
        height = float(target->height);
    }
}

void LoadRepaintMatrices(GUIClipState& state, const InputEvent& event, const GUIClipEntry& top)
{
    float targetWidth = 0.0f, targetHeight = 0.0f;
    GetTargetSize(event.displayIndex, targetWidth, targetHeight);
    // A target without a size cannot be drawn into; keep the scale finite.
    const float w = targetWidth > 0.0f ? targetWidth : 1.0f;
    const float h = targetHeight > 0.0f ? targetHeight : 1.0f;
    // Example with identity matrix, one pixel per point and an 800 by 600 target: a clip at (100,
    // 50) of 400 by 300 gives a scale of 0.5. Its x = 400 becomes 400 * 0.5 + 50 = 250, which is
    // 62.5% of the 400-wide projection and so pixel 500, the clip's right edge.
    const Vector3f s(std::max(top.physicalRect.width, 0.0f) / w, std::max(top.physicalRect.height, 0.0f) / h, 1.0f);

    const Vector2f originPoint(top.physicalRect.x - top.renderOffset.x, top.physicalRect.y - top.renderOffset.y);
    const Vector2f origin = Project(state.combinedMatrix, originPoint);
    Matrix4x4f placement;
    placement.MakeScale(s);
    placement.SetPosition(Vector3f(origin.x * s.x, origin.y * s.y, 0.0f));

    // The scroll offset enters through the projection's origin: an offset of -20 in the example
    // moves the left bound to 10, and the content 20 pixels to the left.
    const Vector2f corner = Project(state.combinedMatrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const Vector2f c(corner.x * s.x, corner.y * s.y);

    Matrix4x4f pixelMatrix;
    // The GUI matrix is applied first, then the placement and last the projection; another order
    // would scale the placement too.
    MultiplyMatrices4x4(placement, state.combinedMatrix, pixelMatrix);
    const float p = state.pixelsPerPoint > 0.0f ? state.pixelsPerPoint : 1.0f;
    Matrix4x4f ortho;
    // The larger y goes in as the bottom, so y grows downwards. Dividing by the pixels per point
    // makes the projection smaller and the drawing larger: at 2, one point covers two pixels.
    ortho.MakeOrthographic(c.x, c.x + top.physicalRect.width / p, c.y + top.physicalRect.height / p, c.y, -1.0f,
                           100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, pixelMatrix, projection);

    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(RectInt{0, 0, int32_t(targetWidth), int32_t(targetHeight)});
        device.SetProjectionMatrix(projection);
        Matrix4x4f identity;
        identity.MakeIdentity();
        device.SetViewMatrix(identity);
    }
    // Reads visibleRect, so Apply has to compute it before calling this function.
    GUIClip::SetClipTextureRect(state.visibleRect);
}
} // namespace

GUIClipState::GUIClipState()
{
    matrix.MakeIdentity();
    inverseMatrix.MakeIdentity();
    combinedMatrix.MakeIdentity();
    inverseCombinedMatrix.MakeIdentity();
}

namespace GUIClip
{
void BeginTopLevel(GUIClipState& state, InputEvent& event)
{
    // Saved before Apply overwrites the event's position and delta with local values.
    state.absoluteMousePosition = event.mousePosition;
    state.absoluteLastMousePosition = event.mousePosition - event.delta;
    state.matrix.MakeIdentity();
    state.inverseMatrix.MakeIdentity();
    state.combinedMatrix.MakeIdentity();
    state.inverseCombinedMatrix.MakeIdentity();

    state.entries.clear();
    GUIClipEntry top;
    top.physicalRect = kTopLevelRect;
    // Cancels the rectangle's origin, so that coordinates at the top level equal absolute ones:
    // with an x of -100 the offset is 100 and the sum 0.
    top.scrollOffset = Vector2f(-kTopLevelRect.x, -kTopLevelRect.y);
    top.renderOffset = Vector2f(0.0f, 0.0f);
    top.scale = 1.0f;
    state.entries.push_back(top);
    state.topLevelRect = kTopLevelRect;
    Apply(state, event, state.entries.back());
}

void Push(GUIClipState& state, InputEvent& event, const Rectf& rect, Vector2f& scrollOffset,
          const Vector2f& renderOffset)
{
    // A clip needs a parent, so BeginTopLevel has to come first.
    if (state.entries.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = state.entries.back();
    const Rectf& pr = parent.physicalRect;
    Vector2f scroll = scrollOffset;

    float x = rect.x + pr.x + parent.scrollOffset.x;
    // A clip starting before its parent is cut at the parent's edge, and the cut part goes into
    // the scroll offset. With a parent at 100 and a rect at -30, 80 wide, x is 70: it becomes 100,
    // the scroll changes by -30 and the width is 50, so the first visible column is local 30.
    if (x < pr.x)
    {
        scroll.x += x - pr.x;
        x = pr.x;
    }
    float y = rect.y + pr.y + parent.scrollOffset.y;
    if (y < pr.y)
    {
        scroll.y += y - pr.y;
        y = pr.y;
    }
    // The outer maximum keeps the width from going negative: a clip wholly beyond its parent's
    // right edge gets 0.
    const float width = std::max(x, std::min(parent.scrollOffset.x + pr.x + rect.x + rect.width, pr.x + pr.width)) - x;
    const float height =
        std::max(y, std::min(parent.scrollOffset.y + pr.y + rect.y + rect.height, pr.y + pr.height)) - y;

    GUIClipEntry entry;
    entry.physicalRect = Rectf(x, y, width, height);
    entry.scrollOffset = scroll;
    entry.renderOffset = parent.renderOffset + renderOffset;
    // Only a starting value; Apply sets the real scale.
    entry.scale = 1.0f;
    // The caller gets the offset back with the cut part included.
    scrollOffset = scroll;
    state.entries.push_back(entry);
    Apply(state, event, state.entries.back());
}

void Pop(GUIClipState& state, InputEvent& event)
{
    // The outermost entry is left for EndTopLevel to remove.
    if (state.entries.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    state.entries.pop_back();
    Apply(state, event, state.entries.back());
}

void EndTopLevel(GUIClipState& state, InputEvent& event)
{
    // An event without a type or already used skips the balance checks, but its entry is still
    // popped.
    if (event.type != InputEvent::kNone && event.type != InputEvent::kUsed)
    {
        if (state.entries.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        if (state.entries.size() >= 2)
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!state.entries.empty())
        state.entries.pop_back();
    // Gives back the delta from the start: position 50 and delta 3 were saved as 50 and 47, which
    // yields 3 again.
    event.delta = state.absoluteMousePosition - state.absoluteLastMousePosition;
    event.mousePosition = state.absoluteMousePosition;
}

void SetMatrix(GUIClipState& state, InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first, so a matrix that is refused leaves the state unchanged.
    if (!Matrix4x4f::InvertGeneral(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    state.matrix = matrix;
    state.inverseMatrix = inverse;
    if (!state.entries.empty())
        Apply(state, event, state.entries.back());
}

// The entry passed in has to be the top of the stack, since Unclip reads the top itself.
void Apply(GUIClipState& state, InputEvent& event, GUIClipEntry& top)
{
    state.combinedMatrix = state.matrix;
    const Matrix4x4f& m = state.combinedMatrix;
    const float xLength = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
    const float yLength = std::sqrt(m.Get(0, 1) * m.Get(0, 1) + m.Get(1, 1) * m.Get(1, 1) + m.Get(2, 1) * m.Get(2, 1));
    // Mean length of the x and y axes: scaling by 2 and 3 gives 2.5, and a pure rotation gives 1.
    top.scale = (xLength + yLength) * 0.5f;
    if (!Matrix4x4f::InvertGeneral(state.combinedMatrix, state.inverseCombinedMatrix))
        state.inverseCombinedMatrix = state.inverseMatrix; // SetMatrix admits invertible matrices only

    event.mousePosition = Unclip(state, state.absoluteMousePosition);
    const Vector2f mouse = Project(state.inverseCombinedMatrix, state.absoluteMousePosition);
    // Tested before the scroll offset is taken off, because physicalRect does not include it. The
    // flag is -1 for inside and 0 for outside.
    state.mouseInClip = top.physicalRect.Contains(mouse.x, mouse.y) ? -1 : 0;
    // For a scroll wheel event delta holds the wheel's movement, not the mouse's, so it is not
    // converted.
    if (event.type != InputEvent::kScrollWheel)
        event.delta = event.mousePosition - Unclip(state, state.absoluteLastMousePosition);

    const Rectf& t = state.topLevelRect;
    const Vector2f corners[4] = {TransformAffine(state.inverseCombinedMatrix, Vector2f(t.x, t.y)),
                                 TransformAffine(state.inverseCombinedMatrix, Vector2f(t.GetXMax(), t.y)),
                                 TransformAffine(state.inverseCombinedMatrix, Vector2f(t.x, t.GetYMax())),
                                 TransformAffine(state.inverseCombinedMatrix, Vector2f(t.GetXMax(), t.GetYMax()))};
    // A rotated rectangle is no longer upright, so its bounding box is used.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector2f& c : corners)
    {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const float x0 = minX - (top.physicalRect.x + top.scrollOffset.x);
    const float y0 = minY - (top.physicalRect.y + top.scrollOffset.y);
    // Intersects the box with the clip, both in local coordinates: a clip 400 wide with a scroll
    // offset of -20 spans 20 to 420.
    const float left = std::max(x0, -top.scrollOffset.x);
    const float topEdge = std::max(y0, -top.scrollOffset.y);
    const float right = std::min(x0 + maxX - minX, top.physicalRect.width - top.scrollOffset.x);
    const float bottom = std::min(y0 + maxY - minY, top.physicalRect.height - top.scrollOffset.y);
    state.visibleRect = Rectf(left, topEdge, right - left, bottom - topEdge);

    if (event.type == InputEvent::kRepaint)
        LoadRepaintMatrices(state, event, top);
}

Vector2f Unclip(const GUIClipState& state, const Vector2f& absolutePoint)
{
    if (state.entries.empty())
        return {0.0f, 0.0f};
    const GUIClipEntry& top = state.entries.back();
    const Vector2f p = Project(state.inverseMatrix, absolutePoint);
    return {p.x - top.scrollOffset.x - top.physicalRect.x, p.y - top.scrollOffset.y - top.physicalRect.y};
}

Rectf UnclipRect(const GUIClipState& state, const Rectf& absoluteRect)
{
    // Only the corner is transformed; width and height pass through unchanged.
    const Vector2f p = Unclip(state, Vector2f(absoluteRect.x, absoluteRect.y));
    return {p.x, p.y, absoluteRect.width, absoluteRect.height};
}

void Clear(GUIClipState& state)
{
    state.entries.clear();
}

float GetTopScale(const GUIClipState& state)
{
    return state.entries.empty() ? 1.0f : state.entries.back().scale;
}

Matrix4x4f ComputeClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    m.MakeIdentity();
    const float infinity = std::numeric_limits<float>::infinity();
    // Maps the rectangle onto 0.0625 to 0.9375 on each axis: with x = 100 and width 200, 100 gives
    // 0.0625 and 300 gives 0.9375.
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetClipTextureRect(const Rectf& rect)
{
    // Without a device there is nothing to set, and callers need not check for one.
    if (!IsGfxDeviceCreated())
        return;
    GetGfxDevice().SetBuiltinMatrixParam(kClipTextureMatrixIndex, ComputeClipTextureMatrix(rect));
}
} // namespace GUIClip
