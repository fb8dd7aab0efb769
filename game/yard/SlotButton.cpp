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
    // A window open over the yard takes a tap beside it: the window closes,
    // and the building under the tap opens nothing under it.
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr && ui->windows != nullptr && !ui->NoWindowOpen())
    {
        ui->CloseTopWindow();
        return;
    }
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
