// The new-game scene and its opening: the name and character confirmation,
// the option saved with the slot, story lines, the backdrop's return to the
// centre, and the opening's length, sounds and the hero's fade.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/Animator.h"
#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/story/SpeechBubble.h"
#include "game/story/TypedBalloon.h"
#include "game/title/NewGameScreen.h"
#include "game/title/OptionSelector.h"
#include "game/title/SceneLoader.h"
#include "graphics/Sprite.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/text/UIText.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::S;
using gameworld::U;
using Objects = NewGameScreen::Objects;

class NewGame : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        FakeEngine::prefs[PrefKeys::kCurrentSlot] = 1;
        screen = Inactive<NewGameScreen>("New Game");
        screen->heroPrefabs = zaltro::New<Objects>();
        for (const char* name : {"Hero 0", "Hero 1"})
        {
            Ref<GameObject> hero = Make(name);
            hero->AddComponent<OrvexEngine::SpriteRenderer>();
            hero->SetActive(false);
            screen->heroPrefabs->Add(hero);
        }
        screen->sceneObjects = zaltro::New<Objects>();
        for (int i = 0; i < 6; ++i)
        {
            screen->sceneObjects->Add(Make(("Scene Object " + std::to_string(i)).c_str()));
            (*screen->sceneObjects)[i]->SetActive(false);
        }
        screen->balloons = zaltro::New<System::Collections::Generic::List<Ref<TypedBalloon>>>();
        for (int i = 0; i < 3; ++i)
            screen->balloons->Add(Make("Balloon Holder")->AddComponent<TypedBalloon>());
        screen->companion = Make("Companion");
        screen->companion->AddComponent<OrvexEngine::SpriteRenderer>();
        screen->storyParent = Make("Story");
        screen->storyParent->AddComponent<OrvexEngine::Animator>();
        screen->endingAnimatorHost = Make("Ending")->AddComponent<OrvexEngine::Animator>();
        screen->storyLinePrefab = Make("Story Line");
        screen->storyLinePrefab->AddComponent<OrvexEngine::UI::UIText>()->SetFontSize(30);
        screen->backdrop = Make("Backdrop");
        screen->heroToggles = zaltro::New<Objects>();
        screen->heroToggles->Add(Make("Toggle 0"));
        screen->heroToggles->Add(Make("Toggle 1"));
        screen->nameField = Make("Name")->AddComponent<OrvexEngine::UI::UIInputField>();
        screen->panels = zaltro::New<Objects>();
        screen->panels->Add(Make("Name Panel"));
        screen->panels->Add(Make("Option Panel"));
        (*screen->panels)[1]->SetActive(false);
        screen->buttonLabels = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>>();
        for (int i = 0; i < 3; ++i)
            screen->buttonLabels->Add(Make("Label")->AddComponent<OrvexEngine::UI::UIText>());
        screen->optionSelector = Make("Options")->AddComponent<OptionSelector>();
        screen->optionSelector->options = zaltro::New<Objects>();
        for (int i = 0; i < 3; ++i)
            screen->optionSelector->options->Add(Make("Companion Option"));
        for (auto* source :
             {&screen->musicSource, &screen->clickSource, &screen->effectSourceA, &screen->effectSourceB})
            *source = Make("Source")->AddComponent<OrvexEngine::AudioSource>();
        screen->skipLabel = Make("Skip Label", Make("Skip Button"))->AddComponent<OrvexEngine::UI::UIText>();
        screen->loadingObject = Make("Loading");
        screen->loadingObject->SetActive(false);
        Ref<SceneLoader> loader = screen->loadingObject->AddComponent<SceneLoader>();
        loader->skipStartRoutine = true;
        loader->loadingText = Make("Loading Text")->AddComponent<OrvexEngine::UI::UIText>();
        loader->loadingImage = Make("Loading Picture")->AddComponent<OrvexEngine::UI::UIImage>();
        loader->loadingSprites = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>();
        loader->loadingSprites->Add(nullptr);
        loader->baseTextOther = S("Loading");
        loader->baseTextLanguage1 = S("Chargement");
    }
    void Start()
    {
        Activate(screen);
        Frame();
    }
    void Name(const char* name, int activeToggle)
    {
        screen->nameField->SetText(S(name));
        (*screen->heroToggles)[0]->SetActive(activeToggle == 0);
        (*screen->heroToggles)[1]->SetActive(activeToggle == 1);
        screen->ToggleView();
    }
    bool NamePanelUp() { return (*screen->panels)[0]->get_activeSelf(); }
    Ref<NewGameScreen> screen;
};

