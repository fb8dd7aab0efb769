#pragma once
// GameState: the game's process-wide static state. This is the part the data
// layer and the rules need: the master data, the current save slot, the
// language, the column-name stems of the older saves and the id bounds of the
// kind groups. Scene references join it with the scene set-up.

#include "zaltro/array.h"
#include "zaltro/string.h"

class MasterDataManager;
class SaveSlot;

class GameState final : public System::Object
{
    ZALTRO_DECLARE(GameState)

    static inline bool initialised;
    static inline Ref<MasterDataManager> masterData;
    static inline Ref<SaveSlot> saveSlot;
    static inline int32_t languageIndex;
    // Short names that the older save databases use as column-name stems.
    static inline Ref<zaltro::Array<Ref<System::String>>> kindNames;
    // Ascending kind-id bounds: entries k and k + 1 enclose the ids of group k.
    static inline Ref<zaltro::Array<int32_t>> idBounds;

    // Builds the constant tables; runs before the first use of a table.
    static void InitStatics();
    static Ref<zaltro::Array<int32_t>> IdBounds();
    static Ref<zaltro::Array<Ref<System::String>>> KindNames();
};
