// The battle view's small timed looks on the virtual clock: the hit flash's
// life, the scale pulse's settle, the status icons' turns, the burst's clones
// and the fades. Times follow from the rates by hand.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/scene/formulas/BattlerData.h"
#include "graphics/Sprite.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"

namespace
{
using namespace stagetest;
using OrvexEngine::Color;
using OrvexEngine::Vector3;

// Each test builds one small effect, starts it and samples it as the fixture's clock moves on. The
// effects stepped by FrameUpdate are not driven by RunFor alone, so those tests push a callback
// into updates before running. SetUp fixes the step at 0.05 s, and that step sets the tolerances:
// a value moving at one unit a second may be a whole step, 0.05, off the ideal.
class Looks : public StageFixture
{
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        fieldtest::DeltaTime() = 0.05f;
    }
};

TEST_F(Looks, AHitFlashGrowsFadesAndIsGoneAfterOneAndAHalfSeconds)
{
    // The scale starts at 3 so that the check after Play shows Play itself resets it to 1, instead
    // of growing from whatever was there.
    Ref<OrvexEngine::GameObject> go = Make("Flash");
    Ref<OrvexEngine::SpriteRenderer> sprite = go->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<HitFlashEffect> flash = go->AddComponent<HitFlashEffect>();
    go->get_transform()->set_localScale(Vector3{3, 3, 3});
    // The flash destroys its object during the run while this callback stays in the list, so the
    // callback must ask whether the flash is alive before each step. It captures the locals by
    // reference and is valid only while the test body runs.
    updates.push_back(
        [&]
        {
            if (OrvexEngine::Object::IsAlive(flash))
                flash->FrameUpdate();
        });
    flash->Play();
    EXPECT_EQ(go->get_transform()->get_localScale(), (Vector3{1, 1, 1}));
    RunFor(0.5);
    EXPECT_TRUE(flash->active);
    RunFor(0.5); // half a second of growth and fading
    // Growth and fading both run at one unit a second after a first half second of standing still:
    // 1 + 0.5 = 1.5 and 1 − 0.5 = 0.5. The tolerance is just over one step.
    EXPECT_NEAR(go->get_transform()->get_localScale().x, 1.5f, 0.051f);
    EXPECT_NEAR(sprite->get_color().a, 0.5f, 0.051f);
    // The two checks sit one step either side of the end: alive at 1.45 s, gone at 1.55 s.
    RunFor(0.45);
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(go));
    RunFor(0.1);
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(go));
}

TEST_F(Looks, AScalePulseSettlesAfterOneSecond)
{
    Ref<OrvexEngine::GameObject> go = Make("Number");
    Ref<OrvexEngine::UI::UIText> text = go->AddComponent<OrvexEngine::UI::UIText>();
    Ref<OrvexEngine::UI::UIShadow> shadow = go->AddComponent<OrvexEngine::UI::UIShadow>();
    // An offset unlike the pulse's own start value, so that reading 14 after Play proves it was
    // overwritten.
    shadow->SetShadowOffset(OrvexEngine::Vector2{-40, 7});
    Ref<ScalePulse> pulse = go->AddComponent<ScalePulse>();
    updates.push_back([&] { pulse->FrameUpdate(); });
    pulse->Play();
    EXPECT_EQ(go->get_transform()->get_localScale(), (Vector3{5, 5, 0}));
    EXPECT_FLOAT_EQ(text->GetColor().a, 0.0f);
    EXPECT_FLOAT_EQ(shadow->GetShadowOffset().x, 14.0f);
    RunFor(0.5); // 5 − 4 × 0.5, alpha 0.5, distance 14 − 12 × 0.5
    EXPECT_NEAR(go->get_transform()->get_localScale().x, 3.0f, 1e-3);
    EXPECT_NEAR(text->GetColor().a, 0.5f, 1e-3);
    EXPECT_NEAR(shadow->GetShadowOffset().y, 8.0f, 1e-3);
    RunFor(0.5);
    EXPECT_FALSE(pulse->active);
    // The end values are compared exactly, so the pulse has to land on them and may not stop a
    // rounding error short. The z scale is 0 from start to end.
    EXPECT_EQ(go->get_transform()->get_localScale(), (Vector3{1, 1, 0}));
    const Color c = text->GetColor();
    EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1);
    EXPECT_EQ(shadow->GetShadowOffset(), (OrvexEngine::Vector2{2, 2}));
}

