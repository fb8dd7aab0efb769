// The fitters and the wanderer: the design area of 480 × 320 fitted to the
// screen's aspect, the background scaled past 16:9, the grid wanderer that
// never leaves its grid nor stays, the sprite picker's wrap and the labels.

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Transform.h"
#include "engine/objects/GameObject.h"
#include "game/core/GameKeys.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/effects/SmallBehaviours.h"
#include "game/title/LanguageLabel.h"
#include "game/title/SettingsManager.h"
#include "graphics/Camera.h"
#include "tests/support/game/FieldFixture.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"

namespace
{
using namespace fieldtest;
namespace Rects = OrvexEngine::UI::RectGeometry;

// Adds objects with a RectTransform to the field fixture, for the fitters that resize canvases.
// They are not made with Make, so this class keeps them in a list and destroys them itself.
class Fitters : public FieldFixture
{
protected:
    Ref<GameObject> MakeRect(const char* name)
    {
        ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
        // The native object gets its script-side wrapper here, so the tests can use it like the
        // objects from Make.
        Ref<GameObject> go = Ref<GameObject>(
            reinterpret_cast<GameObject*>(GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(native))));
        rects_.push_back(go);
        return go;
    }
    // The rects go first, while the base fixture is still standing.
    void TearDown() override
    {
        for (const Ref<GameObject>& go : rects_)
            OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
        FieldFixture::TearDown();
    }
    std::vector<Ref<GameObject>> rects_;
};

TEST_F(Fitters, TheCameraFitterKeepsTheDesignAreaInView)
{
    // k is the smaller of width / 480 and height / 320, so that the whole design area fits. For
    // 1334 × 750 these are 2.78 and 2.34, and the rect becomes 1334 / 2.34375 = 569.17 wide. The
    // camera's size is half the rect's height: 360 gives 180.
    struct Case
    {
        int width, height;
        float rectWidth, rectHeight, orthographic;
    } cases[] = {
        {1334, 750, 569.17f, 320, 160}, // k = 750 / 320 = 2.34375
        {1024, 768, 480, 360, 180},     // k = 1024 / 480 = 2.1333
        {960, 640, 480, 320, 160},
    };
    Ref<GameObject> go = Make("Camera");
    Ref<OrvexEngine::Camera> camera = go->AddComponent<OrvexEngine::Camera>();
    Ref<CameraAspectFitter> fitter = go->AddComponent<CameraAspectFitter>();
    fitter->fittedRects = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
    fitter->fittedRects->Add(MakeRect("Canvas"));
    for (const Case& c : cases)
    {
        // The screen size must be in place before Fit, which works from it.
        ScreenWidth() = c.width;
        ScreenHeight() = c.height;
        fitter->Fit();
        const OrvexEngine::Vector2 size = Rects::SizeDelta((*fitter->fittedRects)[0]->get_transform());
        EXPECT_NEAR(size.x, c.rectWidth, 0.01) << c.width;
        EXPECT_NEAR(size.y, c.rectHeight, 0.01) << c.width;
        EXPECT_NEAR(camera->get_orthographicSize(), c.orthographic, 0.001) << c.width;
    }
}

TEST_F(Fitters, TheBackgroundGrowsOnlyPastSixteenByNine)
{
    // 16:9 is about 1.78. 1024 / 768 = 1.33 lies below it and 1920 / 1080 is exactly on it, so
    // both stay at 1. 1600 / 800 = 2 is past it and gives 2 / (16 / 9) = 1.125.
    struct Case
    {
        int width, height;
        float scale;
    } cases[] = {{1024, 768, 1.0f}, {1920, 1080, 1.0f}, {1600, 800, 1.125f}};
    Ref<GameObject> go = Make("Ground");
    Ref<BackgroundScaler> scaler = go->AddComponent<BackgroundScaler>();
    for (const Case& c : cases)
    {
        ScreenWidth() = c.width;
        ScreenHeight() = c.height;
        scaler->Setup();
        EXPECT_NEAR(go->get_transform()->get_localScale().x, c.scale, 1e-5) << c.width;
        EXPECT_NEAR(go->get_transform()->get_localScale().y, c.scale, 1e-5) << c.width;
        // Only the two flat axes are scaled.
        EXPECT_EQ(go->get_transform()->get_localScale().z, 1.0f);
    }
}

