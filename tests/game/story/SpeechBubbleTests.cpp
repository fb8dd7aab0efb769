// Speech balloons typed on the virtual clock: the time a text takes (a
// twentieth or a tenth of the delay per printed character, the whole delay
// at a pause mark, nothing after the last), automatic closing, line breaks
// by language, completing at once, and rich-text tags that never show.

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/effects/Movers.h"
#include "game/story/SpeechBubble.h"
#include "tests/support/game/FieldFixture.h"
#include "ui-library/text/UIText.h"

namespace
{
using namespace fieldtest;
using OrvexEngine::Vector3;

class SpeechBubbles : public FieldFixture
{
protected:
    void SetUp() override
    {
        FieldFixture::SetUp();
        Ref<GameObject> uiObject = Make("UI");
        ui = uiObject->AddComponent<UIManager>();
        ui->set_enabled(false); // only its balloon fields take part here
        ui->balloonList = zaltro::New<UIManager::Objects>();
        GameState::uiManager = ui;
        // The balloon prefab: its content holder, the text object with the
        // blip, and the next-marker with its bouncing behaviour.
        prefab = Make("Balloon");
        Ref<GameObject> textObject = Make("Text", prefab);
        textObject->AddComponent<OrvexEngine::UI::UIText>();
        textObject->AddComponent<OrvexEngine::AudioSource>();
        prefab->AddComponent<BalloonContent>()->textObject = textObject;
        Ref<GameObject> next = Make(BalloonTexts::kChildBalloonNext, prefab);
        next->AddComponent<HopEffect>()->set_enabled(false);
        ui->balloonPrefab = prefab;
        owner = Make("Speaker");
        owner->get_transform()->set_position(Vector3{10, 20, 0});
        bubble = owner->AddComponent<SpeechBubble>();
        // Frames of 1/256 s: a wait ends on the first frame at or after its
        // end, so a text of n waits may run up to n frames long.
        DeltaTime() = 1.0f / 256.0f;
    }
    std::string Label() { return U(bubble->textLabel->GetText()); }
    Ref<GameObject> Next()
    {
        return bubble->balloon->get_transform()->Find(S(BalloonTexts::kChildBalloonNext))->get_gameObject();
    }
    // Seconds of game time until the balloon reports its text complete.
    double TimeToDone(double limit = 20)
    {
        const double start = gameTime;
        while (!bubble->done && gameTime - start < limit)
            Frame();
        return gameTime - start;
    }

    Ref<UIManager> ui;
    Ref<GameObject> prefab;
    Ref<GameObject> owner;
    Ref<SpeechBubble> bubble;
};

TEST_F(SpeechBubbles, ATextTypesInItsDelayTimesAndWaitsAtThePauseMark)
{
    // "Hi@ all": six characters with a wait after them (the last has none)
    // and one pause of the whole delay.
    struct Case
    {
        int language;
        double seconds;
    } cases[] = {{0, 6 * 0.05 + 1.0}, {1, 6 * 0.1 + 1.0}, {3, 6 * 0.1 + 1.0}};
    for (const Case& c : cases)
    {
        GameState::languageIndex = c.language;
        bubble->Show(S("Hi@ all"), false, 1.0f);
        EXPECT_EQ(Label(), "H") << "the first piece shows at once";
        const double took = TimeToDone();
        EXPECT_GE(took, c.seconds - 1e-6) << c.language;
        EXPECT_LE(took, c.seconds + 7.0 / 256) << c.language;
        EXPECT_EQ(Label(), "Hi all ") << "the at sign prints nothing; the wrap point closes the text";
        EXPECT_TRUE(Next()->get_activeSelf());
        EXPECT_TRUE(Next()->GetComponent<HopEffect>()->get_enabled());
    }
    EXPECT_EQ(ui->balloonList->Count(), 3);
}

TEST_F(SpeechBubbles, TheBalloonStandsThirtyUnitsAboveItsOwnerAndFollowsIt)
{
    bubble->offset = Vector3{2, 0, 0};
    bubble->Show(S("Hello"), false, 1.0f);
    Vector3 p = bubble->balloon->get_transform()->get_position();
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 50.0f);
    EXPECT_EQ(bubble->balloon->get_transform()->get_parent().get(), ui->get_transform().get());
    owner->get_transform()->set_position(Vector3{-5, 0, 0});
    bubble->FrameUpdate();
    p = bubble->balloon->get_transform()->get_position();
    EXPECT_EQ(p.x, -3.0f);
    EXPECT_EQ(p.y, 30.0f);
}