TEST_F(Looks, TheStatusIconsTakeTurnsAndTheNoneIconStandsAlone)
{
    Ref<SceneAssets> assets = Make("Assets")->AddComponent<SceneAssets>();
    assets->set_enabled(false);
    // Twenty-three icons cover statuses 0 to 22. Counter 23, set below, has no icon in this list,
    // so the cycler must pass over it although it is above zero.
    assets->statusIcons = SpriteList(23);
    Ref<Sprites> none = SpriteList(1);
    assets->noStatusIcon = (*none)[0];
    GameState::assets = assets;
    Ref<OrvexEngine::GameObject> go = Make("Status");
    Ref<OrvexEngine::SpriteRenderer> renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<StatusIconCycler> cycler = go->AddComponent<StatusIconCycler>();
    Ref<BattlerData> battler = zaltro::New<BattlerData>();
    battler->statusCounters = zaltro::Array<int32_t>::New(35);
    (*battler->statusCounters)[4] = 2;
    (*battler->statusCounters)[22] = 1;
    (*battler->statusCounters)[23] = 5; // never shown
    cycler->Begin(battler);
    // 4 for 2 s, 22 for 2 s, a 1 s pause, then 4 again.
    const struct
    {
        double at;
        int icon;
    } steps[] = {{0.5, 4}, {1.9, 4}, {2.1, 22}, {3.9, 22}, {4.6, 22}, {5.1, 4}};
    double now = 0;
    for (const auto& s : steps)
    {
        RunFor(s.at - now);
        now = s.at;
        EXPECT_EQ(Shown(renderer, assets->statusIcons), s.icon) << "at " << s.at;
    }
    // Restart takes no battler, so it works from the one given to Begin, whose counters are
    // changed in place here. Counter 23 is still 5, yet the none icon must appear at once.
    cycler->Halt();
    (*battler->statusCounters)[4] = 0;
    (*battler->statusCounters)[22] = 0;
    cycler->Restart();
    EXPECT_EQ(Shown(renderer, none), 0);
    // GameState::assets is static and would otherwise carry this test's object into the next test.
    GameState::assets = nullptr;
}

TEST_F(Looks, ABurstMakesItsClonesAndNoCloneBursts)
{
    struct Case
    {
        int count, spread;
        std::initializer_list<float> draws;
        int clones;
    };
    const Case cases[] = {{0, 5, {}, 0}, {3, 0, {}, 3}};
    for (const Case& c : cases)
    {
        Ref<OrvexEngine::GameObject> parent = Make("Parent");
        Ref<OrvexEngine::GameObject> go = Make("Spark", parent);
        go->get_transform()->set_position(Vector3{4, 5, 6});
        Ref<ParticleBurst> burst = go->AddComponent<ParticleBurst>();
        burst->count = c.count;
        burst->spread = c.spread;
        burst->Burst();
        RunFor(1.0);
        Ref<OrvexEngine::Transform> p = parent->get_transform();
        // Clones are added beside the original under the same parent, hence the 1 for the original
        // itself. With a count of 3 the parent ends with four children; with 0 it keeps one,
        // whatever the spread.
        ASSERT_EQ(p->get_childCount(), 1 + c.clones) << c.count;
        for (int i = 0; i < p->get_childCount(); ++i)
            EXPECT_EQ(p->GetChild(i)->get_position(), (Vector3{4, 5, 6})) << "spread 0 stays on the object";
        RunFor(1.0);
        EXPECT_EQ(p->get_childCount(), 1 + c.clones) << "a clone's start makes no burst";
    }
}

TEST_F(Looks, AFadeLowersAlphaWithoutEndAndEmptyListsDoNothing)
{
    Ref<OrvexEngine::GameObject> go = Make("Fade");
    Ref<SpriteFadeOut> fade = go->AddComponent<SpriteFadeOut>();
    // The fade takes 1 / fadeDuration of alpha a second, here 0.5, once the delay has passed.
    fade->delay = 0.5f;
    fade->fadeDuration = 2.0f;
    fade->fadeGraphicsA = zaltro::New<SpriteFadeOut::Graphics>();
    fade->fadeGraphicsB = zaltro::New<SpriteFadeOut::Graphics>();
    fade->fadeSprites = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::SpriteRenderer>>>();
    updates.push_back([&] { fade->FrameUpdate(); });
    RunFor(1.0); // empty lists: nothing to fade, nothing fails
    // The sprite joins after the delay has run out, so it fades from its first step: 1 − 3 × 0.5 =
    // −0.5. Alpha is not held at zero. The tolerance covers one step of 0.05 × 0.5 = 0.025.
    Ref<OrvexEngine::SpriteRenderer> sprite = Make("Sprite")->AddComponent<OrvexEngine::SpriteRenderer>();
    fade->fadeSprites->Add(sprite);
    RunFor(3.0); // 0.5 a second: 1.5 gone
    EXPECT_NEAR(sprite->get_color().a, -0.5f, 0.03f);
}
} // namespace
