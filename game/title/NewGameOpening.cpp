// The opening of the new-game scene: one routine of 64 steps, each doing its
// actions at once and then waiting its time of scaled game time; 100.5 s in
// all from the option's confirm to the game scene's load.

#include "animation/Animator.h"
#include "core/app/Time.h"
#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/StorySeam.h"
#include "game/title/NewGameScreen.h"
#include "graphics/Sprite.h"
#include "particles/ParticleSystem.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"

using OrvexEngine::Vector3;
using System::String;

// Each step's wait runs to a deadline on the routine's own scaled clock,
// the sum of the waits so far: a wait of its own would end in the first
// frame after its time, and over the 64 steps those frames would add up to
// a second.
#define OPENING_WAIT(seconds)                                                                                          \
    for (deadline += (seconds); elapsed + kClockSlack < deadline; elapsed += OrvexEngine::Time::get_deltaTime())       \
    co_yield nullptr

namespace
{
// Below a frame, above the clock's rounding.
constexpr double kClockSlack = 1e-3;
void Anim(const Ref<EffectAnimator>& a, int32_t n)
{
    if (a.get())
        a->Play(String::FromUtf8(EffectNames::kEffect[n]), 1.0f);
}
void Move(const Ref<OrbitMover>& m, float x, float y, float speed = -1.0f)
{
    if (!m.get())
        return;
    if (speed > 0.0f)
        m->speed = speed;
    m->MoveTo(Vector3{x, y, 0.0f});
}
void Put(const Ref<OrvexEngine::GameObject>& go, float x, float y)
{
    if (OrvexEngine::Object::IsAlive(go))
        go->get_transform()->set_position(Vector3{x, y, 0.0f});
}
// A twinkle stops emitting and lets its living sparks run out. One without
// a particle system (a damaged scene) is named in the log: the opening must
// still reach the game scene.
void StopParticles(const Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>>& objects, int32_t index)
{
    Ref<OrvexEngine::ParticleSystem> system;
    if (objects.get() && index >= 0 && index < objects->Count() && OrvexEngine::Object::IsAlive((*objects)[index]))
        system = (*objects)[index]->GetComponent<OrvexEngine::ParticleSystem>();
    if (!OrvexEngine::Object::IsAlive(system))
    {
        GameApi::LogWarning(
            ("The opening's scene object " + std::to_string(index) + " has no particle system to stop").c_str());
        return;
    }
    system->Stop(true, OrvexEngine::ParticleSystemStopBehavior::StopEmitting);
}
} // namespace

