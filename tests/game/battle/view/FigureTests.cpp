// The battle view's figures and frame players on the virtual clock: the
// battler sprite's hit, attack tint, pose and idle, the flipbook's four frames
// and sound, and the image sequence's turns. Times follow from the waits by
// hand (a hit at speed s lasts s + s / 2).

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Flipbooks.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/drawables/UIImage.h"
#include "zaltro/register.h"

namespace stagetest
{
// An overlay of the tests: a behaviour whose first field is its colour.
class TestTint final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TestTint)
    OrvexEngine::Color colour;
};
} // namespace stagetest

// BattlerSprite knows nothing of this class, which exists only in the tests; it is handed over as
// a plain overlay behaviour, and the tests read back the colour written to it.
ZALTRO_CLASS_NAMED(stagetest::TestTint, "GameTests", "TestTint", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("colour", &stagetest::TestTint::colour);
}

namespace
{
using namespace stagetest;
using fieldtest::S;
using OrvexEngine::Color;

// Exact comparison without tolerance, so an expected colour has to be worked out with the same
// float operations as the code under test, such as the division by 255.
bool Same(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
using OrvexEngine::Vector3;

// One battler sprite with known frames, a tint overlay and two known units. Tests call Play with
// an effect name and a speed, run the clock, and read the picture back through Frame10, which
// turns the shown sprite into a list and entry number. SetUp lets the figure's own start happen
// first, so that it cannot replace an effect a test has begun.
class Figures : public StageFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        // The base call comes first because it supplies the units table that is looked up and
        // rewritten next.
        StageFixture::AddMasterRows(tables);
        masterdb::Table* units = gametest::FindTable(tables, "units");
        units->columns = {"id"};
        for (int c = 0; c < 15; ++c)
            units->columns.push_back("u" + std::to_string(c));
        units->rows.clear();
        // A row has 16 cells to match the 16 columns: the id, 14 fillers and the element in the
        // last one. Unit 5 has element 3 and unit 6 has element 0, the two cases of the attack
        // test.
        for (auto [id, element] : {std::pair{5, "3"}, std::pair{6, "0"}})
        {
            std::vector<std::string> row = {std::to_string(id)};
            for (int c = 0; c < 14; ++c)
                row.push_back("x");
            row.push_back(element);
            units->rows.push_back(row);
        }
    }
    void SetUp() override
    {
        StageFixture::SetUp();
        fieldtest::DeltaTime() = 0.05f;
        // The four lists use sprites 0 to 11. The last four belong to no list, and Frame10 reports
        // them as -1.
        frames = SpriteList(16);
        go = Make("Battler");
        go->get_transform()->set_position(Vector3{10, 20, 0});
        renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
        tint = Make("Tint")->AddComponent<TestTint>();
        // Starts disabled, so an enabled overlay later on can only come from the figure.
        tint->set_enabled(false);
        figure = go->AddComponent<BattlerSprite>();
        EXPECT_FLOAT_EQ(figure->speed, 1.0f);
        figure->spriteRenderer = renderer;
        figure->tintOverlay = tint;
        figure->idleStep = 0.25f;
        // Pointers to the figure's own fields, so the loop fills the fields themselves and not
        // copies of the references.
        Ref<Sprites>* lists[] = {&figure->framesA, &figure->framesB, &figure->framesC, &figure->framesD};
        for (int l = 0; l < 4; ++l)
        {
            *lists[l] = zaltro::New<Sprites>();
            for (int f = 0; f < 3; ++f)
                (*lists[l])->Add((*frames)[l * 3 + f]);
        }
        figure->extraFrames = zaltro::New<Sprites>();
        Frame(); // the figure's own start plays the idle; the tests then play what they check
    }
    // The index in framesA..D as 10 × list + entry, -1 for another sprite.
    int Frame10()
    {
        // Sprite 4 is entry 1 of the second list: 4 / 3 = 1, times 10, plus 4 % 3 = 1, gives 11.
        const int i = useImage ? ShownImage() : Shown(renderer, frames);
        return i < 0 || i >= 12 ? -1 : (i / 3) * 10 + i % 3;
    }
    int ShownImage()
    {
        Ref<OrvexEngine::Sprite> s = figure->image->GetSprite();
        for (int i = 0; i < frames->Count(); ++i)
            if ((*frames)[i] == s)
                return i;
        return -1;
    }
    // Selects where Frame10 looks. It must be switched together with figure->useImage, or the
    // checks read the component that the figure is not drawing on.
    bool useImage = false;
    Ref<Sprites> frames;
    Ref<OrvexEngine::GameObject> go;
    Ref<OrvexEngine::SpriteRenderer> renderer;
    Ref<TestTint> tint;
    Ref<BattlerSprite> figure;
};

