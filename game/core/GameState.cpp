#include "game/core/GameState.h"

#include "game/core/AchievementManager.h"
#include "game/core/GameSystem.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/gameplay/battle/BattlerFactory.h"
#include "game/gameplay/battle/BattlerTraitRules.h"
#include "game/gameplay/battle/GameFormula.h"
#include "game/presentation/windows/UIManager.h"
#include "zaltro/register.h"

namespace
{
// Group bounds of the 1130 item kinds (see data/master/README.md): materials,
// consumables, weapons of two hands' kinds, guards, accessories, specials.
constexpr int32_t kIdBounds[15] = {0, 1, 60, 120, 300, 420, 540, 660, 800, 850, 900, 950, 1000, 1060, 1130};
constexpr const char* kKindNames[7] = {"ember", "tide", "gale", "stone", "dawn", "dusk", "plain"};
constexpr float kKindColours[6][4] = {{255, 78, 69, 255}, {48, 137, 224, 255},  {150, 222, 118, 255},
                                      {154, 84, 0, 255},  {250, 252, 160, 255}, {175, 119, 249, 255}};
constexpr const char* kLanguageNames[4] = {"English", "Francais", "Deutsch", "Espanol"};
// The technique-id bands of the 528-row action table: techniques from 0,
// skills between entries 1 and 2, abilities from 401, traits from 437.
constexpr int32_t kParamTableA[6] = {0, 37, 401, 437, 501, 528};
// Position-kind weights of a run's roll before traits (kinds 0 to 5), then the
// number of positions of a run.
constexpr int32_t kParamTableB[7] = {40, 15, 15, 10, 10, 10, 10};
// Turn and timing limits of a run: turns before a duel is called off, the
// regeneration interval, the three boss positions, and the caps of stats 1 to 4.
constexpr int32_t kParamTableC[9] = {30, 3, 4, 7, 9, 999, 999, 999, 999};
constexpr int32_t kTripleA[3] = {3, 6, 9};
constexpr int32_t kTripleShared[3] = {2, 5, 8};

template <size_t N> Ref<zaltro::Array<int32_t>> IntsFrom(const int32_t (&data)[N])
{
    auto a = zaltro::Array<int32_t>::New(int32_t(N));
    for (size_t i = 0; i < N; ++i)
        a->Data()[i] = data[i];
    return a;
}
template <size_t N> Ref<zaltro::Array<Ref<System::String>>> TextsFrom(const char* const (&data)[N])
{
    auto a = zaltro::Array<Ref<System::String>>::New(int32_t(N));
    for (size_t i = 0; i < N; ++i)
        a->Data()[i] = System::String::FromUtf8(data[i]);
    return a;
}
} // namespace

void GameState::InitStatics()
{
    kindNames = TextsFrom(kKindNames);
    kindColours = zaltro::Array<OrvexEngine::Color>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        kindColours->Data()[i] = {kKindColours[i][0], kKindColours[i][1], kKindColours[i][2], kKindColours[i][3]};
    languageNames = TextsFrom(kLanguageNames);
    idBounds = IntsFrom(kIdBounds);
    paramTableA = IntsFrom(kParamTableA);
    paramTableB = IntsFrom(kParamTableB);
    paramTableC = IntsFrom(kParamTableC);
    tripleA = IntsFrom(kTripleA);
    tripleB = IntsFrom(kTripleShared);
    tripleC = IntsFrom(kTripleShared);
    tripleD = IntsFrom(kTripleShared);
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

Ref<zaltro::Array<Ref<System::String>>> GameState::LanguageNames()
{
    if (!languageNames.get())
        InitStatics();
    return languageNames;
}

Ref<zaltro::Array<OrvexEngine::Color>> GameState::KindColours()
{
    if (!kindColours.get())
        InitStatics();
    return kindColours;
}

void GameState::ResetForTests()
{
    initialised = dragMode = battleMode = menuCollapsed = false;
    masterData = nullptr;
    saveSlot = nullptr;
    formula = nullptr;
    assets = nullptr;
    gameSystem = nullptr;
    battlerFactory = nullptr;
    traitRules = nullptr;
    achievements = nullptr;
    storyPlayer = nullptr;
    soundPlayer = nullptr;
    uiManager = nullptr;
    languageIndex = 0;
    InitStatics();
}

ZALTRO_CLASS(GameState, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("initialised", &GameState::initialised);
    c.StaticField("dragMode", &GameState::dragMode);
    c.StaticField("battleMode", &GameState::battleMode);
    c.StaticField("menuCollapsed", &GameState::menuCollapsed);
    c.StaticField("masterData", &GameState::masterData);
    c.StaticField("saveSlot", &GameState::saveSlot);
    c.StaticField("formula", &GameState::formula);
    c.StaticField("assets", &GameState::assets);
    c.StaticField("gameSystem", &GameState::gameSystem);
    c.StaticField("battlerFactory", &GameState::battlerFactory);
    c.StaticField("traitRules", &GameState::traitRules);
    c.StaticField("achievements", &GameState::achievements);
    c.StaticField("storyPlayer", &GameState::storyPlayer);
    c.StaticField("soundPlayer", &GameState::soundPlayer);
    c.StaticField("uiManager", &GameState::uiManager);
    c.StaticField("languageIndex", &GameState::languageIndex);
    c.StaticField("kindNames", &GameState::kindNames);
    c.StaticField("kindColours", &GameState::kindColours);
    c.StaticField("languageNames", &GameState::languageNames);
    c.StaticField("idBounds", &GameState::idBounds);
    c.StaticField("paramTableA", &GameState::paramTableA);
    c.StaticField("paramTableB", &GameState::paramTableB);
    c.StaticField("paramTableC", &GameState::paramTableC);
    c.StaticField("tripleA", &GameState::tripleA);
    c.StaticField("tripleB", &GameState::tripleB);
    c.StaticField("tripleC", &GameState::tripleC);
    c.StaticField("tripleD", &GameState::tripleD);
}
