#pragma once
// The clickable control: a selectable that runs its click listeners when it
// is clicked with the left pointer button or submitted.

#include "core/events/Events.h"
#include "ui-library/controls/Selectable.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class ButtonClickEvent : public Events::OrvexEvent<>
{
    ZALTRO_DECLARE(ButtonClickEvent)
public:
    void ctor() { Events::OrvexEvent<>::ctor(); }
};

class UIButton : public UISelectable, public EventSystems::ClickListener, public EventSystems::SubmitListener
{
    ZALTRO_DECLARE(UIButton)
public:
    Ref<ButtonClickEvent> onClick;

    void ctor();
    Ref<ButtonClickEvent> GetOnClick() { return onClick; }
    void SetOnClick(Ref<ButtonClickEvent> v) { onClick = v; }
    void Press();
    void HandleClick(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleSubmit(Ref<EventSystems::EventDataBase> record) override;
    // The submit flash: shows Pressed for one fade duration of real time.
    zaltro::Iterator SubmitFlash();
};
} // namespace OrvexEngine::UI