TEST_F(Fitters, TheWandererInACornerNeverLeavesTheGridNorStays)
{
    Ref<GameObject> go = Make("Wanderer");
    go->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<EffectAnimator> animator = go->AddComponent<EffectAnimator>();
    animator->spriteRenderer = go->GetComponent<OrvexEngine::SpriteRenderer>();
    animator->timeScale = 1.0f;
    // One list serves all four directions, as the test looks at positions and not at pictures.
    animator->framesDown = animator->framesUp = animator->framesLeft = animator->framesRight = SpriteList(3);
    Ref<GridWanderer> wanderer = go->AddComponent<GridWanderer>();
    wanderer->set_enabled(false); // the test calls its steps
    wanderer->animator = animator;
    // Three cells by two, so the cells run from 0 to 2 along x and from 0 to 1 along y. The
    // unequal step sizes would show up a mix-up of the axes.
    wanderer->countX = 3;
    wanderer->countY = 2;
    wanderer->stepX = 10;
    wanderer->stepY = 20;
    // A first draw of 1 means x and 0 means y. From (2, 1) along y, +1 would leave the grid and 0
    // would stay, so both are drawn again and -1 leads to row 0. From (2, 0) along x, +1 would
    // reach column 3, so -1 is taken.
    struct Case
    {
        int cellX, cellY;
        std::initializer_list<int> draws; // axis, then the step draws
        int toX, toY;
    } cases[] = {
        {0, 0, {1, -1, 0, 1}, 1, 0}, // along x: −1 and 0 are drawn again
        {2, 1, {0, 1, 0, -1}, 2, 0}, // along y from the top row
        {2, 0, {1, 1, -1}, 1, 0},
    };
    for (const Case& c : cases)
    {
        wanderer->cellX = c.cellX;
        wanderer->cellY = c.cellY;
        // Puts the object on the point of its cell, as the cell numbers alone do not move it.
        go->get_transform()->set_position(wanderer->CellPosition());
        Draw(c.draws);
        wanderer->NextStep();
        EXPECT_EQ(wanderer->cellX, c.toX);
        EXPECT_EQ(wanderer->cellY, c.toY);
        // The target is cell number times step size, so cell (0, 0) lies at the origin.
        EXPECT_EQ(wanderer->to.x, 10.0f * float(c.toX));
        EXPECT_EQ(wanderer->to.y, 20.0f * float(c.toY));
    }
    // A step takes five seconds.
    wanderer->moving = true;
    // The wanderer is disabled, so this entry is what drives it when Frames steps the clock.
    updates = {[wanderer] { wanderer->FrameUpdate(); }};
    DeltaTime() = 0.5f;
    // Nine frames of 0.5 s make 4.5 s, just short of the five; the single frame below completes
    // them. The way goes from column 2 to column 1, hence the final x of 10.
    Frames(9);
    EXPECT_TRUE(wanderer->moving);
    // Queued before the frame that arrives, because the draws are taken within that same frame.
    Draw({0, 0, 1}); // the pause that follows: no idle pattern, then a step up
    Frames(1);
    EXPECT_FALSE(wanderer->moving);
    EXPECT_EQ(go->get_transform()->get_position().x, 10.0f);
}

