/*
 * Takes a new game from its name panel to the game scene. ToggleView and BeginSequence fill one
 * in-memory record in turn, and BeginSequence saves it before the opening starts. From then on
 * Routine1 sets the pace by raising flags, while FrameUpdate moves the backdrop and runs the fades
 * frame by frame, clearing a fade's flag once it has finished. Setup must come first, since it
 * makes the text table and the record that the later steps use.
 */
#include "game/title/NewGameScreen.h"

#include <string>

#include "animation/Animator.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/StorySeam.h"
#include "game/title/GameBootstrap.h"
#include "game/title/OptionSelector.h"
#include "game/title/SceneLoader.h"
#include "graphics/Sprite.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using OrvexEngine::Vector3;
using System::String;

namespace
{
Ref<String> Key(const char* key)
{
    return String::FromUtf8(key);
}
// Gives the drift a direction per axis; an axis with no distance to cover yields 0 and so stays
// still.
float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// The name without control characters (C0, DEL and C1): they have no glyph
// in the slot lists and the log, and may upset a text that shows the name.
std::string WithoutControls(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and pass for
        // values below 0x20.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7f)
            continue;
        // In UTF-8 a C1 control is the pair C2 80 to C2 9F, so both bytes must go together. U+0085
        // (C2 85) is dropped, while U+00A0 (C2 A0) and U+00E9 (C3 A9) are kept.
        if (c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(utf8[i + 1]) <= 0x9f)
        {
            ++i;
            continue;
        }
        out += utf8[i];
    }
    return out;
}
} // namespace

// Looks up row n, then the language's entry within it: TableText(true, 12) in language 2 gives the
// third text of story row 12. A missing table, row or entry, or an index out of range, gives the
// fallback, so callers can pass the result on unchecked.
Ref<String> NewGameScreen::TableText(bool storyRows, int32_t n)
{
    const Ref<String> fallback = Key(GameLiterals::kMissingText);
    if (!masterData.get() || !masterData->tables.get())
        return fallback;
    Ref<MasterTables::Table> table = storyRows ? masterData->GetRows18() : masterData->GetTexts();
    if (!table.get() || n < 0 || n >= table->get_Length() || !(*table)[n].get())
        return fallback;
    Ref<MasterTables::TextList> row = (*table)[n];
    return languageIndex >= 0 && languageIndex < row->Count() && (*row)[languageIndex].get() ? (*row)[languageIndex]
                                                                                             : fallback;
}

void NewGameScreen::Setup()
{
    // Checked against the language list, as the title does: a damaged
    // preference reads as language 0.
    languageIndex = LanguageBootstrap::StoredLanguage();
    masterData = zaltro::New<MasterDataManager>();
    // A new record replaces the one in the slot object. What the panels write stays in it until
    // BeginSequence saves, so leaving the scene earlier stores nothing from here.
    saveSlot = zaltro::New<SaveSlot>(GameBootstrap::CurrentSlotIndex());
    saveSlot->record = zaltro::New<SaveTableRecord>();
    for (int32_t i = 0; buttonLabels.get() && i < buttonLabels->Count(); ++i)
        (*buttonLabels)[i]->SetText(TableText(false, TextIds::NewGameLabel(i)));
    skipLabel->SetText(TableText(false, TextIds::kSkip));
    // The label's parent is what gets hidden, so the whole skip control goes with it; Routine1
    // brings it back as its first action.
    skipLabel->get_transform()->get_parent()->get_gameObject()->SetActive(false);
    ApplyMusicVolume();
}

void NewGameScreen::ApplyMusicVolume()
{
    musicSource->set_volume(PlayerPrefs::GetFloat(Key(PrefKeys::kMusicVolume)));
}

void NewGameScreen::HandleEvent()
{
    PlayEffect(clickSource);
}

// The volume is read at each play, so a changed preference counts from the next sound. Clicks and
// both of the opening's effect sources go through here.
void NewGameScreen::PlayEffect(Ref<OrvexEngine::AudioSource> source)
{
    source->set_volume(PlayerPrefs::GetFloat(Key(PrefKeys::kEffectsVolume)));
    source->Play();
}