zaltro::Iterator NewGameScreen::Routine1()
{
    double deadline = 0.0;
    double elapsed = 0.0;
    Ref<TypedBalloon> companionBalloon = companion->GetComponent<TypedBalloon>();
    // A balloon that cannot be shown (no prefab, a damaged one) is told and
    // left out: the opening must always reach the game scene.
    auto show = [this](const Ref<TypedBalloon>& b, Ref<String> text)
    {
        if (!b.get())
            return;
        try
        {
            // Beside the story block, not in it: the block lays out its
            // children as rows, so a balloon inside would be placed as one.
            b->Show(text, true, storyParent->get_transform()->get_parent()->get_gameObject(), 1.0f);
        }
        catch (const zaltro::ManagedException&)
        {
            GameApi::LogWarning("An opening balloon could not be shown; the opening goes on without it");
        }
    };
    auto balloon = [this, show](int32_t k, int32_t row) { show((*balloons)[k], TableText(true, row)); };
    auto closeBalloon = [this](int32_t k)
    {
        if (Ref<TypedBalloon> b = (*balloons)[k]; b.get())
            b->Close();
    };
    auto companionSays = [&]() { show(companionBalloon, String::FromUtf8(NewGameLiterals::kCompanionLine)); };
    auto companionCloses = [&]()
    {
        if (companionBalloon.get())
            companionBalloon->Close();
    };
    auto a = [this]() { PlayEffect(effectSourceA); };
    auto b = [this]() { PlayEffect(effectSourceB); };
    Ref<EffectAnimator> cAnim;
    Ref<OrbitMover> cMove;
    Ref<EffectAnimator> hAnim;
    Ref<OrbitMover> hMove;

    // 0-7: the narrator's first lines while the backdrop drifts.
    skipLabel->get_transform()->get_parent()->get_gameObject()->SetActive(true);
    ShowStoryLine(0);
    (*sceneObjects)[0]->SetActive(true);
    PickDriftTarget();
    OPENING_WAIT(4);
    for (int32_t n = 1; n <= 5; ++n)
    {
        ShowStoryLine(n);
        OPENING_WAIT(4);
    }
    ShowStoryLine(6);
    BeginReturnToCentre();
    OPENING_WAIT(4);
    ShowStoryLine(7);
    OPENING_WAIT(4);
    // 8-29: the companion walks in, looks round and answers twice. The
    // narrator's block steps aside: the figures walk up to where it stands.
    ShowStoryBlock(false);
    cAnim = companion->GetComponent<EffectAnimator>();
    cMove = companion->GetComponent<OrbitMover>();
    Anim(cAnim, 3);
    Move(cMove, 5, -150, 0.5f);
    OPENING_WAIT(2);
    Anim(cAnim, 0);
    OPENING_WAIT(1);
    Anim(cAnim, 1);
    OPENING_WAIT(1);
    Move(cMove, 20, -150, 2);
    OPENING_WAIT(1);
    Anim(cAnim, 3);
    OPENING_WAIT(0.5f);
    Anim(cAnim, 20);
    OPENING_WAIT(0.25f);
    balloon(0, 12);
    OPENING_WAIT(3);
    closeBalloon(0);
    companionSays();
    OPENING_WAIT(2);
    companionCloses();
    Anim(cAnim, 0);
    Move(cMove, 5, -150);
    OPENING_WAIT(0.5f);
    Anim(cAnim, 3);
    fadeOutCompanion = true;
    OPENING_WAIT(2);
    Put(companion, 5, -82);
    Move(cMove, 5, -76);
    fadeInCompanion = true;
    OPENING_WAIT(1);
    Anim(cAnim, 20);
    closeBalloon(0);
    companionSays();
    OPENING_WAIT(2);
    companionCloses();
    Anim(cAnim, 3);
    Move(cMove, 5, -23, 1);
    OPENING_WAIT(2);
    Anim(cAnim, 0);
    OPENING_WAIT(1);
    Anim(cAnim, 1);
    OPENING_WAIT(1);
    Move(cMove, 20, -23, 2);
    OPENING_WAIT(1);
    Anim(cAnim, 3);
    OPENING_WAIT(0.5f);
    Anim(cAnim, 20);
    OPENING_WAIT(0.25f);
    balloon(1, 13);
    OPENING_WAIT(3);
    closeBalloon(1);
    companionSays();
    OPENING_WAIT(2);
    companionCloses();
    Anim(cAnim, 0);
    Move(cMove, 5, -23);
    OPENING_WAIT(0.5f);
    Anim(cAnim, 3);
    fadeOutCompanion = true;
    OPENING_WAIT(1);
    // 30-44: the voice in the dark, four balloons between the sounds.
    a();
    OPENING_WAIT(0.5f);
    OPENING_WAIT(0.5f);
    (*sceneObjects)[3]->SetActive(true);
    b();
    balloon(2, 14);
    OPENING_WAIT(1);
    for (int32_t row = 15; row <= 17; ++row)
    {
        a();
        OPENING_WAIT(0.5f);
        OPENING_WAIT(0.5f);
        if (row < 17)
            b();
        else
            a();
        closeBalloon(2);
        balloon(2, row);
        OPENING_WAIT(1);
    }
    a();
    OPENING_WAIT(0.5f);
    OPENING_WAIT(0.5f);
    a();
    OPENING_WAIT(1);
    // 45-55: the player's character arrives and meets the companion.
    closeBalloon(2);
    (*sceneObjects)[1]->SetActive(true);
    (*sceneObjects)[2]->SetActive(true);
    {
        const int32_t choice = heroChoice;
        heroObject = zaltro::Cast<OrvexEngine::GameObject>(
            OrvexEngine::InstantiateAt(Ref<OrvexEngine::Object>((*heroPrefabs)[choice].get()), Vector3{5, -23, 0},
                                       OrvexEngine::Quaternion::get_identity()));
        heroObject->GetComponent<OrvexEngine::SpriteRenderer>()->set_color(OrvexEngine::Color{1, 1, 1, 0});
        fadeInHero = true;
        hAnim = heroObject->GetComponent<EffectAnimator>();
        hMove = heroObject->GetComponent<OrbitMover>();
    }
    OPENING_WAIT(1);
    Anim(hAnim, 4);
    OPENING_WAIT(1);
    a();
    OPENING_WAIT(0.5f);
    OPENING_WAIT(0.5f);
    a();
    Anim(hAnim, 2);
    Move(hMove, 5, -76, 1);
    OPENING_WAIT(1);
    a();
    Anim(cAnim, 2);
    Put(companion, 5, -13);
    Move(cMove, 5, -23);
    fadeInCompanion = true;
    OPENING_WAIT(1);
    b();
    Anim(cAnim, 19);
    Anim(hAnim, 19);
    fadeOutHero = true;
    OPENING_WAIT(1);
    a();
    Anim(cAnim, 12);
    OPENING_WAIT(1);
    Put(heroObject, 5, -140);
    fadeInHero = true;
    Move(hMove, 5, -150);
    OPENING_WAIT(1);
    Anim(cAnim, 2);
    Move(cMove, 5, -76);
    Anim(hAnim, 4);
    OPENING_WAIT(1);
    Anim(hAnim, 2);
    Move(hMove, 5, -268);
    OPENING_WAIT(1);
    // 56-63: the last lines, the ending's fade and the game scene.
    fadeOutCompanion = true;
    // The last lines on a page of their own: the block holds ten lines,
    // and the first page filled eight of them.
    ClearStoryLines();
    ShowStoryBlock(true);
    ShowStoryLine(8);
    StopParticles(sceneObjects, 0);
    OPENING_WAIT(4);
    (*sceneObjects)[4]->SetActive(true);
    ShowStoryLine(9);
    for (int32_t k = 1; k <= 3; ++k)
        StopParticles(sceneObjects, k);
    (*sceneObjects)[5]->SetActive(true);
    OPENING_WAIT(4);
    ShowStoryLine(10);
    Put(companion, 5, -140);
    Move(cMove, 5, -150);
    fadeInCompanion = true;
    Anim(cAnim, 19);
    OPENING_WAIT(1);
    Anim(cAnim, 12);
    OPENING_WAIT(2);
    Anim(cAnim, 2);
    Move(cMove, 5, -268);
    OPENING_WAIT(1);
    ShowStoryLine(11);
    OPENING_WAIT(4);
    endingAnimatorHost->get_gameObject()->GetComponent<OrvexEngine::Animator>()->SetBool(
        String::FromUtf8(NewGameLiterals::kEndingParameter), true);
    OPENING_WAIT(4);
    StartGame();
}
