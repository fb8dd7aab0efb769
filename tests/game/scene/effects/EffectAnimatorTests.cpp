// The effect animator on the virtual clock: walk cycles and their unit of
// speed × time scale, poses that ignore both, an unknown name resuming the
// interrupted walk, the sorting of the figure's renderers, the action with
// its prop, the lead's sequences and the chatter of the idle life.

#include <gtest/gtest.h>

#include <coroutine>
#include <vector>

#include "audio/Audio.h"

#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Movers.h"
#include "game/story/SpeechBubble.h"
#include "game/yard/FieldDragController.h"
#include "tests/support/game/FieldFixture.h"
#include "ui-library/text/UIText.h"
#include "zaltro/iterator.h"

namespace
{
using namespace fieldtest;

// Lets the tests speak of animations by number, such as 0, 1 and 2 for the left, right and down
// walks. The number is not checked, so it must be a valid index of kEffect.
Ref<System::String> Name(int number)
{
    return S(EffectNames::kEffect[number]);
}

// A figure with an animator wired by hand. A test starts an animation by name, steps the virtual
// clock and asks which frame of which list the renderer shows. Shown answers with the place in the
// list, or -1 when the sprite is not in it.
class EffectAnimators : public FieldFixture
{
protected:
    void SetUp() override
    {
        FieldFixture::SetUp();
        figure = Make("Figure");
        renderer = figure->AddComponent<OrvexEngine::SpriteRenderer>();
        animator = figure->AddComponent<EffectAnimator>();
        animator->spriteRenderer = renderer;
        animator->timeScale = 1.0f;
        // Three frames are what the walk cycle 0, 1, 2, 1 needs. The loop goes over the addresses
        // of the members, so that the assignment reaches the animator itself.
        for (Ref<Sprites>* list :
             {&animator->framesDown, &animator->framesUp, &animator->framesLeft, &animator->framesRight,
              &animator->framesPose, &animator->framesGestureA, &animator->framesGestureB, &animator->framesGestureC,
              &animator->framesExtra1, &animator->framesExtra2, &animator->framesExtra3, &animator->framesExtra4})
            *list = SpriteList(3);
        // Five, because the lead's own sequence runs on to frame 4.
        animator->framesSpecial = SpriteList(5);
        // The props start inactive, so that one found active later was shown by the animator.
        for (Ref<GameObject>* prop :
             {&animator->propRightA, &animator->propRightB, &animator->propLeftA, &animator->propLeftB})
        {
            *prop = Make("Prop", figure);
            (*prop)->AddComponent<OrvexEngine::SpriteRenderer>();
            (*prop)->AddComponent<SwingEffect>();
            (*prop)->SetActive(false);
        }
        // Empty but not null; a test that sorts adds its own renderers.
        animator->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
    }
    // The frames shown at each of `count` frames of `dt` seconds.
    std::vector<int> Watch(Ref<Sprites> frames, int count, float dt)
    {
        // The frame length stays set after the return, so later steps of the test run with it too.
        // The sprite shown before the first step is not in the result: a cycle started at 0 and
        // watched in whole units begins with 1.
        DeltaTime() = dt;
        std::vector<int> shown;
        for (int i = 0; i < count; ++i)
        {
            Frame();
            shown.push_back(Shown(renderer, frames));
        }
        return shown;
    }