void NewGameScreen::AskForName()
{
    // Confirm without a name answers: the empty field's prompt reads the
    // panel's "Your name" in red, so the player sees what is missing.
    if (Ref<OrvexEngine::UI::UIDrawable> prompt = nameField->GetPlaceholder(); OrvexEngine::Object::IsAlive(prompt))
    {
        prompt->SetColor(kNameWantedColour);
        if (Ref<OrvexEngine::UI::UIText> words = prompt->GetComponent<OrvexEngine::UI::UIText>();
            OrvexEngine::Object::IsAlive(words))
            words->SetText(TableText(false, TextIds::NewGameLabel(0)));
    }
}

// Confirms the name panel. An empty name, a name of control characters alone and a name filtered
// down to nothing each end in AskForName with the panel still up; otherwise the record gets its
// starting values and the option panel takes over.
void NewGameScreen::ToggleView()
{
    Ref<String> name = nameField->GetText();
    if (!name.get() || name->get_Length() == 0)
    {
        AskForName();
        return;
    }
    // Control characters are left out of the name (a name of nothing else
    // is no name), and the log says so.
    const std::string typed = zaltro::ToUtf8(name);
    if (const std::string kept = WithoutControls(typed); kept != typed)
    {
        GameApi::LogWarning("The name's control characters were left out");
        name = String::FromUtf8(kept);
        if (kept.empty())
        {
            AskForName();
            return;
        }
    }
    SaveTableRecord* r = saveSlot->record.get();
    // The active toggle object marks the chosen character. If neither is active, heroChoice keeps
    // its earlier value; Routine1 later uses it as the index into heroPrefabs.
    if ((*heroToggles)[0]->get_activeSelf())
        heroChoice = 0;
    else if ((*heroToggles)[1]->get_activeSelf())
        heroChoice = 1;
    SaveTables::LeadKind(r) = heroChoice;
    // The platform filter runs after the control characters are gone and may shorten the name
    // further, hence the second test for an empty name below.
    if (PlatformServices::Instance.get() && PlatformServices::Instance->kind == 1)
        name = PlatformServices::Instance->FilterText(name);
    SaveTables::SlotLabel(r) = name;
    // A filter that leaves nothing keeps the name panel up: the slot must
    // not start without a name, or it would read as empty on the title.
    if (!name.get() || name->get_Length() == 0)
    {
        AskForName();
        return;
    }
    SaveTables::Money(r) = 0;
    SaveTables::StoryProgress(r) = 0;
    (*panels)[0]->SetActive(false);
    (*panels)[1]->SetActive(true);
}

// Confirms the option panel: completes the record, dresses the companion and starts the opening.
void NewGameScreen::BeginSequence()
{
    const int32_t option = optionSelector->currentIndex;
    SaveTables::PartnerKind(saveSlot->record) = option;
    // The save comes before the routine because the skip control is live from the opening's first
    // step, and a skip goes straight to the game scene.
    saveSlot->Save();
    // An option without a sprite of its own leaves the companion with the look it already has.
    if (companionLooks.get() && option >= 0 && option < companionLooks->Count() && (*companionLooks)[option].get())
        companion->GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite((*companionLooks)[option]);
    (*panels)[1]->SetActive(false);
    storyParent->GetComponent<OrvexEngine::Animator>()->SetBool(Key(NewGameLiterals::kStoryParameter), true);
    StartCoroutine(Routine1().AsEnumerator());
}

// Adds one line to the narrator's block as a new child object. A managed exception on the way is
// only logged, so a line that can't be made doesn't stop the opening.
void NewGameScreen::ShowStoryLine(int32_t index)
{
    try
    {
        Ref<String> line = TableText(true, index);
        auto made = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(Ref<OrvexEngine::Object>(storyLinePrefab.get()),
                                                                        Vector3::get_zero(),
                                                                        OrvexEngine::Quaternion::get_identity()));
        made->get_transform()->SetParent(storyParent->get_transform(), true);
        Ref<OrvexEngine::UI::UIText> text = made->GetComponent<OrvexEngine::UI::UIText>();
        text->SetText(line);
        if (PlayerPrefs::GetInt(Key(PrefKeys::kLanguage)) == 0)
            text->SetFontSize(kLanguage0FontSize);
    }
    catch (const zaltro::ManagedException&)
    {
        GameApi::Log((std::string(NewGameLiterals::kStoryLineFailed) + std::to_string(index)).c_str());
    }
}

