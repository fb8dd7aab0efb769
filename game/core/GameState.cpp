#include "game/core/GameState.h"

#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "zaltro/register.h"

namespace
{
// Group bounds of the 1130 item kinds (see data/master/README.md): materials,
// consumables, weapons of two hands' kinds, guards, accessories, specials.
constexpr int32_t kIdBounds[15] = {0, 1, 60, 120, 300, 420, 540, 660, 800, 850, 900, 950, 1000, 1060, 1130};
constexpr const char* kKindNames[7] = {"ember", "tide", "gale", "stone", "dawn", "dusk", "plain"};
} // namespace

void GameState::InitStatics()
{
    kindNames = zaltro::Array<Ref<System::String>>::New(7);
    for (int32_t i = 0; i < 7; ++i)
        kindNames->Data()[i] = System::String::FromUtf8(kKindNames[i]);
    idBounds = zaltro::Array<int32_t>::New(15);
    for (int32_t i = 0; i < 15; ++i)
        idBounds->Data()[i] = kIdBounds[i];
}

Ref<zaltro::Array<int32_t>> GameState::IdBounds()
{
    if (!idBounds.get())
        InitStatics();
    return idBounds;
}

Ref<zaltro::Array<Ref<System::String>>> GameState::KindNames()
{
    if (!kindNames.get())
        InitStatics();
    return kindNames;
}

ZALTRO_CLASS(GameState, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("initialised", &GameState::initialised);
    c.StaticField("masterData", &GameState::masterData);
    c.StaticField("saveSlot", &GameState::saveSlot);
    c.StaticField("languageIndex", &GameState::languageIndex);
    c.StaticField("kindNames", &GameState::kindNames);
    c.StaticField("idBounds", &GameState::idBounds);
}