TEST_F(Figures, AHitKnocksBackTintsRedAndReturnsWhereItBegan)
{
    // At speed 0.4 the ready frame lasts 0.4 s and the knock 0.2 s, so the hit ends at 0.6 s. The
    // knock moves x from 10 to 8 and the end puts it back exactly.
    figure->Play(S(BattlerSprite::kEffectHit), 0.4f);
    EXPECT_EQ(Frame10(), 11) << "ready";
    RunFor(0.4);
    EXPECT_EQ(Frame10(), 10) << "knocked";
    EXPECT_EQ(go->get_transform()->get_position(), (Vector3{8, 20, 0}));
    EXPECT_TRUE(tint->get_enabled());
    EXPECT_TRUE(Same(tint->colour, Color{1, 0, 0, 1}));
    RunFor(0.2);
    EXPECT_EQ(Frame10(), 11);
    EXPECT_EQ(go->get_transform()->get_position(), (Vector3{10, 20, 0}));
    EXPECT_FALSE(tint->get_enabled());
}

TEST_F(Figures, AnAttackTintsTheOverlayWithTheKindsElementColour)
{
    // Elements count from 1, so element 3 takes the colour at index 2. The table's channels are
    // divided by 255 to reach the 0 to 1 range. Element 0 has no colour and gives plain white.
    const Color third = (*GameState::KindColours())[2];
    struct Case
    {
        int kind;
        Color tint;
    };
    const Case cases[] = {{5, Color{third.r / 255, third.g / 255, third.b / 255, third.a / 255}},
                          {6, Color{1, 1, 1, 1}}};
    for (const Case& c : cases)
    {
        figure->kindId = c.kind;
        figure->Play(S(EffectNames::kEffect[8]), 0.5f);
        EXPECT_EQ(Frame10(), 11);
        RunFor(0.5);
        EXPECT_EQ(Frame10(), 12) << "strike";
        EXPECT_TRUE(tint->get_enabled());
        EXPECT_TRUE(Same(tint->colour, c.tint)) << "kind " << c.kind;
    }
    // The overlay is still enabled from the last strike, so finding it off right after Play shows
    // that the pose itself turned it off.
    figure->Play(S(EffectNames::kEffect[9]), 1.0f);
    EXPECT_EQ(Frame10(), 11);
    EXPECT_FALSE(tint->get_enabled()) << "the pose clears the overlay";
}

TEST_F(Figures, TheImagePathNeverTouchesTheOverlayAndTheIdleDarkensIt)
{
    useImage = true;
    figure->useImage = true;
    figure->image = Make("Picture")->AddComponent<OrvexEngine::UI::UIImage>();
    // A colour that neither the hit nor the attack would write, so an unchanged value shows that
    // the overlay was left alone even while disabled.
    tint->colour = Color{0.25f, 0.5f, 0.75f, 1};
    figure->Play(S(BattlerSprite::kEffectHit), 0.4f);
    RunFor(0.4);
    EXPECT_EQ(Frame10(), 10);
    EXPECT_FALSE(tint->get_enabled());
    RunFor(0.2);
    figure->Play(S(EffectNames::kEffect[8]), 0.5f);
    RunFor(0.5);
    EXPECT_EQ(Frame10(), 12);
    EXPECT_FALSE(tint->get_enabled());
    EXPECT_TRUE(Same(tint->colour, Color{0.25f, 0.5f, 0.75f, 1}));
    // The draws are queued before Play so that the idle finds them: the steps to wait, the kind of
    // idle (1 blinks, 0 turns) and the number of repeats.
    Draw({2, 1, 3}); // wait 2 × 0.25, then the blink three times
    figure->Play(S(EffectNames::kEffect[15]), 1.0f);
    const Color c = figure->image->GetColor();
    EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1);
    EXPECT_EQ(Frame10(), 1);
    RunFor(0.5);
    EXPECT_EQ(Frame10(), 2) << "eyes shut";
    RunFor(2.0);
    EXPECT_EQ(Frame10(), 0);
}

