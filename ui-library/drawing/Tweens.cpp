/*
 * Computes the values of colour and float tweens and supplies the default tints and equality of a
 * selectable's colour set. A listener is added first, which creates the record's event; each
 * TweenValue call then turns a progress into a value and sends it through that event. Without an
 * event the call does nothing. The records keep no elapsed time, so the caller must supply
 * progress as a fraction, not as seconds. The registrations at the end expose the types and their
 * fields to the runtime.
 */
#include "ui-library/drawing/Tweens.h"

#include "core/objects/MarkerAttributes.h"

#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// The engine's colour equality: the four-channel difference is tiny.
bool ColoursMatch(const Color& a, const Color& b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // The sum is compared without a square root, so the limit is on the squared distance: a lone
    // channel difference of 0.000005 gives 2.5e-11 and matches, while one 8-bit step, about
    // 0.0039, gives 1.5e-5 and does not.
    return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}
} // namespace

void ColorTween::AddListener(Ref<Events::ActionCallback<Color>> callback)
{
    // The event is created on the first listener and stored in this record alone, so a copy of the
    // record made earlier still has no target. Later listeners join the same event.
    if (m_Target.get() == nullptr)
        m_Target = zaltro::New<ColorTweenEvent>();
    m_Target->AddListener(callback);
}

void ColorTween::TweenValue(float progress)
{
    if (!HasTarget())
        return;
    // Progress past either end is held there, so a late last step lands on the target and does not
    // overshoot. From 0.2 to 1.0, a progress of 0.25 gives 0.4.
    const float p = std::clamp(progress, 0.0f, 1.0f);
    Color c{startColor.r + (targetColor.r - startColor.r) * p, startColor.g + (targetColor.g - startColor.g) * p,
            startColor.b + (targetColor.b - startColor.b) * p, startColor.a + (targetColor.a - startColor.a) * p};
    // The channels left out are reset to the start colour, not to whatever the animated object
    // shows now. Listeners still receive a full colour, so startColor must hold the right values
    // for those channels too.
    if (channelMode == ColorTweenChannels::ColourOnly)
        c.a = startColor.a;
    else if (channelMode == ColorTweenChannels::AlphaOnly)
    {
        c.r = startColor.r;
        c.g = startColor.g;
        c.b = startColor.b;
    }
    m_Target->Invoke(c);
}

void FloatTween::AddListener(Ref<Events::ActionCallback<float>> callback)
{
    if (m_Target.get() == nullptr)
        m_Target = zaltro::New<FloatTweenEvent>();
    m_Target->AddListener(callback);
}

void FloatTween::TweenValue(float progress)
{
    if (!HasTarget())
        return;
    // Clamped like the colour tween: from 10 to 20, progress 0.5 sends 15 and progress 1.5 sends
    // 20.
    m_Target->Invoke(startValue + (targetValue - startValue) * std::clamp(progress, 0.0f, 1.0f));
}

SelectableColors SelectableColors::Default()
{
    // Built from 8-bit colours.
    const float light = 245.0f / 255.0f, mid = 200.0f / 255.0f;
    // The values follow the field order: normal, highlight, pressed, disabled, multiplier, fade.
    // Disabled has the same grey as pressed, about 0.784, and differs by its alpha of about 0.502.
    return SelectableColors{
        {1, 1, 1, 1}, {light, light, light, 1}, {mid, mid, mid, 1}, {mid, mid, mid, 128.0f / 255.0f}, 1.0f, 0.1f};
}

bool SelectableColors::Equals(const SelectableColors& other) const
{
    return ColoursMatch(normalTint, other.normalTint) && ColoursMatch(highlightTint, other.highlightTint) &&
           ColoursMatch(pressedTint, other.pressedTint) && ColoursMatch(disabledTint, other.disabledTint) &&
           tintMultiplier == other.tintMultiplier && fadeSeconds == other.fadeSeconds;
}

ZALTRO_ENUM(ColorTweenChannels, "OrvexEngine.UI.CoroutineTween", "ColorTweenChannels", "OrvexEngine.UI.dll")
{
    // These numbers must stay equal to those of the C++ enum, as they are written out separately
    // here.
    c.Value("AllChannels", 0);
    c.Value("ColourOnly", 1);
    c.Value("AlphaOnly", 2);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(ColorTweenEvent, "OrvexEngine.UI.CoroutineTween", "ColorTweenEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<OrvexEngine::Color>>();
    c.Ctor<&ColorTweenEvent::ctor>();
}
ZALTRO_CLASS_NAMED(FloatTweenEvent, "OrvexEngine.UI.CoroutineTween", "FloatTweenEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<float>>();
    c.Ctor<&FloatTweenEvent::ctor>();
}
ZALTRO_VALUE(ColorTween, "OrvexEngine.UI.CoroutineTween", "ColorTween", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Target", &ColorTween::m_Target).Private();
    c.Field("startColor", &ColorTween::startColor).Private();
    c.Field("targetColor", &ColorTween::targetColor).Private();
    c.Field("channelMode", &ColorTween::channelMode).Private();
    c.Field("duration", &ColorTween::duration).Private();
    c.Field("ignoreTimeScale", &ColorTween::ignoreTimeScale).Private();
}
ZALTRO_VALUE(FloatTween, "OrvexEngine.UI.CoroutineTween", "FloatTween", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Target", &FloatTween::m_Target).Private();
    c.Field("startValue", &FloatTween::startValue).Private();
    c.Field("targetValue", &FloatTween::targetValue).Private();
    c.Field("duration", &FloatTween::duration).Private();
    c.Field("ignoreTimeScale", &FloatTween::ignoreTimeScale).Private();
}
ZALTRO_VALUE(SelectableColors, "OrvexEngine.UI", "SelectableColors", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using OrvexEngine::SerializeField;
    using OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    using T = SelectableColors;
    // The former name lets data saved under the older field name still load into this one;
    // dropping it would lose those saved tints.
    c.Field("normalTint", &T::normalTint)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("normalColor");
    // Two older names both lead to this field, so data saved under either one reaches the
    // highlight tint.
    c.Field("highlightTint", &T::highlightTint)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("highlightedColor")
        .Attr<FormerlySerializedAsAttribute>("m_SelectedColor");
    c.Field("pressedTint", &T::pressedTint)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("pressedColor");
    c.Field("disabledTint", &T::disabledTint)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("disabledColor");
    c.Field("tintMultiplier", &T::tintMultiplier).Private().Attr<SerializeField>();
    c.Field("fadeSeconds", &T::fadeSeconds)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("fadeDuration");
}
