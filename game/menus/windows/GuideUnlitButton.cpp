#include "game/menus/windows/GuideUnlitButton.h"

#include "game/core/GameState.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "game/story/StorySeam.h"
#include "ui-library/controls/Button.h"
#include "zaltro/register.h"

void GuideUnlitButton::HandleClick(Ref<OrvexEngine::EventSystems::PointerEventRecord> record)
{
    if (record->pointerButton != OrvexEngine::EventSystems::PointerButton::Left)
        return;
    Ref<OrvexEngine::UI::UIButton> button = GetComponent<OrvexEngine::UI::UIButton>();
    if (button == nullptr || button->GetInteractable() || GuidePager::SwitchedOff())
        return;
    Ref<GameSystem> system = GameState::gameSystem;
    if (!OrvexEngine::Object::IsAlive(system) || !system->GuideBandShown() ||
        !OrvexEngine::Object::IsAlive(system->popupWindow))
        return;
    system->popupWindow->ShowNotice(GameState::TextPart(TextIds::kTopLevel, TextIds::kGuideNotLitYet));
}

ZALTRO_CLASS(GuideUnlitButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<OrvexEngine::EventSystems::ClickListener>();
}