TEST_F(Figures, TheIdleTurnsAndAStaticPoseStandsStill)
{
    // Wait 3 × 0.25; turning twice: A1, B1, D1, C1 for 0.25 × 4 each.
    Draw({3, 0, 2});
    figure->Play(S(EffectNames::kEffect[15]), 1.0f);
    // The wait ends at 0.75 s and each side then lasts 1 s: A1 to 1.75, B1 to 2.75, D1 to 3.75, C1
    // to 4.75. The second round ends at 8.75, after which A1 is back. From 0.8 on, each sample is
    // one step after a change.
    const struct
    {
        double at;
        int frame;
    } steps[] = {{0.7, 1}, {0.8, 1}, {1.8, 11}, {2.8, 31}, {3.8, 21}, {4.8, 1}, {8.8, 1}};
    double now = 0;
    for (const auto& s : steps)
    {
        RunFor(s.at - now);
        now = s.at;
        EXPECT_EQ(Frame10(), s.frame) << "at " << s.at;
    }
    figure->staticPose = true;
    figure->Play(S(EffectNames::kEffect[15]), 1.0f);
    EXPECT_EQ(Frame10(), 0);
    RunFor(5.0);
    EXPECT_EQ(Frame10(), 0);
}

TEST_F(Figures, TheFlipbookShowsFourFramesInASecondAndSoundsOnlyInTheBattleView)
{
    for (bool battleView : {false, true})
    {
        // Cleared on each pass, so that Played lists the sounds of this flipbook alone.
        Sounds().events.clear();
        GameState::battleMode = battleView;
        Ref<OrvexEngine::GameObject> book = Make("Book");
        Ref<OrvexEngine::SpriteRenderer> r = book->AddComponent<OrvexEngine::SpriteRenderer>();
        Ref<OrvexEngine::AudioSource> sound = book->AddComponent<OrvexEngine::AudioSource>();
        Ref<SpriteFlipbook> flip = book->AddComponent<SpriteFlipbook>();
        flip->frames = SpriteList(4);
        flip->Play();
        EXPECT_EQ(Shown(r, flip->frames), 1) << "frame 0, then 1 in the same step";
        RunFor(0.5);
        EXPECT_EQ(Shown(r, flip->frames), 2);
        RunFor(0.5);
        EXPECT_EQ(Shown(r, flip->frames), 3);
        RunFor(2.0);
        EXPECT_EQ(Shown(r, flip->frames), 3) << "the last frame stays";
        // The whole list is compared: the book's own source exactly once in the battle view, and
        // nothing outside it.
        EXPECT_EQ(Played(), battleView ? std::vector<const void*>{sound.get()} : std::vector<const void*>{});
    }
}

TEST_F(Figures, AnImageSequenceTurnsEveryHalfSecondAndHoldsAtTimeScaleZero)
{
    Ref<OrvexEngine::GameObject> deco = Make("Deco");
    Ref<OrvexEngine::UI::UIImage> img = deco->AddComponent<OrvexEngine::UI::UIImage>();
    Ref<ImageSequencePlayer> seq = deco->AddComponent<ImageSequencePlayer>();
    Ref<Sprites> three = SpriteList(3);
    seq->frames = three;
    // The frames must be set before this, because the component's start begins the cycle and shows
    // frame 0.
    Frame(); // its start
    auto shown = [&]
    {
        for (int i = 0; i < 3; ++i)
            if ((*three)[i] == img->GetSprite())
                return i;
        return -1;
    };
    const int expected[] = {0, 1, 2, 0, 1, 2};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(shown(), expected[k]) << "step " << k;
        RunFor(0.5);
    }
    fieldtest::TimeScale() = 0.0f;
    const int held = shown();
    // A hundred steps of 0.05 s would be 5 s at normal scale, or ten turns. Ten is not a multiple
    // of three, so a sequence that kept running would show another frame.
    Frames(100);
    EXPECT_EQ(shown(), held);
    // Time runs again before the last check, so it is StopCycle that holds the picture. Four
    // missed turns would also have ended on a different frame.
    fieldtest::TimeScale() = 1.0f;
    seq->StopCycle();
    RunFor(2.0);
    EXPECT_EQ(shown(), held);
}
} // namespace
