#pragma once
// NewGameScreen: the scene in which a new game begins. It fills its labels
// in the chosen language, takes the player's name and character, then the
// option (the companion), stores them in a fresh record of the current slot
// and saves it, plays the opening (NewGameOpening.cpp: 64 timed steps of
// story lines, balloons, walks and fades, 100.5 s) and loads the game scene
// behind the loading screen; the skip button loads it at once. A backdrop
// drifts along a diagonal meanwhile and four sprite fades run on request,
// both from the per-frame update.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine
{
class AudioSource;
class SpriteRenderer;
} // namespace OrvexEngine
namespace OrvexEngine::UI
{
class UIText;
class UIInputField;
} // namespace OrvexEngine::UI
class MasterDataManager;
class SaveSlot;
class TypedBalloon;
class OptionSelector;
class EffectAnimator;
class OrbitMover;

class NewGameScreen final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(NewGameScreen)
    using GameObject = OrvexEngine::GameObject;
    using Objects = System::Collections::Generic::List<Ref<GameObject>>;
    using Vector3 = OrvexEngine::Vector3;

    Ref<Objects> heroPrefabs;
    Ref<Objects> sceneObjects;
    Ref<System::Collections::Generic::List<Ref<TypedBalloon>>> balloons;
    Ref<GameObject> heroObject;
    Ref<GameObject> companion;
    Ref<GameObject> storyParent;
    Ref<OrvexEngine::Component> endingAnimatorHost;
    Ref<GameObject> storyLinePrefab;
    Ref<MasterDataManager> masterData;
    Ref<SaveSlot> saveSlot;
    Ref<GameObject> backdrop;
    bool drifting;
    Vector3 driftStart;
    Vector3 driftTarget;
    bool returningToCentre;
    bool fadeOutCompanion;
    bool fadeInCompanion;
    bool fadeInHero;
    bool fadeOutHero;
    int32_t heroChoice;
    int32_t languageIndex;
    Ref<Objects> heroToggles;
    Ref<OrvexEngine::UI::UIInputField> nameField;
    Ref<Objects> panels;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>> buttonLabels;
    Ref<OptionSelector> optionSelector;
    Ref<OrvexEngine::AudioSource> musicSource;
    Ref<OrvexEngine::AudioSource> clickSource;
    Ref<OrvexEngine::AudioSource> effectSourceA;
    Ref<OrvexEngine::AudioSource> effectSourceB;
    Ref<OrvexEngine::UI::UIText> skipLabel;
    Ref<GameObject> loadingObject;
    // The look of each companion the option panel offers (by option index):
    // the opening's companion takes the chosen one's, so the figure that
    // walks in is the one the player picked.
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> companionLooks;

    void Setup();
    void FrameUpdate();
    void ApplyMusicVolume();
    void PickDriftTarget();
    void BeginReturnToCentre();
    void ShowStoryLine(int32_t index);
    // The narrator's block in view or moved aside (its animator's story flag).
    void ShowStoryBlock(bool shown);
    // Takes every line off the narrator's block, for a new page.
    void ClearStoryLines();
    void ToggleView();
    // The prompt colour of a Confirm without a name.
    static constexpr OrvexEngine::Color kNameWantedColour = {0.75f, 0.16f, 0.1f, 1.0f};
    void AskForName();
    void BeginSequence();
    void StartGame();
    void Skip();
    void HandleEvent();
    static void PlayEffect(Ref<OrvexEngine::AudioSource> source);
    // The opening (NewGameOpening.cpp).
    zaltro::Iterator Routine1();

    // The story line's font size in language 0.
    static constexpr int32_t kLanguage0FontSize = 20;
    static constexpr float kDriftSpeed = 4.0f;
    static constexpr float kDriftBound = 32.0f;
    static constexpr float kCentreWindow = 2.0f;

    // Text n of a master table in the scene's language; the fallback text
    // when the lookup fails.
    Ref<System::String> TableText(bool storyRows, int32_t n);

private:
    // One fade step of a sprite: alpha moves by `step`; true once it has
    // reached the end, where the colour is set exactly.
    static bool Fade(Ref<GameObject> figure, float step);
};
