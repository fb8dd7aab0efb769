/*
 * Applies the chosen game speed, marks its button and hides the panel after a wait. Activation and
 * each choice both refresh the markers and restart the one hide timer.
 */
#include "game/scene/GameSpeedSelector.h"

#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "game/core/GameState.h"
#include "game/scene/GameSystem.h"
#include "ui-library/text/MeshEffects.h"
#include "zaltro/register.h"

void GameSpeedSelector::Setup()
{
    RefreshButtons();
    StopAllCoroutines();
    StartCoroutine(Routine1().AsEnumerator());
}

// Index 2 sets the time scale to 3.0 and `gameSpeed` to 3; the stored copy is what resuming from
// pause restores. The old timer is stopped first, or it would hide the panel too early.
void GameSpeedSelector::SetSpeed(int32_t index)
{
    OrvexEngine::Time::set_timeScale(float(index + 1));
    GameState::gameSystem->gameSpeed = index + 1;
    RefreshButtons();
    StopAllCoroutines();
    StartCoroutine(Routine1().AsEnumerator());
}

void GameSpeedSelector::RefreshButtons()
{
    // Paused with `gameSpeed` 2, the scale 0 gives k = -1, which is replaced by 1, so the second
    // button is marked.
    int32_t k = int32_t(OrvexEngine::Time::get_timeScale()) - 1;
    // The pause menu, from which the panel opens, holds time at 0: the
    // running speed is then the one it keeps to restore on resuming.
    if (k < 0 && GameState::gameSystem != nullptr)
        k = GameState::gameSystem->gameSpeed - 1;
    for (int32_t i = 0; i < speedButtons->Count(); ++i)
        if (Ref<OrvexEngine::UI::UIOutline> marker = (*speedButtons)[i]->GetComponent<OrvexEngine::UI::UIOutline>();
            OrvexEngine::Object::IsAlive(marker))
            marker->set_enabled(i == k);
}

zaltro::Iterator GameSpeedSelector::Routine1()
{
    // The wait follows the time scale: at speed 3 it lasts about 1.7 real seconds, and at scale 0
    // it stands still.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kHideSeconds);
    get_gameObject()->SetActive(false);
}

ZALTRO_CLASS(GameSpeedSelector, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("speedButtons", &GameSpeedSelector::speedButtons);
    c.Method<&GameSpeedSelector::Setup>("OnEnable").Private();
    c.Method<&GameSpeedSelector::SetSpeed>("SetSpeed");
    c.Method<&GameSpeedSelector::RefreshButtons>("RefreshButtons");
    c.Method<&GameSpeedSelector::Routine1>("Routine1");
}
