/*
 * Declares the scaler, its three choices of mode, and the settings each mode reads. The setters
 * only store a value, some after limiting it; the canvas changes when Update next runs Handle.
 * Handle and its four handlers are virtual, so a derived class can replace one way of scaling and
 * keep the rest. A replacement should still write through SetScaleFactor and
 * SetReferencePixelsPerUnit, which keep the cached values in step with the canvas.
 */
#pragma once
// Sets a root canvas's scale factor and reference pixels per unit every
// frame so that UI designed for one resolution or physical size keeps its
// proportions on any screen; the canvas is written only on change.

#include "core/math/Vector.h"
#include "ui-library/events/UIComponentBase.h"
#include "ui/Canvas.h"

namespace OrvexEngine::UI
{
enum class CanvasScaleMode : int32_t
{
    ConstantPixels = 0,
    ScaleWithScreen = 1,
    ConstantPhysical = 2,
};
ZALTRO_DECLARE_ENUM(CanvasScaleMode)

enum class ScreenFitRule : int32_t
{
    BlendWidthHeight = 0,
    UseSmallerRatio = 1,
    UseLargerRatio = 2,
};
ZALTRO_DECLARE_ENUM(ScreenFitRule)

enum class PhysicalUnit : int32_t
{
    Centimetre = 0,
    Millimetre = 1,
    Inch = 2,
    Point = 3,
    Pica = 4,
};
ZALTRO_DECLARE_ENUM(PhysicalUnit)

class CanvasScaler : public EventSystems::UIComponentBase
{
    ZALTRO_DECLARE(CanvasScaler)
public:
    CanvasScaleMode scaleMode;
    float spritePixelsPerUnit;
    float constantScale;
    // HandleScaleWithScreen divides by both axes, so neither may be 0; SetDesignResolution sees to
    // that.
    Vector2 designResolution;
    ScreenFitRule screenMatch;
    float widthHeightBlend;
    PhysicalUnit unitOfMeasure;
    // Read only when the screen reports a dpi of 0.
    float fallbackDpi;
    float spriteDpi;
    float bitmapPixelsPerUnit;
    // Found in OnEnable and null before that; Handle checks for null, but the two write methods do
    // not.
    Ref<Canvas> scaledCanvas;
    // The last values sent to the canvas, kept so that an unchanged result costs no write. Nothing
    // but the constructor and the two write methods should set them.
    float lastScaleFactor;
    float lastReferencePixelsPerUnit;

    void ctor();

    CanvasScaleMode GetScaleMode() { return scaleMode; }
    void SetScaleMode(CanvasScaleMode v) { scaleMode = v; }
    float GetSpritePixelsPerUnit() { return spritePixelsPerUnit; }
    void SetSpritePixelsPerUnit(float v) { spritePixelsPerUnit = v; }
    float GetConstantScale() { return constantScale; }
    void SetConstantScale(float v);
    Vector2 GetDesignResolution() { return designResolution; }
    void SetDesignResolution(Vector2 v);
    ScreenFitRule GetScreenMatch() { return screenMatch; }
    void SetScreenMatch(ScreenFitRule v) { screenMatch = v; }
    float GetWidthHeightBlend() { return widthHeightBlend; }
    void SetWidthHeightBlend(float v) { widthHeightBlend = v; }
    PhysicalUnit GetUnitOfMeasure() { return unitOfMeasure; }
    void SetUnitOfMeasure(PhysicalUnit v) { unitOfMeasure = v; }
    float GetFallbackDpi() { return fallbackDpi; }
    void SetFallbackDpi(float v) { fallbackDpi = v; }
    float GetSpriteDpi() { return spriteDpi; }
    void SetSpriteDpi(float v);
    float GetBitmapPixelsPerUnit() { return bitmapPixelsPerUnit; }
    void SetBitmapPixelsPerUnit(float v) { bitmapPixelsPerUnit = v; }

    void OnEnable() override;
    void OnDisable() override;
    // Recomputes everything on each call, which is how a resized screen or a changed setting is
    // noticed without any notification.
    virtual void Update() { Handle(); }
    virtual void Handle();
    virtual void HandleWorldCanvas();
    virtual void HandleConstantPixels();
    virtual void HandleScaleWithScreen();
    virtual void HandleConstantPhysical();
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
};
} // namespace OrvexEngine::UI
