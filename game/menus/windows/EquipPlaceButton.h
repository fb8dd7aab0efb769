#pragma once
// EquipPlaceButton: one of the five equipment places of the member status
// panel (0 main, 1 second hand, 2 to 4 further places): it opens the entry
// picker in the mode the place and the member's techniques call for, takes
// the entry out of the place, or shows the equipped entry in the entry
// detail panel.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"

class EquipPlaceButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EquipPlaceButton)
    int32_t place;

    void OpenChooser();
    void Remove();
    void ShowInfo();

    // The picker mode of a place for a member with these techniques.
    static int32_t PickerMode(int32_t place, const Ref<System::Collections::Generic::List<int32_t>>& techniques);
    // The band text of a technique id: 12 + i within band i, 346 from 500, else 0.
    static int32_t BandText(int32_t technique);
    // Kinds 801 to 849 and the kinds from B10 up to B11 show the variant forms.
    static bool IsVariantKind(int32_t kind);
};