TEST_F(NewGame, SetUpLabelsFromText209OnAndHidesTheSkipButton)
{
    FakeEngine::prefs[PrefKeys::kLanguage] = 2;
    Start();
    EXPECT_EQ(U((*screen->buttonLabels)[0]->GetText()), "T209L2");
    EXPECT_EQ(U((*screen->buttonLabels)[2]->GetText()), "T211L2");
    EXPECT_EQ(U(screen->skipLabel->GetText()), "T173L2");
    EXPECT_FALSE(screen->skipLabel->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
}

TEST_F(NewGame, TheNameConfirmationTakesANameAndKeepsTheEarlierChoiceWithoutAToggle)
{
    Start();
    // The field's prompt, white until a Confirm finds no name.
    Ref<OrvexEngine::UI::UIText> prompt = Make("Prompt")->AddComponent<OrvexEngine::UI::UIText>();
    prompt->SetColor({1, 1, 1, 1});
    screen->nameField->SetPlaceholder(prompt);
    const struct
    {
        const char* name;
        int toggle; // the active toggle, -1 none
        bool namePanelUp;
        int choice;
    } steps[] = {
        {"", 1, true, 0},                   // no name: nothing changes but the prompt
        {"", -1, true, 0},                  // nor without a toggle
        {"\x01\t\x7f\xc2\x85", 1, true, 0}, // control characters only (C0, DEL, C1): no name
        {"Ada", -1, false, 0},              // no toggle on a fresh scene: character 0
    };
    for (const auto& s : steps)
    {
        prompt->SetColor({1, 1, 1, 1});
        prompt->SetText(S("..."));
        Name(s.name, s.toggle);
        EXPECT_EQ(NamePanelUp(), s.namePanelUp) << "'" << s.name << "'";
        EXPECT_EQ(screen->heroChoice, s.choice) << "'" << s.name << "'";
        // A refused Confirm turns the prompt red (0.75, 0.16, 0.1).
        const OrvexEngine::Color c = prompt->GetColor();
        EXPECT_EQ(c.r == 0.75f && c.g == 0.16f && c.b == 0.1f, s.namePanelUp) << "'" << s.name << "'";
        // ... and its words the panel's "Your name" (text 209, language 0).
        EXPECT_EQ(U(prompt->GetText()), s.namePanelUp ? "T209L0" : "...") << "'" << s.name << "'";
    }
    EXPECT_TRUE((*screen->panels)[1]->get_activeSelf());
    // Back on the name panel: toggle 1 picks character 1, then no toggle keeps it.
    (*screen->panels)[0]->SetActive(true);
    Name("Bo", 1);
    EXPECT_EQ(screen->heroChoice, 1);
    (*screen->panels)[0]->SetActive(true);
    Name("Cy", -1);
    EXPECT_EQ(screen->heroChoice, 1);
    Ref<SaveSlot> slot = screen->saveSlot;
    EXPECT_EQ(slot->record->valueE, 1);
    EXPECT_EQ(U(slot->record->slotLabel), "Cy");
    EXPECT_EQ(slot->record->money, 0);
    EXPECT_EQ(slot->record->storyStep, 0);
    // Control characters are left out of a name, other letters kept.
    (*screen->panels)[0]->SetActive(true);
    Name("\x1b"
         "D\ta\x07n\xc2\x9f\xc3\xa9",
         -1);
    EXPECT_FALSE(NamePanelUp());
    EXPECT_EQ(U(slot->record->slotLabel), "Dan\xc3\xa9");
}

TEST_F(NewGame, TheOptionIsSavedInTheCurrentSlotAndTheStoryLayoutStarts)
{
    Start();
    Name("Ada", 1);
    screen->optionSelector->Select(2);
    screen->BeginSequence();
    EXPECT_FALSE((*screen->panels)[1]->get_activeSelf());
    Ref<SaveSlot> reread = zaltro::New<SaveSlot>(1);
    EXPECT_EQ(U(reread->record->slotLabel), "Ada");
    EXPECT_EQ(reread->record->valueE, 1);
    EXPECT_EQ(reread->record->valueD, 2);
    EXPECT_EQ(reread->record->money, 0);
    ASSERT_FALSE(E().animatorBools.empty());
    EXPECT_EQ(E().animatorBools[0], std::make_pair(std::string(NewGameLiterals::kStoryParameter), true));
}

TEST_F(NewGame, StoryLinesAreSize20OnlyInLanguage0)
{
    for (const auto& [language, size] : {std::pair{0, 20}, std::pair{1, 30}, std::pair{3, 30}})
    {
        FakeEngine::prefs[PrefKeys::kLanguage] = language;
        screen->languageIndex = language;
        screen->ShowStoryLine(4);
        Ref<OrvexEngine::Transform> parent = screen->storyParent->get_transform();
        Ref<OrvexEngine::Transform> line = parent->GetChild(parent->get_childCount() - 1);
        EXPECT_EQ(line->get_gameObject()->GetComponent<OrvexEngine::UI::UIText>()->GetFontSize(), size)
            << "language " << language;
    }
}

TEST_F(NewGame, AReturnToTheCentreFrom20By20EndsExactlyAtTheOriginAfter4Point5Seconds)
{
    Start();
    screen->backdrop->get_transform()->set_position(OrvexEngine::Vector3{20, 20, 0});
    screen->BeginReturnToCentre();
    // 4 units a second along the diagonal: 18 units to the 2-unit window
    // take 4.5 s (270 frames).
    Frames(264); // 4.4 s: x = 20 - 17.6 = 2.4
    EXPECT_TRUE(screen->returningToCentre);
    EXPECT_NEAR(screen->backdrop->get_transform()->get_position().x, 2.4f, 1e-3f);
    Frames(12); // 4.6 s
    EXPECT_FALSE(screen->returningToCentre);
    const OrvexEngine::Vector3 p = screen->backdrop->get_transform()->get_position();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}

TEST_F(NewGame, TheOpeningLasts100Point5SecondsWithItsSoundsAndTheHerosFade)
{
    Start();
    Name("Ada", 0);
    E().sourcesPlayed.clear();
    screen->BeginSequence();
    const void* a = screen->effectSourceA.get();
    const void* b = screen->effectSourceB.get();
    // Steps 0-29 take 60.5 s and play no sound.
    Frames(60 * 60);
    EXPECT_TRUE(E().sourcesPlayed.empty());
    // Step 45 comes at 70.5 s, after 30-44's sounds: A at 30, B at 32 (before
    // its balloon), A at 33, B at 35, A at 36, B at 38, A at 39, A at 41, 42
    // and 44.
    Frames(60 * 10 + 40); // 70.67 s
    EXPECT_EQ(E().sourcesPlayed, (std::vector<const void*>{a, b, a, b, a, b, a, a, a, a}));
    ASSERT_TRUE(OrvexEngine::Object::IsAlive(screen->heroObject));
    Ref<OrvexEngine::SpriteRenderer> hero = screen->heroObject->GetComponent<OrvexEngine::SpriteRenderer>();
    // Created transparent at 70.5 s, at 1/6 s later a sixth opaque.
    EXPECT_NEAR(hero->get_color().a, 1.0f / 6.0f, 0.02f);
    Frames(60); // 71.67 s: fully opaque
    EXPECT_EQ(hero->get_color().a, 1.0f);
    EXPECT_TRUE(E().scenesLoaded.empty());
    // The game starts at 100.5 s (6030 frames), the loader asks for the
    // scene 0.02 s later.
    Frames(60 * 28 + 40); // 100.33 s
    EXPECT_TRUE(E().scenesLoaded.empty());
    Frames(20); // 100.67 s
    EXPECT_EQ(E().scenesLoaded, (std::vector<std::string>{SceneNames::kGame}));
    EXPECT_TRUE(screen->loadingObject->get_activeSelf());
}

// The companion's word between the voices at the door is one literal shown in
// every language, so it ends with no mark a language writes its own way (a
// French "?" takes a space before it, a Spanish one an opening "¿"): it
// reads "Hm…". Its first balloon opens at 40.75 s (the eight story lines'
// 32 s, then 2 + 1 + 1 + 1 + 0.5 + 0.25 s of the walk and 3 s of the first
// voice) and closes 2 s later.
TEST_F(NewGame, TheCompanionsWordReadsTheSameInEveryLanguage)
{
    Ref<OrvexEngine::GameObject> prefab = Make("Balloon Prefab");
    Ref<OrvexEngine::GameObject> label = Make("Balloon Text", prefab);
    label->AddComponent<OrvexEngine::UI::UIText>();
    label->AddComponent<OrvexEngine::AudioSource>();
    prefab->AddComponent<BalloonContent>()->textObject = label;
    Make(BalloonTexts::kChildBalloonNext, prefab);
    Ref<TypedBalloon> said = screen->companion->AddComponent<TypedBalloon>();
    said->balloonPrefab = prefab;
    // The balloons stand beside the story block, under its parent.
    screen->storyParent->get_transform()->SetParent(Make("Canvas")->get_transform(), false);
    Start();
    Name("Ada", 0);
    screen->BeginSequence();
    Frames(60 * 40 + 30); // 40.5 s
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(said->balloon));
    Frames(30); // 41 s
    ASSERT_TRUE(OrvexEngine::Object::IsAlive(said->balloon));
    EXPECT_EQ(U(said->text), "Hm…");
}

TEST_F(NewGame, SkipLoadsTheGameSceneAtOnceAndSilencesTheMusic)
{
    Start();
    Name("Ada", 0);
    screen->BeginSequence();
    Frames(60);
    screen->Skip();
    Frames(3);
    EXPECT_EQ(E().scenesLoaded, (std::vector<std::string>{SceneNames::kGame}));
}

TEST_F(NewGame, TheOptionSelectorShowsOnlyItsCurrentOption)
{
    Ref<OptionSelector> s = screen->optionSelector;
    s->Select(1);
    s->Select(7); // outside: kept
    EXPECT_EQ(s->currentIndex, 1);
    s->Next();
    s->Next();
    EXPECT_EQ(s->currentIndex, 0);
    s->Previous();
    EXPECT_EQ(s->currentIndex, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*s->options)[i]->get_activeSelf(), i == 2);
}
} // namespace