TEST_F(Fitters, ThePickerWrapsAndTheLabelsFillOnce)
{
    Ref<GameObject> go = Make("Picker");
    Ref<SpritePicker> picker = go->AddComponent<SpritePicker>();
    picker->choices = SpriteList(8);
    picker->image = Make("Image")->AddComponent<OrvexEngine::UI::UIImage>();
    picker->index = 0;
    // From 0 back by one wraps to the last of the eight choices, 7, and one forward wraps to 0
    // again.
    picker->Step(-1);
    EXPECT_EQ(picker->index, 7);
    picker->Step(1);
    EXPECT_EQ(picker->index, 0);
    // The index is 0 at this point, so both zeros are refused and the third draw is taken.
    Draw({0, 0, 5});
    picker->PickDifferent();
    EXPECT_EQ(picker->index, 5) << "the shown index is drawn again";
    Ref<GameObject> label = Make("Label");
    label->AddComponent<OrvexEngine::UI::UIText>();
    Ref<UITextButton> text = label->AddComponent<UITextButton>();
    text->textId = 12;
    text->Setup();
    EXPECT_EQ(U(label->GetComponent<OrvexEngine::UI::UIText>()->GetText()), "T12L0");
    // Without the game system there is no text to look up. The label then shows the fixed missing
    // text instead of keeping the "T12L0" it had.
    GameState::gameSystem = nullptr;
    text->Setup();
    EXPECT_EQ(U(label->GetComponent<OrvexEngine::UI::UIText>()->GetText()), UITextButton::kTextMissing);
}
TEST_F(Fitters, TheLanguageLabelShowsThePlayersLanguage)
{
    Ref<GameObject> label = Make("Label");
    label->AddComponent<OrvexEngine::UI::UIText>();
    Ref<LanguageLabel> words = label->AddComponent<LanguageLabel>();
    words->english = System::String::FromUtf8("STOP");
    words->french = System::String::FromUtf8("ARRÊT");
    words->german = System::String::FromUtf8("STOPP");
    words->spanish = System::String::FromUtf8("PARAR");
    // 7 is outside the four languages and falls back to English instead of failing.
    const struct
    {
        int language;
        const char* shown;
    } cases[] = {{0, "STOP"}, {1, "ARRÊT"}, {2, "STOPP"}, {3, "PARAR"}, {7, "STOP"}};
    for (const auto& c : cases)
    {
        GameState::languageIndex = c.language;
        // The same label is set up again for each row, so Setup has to replace words already
        // shown.
        words->Setup();
        EXPECT_EQ(U(label->GetComponent<OrvexEngine::UI::UIText>()->GetText()), c.shown) << c.language;
    }
    // A language the scene left without words reads in English.
    words->german = System::String::FromUtf8("");
    GameState::languageIndex = 2;
    words->Setup();
    EXPECT_EQ(U(label->GetComponent<OrvexEngine::UI::UIText>()->GetText()), "STOP");
    // The language is global, and other tests expect 0.
    GameState::languageIndex = 0;
}

// A label follows the game's language from frame to frame: a language the
// settings apply relabels it without the scene starting again. A table
// label reads its row (texts "T<id>L<language>" of the fixture's table),
// on the title from the title menu's master data once that is loaded, and
// shows the scene's words until then.
TEST_F(Fitters, TheLanguageLabelFollowsALanguageChangeAndReadsItsTableRow)
{
    // Both kinds of label get the same words and the same row number, so only fromTextTable
    // decides what is shown. A table label needs the words too, for the time before its table is
    // there.
    auto labelled = [&](const char* name, bool table)
    {
        Ref<GameObject> go = Make(name);
        go->AddComponent<OrvexEngine::UI::UIText>();
        Ref<LanguageLabel> words = go->AddComponent<LanguageLabel>();
        words->english = System::String::FromUtf8("Credits");
        words->french = System::String::FromUtf8("Crédits");
        words->german = System::String::FromUtf8("Mitwirkende");
        words->spanish = System::String::FromUtf8("Créditos");
        words->fromTextTable = table;
        words->textId = 332;
        return words;
    };
    auto shown = [](const Ref<LanguageLabel>& l) { return U(l->GetComponent<OrvexEngine::UI::UIText>()->GetText()); };
    GameState::languageIndex = 0;
    Ref<LanguageLabel> words = labelled("Words", false), row = labelled("Row", true);
    words->Setup();
    row->Setup();
    EXPECT_EQ(shown(words), "Credits");
    EXPECT_EQ(shown(row), "T332L0");
    // The order goes 0, 2, 3, 1, 0, so every row is a real change that Follow has to notice.
    const struct
    {
        int language;
        const char* words;
        const char* row;
    } cases[] = {
        {2, "Mitwirkende", "T332L2"}, {3, "Créditos", "T332L3"}, {1, "Crédits", "T332L1"}, {0, "Credits", "T332L0"}};
    for (const auto& c : cases)
    {
        GameState::languageIndex = c.language;
        // A frame's update.
        words->Follow();
        row->Follow();
        EXPECT_EQ(shown(words), c.words) << c.language;
        EXPECT_EQ(shown(row), c.row) << c.language;
    }
    // On the title: no game's master data, the title menu's not loaded yet.
    Ref<MasterDataManager> data = GameState::masterData;
    // The reference taken above keeps the data at hand: it is given to the menu later and put back
    // at the end.
    GameState::masterData = nullptr;
    Ref<SettingsManager> menu = Make("Title Menu")->AddComponent<SettingsManager>();
    GameState::languageIndex = 2;
    Ref<LanguageLabel> title = labelled("Title Row", true);
    // The menu is linked but has no master data yet, so Setup falls back to the German words of
    // the scene.
    title->titleMenu = menu;
    title->Setup();
    EXPECT_EQ(shown(title), "Mitwirkende");
    // With still nothing loaded, a further frame must leave the words as they are.
    title->Follow();
    EXPECT_EQ(shown(title), "Mitwirkende");
    menu->masterData = data;
    // The language has not changed since Setup, so Follow must react to the table's arrival as
    // well as to a new language.
    title->Follow();
    EXPECT_EQ(shown(title), "T332L2");
    GameState::masterData = data;
    GameState::languageIndex = 0;
}

