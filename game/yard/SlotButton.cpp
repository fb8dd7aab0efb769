#include "game/yard/SlotButton.h"

#include "game/core/GameState.h"
#include "game/menus/MenusSeam.h"
#include "game/yard/CharacterSpriteAnimator.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotGridController.h"
#include "zaltro/register.h"

void SlotButton::OnPressed()
{
    // The release of a carried worker over a workshop is its drop, not a
    // tap on that workshop.
    if (FieldDragController::CarryUnderWay())
        return;
    // The windows open over the yard close before the building under a tap
    // beside them answers it: what it opens never stands under a window.
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr && ui->windows != nullptr)
        for (int32_t left = ui->windows->Count(); left > 0 && !ui->NoWindowOpen(); --left)
            ui->CloseTopWindow();
    if (index >= 20)
    {
        if (OrvexEngine::Object::IsAlive(animator))
            animator->Restart();
    }
    else if (OrvexEngine::Object::IsAlive(slot))
        slot->OnTapped();
}

ZALTRO_CLASS(SlotButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("slot", &SlotButton::slot);
    c.Field("animator", &SlotButton::animator);
    c.Field("index", &SlotButton::index);
    c.Method<&SlotButton::OnPressed>("OnPressed");
}
