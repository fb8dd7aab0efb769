/*
 * Keeps a boolean, its check graphic and its group membership in agreement. Click and submit meet
 * in Flip, which goes on to Set; there the group may overrule the request before the fade starts
 * and listeners are told. ChangeGroup handles joining and leaving, and enable and disable reuse it
 * without touching the stored group. After an animation step the graphic's alpha serves as the
 * record of the previous state, and any difference is replayed through Set.
 */
#include "ui-library/controls/Toggle.h"

#include <algorithm>
#include <cmath>

#include "core/app/RenderPipeline.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/controls/ToggleGroup.h"
#include "ui-library/controls/ValueMarker.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
using EventSystems::PointerButton;

void UIToggle::ctor()
{
    checkEffect = CheckEffect::FadeEffect;
    valueChanged = zaltro::New<ToggleValueEvent>();
    UISelectable::ctor();
}

void UIToggle::SetGroup(Ref<UIToggleGroup> group)
{
    // The group is settled first because joining can change toggle states; the check then jumps to
    // the result without a fade.
    ChangeGroup(group, true);
    PlayEffect(true);
}

void UIToggle::ChangeGroup(Ref<UIToggleGroup> newGroup, bool store)
{
    // Kept because owningGroup may be overwritten below, while the later test must tell a new
    // group from a rejoined one.
    Ref<UIToggleGroup> old = owningGroup;
    if (owningGroup != nullptr)
        owningGroup->Unregister(Ref<UIToggle>(this));
    if (store)
        owningGroup = newGroup;
    // An inactive toggle only stores its group; OnEnable registers it later.
    const bool active = IsActive();
    if (newGroup != nullptr && active)
        newGroup->Register(Ref<UIToggle>(this));
    // Joining a different group while on switches that group's others off.
    if (newGroup != nullptr && newGroup != old && switchedOn && active)
        newGroup->NotifySwitchedOn(Ref<UIToggle>(this));
}

void UIToggle::Set(bool value, bool notify)
{
    // Setting the current state again does nothing: no group call, no fade, no event.
    if (switchedOn == value)
        return;
    // Stored before the group is asked. Turning off the only member that is on, with allowAllOff
    // false, finds AnyOn false and puts the state back to true.
    switchedOn = value;
    if (owningGroup != nullptr && IsActive())
    {
        // The last member on stays on unless the group allows all off.
        if (switchedOn || (!owningGroup->AnyOn() && !owningGroup->allowAllOff))
        {
            switchedOn = true;
            owningGroup->NotifySwitchedOn(Ref<UIToggle>(this));
        }
    }
    PlayEffect(checkEffect == CheckEffect::NoEffect);
    if (notify)
    {
        AddValueMarker("Toggle.value", Ref<OrvexEngine::Object>(this));
        // Passes the final state, not the requested one, so a refused switch-off reports true.
        valueChanged->Invoke(switchedOn);
    }
}

void UIToggle::PlayEffect(bool instant)
{
    if (checkGraphic == nullptr)
        return;
    checkGraphic->FadeAlpha(switchedOn ? 1.0f : 0.0f, instant ? 0.0f : kFadeSeconds, true);
}

void UIToggle::Flip()
{
    if (!IsActive() || !AcceptsInput())
        return;
    SetIsOn(!switchedOn);
}

void UIToggle::HandleClick(Ref<EventSystems::PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    Flip();
}

void UIToggle::HandleSubmit(Ref<EventSystems::EventDataBase>)
{
    Flip();
}

void UIToggle::OnEnable()
{
    UISelectable::OnEnable();
    // Old and new group are the same here, so this registers again without NotifySwitchedOn.
    ChangeGroup(owningGroup, false);
    PlayEffect(true);
}

void UIToggle::OnDisable()
{
    // Leaves the group but remembers it for the next enable.
    ChangeGroup(nullptr, false);
    UISelectable::OnDisable();
}

void UIToggle::OnDidApplyAnimationProperties()
{
    if (checkGraphic != nullptr)
    {
        // An animation may have written the state or the check's colour
        // directly: the check's shown alpha decides, and the group rules,
        // the effect and the event follow it.
        const float alpha = checkGraphic->GetCanvasRenderer()->GetColor().a;
        // Tests for an alpha of practically zero: 0 means off, while a half-faded 0.5 counts as
        // on.
        const bool shownOn = !(std::fabs(alpha) < std::max(1e-6f * std::fabs(alpha), 1.17549435e-38f * 8.0f));
        const bool animated = switchedOn;
        if (animated != shownOn)
        {
            // Set returns at once when the state already matches, so the shown state is put back
            // first. If an animation wrote true while alpha is 0, this stores false and Set(true)
            // then runs in full.
            switchedOn = shownOn;
            Set(animated, true);
        }
    }
    UISelectable::OnDidApplyAnimationProperties();
}
} // namespace OrvexEngine::UI

namespace OrvexEngine::UI
{
ZALTRO_ENUM(CheckEffect, "OrvexEngine.UI", "CheckEffect", "OrvexEngine.UI.dll")
{
    c.Value("NoEffect", 0);
    c.Value("FadeEffect", 1);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(ToggleValueEvent, "OrvexEngine.UI", "ToggleValueEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<bool>>();
    c.Ctor<&ToggleValueEvent::ctor>();
}

ZALTRO_CLASS_NAMED(UIToggle, "OrvexEngine.UI", "UIToggle", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Toggle");
    using T = UIToggle;
    c.Base<UISelectable>();
    c.Implements<OrvexEngine::EventSystems::ClickListener>();
    c.Implements<OrvexEngine::EventSystems::SubmitListener>();
    c.Implements<RebuildableElement>();
    c.Field("checkEffect", &T::checkEffect).Attr<SerializeField>();
    c.Field("checkGraphic", &T::checkGraphic).Attr<SerializeField>();
    c.Field("owningGroup", &T::owningGroup).Private().Attr<SerializeField>();
    c.Field("valueChanged", &T::valueChanged).Attr<SerializeField>();
    // The former name lets data saved as m_IsActive still load into this field.
    c.Field("switchedOn", &T::switchedOn)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_IsActive")
        .Attr<OrvexEngine::InspectorTooltipAttribute>("Is the toggle currently on or off?");
    c.Ctor<&T::ctor>();
}