// A balloon typing while the battle view is shown waits hidden and silent
// under it. The view may close in a frame after the speaker's update hid the
// balloon (the tap on its Close is handled later in the frame), before that
// frame's typing step: the step's blip shows the balloon first, and no blip
// ever sounds on the source of a balloon out of sight. The delay is short
// enough for a character every frame.
TEST_F(SpeechBubbles, ATypingBalloonUnderTheBattleViewSoundsOnlyOnceShownAgain)
{
    bool closeView = false;
    updates.push_back([this] { bubble->FrameUpdate(); });
    updates.push_back(
        [&closeView]
        {
            if (closeView)
                GameState::battleMode = closeView = false;
        });
    GameState::languageIndex = 0;
    bubble->Show(S("A line long enough to type on for many frames, one letter each."), false, 0.01f);
    GameState::battleMode = true;
    SourcesPlayed().clear();
    RunFor(10.0 / 256);
    EXPECT_FALSE(bubble->balloon->get_activeSelf());
    EXPECT_TRUE(SourcesPlayed().empty()) << "no blip while the view covers the balloon";
    EXPECT_FALSE(Label().empty()) << "the text types on under the view";
    // The frame the view closes in: its typing step shows the balloon and
    // sounds on it, seen as it stands when that frame is over.
    closeView = true;
    Frame();
    EXPECT_FALSE(GameState::battleMode);
    EXPECT_TRUE(bubble->balloon->get_activeSelf());
    ASSERT_EQ(SourcesPlayed().size(), 1u);
    EXPECT_TRUE(Ref<OrvexEngine::AudioSource>(SourcesPlayed()[0])->get_gameObject()->get_activeInHierarchy());
    RunFor(3.0 / 256);
    EXPECT_EQ(SourcesPlayed().size(), 4u) << "one blip a frame once the view is gone";
}

TEST_F(SpeechBubbles, AnAutoClosingBalloonIsGoneFourDelaysAfterItsLastPiece)
{
    GameState::languageIndex = 0;
    bubble->Show(S("Hi@ all"), true, 1.0f);
    Ref<GameObject> shown = bubble->balloon;
    RunFor(1.30 + 3.99);
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(shown));
    EXPECT_FALSE(bubble->done);
    RunFor(0.01 + 8.0 / 256);
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(shown));
    EXPECT_TRUE(bubble->done);
}

TEST_F(SpeechBubbles, TheTypedTextCarriesNoBreakOfItsOwnInAnyLanguage)
{
    // The balloon's text box wraps between words at its width: typing puts
    // no line break in, so no word is cut ("l'atelie" / "r") and no line
    // ends short ("Did" / "you hear that?").
    struct Case
    {
        int language;
        const char* text;
        const char* shown;
    } cases[] = {
        {0, "Did you hear that?@ Something moves.", "Did you hear that? Something moves. "},
        {1, "Bienvenue à l'atelier, @ami.", "Bienvenue à l'atelier, ami. "},
        {1, "Les champs sont calmes aujourd'hui.", "Les champs sont calmes aujourd'hui. "},
        {2, "Willkommen in der Werkstatt, @Freund.", "Willkommen in der Werkstatt, Freund. "},
        {3, "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy "},
    };
    DeltaTime() = 0.125f;
    for (const Case& c : cases)
    {
        GameState::languageIndex = c.language;
        bubble->Show(S(c.text), false, 1.0f);
        TimeToDone();
        EXPECT_EQ(Label(), c.shown) << c.language << " " << c.text;
    }
}

