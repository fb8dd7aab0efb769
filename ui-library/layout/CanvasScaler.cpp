/*
 * Turns the scaler's settings and the current screen into two numbers, a scale factor and a
 * reference pixels per unit, and puts them on the root canvas. OnEnable looks up the canvas and
 * runs Handle at once, and Update repeats that. Handle picks one of four handlers, and each of
 * them ends in SetScaleFactor and SetReferencePixelsPerUnit, the only places that write to the
 * canvas. Both compare with the value they wrote last, so the canvas and the two cached values
 * have to stay in step.
 */
#include "ui-library/layout/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "core/app/Application.h"
#include "core/app/RenderPipeline.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "graphics/Camera.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void CanvasScaler::ctor()
{
    scaleMode = CanvasScaleMode::ConstantPixels;
    spritePixelsPerUnit = 100;
    constantScale = 1;
    designResolution = Vector2{800, 600};
    screenMatch = ScreenFitRule::BlendWidthHeight;
    widthHeightBlend = 0;
    unitOfMeasure = PhysicalUnit::Point;
    fallbackDpi = 96;
    spriteDpi = 96;
    bitmapPixelsPerUnit = 1;
    // The cached pair starts at 1 and 100, the same values OnDisable restores. If the first
    // computed values equal them, nothing is written to the canvas.
    lastScaleFactor = 1;
    lastReferencePixelsPerUnit = 100;
    UIComponentBase::ctor();
}

void CanvasScaler::SetConstantScale(float v)
{
    // The floor keeps the scale factor above zero: 0 or a negative input becomes 0.01. It is
    // applied only in this setter, not where the field is read.
    constantScale = std::max(0.01f, v);
}

void CanvasScaler::SetSpriteDpi(float v)
{
    // spriteDpi is a divisor in HandleConstantPhysical, so it is held at 1 or more.
    spriteDpi = std::max(1.0f, v);
}

void CanvasScaler::SetDesignResolution(Vector2 v)
{
    // A zero design size would divide by zero: keep each axis a hair away.
    auto away = [](float x) { return (x > -0.00001f && x < 0.00001f) ? (x < 0 ? -0.00001f : 0.00001f) : x; };
    // Only values within 0.00001 of zero are moved, and the sign is kept; exactly 0 becomes
    // 0.00001, while 800 passes unchanged.
    designResolution = Vector2{away(v.x), away(v.y)};
}

void CanvasScaler::OnEnable()
{
    UIComponentBase::OnEnable();
    // The canvas must be fetched before Handle, which returns without doing anything while
    // scaledCanvas is null.
    scaledCanvas = GetComponent<Canvas>();
    Handle();
}

void CanvasScaler::OnDisable()
{
    // Going through the two setters also resets the cached pair, so after a later OnEnable any
    // computed value other than 1 or 100 is written again.
    SetScaleFactor(1);
    SetReferencePixelsPerUnit(100);
    UIComponentBase::OnDisable();
}