    Ref<GameObject> figure;
    Ref<OrvexEngine::SpriteRenderer> renderer;
    Ref<EffectAnimator> animator;
};

TEST_F(EffectAnimators, AWalkCycleShowsZeroOneTwoOneAtSpeedTimesTimeScale)
{
    // All three pairs multiply to the same 0.25, so they must give the same pictures. 0.125 and
    // 0.25 add up exactly in a float, so a change falls on the frame expected, without rounding.
    struct Case
    {
        float speed, timeScale; // a unit of 0.25 s either way
    } cases[] = {{0.5f, 0.5f}, {0.125f, 2.0f}, {0.25f, 1.0f}};
    for (const Case& c : cases)
    {
        animator->timeScale = c.timeScale;
        animator->Play(Name(1), c.speed);
        // The first picture is there as soon as Play returns, before a frame is stepped.
        EXPECT_EQ(Shown(renderer, animator->framesRight), 0);
        // Frames of 0.125 s: each frame of the cycle stands for two.
        EXPECT_EQ(Watch(animator->framesRight, 10, 0.125f), (std::vector<int>{0, 1, 1, 2, 2, 1, 1, 0, 0, 1}))
            << c.speed << " " << c.timeScale;
    }
}

TEST_F(EffectAnimators, PlayingTheSameWalkAgainStartsItAtFrameZero)
{
    animator->Play(Name(2), 1.0f);
    // One unit of 1 s, which takes the walk from frame 0 to 1, so the restart below can be seen.
    RunFor(1.0);
    EXPECT_EQ(Shown(renderer, animator->framesDown), 1);
    animator->Play(Name(2), 1.0f);
    EXPECT_EQ(Shown(renderer, animator->framesDown), 0);
}

TEST_F(EffectAnimators, AnUnknownNameResumesTheInterruptedWalk)
{
    animator->Play(Name(0), 1.0f);
    // With a unit of 1 s the walk has gone 0, 1, 2.
    RunFor(2.0); // frame 2 of the left walk
    EXPECT_EQ(Shown(renderer, animator->framesLeft), 2);
    animator->Stop();
    animator->Play(S("no such animation"), 1.0f);
    // The cycle goes on from where it was broken off: after 2 comes 1 at once, without waiting out
    // the rest of the unit. The two watched seconds then give 0 and 1, and the null name resumes
    // with 2.
    EXPECT_EQ(Shown(renderer, animator->framesLeft), 1) << "it goes on after its wait";
    EXPECT_EQ(Watch(animator->framesLeft, 2, 1.0f), (std::vector<int>{0, 1}));
    animator->Play(nullptr, 1.0f);
    EXPECT_EQ(Shown(renderer, animator->framesLeft), 2);
}

TEST_F(EffectAnimators, PosesHoldTheirFrameWhateverTheSpeed)
{
    // The list is a pointer to member, so that each row can name it before it is looked up on the
    // animator. Several poses borrow a single frame from a walk list.
    struct Case
    {
        int number;
        Ref<Sprites> EffectAnimator::*list;
        int frame;
    } cases[] = {{4, &EffectAnimator::framesPose, 0},   {16, &EffectAnimator::framesRight, 1},
                 {17, &EffectAnimator::framesRight, 0}, {19, &EffectAnimator::framesDown, 1},
                 {20, &EffectAnimator::framesUp, 1},    {21, &EffectAnimator::framesLeft, 1},
                 {22, &EffectAnimator::framesRight, 1}};
    for (const Case& c : cases)
    {
        animator->Play(Name(c.number), 20.0f);
        EXPECT_EQ(Shown(renderer, (*animator).*c.list), c.frame) << c.number;
        // Longer than the fixed wait of one second, so the frame is also checked after the pose's
        // routine has ended.
        RunFor(3.0);
        EXPECT_EQ(Shown(renderer, (*animator).*c.list), c.frame) << c.number;
    }
}

// Whether the routine the animator started last has run to its end (its
// frame is done; nothing of it is stepped here).
bool Ended(const Ref<System::Collections::IEnumerator>& routine)
{
    // The routine must be a coroutine's enumerator, since the result of the cast is used
    // unchecked. A null frame counts as ended and is tested first, because done() may not be asked
    // of a null handle.
    zaltro::CoroutineEnumerator* e = zaltro::Cast<zaltro::CoroutineEnumerator>(routine).get();
    return e->frame == nullptr || std::coroutine_handle<>::from_address(e->frame).done();
}

TEST_F(EffectAnimators, APoseHoldsOneSecondWhateverTheSpeedAndTimeScale)
{
    // A walk unit at these would last 0.125 s to 80 s; the pose's wait is the
    // fixed 1 s: still holding at 0.875 s, over at 1.125 s (frames of 0.125 s).
    struct Case
    {
        float speed, timeScale;
    } cases[] = {{0.5f, 0.25f}, {1.0f, 1.0f}, {20.0f, 4.0f}};
    DeltaTime() = 0.125f;
    for (const Case& c : cases)
    {
        animator->timeScale = c.timeScale;
        animator->Play(Name(4), c.speed);
        // Seven frames make 0.875 s. The eighth, which lands on the full second, is passed without
        // a check of its own, and the ninth is past it.
        Frames(7);
        EXPECT_FALSE(Ended(animator->currentRoutine)) << c.speed << " " << c.timeScale;
        EXPECT_EQ(Shown(renderer, animator->framesPose), 0);
        Frames(2);
        EXPECT_TRUE(Ended(animator->currentRoutine)) << c.speed << " " << c.timeScale;
        EXPECT_EQ(Shown(renderer, animator->framesPose), 0) << "the pose stays shown";
    }
}

TEST_F(EffectAnimators, SetSortingGivesTheListedRenderersTheOrderAndTheOwnOneTheOrderBelow)
{
    Ref<OrvexEngine::SpriteRenderer> prop = animator->propRightA->GetComponent<OrvexEngine::SpriteRenderer>();
    // Only this prop is listed. The figure's own renderer is not, yet SetSorting gives it 7 - 1 =
    // 6, so the prop is drawn over the figure.
    animator->sortedRenderers->Add(prop);
    animator->SetSorting(S("Default"), 7);
    EXPECT_EQ(prop->get_sortingOrder(), 7);
    EXPECT_EQ(renderer->get_sortingOrder(), 6);
}

TEST_F(EffectAnimators, AnActionShowsItsPropSwingsItAndPutsItAway)
{
    Ref<OrvexEngine::Sprite> hammer = (*SpriteList(1))[0];
    animator->PlayAction(true, false, true, hammer, 0.25f);
    EXPECT_EQ(Shown(renderer, animator->framesRight), 1);
    // One frame is now one unit of the action. Counted in units, the body steps at 1, the prop
    // appears at 2, is still swinging at 5 and is put away by 8, when the body is back at frame 1.
    DeltaTime() = 0.25f;
    Frame();
    EXPECT_EQ(Shown(renderer, animator->framesRight), 2) << "variant A steps to frame 2";
    EXPECT_FALSE(animator->propRightA->get_activeSelf());
    Frame();
    EXPECT_TRUE(animator->propRightA->get_activeSelf());
    EXPECT_EQ(Shown(animator->propRightA->GetComponent<OrvexEngine::SpriteRenderer>(), SpriteList(0)), -1);
    Frames(3); // three units
    EXPECT_TRUE(animator->propRightA->GetComponent<SwingEffect>()->active);
    Frames(3);
    EXPECT_EQ(Shown(renderer, animator->framesRight), 1);
    EXPECT_FALSE(animator->propRightA->get_activeSelf());
    // Variant B to the left steps to frame 0 and uses its own prop.
    animator->PlayAction(false, true, false, nullptr, 0.25f);
    // The frame length is still 0.25 s from above. This action was given no sprite for its prop,
    // and the prop is shown all the same.
    Frame();
    EXPECT_EQ(Shown(renderer, animator->framesLeft), 0);
    Frame();
    EXPECT_TRUE(animator->propLeftB->get_activeSelf());
    // The action is cut off while its prop is out, so hiding it is left to Stop.
    animator->Stop();
    EXPECT_FALSE(animator->propLeftB->get_activeSelf()) << "stopping hides every prop";
}

TEST_F(EffectAnimators, OnlyTheLeadPlaysItsSpecialSequences)
{
    // Another figure given the lead's animation shows no frame of the special list.
    animator->Play(Name(13), 1.0f);
    EXPECT_EQ(Shown(renderer, animator->framesSpecial), -1) << "nothing visible on another figure";
    animator->Play(Name(12), 0.5f);
    // Frame 0 was shown by Play itself, so the watch starts at 1. Unit and frame are both 0.5 s,
    // so each value is one step of the cycle.
    EXPECT_EQ(Watch(animator->framesSpecial, 4, 0.5f), (std::vector<int>{1, 2, 1, 0})) << "a plain cycle";
    animator->isLead = true;
    animator->Play(Name(12), 0.5f);
    // For the lead the same name runs through all five frames once and then holds the last.
    EXPECT_EQ(Watch(animator->framesSpecial, 6, 0.5f), (std::vector<int>{1, 2, 3, 4, 4, 4}));
    animator->Play(Name(14), 0.5f);
    // The way back starts at 3, not at the 4 still showing, and holds at 0 once it gets there.
    EXPECT_EQ(Shown(renderer, animator->framesSpecial), 3);
    EXPECT_EQ(Watch(animator->framesSpecial, 4, 0.5f), (std::vector<int>{2, 1, 0, 0}));
}

TEST_F(EffectAnimators, IdleLifeChattersWithTheWorkersLineAndStartsAnotherPass)
{
    // The balloon a chatter line needs.
    Ref<GameObject> uiObject = Make("UI");
    Ref<UIManager> ui = uiObject->AddComponent<UIManager>();
    // Disabled, as the test only needs its lists, its prefab and its windows.
    ui->set_enabled(false);
    ui->balloonList = zaltro::New<UIManager::Objects>();
    GameState::uiManager = ui;
    Ref<GameObject> prefab = Make("Balloon");
    Ref<GameObject> text = Make("Text", prefab);
    text->AddComponent<OrvexEngine::UI::UIText>();
    text->AddComponent<OrvexEngine::AudioSource>();
    prefab->AddComponent<BalloonContent>()->textObject = text;
    Make(BalloonTexts::kChildBalloonNext, prefab);
    ui->balloonPrefab = prefab;
    Ref<SpeechBubble> bubble = figure->AddComponent<SpeechBubble>();
    // Member 5 is the figure's own row of lines, the one read when it is not the lead.
    figure->AddComponent<FieldDragController>()->memberIndex = 5;
    // On for all rows, so the silent ones are not silent because of this preference.
    gametest::FakeEngine::prefs[PrefKeys::kToggleC] = 1;

    // A window over the yard, opened before the remark's time.
    Ref<GameObject> window = Make("Members Window");
    ui->windows = zaltro::New<UIManager::Objects>();
    ui->windows->Add(window);

    // Each silent row differs from a speaking one in a single point: the third is the first with a
    // story running, the fourth is the second with the window open. For language 0 and the drawn
    // line j = 1 the value is 10 + 4 + 0 = 14.
    struct Case
    {
        bool lead;
        bool story;
        const char* said; // value 10 + 4j + language of the character row
        bool windowOpen = false;
    } cases[] = {
        {false, false, "Line5-14"}, {true, false, "Line1-14"}, {false, true, nullptr}, {true, false, nullptr, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "lead " << c.lead << " story " << c.story << " window " << c.windowOpen);
        animator->isLead = c.lead;
        // The lead's lines come from the row of this kind, hence "Line1" although the member index
        // stays 5.
        SaveTables::LeadKind() = 1;
        SetStoryRunning(c.story);
        window->SetActive(c.windowOpen);
        // Otherwise the line of the row before could pass for a new one.
        bubble->text = nullptr;
        // Rest 20 units, chatter (action 4), line j = 1; then the next pass rests.
        Draw({20, 4, 1, 50});
        animator->Play(Name(15), 0.05f);
        EXPECT_EQ(Shown(renderer, animator->framesDown), 1);
        // A unit is 0.05 s at time scale 1, so the rest of 20 units ends at 1.0 s. The extra unit
        // lets the chatter happen and the next rest of 50 units begin.
        RunFor(1.05);
        if (c.said)
            EXPECT_EQ(U(bubble->text), c.said);
        else
            EXPECT_EQ(bubble->text.get(), nullptr) << "no chatter while a story runs or a window is open";
        EXPECT_EQ(Shown(renderer, animator->framesDown), 1) << "the next pass is resting";
    }
    ui->windows = nullptr;
}
} // namespace
