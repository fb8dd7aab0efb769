/*
 * Keeps a list of toggles and switches the others off when one of them reports that it is on.
 * Toggles enter and leave through Register and Unregister. NotifySwitchedOn checks membership and
 * then works through the list, while AnyOn and ActiveToggles read the toggles' own state, as the
 * group stores no record of which is on.
 */
#include "ui-library/controls/ToggleGroup.h"

#include "System/Exception.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void UIToggleGroup::ctor()
{
    allowAllOff = false;
    members = zaltro::New<ToggleList>();
    UIComponentBase::ctor();
}

void UIToggleGroup::Register(Ref<UIToggle> toggle)
{
    if (!members->Contains(toggle))
        members->Add(toggle);
}

void UIToggleGroup::Unregister(Ref<UIToggle> toggle)
{
    if (members->Contains(toggle))
        members->Remove(toggle);
}

void UIToggleGroup::CheckMember(Ref<UIToggle> toggle)
{
    if (toggle == nullptr || !members->Contains(toggle))
    {
        // The raw pointer is tested because ToString needs an actual object to call.
        const std::string what = toggle.get() == nullptr ? std::string("null") : toggle->ToString()->ToUtf8();
        zaltro::Throw<System::ArgumentException>(
            zaltro::Utf8ToUtf16("Toggle " + what + " is not part of ToggleGroup " + ToString()->ToUtf8()));
    }
}

void UIToggleGroup::NotifySwitchedOn(Ref<UIToggle> toggle)
{
    // Throws for a non-member before any toggle is changed.
    CheckMember(toggle);
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        Ref<UIToggle> other = members->get_Item(i);
        if (other == toggle)
            continue;
        other->SetIsOn(false);
    }
}

bool UIToggleGroup::AnyOn()
{
    for (int32_t i = 0; i < members->get_Count(); ++i)
        if (members->get_Item(i)->switchedOn)
            return true;
    return false;
}

zaltro::Iterator UIToggleGroup::ActiveToggles()
{
    // Count and items are read again after each yield, so a toggle appended mid-walk is still
    // reached.
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        Ref<UIToggle> t = members->get_Item(i);
        if (t->switchedOn)
            co_yield t;
    }
}

void UIToggleGroup::SwitchAllOff()
{
    // The flag is true while the loop runs, so a toggle that consults the group finds that none
    // has to stay on; the old value returns afterwards.
    const bool kept = allowAllOff;
    allowAllOff = true;
    for (int32_t i = 0; i < members->get_Count(); ++i)
        members->get_Item(i)->SetIsOn(false);
    allowAllOff = kept;
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(UIToggleGroup, "OrvexEngine.UI", "UIToggleGroup", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Toggle Group");
    using T = UIToggleGroup;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Field("allowAllOff", &T::allowAllOff).Private().Attr<SerializeField>();
    c.Field("members", &T::members).Private();
    c.Ctor<&T::ctor>();
}
