/*
 * Coroutines hand control round on one behaviour: the chatter routine renews itself until Restart
 * stops everything and plays the reaction, and the closing routine, reached from RestartIdle or
 * from the reaction itself, starts the chatter again. They draw through Show on the same sprite
 * renderer, so Restart and RestartIdle stop what is running before they start anything.
 */
#include "game/yard/CharacterSpriteAnimator.h"
#include "audio/Audio.h"

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/GameObject.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/Routines.h"
#include "game/story/StorySeam.h"
#include "zaltro/register.h"

using OrvexEngine::Random;
using OrvexEngine::WaitForSeconds;
using System::String;

// The index is not checked: the routines ask for 0 to 3, so frames needs at least four sprites.
void CharacterSpriteAnimator::Show(int32_t frame)
{
    get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite((*frames)[frame]);
}

void CharacterSpriteAnimator::Setup()
{
    StartCoroutine(ChatterRoutine().AsEnumerator());
}

void CharacterSpriteAnimator::Restart()
{
    if (!GameState::initialised)
        return;
    StopAllCoroutines();
    StartCoroutine(ReactionRoutine().AsEnumerator());
}

void CharacterSpriteAnimator::RestartIdle()
{
    StopAllCoroutines();
    StartCoroutine(CloseRoutine().AsEnumerator());
}

zaltro::Iterator CharacterSpriteAnimator::ChatterRoutine()
{
    co_yield zaltro::New<WaitForSeconds>(float(Random::RangeInteger(20, 100)));
    if (!StoryEventPlayer::EventPlaying() && SpeechBubble::YardUncovered() &&
        OrvexEngine::PlayerPrefs::GetInt(String::FromUtf8(PrefKeys::kToggleC)) == 1)
    {
        // No entries, a full store and anything between have a band of text ids each, bounded by
        // the first id of the next band. With a limit of 5, counts 0, 5 and 3 take the first,
        // second and third band.
        const int32_t n = SaveTables::EntryRows()->Count();
        const int32_t id = n == 0 ? Random::RangeInteger(TextIds::kChatterEmptyFirst, TextIds::kChatterFullFirst)
                           : n == SaveTables::PartyLimit()
                               ? Random::RangeInteger(TextIds::kChatterFullFirst, TextIds::kChatterInOrderFirst)
                               : Random::RangeInteger(TextIds::kChatterInOrderFirst, TextIds::kChatterEnd);
        get_gameObject()->GetComponent<SpeechBubble>()->Show(GameState::Text(id), true, 0.5f);
        // The mouth moves for 4 x 0.3 = 1.2 seconds, a little past the wait below. The next round
        // begins with a wait of at least 20 seconds, so two talks don't overlap.
        StartCoroutine(TalkRoutine().AsEnumerator());
        co_yield zaltro::New<WaitForSeconds>(1.0f);
    }
    StartAgain(this, [this] { return ChatterRoutine(); });
}

zaltro::Iterator CharacterSpriteAnimator::TalkRoutine()
{
    for (int32_t frame : {0, 1, 0, 1})
    {
        Show(frame);
        co_yield zaltro::New<WaitForSeconds>(0.3f);
    }
    Show(0);
}

zaltro::Iterator CharacterSpriteAnimator::ReactionRoutine()
{
    reacting = true;
    GameSystem::PlaySound(get_gameObject()->GetComponent<OrvexEngine::AudioSource>());
    // The reaction marker: the behaviour beside this one that shows it.
    if (Ref<HopEffect> marker = GetComponent<HopEffect>(); marker != nullptr)
        marker->set_enabled(true);
    for (int32_t frame : {0, 1, 2})
    {
        Show(frame);
        co_yield zaltro::New<WaitForSeconds>(0.3f);
    }
    Show(3);
    if (SaveTables::EntryRows()->Count() > 0)
    {
        Ref<UIManager> ui = GameState::uiManager;
        ui->itemListWindow->SetActive(true);
        ui->rewardWindow->SetActive(true);
        Ref<EntryPickerWindow> picker = ui->rewardWindow->GetComponent<EntryPickerWindow>();
        picker->mode = 0;
        picker->Show(0); // the selection
        // reacting stays true and frame 3 stays up until RestartIdle runs the closing routine.
        co_return;       // open until the list closes
    }
    GameState::gameSystem->ShowMessageWindow(
        GameState::Text(TextIds::kNotice), GameState::Text(TextIds::kNothingStored), GameState::Text(TextIds::kClose));
    // Nothing here waits for the message to be dismissed: the closing frames start at once,
    // beginning with frame 3 again for 0.3 seconds.
    StartCoroutine(CloseRoutine().AsEnumerator());
}

zaltro::Iterator CharacterSpriteAnimator::CloseRoutine()
{
    reacting = false;
    for (int32_t frame : {3, 2, 1})
    {
        Show(frame);
        co_yield zaltro::New<WaitForSeconds>(0.3f);
    }
    Show(0);
    // Restart and RestartIdle stopped the chatter loop; without this the character would stay
    // silent.
    StartCoroutine(ChatterRoutine().AsEnumerator());
}

ZALTRO_CLASS(CharacterSpriteAnimator, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = CharacterSpriteAnimator;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("frames", &T::frames);
    c.Field("reacting", &T::reacting);
    c.Method<&T::Setup>("Start");
    c.Method<&T::Restart>("Restart");
    c.Method<&T::RestartIdle>("RestartIdle");
    c.Method<&T::ChatterRoutine>("ChatterRoutine");
    c.Method<&T::TalkRoutine>("TalkRoutine");
    c.Method<&T::ReactionRoutine>("ReactionRoutine");
    c.Method<&T::CloseRoutine>("CloseRoutine");
}