TEST_F(SpeechBubbles, CompleteNowShowsEverythingAndLeavesAnAutoClosingBalloonStanding)
{
    GameState::languageIndex = 0;
    bubble->Show(S("Good|morning@ to you"), true, 1.0f);
    const int blipsBefore = SoundsPlayed();
    bubble->CompleteNow();
    EXPECT_EQ(Label(), "Goodmorning to you ") << "the split pattern and the at sign print nothing";
    EXPECT_TRUE(bubble->done);
    EXPECT_TRUE(Next()->get_activeSelf());
    EXPECT_FALSE(Next()->GetComponent<HopEffect>()->get_enabled()) << "the marker's behaviour is not switched on";
    // One blip of its own, one per piece (18 characters) and one for the wrap point.
    EXPECT_EQ(SoundsPlayed() - blipsBefore, 1 + 18 + 1);
    Ref<GameObject> shown = bubble->balloon;
    RunFor(10);
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(shown));
}

TEST_F(SpeechBubbles, TagsNeverShowTakeNoTimeAndWrapEveryCharacterInside)
{
    GameState::languageIndex = 0;
    bubble->Show(S("a<color=red>bc</color>d"), false, 1.0f);
    // Four printed characters: three waits of 0.05 s.
    const double took = TimeToDone();
    EXPECT_GE(took, 0.15 - 1e-6);
    EXPECT_LE(took, 0.15 + 3.0 / 256);
    EXPECT_EQ(Label(), "a<color=red>b</color><color=red>c</color>d ");
    bubble->CompleteNow();
    EXPECT_EQ(Label(), "a<color=red>b</color><color=red>c</color>d ");
}

