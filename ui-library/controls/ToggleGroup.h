#pragma once
// Makes its member toggles mutually exclusive: at most one is on, and unless
// all may be off, one stays on once any has been switched on.

#include "ui-library/controls/Toggle.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIToggleGroup : public EventSystems::UIComponentBase
{
    ZALTRO_DECLARE(UIToggleGroup)
public:
    using ToggleList = System::Collections::Generic::List<Ref<UIToggle>>;

    bool allowAllOff;
    Ref<ToggleList> members;

    void ctor();
    bool GetAllowAllOff() { return allowAllOff; }
    void SetAllowAllOff(bool value) { allowAllOff = value; }

    void Register(Ref<UIToggle> toggle);
    void Unregister(Ref<UIToggle> toggle);
    // Raises an argument error unless the toggle is a live member.
    void CheckMember(Ref<UIToggle> toggle);
    // Turns every other member off.
    void NotifySwitchedOn(Ref<UIToggle> toggle);
    bool AnyOn();
    // The members that are on, in member order, read as the sequence is walked.
    zaltro::Iterator ActiveToggles();
    // Every member off, even when the group keeps one on.
    void SwitchAllOff();
};
} // namespace OrvexEngine::UI
