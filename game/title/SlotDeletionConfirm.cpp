/*
 * Show stores the slot number and sets the texts; Confirm later hands that stored number to the
 * owner, so Show has to run before a confirmation.
 */
#include "game/title/SlotDeletionConfirm.h"

#include "core/objects/GameObject.h"
#include "game/title/CloudSaveSync.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

void SlotDeletionConfirm::Show(int32_t slot, Ref<System::String> first, Ref<System::String> second,
                               Ref<System::String> third)
{
    (*labels)[0]->SetText(first);
    (*labels)[1]->SetText(second);
    (*labels)[2]->SetText(third);
    slotIndex = slot;
}

void SlotDeletionConfirm::Confirm()
{
    owner->DeleteSlot(slotIndex);
    get_gameObject()->SetActive(false);
}

// Only hides, whatever the state was before; the stored slot number stays until the next Show.
void SlotDeletionConfirm::ToggleView()
{
    get_gameObject()->SetActive(false);
}

ZALTRO_CLASS(SlotDeletionConfirm, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("labels", &SlotDeletionConfirm::labels);
    c.Field("slotIndex", &SlotDeletionConfirm::slotIndex);
    c.Field("owner", &SlotDeletionConfirm::owner);
    c.Method<&SlotDeletionConfirm::Confirm>("Confirm");
    c.Method<&SlotDeletionConfirm::ToggleView>("ToggleView");
}
