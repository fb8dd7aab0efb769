#pragma once
// The stack of nested GUI clip rectangles (the whole display, then windows and
// scroll areas) with the GUI matrix. While GUI code runs it rewrites the
// current event's mouse position and delta into the innermost clip's local
// coordinates and, on repaint, loads the projection and the clip-texture
// matrix that cut GUI drawing to the visible rectangle.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"

struct GUIClipEntry
{
    Rectf physicalRect;    // absolute GUI coordinates, already cut to the parent
    Vector2f scrollOffset; // as pushed, corrected by what was cut at the left and top
    Vector2f renderOffset; // accumulated: the parent's plus this entry's own
    float scale = 1.0f;    // of the current transform, set by Apply
};

struct GUIClipState
{
    GUIClipState();

    dynamic_array<GUIClipEntry> entries{kMemEditorGui};
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Matrix4x4f combinedMatrix;
    Matrix4x4f inverseCombinedMatrix;
    Vector2f absoluteMousePosition;
    Vector2f absoluteLastMousePosition;
    Rectf visibleRect;
    Rectf topLevelRect;
    int32_t mouseInClip = 0; // all bits set for true
    // The owning GUI state's pixels per point, which repaint projections use.
    float pixelsPerPoint = 1.0f;
};

namespace GUIClip
{
// The entry every event starts from: with it, local and absolute coordinates agree.
inline constexpr Rectf kTopLevelRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};
// Index of "orvex_GUIClipTextureMatrix" among the built-in matrices.
inline constexpr int32_t kClipTextureMatrixIndex = 14;

void BeginTopLevel(GUIClipState& state, InputEvent& event);
// `scrollOffset` receives the offset corrected for the part of the rectangle
// cut off at its parent's left and top.
void Push(GUIClipState& state, InputEvent& event, const Rectf& rect, Vector2f& scrollOffset,
          const Vector2f& renderOffset);
void Pop(GUIClipState& state, InputEvent& event);
void EndTopLevel(GUIClipState& state, InputEvent& event);
void SetMatrix(GUIClipState& state, InputEvent& event, const Matrix4x4f& matrix);
void Apply(GUIClipState& state, InputEvent& event, GUIClipEntry& top);
Vector2f Unclip(const GUIClipState& state, const Vector2f& absolutePoint);
// A rectangle's position unclipped like a point; its size is kept.
Rectf UnclipRect(const GUIClipState& state, const Rectf& absoluteRect);
// Empties the stack without the balance check (after an exception in GUI code).
void Clear(GUIClipState& state);
float GetTopScale(const GUIClipState& state);
// The matrix that maps `rect` onto texels 1/16..15/16 of the 16 x 16 clip
// texture; SetClipTextureRect stores it on the device.
Matrix4x4f ComputeClipTextureMatrix(const Rectf& rect);
void SetClipTextureRect(const Rectf& rect);
} // namespace GUIClip
