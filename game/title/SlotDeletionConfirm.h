#pragma once
// SlotDeletionConfirm: the confirmation the save-slot panel opens before it
// deletes a slot: three texts, a confirm button that has the slot deleted
// and a cancel button; either hides the panel.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"

namespace OrvexEngine::UI
{
class UIText;
}
class CloudSaveSync;

class SlotDeletionConfirm final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SlotDeletionConfirm)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>> labels;
    int32_t slotIndex;
    Ref<CloudSaveSync> owner;

    void Show(int32_t slot, Ref<System::String> first, Ref<System::String> second, Ref<System::String> third);
    void Confirm();
    void ToggleView();
};
