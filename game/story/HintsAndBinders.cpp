/*
 * Each behaviour starts from Setup, which is registered at the bottom under the name Start. The
 * hint side is a chain of coroutine runs: a run waits, reads the shared game state, perhaps shows
 * one line through the SpeechBubble on its own object, and hands a fresh run to StartAgain. The
 * button side keeps only a sound index, which picks the sound played at the object's position.
 */
#include "game/story/HintsAndBinders.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/Routines.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "ui-library/controls/Button.h"
#include "zaltro/delegate.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::WaitForSeconds;
using System::String;

void RandomHintSpawner::Setup()
{
    StartCoroutine(HintRoutine().AsEnumerator());
}

zaltro::Iterator RandomHintSpawner::HintRoutine()
{
    co_yield zaltro::New<WaitForSeconds>(float(OrvexEngine::Random::RangeInteger(15, 100)));
    // Read after the wait, so a story or window that opened meanwhile still holds the hint back.
    Ref<StoryEventPlayer> story = zaltro::IsInst<StoryEventPlayer>(GameState::storyPlayer);
    const bool storyRuns = story != nullptr && story->running;
    if (!storyRuns && SpeechBubble::YardUncovered() &&
        OrvexEngine::PlayerPrefs::GetInt(String::FromUtf8(PrefKeys::kToggleC), 0) == 1)
    {
        // The cast drops the fraction: 1.5 still counts as 1 and takes the ordinary hints, while
        // 2.0 takes the fast ones.
        const int32_t scale = int32_t(OrvexEngine::Time::get_timeScale());
        const int32_t id = scale == 1
                               ? OrvexEngine::Random::RangeInteger(TextIds::kHintsFirst, TextIds::kHintsEnd)
                               : OrvexEngine::Random::RangeInteger(TextIds::kHintsFastFirst, TextIds::kHintsFastEnd);
        // With a delay of 0.5 the bubble closes itself 2 s (four delays) after the last character.
        GetComponent<SpeechBubble>()->Show(GameState::gameSystem->GetText(id), true, 0.5f);
        co_yield zaltro::New<WaitForSeconds>(1.0f);
    }
    // Reached after a skipped hint too, so one refusal does not end the chain.
    StartAgain(this, [this] { return HintRoutine(); });
}

void ButtonListenerBinder::Setup()
{
    // If binding throws a managed exception, the object stays without this listener and Setup
    // returns normally.
    try
    {
        Ref<ButtonListenerBinder> self = this;
        GetComponent<OrvexEngine::UI::UIButton>()->onClick->AddListener(
            zaltro::BindLambda<OrvexEngine::Events::ActionCallback<>>([self]() { self->HandleEvent(); }));
    }
    catch (const zaltro::ManagedException&)
    {
    }
}

void ButtonListenerBinder::HandleEvent()
{
    Ref<SoundPlayer> music = zaltro::IsInst<SoundPlayer>(GameState::soundPlayer);
    const OrvexEngine::Vector3 p = get_transform()->get_position();
    // An index other than 0 or 1 plays nothing.
    if (soundIndex == 0)
        music->PlaySpotSound0(p.x, p.y, p.z);
    else if (soundIndex == 1)
        music->PlaySpotSound1(p.x, p.y, p.z);
}

ZALTRO_CLASS(RandomHintSpawner, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&RandomHintSpawner::Setup>("Start");
    c.Method<&RandomHintSpawner::HintRoutine>("HintRoutine");
}

ZALTRO_CLASS(ButtonListenerBinder, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("soundIndex", &ButtonListenerBinder::soundIndex);
    c.Method<&ButtonListenerBinder::Setup>("Start");
    c.Method<&ButtonListenerBinder::HandleEvent>("HandleEvent");
}