TEST_F(Fitters, TheLanguageSwitchesFollowThePreference)
{
    // Only 1 selects the second sprite and keeps the object active. A missing preference counts
    // like 0, and 2 gets the default as well.
    struct Case
    {
        int language; // -1: no preference
        bool second;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, false}};
    Ref<Sprites> two = SpriteList(2);
    for (const Case& c : cases)
    {
        // Removed first, so that the row with -1 really finds no preference and no row inherits
        // the one before.
        gametest::FakeEngine::prefs.erase(PrefKeys::kLanguage);
        if (c.language >= 0)
            gametest::FakeEngine::prefs[PrefKeys::kLanguage] = c.language;
        // A new object for each row, because the activator at the end switches most of them off.
        Ref<GameObject> go = Make("Sign");
        Ref<OrvexEngine::SpriteRenderer> renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
        Ref<SavedSpriteSwitch> sprite = go->AddComponent<SavedSpriteSwitch>();
        sprite->defaultSprite = (*two)[0];
        sprite->language1Sprite = (*two)[1];
        sprite->Setup();
        EXPECT_EQ(Shown(renderer, two), c.second ? 1 : 0) << c.language;
        // Added after the sprite check, since its Setup may make the whole object inactive.
        Ref<SavedFlagActivator> flag = go->AddComponent<SavedFlagActivator>();
        flag->Setup();
        EXPECT_EQ(go->get_activeSelf(), c.second) << c.language;
    }
}

TEST_F(Fitters, TheSpriteStepperAndTheRowFiller)
{
    Ref<GameObject> go = Make("Stepper");
    Ref<OrvexEngine::SpriteRenderer> renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<SpriteSetter> stepper = go->AddComponent<SpriteSetter>();
    stepper->sprites = SpriteList(3);
    // The stepper moves on before it shows, so entry 0 is not what the first call brings up.
    stepper->Next();
    EXPECT_EQ(Shown(renderer, stepper->sprites), 1) << "the first call shows entry 1";
    Ref<GameObject> row = Make("Row");
    Ref<TextSetter> filler = row->AddComponent<TextSetter>();
    filler->image = Make("Icon")->AddComponent<OrvexEngine::UI::UIImage>();
    filler->nameText = Make("Name")->AddComponent<OrvexEngine::UI::UIText>();
    filler->countText = Make("Count")->AddComponent<OrvexEngine::UI::UIText>();
    Ref<SceneAssets> assets = Make("Assets")->AddComponent<SceneAssets>();
    assets->set_enabled(false);
    assets->sprites = zaltro::New<Sprites>();
    // One sprite fills all 1130 places, as the test checks the two texts and not which picture
    // reaches the icon.
    Ref<Sprites> few = SpriteList(1);
    for (int k = 0; k < 1130; ++k)
        assets->sprites->Add((*few)[0]);
    GameState::assets = assets;
    (*SaveTables::StockCounts())[130] = 12;
    GameState::languageIndex = 1;
    // Item 130 takes its name in language 1 and its number from the stock count set above, written
    // out as text.
    filler->Fill(130);
    EXPECT_EQ(U(filler->nameText->GetText()), "Item130_fr");
    EXPECT_EQ(U(filler->countText->GetText()), "12");
    GameState::languageIndex = 0;
    // The assets belong to this test, so the global must not go on pointing at them.
    GameState::assets = nullptr;
}
} // namespace
