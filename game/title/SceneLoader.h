#pragma once
// SceneLoader: the loading screen. On the title scene it starts by itself:
// it animates its loading text and picture, holds the screen for the
// one-time start-up wait of a launch in language 1, then hands over to the
// title menu. On a loading overlay (its start routine switched off) it waits
// until a caller asks it to load a scene, then loads it in the background
// and shows the progress as a percentage while the picture keeps changing.
//
// Engine messages: Start runs `Setup`, Update runs `HandleEvent`.

#include "System/Collections/Generic/List.h"
#include "core/coroutines/AsyncOperation.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/exception.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIImage;
class UIText;
} // namespace OrvexEngine::UI
class SettingsManager;

class SceneLoader final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SceneLoader)
    using String = System::String;

    Ref<OrvexEngine::UI::UIText> loadingText;
    Ref<OrvexEngine::UI::UIImage> loadingImage;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> loadingSprites;
    Ref<SettingsManager> titleMenu;
    bool skipStartRoutine;
    Ref<String> baseTextOther;
    Ref<String> baseTextLanguage1;
    // The loading text for languages 2 and 3; where one is empty those
    // languages read baseTextOther.
    Ref<String> baseTextLanguage2;
    Ref<String> baseTextLanguage3;
    Ref<OrvexEngine::GameObject> noticeObject;
    bool loadingStarted;
    Ref<OrvexEngine::AsyncOperation> loadOperation;
    Ref<String> progressPrefix;
    // Set when the title could not load its data: the loading text then
    // holds the failure line instead of cycling.
    bool startFailed;

    void Setup();
    void HandleEvent();
    void LoadSceneAsync(Ref<String> sceneName);
    zaltro::Iterator Routine1();
    zaltro::Iterator Routine2();
    zaltro::Iterator Routine3(Ref<String> sceneName);
    zaltro::Iterator Routine4();

    static constexpr float kStartupWait = 5.0f;
    static constexpr float kTextStep = 0.5f;
    static constexpr float kPictureStep = 0.1f;
    static constexpr float kLoadDelay = 0.02f;
    // The share of a scene load's progress that its reading takes: the
    // engine's progress stops there until the new scene is activated, and
    // only reaches 1 once the new scene has replaced this one.
    static constexpr float kReadShare = 0.9f;
    // The percentage shown for a load's progress: 100 once the scene has
    // been read, so the last frame of the loading screen shows it.
    static int32_t Percent(float progress);

private:
    Ref<String> BaseText();
    void ShowStartFailure(const zaltro::ManagedException& e);
};