void CanvasScaler::Handle()
{
    // A nested canvas is left alone; only a root canvas gets a scale from here.
    if (scaledCanvas == nullptr || !scaledCanvas->get_isRootCanvas())
        return;
    // This test comes before the switch, so scaleMode has no influence on a canvas in this render
    // mode.
    if (scaledCanvas->get_renderMode() == 2)
    {
        HandleWorldCanvas();
        return;
    }
    switch (scaleMode)
    {
    case CanvasScaleMode::ConstantPixels:
        HandleConstantPixels();
        break;
    case CanvasScaleMode::ScaleWithScreen:
        HandleScaleWithScreen();
        break;
    case CanvasScaleMode::ConstantPhysical:
        HandleConstantPhysical();
        break;
    default:
        break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    // The bitmap density takes the place of the scale factor here; screen size and dpi play no
    // part.
    SetScaleFactor(bitmapPixelsPerUnit);
    SetReferencePixelsPerUnit(spritePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixels()
{
    SetScaleFactor(constantScale);
    SetReferencePixelsPerUnit(spritePixelsPerUnit);
}

void CanvasScaler::HandleScaleWithScreen()
{
    float w = float(Screen::get_width()), h = float(Screen::get_height());
    const int32_t d = scaledCanvas->get_targetDisplay();
    Ref<zaltro::Array<Ref<Display>>> displays = Display::get_displays();
    // Display 0 keeps the Screen size read above, and so does an index outside the list. Only a
    // further display that is present supplies its own rendering size.
    if (d > 0 && displays != nullptr && d < displays->get_Length())
    {
        Ref<Display> display = displays->Data()[d];
        w = float(display->get_renderingWidth());
        h = float(display->get_renderingHeight());
    }
    // Each ratio says how much larger the screen is than the design: 1600 by 900 against 800 by
    // 600 gives 2 and 1.5.
    const float rx = w / designResolution.x, ry = h / designResolution.y;
    float scale = 0;
    switch (screenMatch)
    {
    case ScreenFitRule::BlendWidthHeight:
    {
        // The setter stores the blend unchecked, so it is limited here; 0 follows the width alone
        // and 1 the height alone.
        const float t = std::clamp(widthHeightBlend, 0.0f, 1.0f);
        // Blending in log space makes doubling and halving cancel out. With ratios 2 and 0.5 and a
        // blend of 0.5, the logs 1 and -1 average to 0 and the scale is 1, where a plain average
        // would give 1.25.
        const float lx = std::log2(rx), ly = std::log2(ry);
        scale = std::pow(2.0f, lx + (ly - lx) * t);
        break;
    }
    case ScreenFitRule::UseSmallerRatio:
        // The smaller ratio leaves the canvas at least as large as the design on both axes: ratios
        // 2 and 1.5 give 1.5, so 1600 by 900 pixels become about 1067 by 600 units.
        scale = std::min(rx, ry);
        break;
    case ScreenFitRule::UseLargerRatio:
        // The larger ratio leaves the canvas no larger than the design on either axis: the same
        // screen gives 2, and 800 by 450 units, so part of the design height does not fit.
        scale = std::max(rx, ry);
        break;
    default:
        break;
    }
    SetScaleFactor(scale);
    SetReferencePixelsPerUnit(spritePixelsPerUnit);
}

void CanvasScaler::HandleConstantPhysical()
{
    float dpi = Screen::get_dpi();
    // A dpi of 0 stands for an unknown screen density; using it as it is would make the scale
    // factor 0.
    if (dpi == 0)
        dpi = fallbackDpi;
    float unitsPerInch = 1;
    switch (unitOfMeasure)
    {
    case PhysicalUnit::Centimetre:
        unitsPerInch = 2.54f;
        break;
    case PhysicalUnit::Millimetre:
        unitsPerInch = 25.4f;
        break;
    case PhysicalUnit::Inch:
        unitsPerInch = 1;
        break;
    case PhysicalUnit::Point:
        unitsPerInch = 72;
        break;
    case PhysicalUnit::Pica:
        unitsPerInch = 6;
        break;
    default:
        break;
    }
    // Pixels per inch over units per inch gives pixels per unit: at 96 dpi with points, 96 / 72 is
    // about 1.33.
    SetScaleFactor(dpi / unitsPerInch);
    // Adjusts sprites to the chosen unit. With the defaults and points, 100 * 72 / 96 is 75, so a
    // sprite set to 100 pixels per unit covers 0.75 units per pixel, and 96 of its pixels make 72
    // points, one inch.
    SetReferencePixelsPerUnit(spritePixelsPerUnit * unitsPerInch / spriteDpi);
}

void CanvasScaler::SetScaleFactor(float value)
{
    // The comparison is with the last value written here, not with the canvas. If other code
    // changes the canvas's scale, that change stays until the computed value differs from the
    // cached one.
    if (value == lastScaleFactor)
        return;
    scaledCanvas->set_scaleFactor(value);
    lastScaleFactor = value;
}

void CanvasScaler::SetReferencePixelsPerUnit(float value)
{
    if (value == lastReferencePixelsPerUnit)
        return;
    scaledCanvas->set_referencePixelsPerUnit(value);
    lastReferencePixelsPerUnit = value;
}

ZALTRO_ENUM(CanvasScaleMode, "OrvexEngine.UI", "CanvasScaleMode", "OrvexEngine.UI.dll")
{
    c.Value("ConstantPixels", 0);
    c.Value("ScaleWithScreen", 1);
    c.Value("ConstantPhysical", 2);
}
ZALTRO_ENUM(ScreenFitRule, "OrvexEngine.UI", "ScreenFitRule", "OrvexEngine.UI.dll")
{
    c.Value("BlendWidthHeight", 0);
    c.Value("UseSmallerRatio", 1);
    c.Value("UseLargerRatio", 2);
}
ZALTRO_ENUM(PhysicalUnit, "OrvexEngine.UI", "PhysicalUnit", "OrvexEngine.UI.dll")
{
    c.Value("Centimetre", 0);
    c.Value("Millimetre", 1);
    c.Value("Inch", 2);
    c.Value("Point", 3);
    c.Value("Pica", 4);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(CanvasScaler, "OrvexEngine.UI", "CanvasScaler", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    // OnEnable looks for the Canvas on the same object, which this requirement states in the class
    // record.
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::Canvas::StaticClass());
    c.Attr<OrvexEngine::AddComponentMenu>("Layout/Canvas Scaler", 101);
    using T = CanvasScaler;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Field("scaleMode", &T::scaleMode)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("Determines how UI elements in the Canvas are scaled.");
    c.Field("spritePixelsPerUnit", &T::spritePixelsPerUnit)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("If a sprite has this 'Pixels Per Unit' setting, then one pixel "
                                                      "in the sprite will cover one unit in the UI.");
    c.Field("constantScale", &T::constantScale)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("Scales all UI elements in the Canvas by this factor.");
    c.Field("designResolution", &T::designResolution)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>(
            "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled "
            "up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match "
            "Mode.");
    c.Field("screenMatch", &T::screenMatch)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("A mode used to scale the canvas area if the aspect ratio of the "
                                                      "current resolution doesn't fit the reference resolution.");
    c.Field("widthHeightBlend", &T::widthHeightBlend)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>(
            "Determines if the scaling is using the width or height as reference, or a mix in between.");
    c.Field("unitOfMeasure", &T::unitOfMeasure)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("The physical unit to specify positions and sizes in.");
    c.Field("fallbackDpi", &T::fallbackDpi)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>("The DPI to assume if the screen DPI is not known.");
    c.Field("spriteDpi", &T::spriteDpi)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>(
            "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference "
            "Pixels Per Unit' setting.");
    c.Field("bitmapPixelsPerUnit", &T::bitmapPixelsPerUnit)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::InspectorTooltipAttribute>(
            "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    // These three have no SerializeField: OnEnable finds the canvas anew, and the cached pair
    // starts from the constructor's values.
    c.Field("scaledCanvas", &T::scaledCanvas).Private();
    c.Field("lastScaleFactor", &T::lastScaleFactor).Private();
    c.Field("lastReferencePixelsPerUnit", &T::lastReferencePixelsPerUnit).Private();
    c.Method<&T::Update>("Update");
    c.Ctor<&T::ctor>();
}
