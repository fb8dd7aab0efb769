#pragma once
// The on/off control: a selectable whose click or submit flips a boolean,
// shows it by fading a check drawable in or out, and reports every change.
// In a toggle group at most one member is on.

#include "core/events/Events.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/drawing/UIRebuildQueue.h"

namespace OrvexEngine::UI
{
class UIToggleGroup;

enum class CheckEffect : int32_t
{
    NoEffect = 0,   // the check drawable switches at once
    FadeEffect = 1, // it fades over a tenth of a second
};
ZALTRO_DECLARE_ENUM(CheckEffect)

class ToggleValueEvent : public Events::OrvexEvent<bool>
{
    ZALTRO_DECLARE(ToggleValueEvent)
public:
    void ctor() { Events::OrvexEvent<bool>::ctor(); }
};

class UIToggle : public UISelectable,
                 public EventSystems::ClickListener,
                 public EventSystems::SubmitListener,
                 public RebuildableElement
{
    ZALTRO_DECLARE(UIToggle)
public:
    static constexpr float kFadeSeconds = 0.1f;

    CheckEffect checkEffect;
    Ref<UIDrawable> checkGraphic;
    Ref<UIToggleGroup> owningGroup;
    Ref<ToggleValueEvent> valueChanged;
    bool switchedOn;

    void ctor();

    Ref<UIToggleGroup> GetGroup() { return owningGroup; }
    void SetGroup(Ref<UIToggleGroup> group);
    void ChangeGroup(Ref<UIToggleGroup> newGroup, bool store);
    bool IsOn() { return switchedOn; }
    void SetIsOn(bool value) { Set(value, true); }
    void Set(bool value, bool notify);
    void PlayEffect(bool instant);
    void Flip();
    Ref<ToggleValueEvent> GetValueChanged() { return valueChanged; }

    void HandleClick(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleSubmit(Ref<EventSystems::EventDataBase> record) override;

    // It never queues itself; the stages do nothing.
    void PerformStage(RebuildStage) override {}
    void LayoutPassDone() override {}
    void GraphicPassDone() override {}
    Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyedElement() override { return IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayEffect(true); }
    void OnDidApplyAnimationProperties() override;
};
} // namespace OrvexEngine::UI
