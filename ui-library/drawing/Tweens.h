#pragma once
// Timed colour and float interpolations. The records hold no reference to
// what they animate: each interpolated value goes to the record's event, and
// the owner decides what it changes. They run as one coroutine per owner
// through the scripting API's tween runner.

#include <algorithm>

#include "core/events/Events.h"
#include "core/math/Color.h"

namespace OrvexEngine::UI
{
class ColorTweenEvent : public Events::OrvexEvent<Color>
{
    ZALTRO_DECLARE(ColorTweenEvent)
public:
    void ctor() { Events::OrvexEvent<Color>::ctor(); }
};

class FloatTweenEvent : public Events::OrvexEvent<float>
{
    ZALTRO_DECLARE(FloatTweenEvent)
public:
    void ctor() { Events::OrvexEvent<float>::ctor(); }
};

enum class ColorTweenChannels : int32_t
{
    AllChannels = 0,
    ColourOnly = 1,
    AlphaOnly = 2,
};
ZALTRO_DECLARE_ENUM(ColorTweenChannels)

struct ColorTween
{
    ZALTRO_DECLARE(ColorTween)
    Ref<ColorTweenEvent> m_Target;
    Color startColor;
    Color targetColor;
    ColorTweenChannels channelMode;
    float duration;
    bool ignoreTimeScale;

    bool HasTarget() const { return m_Target.get() != nullptr; }
    float GetDuration() const { return duration; }
    bool GetIgnoreTimeScale() const { return ignoreTimeScale; }
    void AddListener(Ref<Events::ActionCallback<Color>> callback);
    void TweenValue(float progress);

    // The runner's names for the same operations.
    bool HasValidTarget() const { return HasTarget(); }
    void ApplyProgress(float progress) { TweenValue(progress); }
};

struct FloatTween
{
    ZALTRO_DECLARE(FloatTween)
    Ref<FloatTweenEvent> m_Target;
    float startValue;
    float targetValue;
    float duration;
    bool ignoreTimeScale;

    bool HasTarget() const { return m_Target.get() != nullptr; }
    float GetDuration() const { return duration; }
    bool GetIgnoreTimeScale() const { return ignoreTimeScale; }
    void AddListener(Ref<Events::ActionCallback<float>> callback);
    void TweenValue(float progress);

    bool HasValidTarget() const { return HasTarget(); }
    void ApplyProgress(float progress) { TweenValue(progress); }
};

// The tints of a selectable in each state, their multiplier and the fade time.
struct SelectableColors
{
    ZALTRO_DECLARE(SelectableColors)
    Color normalTint;
    Color highlightTint;
    Color pressedTint;
    Color disabledTint;
    float tintMultiplier;
    float fadeSeconds;

    static SelectableColors Default();
    // Tints by the engine's colour equality, the two numbers exactly.
    bool Equals(const SelectableColors& other) const;
    bool operator==(const SelectableColors& other) const { return Equals(other); }
    bool operator!=(const SelectableColors& other) const { return !Equals(other); }
};
static_assert(sizeof(SelectableColors) == 72, "the colour set is 72 bytes");
} // namespace OrvexEngine::UI