void NewGameScreen::ShowStoryBlock(bool shown)
{
    if (Ref<OrvexEngine::Animator> a = storyParent->GetComponent<OrvexEngine::Animator>(); a.get())
        a->SetBool(Key(NewGameLiterals::kStoryParameter), shown);
}

void NewGameScreen::ClearStoryLines()
{
    Ref<OrvexEngine::Transform> block = storyParent->get_transform();
    // Runs from the last child down, so that taking one off can't shift the index of those still
    // to come.
    for (int32_t i = block->get_childCount() - 1; i >= 0; --i)
        OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>(block->GetChild(i)->get_gameObject().get()));
}

// Shared end of the opening and of Skip. The loading object is activated before its SceneLoader is
// asked to load, and the music is muted for the change of scene.
void NewGameScreen::StartGame()
{
    loadingObject->SetActive(true);
    loadingObject->GetComponent<SceneLoader>()->LoadSceneAsync(Key(SceneNames::kGame));
    musicSource->set_volume(0.0f);
}

void NewGameScreen::Skip()
{
    StartGame();
}

void NewGameScreen::PickDriftTarget()
{
    // FrameUpdate takes its direction from start to target, so the start must be renewed with each
    // new target.
    driftStart = backdrop->get_transform()->get_position();
    static constexpr float corners[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // A corner equal to the present position is drawn again: start and target would coincide, and
    // the backdrop would have no direction to move in.
    do
    {
        const int32_t r = GameApi::RandomRangeInt(0, 4);
        driftTarget = Vector3{corners[r][0] * kDriftBound, corners[r][1] * kDriftBound, 0.0f};
    } while (driftTarget == backdrop->get_transform()->get_position());
    drifting = true;
}

void NewGameScreen::BeginReturnToCentre()
{
    // Drifting must be off before the return ends, or the first frame after it would take up the
    // old drift again.
    drifting = false;
    driftStart = backdrop->get_transform()->get_position();
    driftTarget = Vector3::get_zero();
    returningToCentre = true;
}

bool NewGameScreen::Fade(Ref<GameObject> figure, float step)
{
    if (!OrvexEngine::Object::IsAlive(figure))
        return true;
    Ref<OrvexEngine::SpriteRenderer> sprite = figure->GetComponent<OrvexEngine::SpriteRenderer>();
    OrvexEngine::Color c = sprite->get_color();
    c.a += step;
    if (step < 0.0f && c.a <= 0.0f)
    {
        sprite->set_color(OrvexEngine::Color{1, 1, 1, 0});
        return true;
    }
    if (step > 0.0f && c.a >= 1.0f)
    {
        sprite->set_color(OrvexEngine::Color{1, 1, 1, 1});
        return true;
    }
    sprite->set_color(c);
    return false;
}

void NewGameScreen::FrameUpdate()
{
    const float dt = OrvexEngine::Time::get_deltaTime();
    // The direction depends on the leg's two ends, not on the present position, so it holds for
    // the whole leg. From (0, 0) to (32, -32) it is (1, -1), and at 4 units a second per axis the
    // bound is reached after 8 seconds.
    const Vector3 d{Sign(driftTarget.x - driftStart.x), Sign(driftTarget.y - driftStart.y), 0.0f};
    Ref<OrvexEngine::Transform> t = backdrop->get_transform();
    if (returningToCentre)
    {
        t->Translate(Vector3{d.x * kDriftSpeed * dt, d.y * kDriftSpeed * dt, 0.0f});
        const Vector3 p = t->get_position();
        // Frame steps seldom land on zero exactly, so coming within 2 units on both axes counts as
        // arrival and the position is then set to the centre. From (12, -12) that takes 10 units,
        // or 2.5 seconds.
        if (p.x >= -kCentreWindow && p.x <= kCentreWindow && p.y >= -kCentreWindow && p.y <= kCentreWindow)
        {
            t->set_position(Vector3::get_zero());
            returningToCentre = false;
        }
        // Nothing below runs during the return, so a fade requested meanwhile waits until the
        // backdrop is home.
        return;
    }
    if (drifting)
    {
        t->Translate(Vector3{d.x * kDriftSpeed * dt, d.y * kDriftSpeed * dt, 0.0f});
        const Vector3 p = t->get_position();
        // Reaching the bound on one axis ends the leg. From an overshoot such as (32.05, 32.05)
        // all four corners lie lower on both axes, so whichever is drawn, the backdrop turns back
        // along (-1, -1).
        if (p.x <= -kDriftBound || p.x >= kDriftBound || p.y <= -kDriftBound || p.y >= kDriftBound)
        {
            drifting = false;
            PickDriftTarget();
        }
    }
    // A request flag stays up until Fade reports the end, then falls, so the routine only has to
    // raise it.
    if (fadeOutCompanion && Fade(companion, -dt))
        fadeOutCompanion = false;
    if (fadeInCompanion && Fade(companion, dt))
        fadeInCompanion = false;
    if (fadeInHero && Fade(heroObject, dt))
        fadeInHero = false;
    if (fadeOutHero && Fade(heroObject, -dt))
        fadeOutHero = false;
}

// Members are registered under the quoted names, which can differ from the C++ ones: Setup goes by
// Start and FrameUpdate by Update.
ZALTRO_CLASS(NewGameScreen, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = NewGameScreen;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("heroPrefabs", &T::heroPrefabs);
    c.Field("sceneObjects", &T::sceneObjects);
    c.Field("balloons", &T::balloons);
    c.Field("heroObject", &T::heroObject);
    c.Field("companion", &T::companion);
    c.Field("storyParent", &T::storyParent);
    c.Field("endingAnimatorHost", &T::endingAnimatorHost);
    c.Field("storyLinePrefab", &T::storyLinePrefab);
    c.Field("masterData", &T::masterData).Private();
    c.Field("saveSlot", &T::saveSlot).Private();
    c.Field("backdrop", &T::backdrop);
    c.Field("drifting", &T::drifting).Private();
    c.Field("driftStart", &T::driftStart).Private();
    c.Field("driftTarget", &T::driftTarget).Private();
    c.Field("returningToCentre", &T::returningToCentre).Private();
    c.Field("fadeOutCompanion", &T::fadeOutCompanion).Private();
    c.Field("fadeInCompanion", &T::fadeInCompanion).Private();
    c.Field("fadeInHero", &T::fadeInHero).Private();
    c.Field("fadeOutHero", &T::fadeOutHero).Private();
    c.Field("heroChoice", &T::heroChoice).Private();
    c.Field("languageIndex", &T::languageIndex).Private();
    c.Field("heroToggles", &T::heroToggles);
    c.Field("nameField", &T::nameField);
    c.Field("panels", &T::panels);
    c.Field("buttonLabels", &T::buttonLabels);
    c.Field("optionSelector", &T::optionSelector);
    c.Field("musicSource", &T::musicSource);
    c.Field("clickSource", &T::clickSource);
    c.Field("effectSourceA", &T::effectSourceA);
    c.Field("effectSourceB", &T::effectSourceB);
    c.Field("skipLabel", &T::skipLabel);
    c.Field("loadingObject", &T::loadingObject);
    c.Field("companionLooks", &T::companionLooks);
    c.Method<&T::Setup>("Start").Private();
    c.Method<&T::FrameUpdate>("Update").Private();
    c.Method<&T::ApplyMusicVolume>("ApplyMusicVolume");
    c.Method<&T::ShowStoryLine>("ShowStoryLine");
    c.Method<&T::ToggleView>("ToggleView");
    c.Method<&T::BeginSequence>("BeginSequence");
    c.Method<&T::StartGame>("StartGame");
    c.Method<&T::Skip>("Skip");
    c.Method<&T::HandleEvent>("HandleEvent");
    c.StaticMethod<&T::PlayEffect>("PlayEffect");
    c.Method<&T::Routine1>("Routine1");
}
