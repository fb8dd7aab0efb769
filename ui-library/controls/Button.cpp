/*
 * Clicks and submits both end in Press, which invokes onClick only while the button is active and
 * accepts input. A submit also shows the Pressed look and starts a coroutine that later puts back
 * the look of the current state.
 */
#include "ui-library/controls/Button.h"

#include "core/app/Time.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/controls/ValueMarker.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void UIButton::ctor()
{
    onClick = zaltro::New<ButtonClickEvent>();
    UISelectable::ctor();
}

void UIButton::Press()
{
    if (!IsActive() || !AcceptsInput())
        return;
    AddValueMarker("Button.onClick", Ref<OrvexEngine::Object>(this));
    onClick->Invoke();
}

void UIButton::HandleClick(Ref<EventSystems::PointerEventRecord> record)
{
    if (record->pointerButton != EventSystems::PointerButton::Left)
        return;
    Press();
}

void UIButton::HandleSubmit(Ref<EventSystems::EventDataBase>)
{
    Press();
    // The listeners have just run and may have deactivated or disabled the button, so the state is
    // tested again before the flash starts.
    if (!IsActive() || !AcceptsInput())
        return;
    ApplyStateVisuals(SelectionVisualState::Pressed, false);
    StartCoroutine(SubmitFlash().AsEnumerator());
}

zaltro::Iterator UIButton::SubmitFlash()
{
    const float fadeTime = colors.fadeSeconds;
    float elapsed = 0;
    while (elapsed < fadeTime)
    {
        // Unscaled time lets the flash end even when game time is paused. With a fade of 0.1 s and
        // frames of 0.04 s it yields three times.
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // currentState is read here, not at the submit, so a change during the flash is respected.
    ApplyStateVisuals(currentState, false);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(ButtonClickEvent, "OrvexEngine.UI", "ButtonClickEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<>>();
    c.Ctor<&ButtonClickEvent::ctor>();
}

ZALTRO_CLASS_NAMED(UIButton, "OrvexEngine.UI", "UIButton", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Button", 30);
    using T = UIButton;
    c.Base<UISelectable>();
    c.Implements<OrvexEngine::EventSystems::ClickListener>();
    c.Implements<OrvexEngine::EventSystems::SubmitListener>();
    c.Field("onClick", &T::onClick).Private().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}