TEST_F(SpeechBubbles, ShowReplacesTheBalloonAndCloseDestroysIt)
{
    bubble->Show(S("First line"), false, 1.0f);
    Ref<GameObject> first = bubble->balloon;
    bubble->Show(S("Second"), false, 1.0f);
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(first));
    TimeToDone();
    EXPECT_EQ(Label(), "Second ");
    Ref<GameObject> second = bubble->balloon;
    bubble->Close();
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(second));
    EXPECT_EQ(ui->balloonList->Count(), 2) << "closing does not take the balloon off the list";
}
// Neighbours speaking at once (balloons of 150 x 34 as in the yard, each
// wished centred over its speaker at height 0, x = speaker - 75). A tail is
// 8 wide and keeps 8 inside its balloon's sides, so a balloon's left edge
// may lie from speaker - 138 to speaker - 12; side by side two keep 2
// apart, and a balloon keeps 2 clear of a tail that reaches down past it.
// Worked out by hand:
// - 0 and 120: the left one stays; the right one's edge goes to
//   75 + 2 = 77, 32 right of its wish (45), its speaker 43 inside.
// - 0 and 40: the right one may go no further than 28 (40 - 12), so the
//   left one gives way to 28 - 152 = -124: moved -49 and 63.
// - -40, 0 and 40: side by side they would need 454 where the outer
//   speakers' edges leave 178 - 52 + 150 = 276: the middle one goes up
//   one balloon (34) over its speaker; the left one ends at -6 (left edge
//   -156, 41 left of its wish), the right one starts at 6 (41 right),
//   clear of the middle one's tail from -4 to 4.
// - -60, -20, 20 and 60: the third (20) goes on top; left of its tail
//   (up to 14) -60 and -20 do not fit side by side, so -20 stands one up
//   with its edge at 14 - 150 = -136 (41 left), and -60 ends at -26 clear of
//   -20's tail (left edge -176, 41 left); 60 starts at 26 (41 right). The
//   top one stands over both of the left pair: 68 up, not moved sideways.
TEST(BalloonLayout, EachBalloonStandsOverItsOwnSpeakerClearOfTheOthersAndTheirTails)
{
    auto wish = [](float speaker) { return BalloonWish{{speaker - 75, 0, 150, 34}, speaker}; };
    struct Case
    {
        const char* what;
        std::vector<BalloonWish> wishes;
        std::vector<BalloonPlace> places;
    } cases[] = {
        {"alone", {wish(0)}, {{0, 0}}},
        {"far apart", {wish(0), wish(200)}, {{0, 0}, {0, 0}}},
        {"120 apart: the second gives way", {wish(0), wish(120)}, {{0, 0}, {32, 0}}},
        {"40 apart: both give way", {wish(0), wish(40)}, {{-49, 0}, {63, 0}}},
        {"three abreast", {wish(-40), wish(0), wish(40)}, {{-41, 0}, {0, 34}, {41, 0}}},
        {"three abreast listed in another order", {wish(40), wish(-40), wish(0)}, {{41, 0}, {-41, 0}, {0, 34}}},
        {"four abreast", {wish(-60), wish(-20), wish(20), wish(60)}, {{-41, 0}, {-41, 34}, {0, 68}, {41, 0}}},
        {"a balloon with no room stays", {{{0, 0, 0, 0}, 0}, wish(0)}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<BalloonPlace> places = LayOutBalloons(c.wishes);
        ASSERT_EQ(places.size(), c.places.size()) << c.what;
        for (size_t i = 0; i < places.size(); ++i)
        {
            EXPECT_EQ(places[i].shift, c.places[i].shift) << c.what << ", balloon " << i;
            EXPECT_EQ(places[i].lift, c.places[i].lift) << c.what << ", balloon " << i;
        }
    }
}

// A balloon's size for its text, in a yard balloon's room: from 4 to 20
// font sizes of 9 (36 to 180) wide, never lower than the prefab's 34, with
// margins of 18 across and 4 down, so a text box from 18 to 162 wide. The
// stand-in text is words of the given widths with spaces of 6, wrapped
// word by word, 12 a line. Worked out by hand:
// - a word of 15 ("Hm?"): 15 + 1 to spare is under the least box, 18: 36.
// - a word of 100: 101 + 18 = 119; one of 120.4: 121 + 1 + 18 = 140.
// - 161 on one line still fits the greatest box (162): 180 wide.
// - four words of 48 (210 on one line): at 162 they take 3 + 1 words, two
//   lines; two lines hold them from 102 (48 + 6 + 48) up: 120 wide, and two
//   lines (24 + 4) stay under the lowest 34.
// - seven words: 3 + 3 + 1 at 162, three lines; below 156 (3 words) a line
//   holds only 2, four lines: 156 + 18 = 174 wide, 36 + 4 = 40 high.
// - twelve words: four lines of 3 at 162, and none narrower: 174 by 52.
TEST(BalloonFit, ABalloonIsAsWideAsItsTextBetweenItsBoundsAndWrapsIntoEvenRows)
{
    const BalloonRoom room{36, 180, 34, 18, 4};
    struct Case
    {
        const char* what;
        std::vector<float> words;
        BalloonSize size;
    } cases[] = {
        {"a short word", {15}, {36, 34}},
        {"a longer one", {100}, {119, 34}},
        {"part of a unit rounds up", {120.4f}, {140, 34}},
        {"the greatest line", {161}, {180, 34}},
        {"four words in two even rows", {48, 48, 48, 48}, {120, 34}},
        {"seven words in three rows", {48, 48, 48, 48, 48, 48, 48}, {174, 40}},
        {"twelve words in four rows", std::vector<float>(12, 48), {174, 52}},
    };
    for (const Case& c : cases)
    {
        float oneLine = 0;
        for (size_t i = 0; i < c.words.size(); ++i)
            oneLine += c.words[i] + (i > 0 ? 6 : 0);
        auto heightAt = [&](float width)
        {
            int lines = 1;
            float line = 0;
            for (size_t i = 0; i < c.words.size(); ++i)
            {
                if (i > 0 && line + 6 + c.words[i] > width)
                {
                    ++lines;
                    line = c.words[i];
                }
                else
                    line += c.words[i] + (i > 0 ? 6 : 0);
            }
            return 12.0f * float(lines);
        };
        const BalloonSize size = FitBalloon(oneLine, heightAt, room);
        EXPECT_EQ(size.width, c.size.width) << c.what;
        EXPECT_EQ(size.height, c.size.height) << c.what;
    }
}
} // namespace
