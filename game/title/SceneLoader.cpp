/*
 * Drives a loading text and picture through coroutines, in one of two modes. On the title, Setup
 * starts Routine1, which sets the text and picture cycles going, waits, and hands over to the
 * title menu. On an overlay, LoadSceneAsync clears whatever runs and starts Routine3, which begins
 * the load; from then on HandleEvent rewrites the percentage on each update. Two flags decide who
 * may write loadingText: startFailed stops the text cycle for good, and loadingStarted lets
 * HandleEvent in.
 */
#include "game/title/SceneLoader.h"

#include <algorithm>

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/title/SettingsManager.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;
using System::String;

namespace
{
Ref<String> Key(const char* key)
{
    return String::FromUtf8(key);
}
} // namespace

// Language 1 returns its text without the empty check that languages 2 and 3 get, so an empty
// baseTextLanguage1 shows as nothing. Any other stored value, such as 0 or 7, reads baseTextOther.
Ref<String> SceneLoader::BaseText()
{
    const int32_t language = PlayerPrefs::GetInt(Key(PrefKeys::kLanguage));
    if (language == 1)
        return baseTextLanguage1;
    if (language == 2 && !String::IsNullOrEmpty(baseTextLanguage2))
        return baseTextLanguage2;
    if (language == 3 && !String::IsNullOrEmpty(baseTextLanguage3))
        return baseTextLanguage3;
    return baseTextOther;
}

void SceneLoader::Setup()
{
    OrvexEngine::Time::set_timeScale(1.0f);
    if (skipStartRoutine)
        return;
    // Has to come before Routine1 starts, because Routine1 itself stores the 1 tested here; in the
    // other order the notice could vanish at the very start it is meant for.
    if (PlayerPrefs::GetInt(Key(PrefKeys::kStartupNotice)) == 1 && OrvexEngine::Object::IsAlive(noticeObject))
        noticeObject->SetActive(false);
    StartCoroutine(Routine1().AsEnumerator());
}

// The text and picture cycles start first so that they already move during the wait. Language 1
// with the notice preference at 0 waits 5 seconds; every other case waits 0 but still yields once
// before the menu is built.
zaltro::Iterator SceneLoader::Routine1()
{
    StartCoroutine(Routine2().AsEnumerator());
    StartCoroutine(Routine4().AsEnumerator());
    float wait = 0.0f;
    if (PlayerPrefs::GetInt(Key(PrefKeys::kLanguage)) == 1 && PlayerPrefs::GetInt(Key(PrefKeys::kStartupNotice)) == 0)
    {
        wait = kStartupWait;
        // Stored before the wait, not after it, so the next start skips the five seconds even when
        // this wait is cut short.
        PlayerPrefs::SetInt(Key(PrefKeys::kStartupNotice), 1);
    }
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(wait);
    try
    {
        titleMenu->ShowTitleMenu();
    }
    catch (const zaltro::ManagedException& e)
    {
        ShowStartFailure(e);
    }
}

// Setting startFailed is enough to keep the failure line on screen: Routine2 tests the flag after
// each of its waits, before it writes again.
void SceneLoader::ShowStartFailure(const zaltro::ManagedException& e)
{
    // A damaged or unwritable master-data cache (or database) stops the
    // start here: the player is told in words instead of watching the
    // loading text cycle forever, and the log keeps the cause.
    GameApi::LogError(String::Concat(ZSTR(u"The title could not load the game's data: "),
                                     reinterpret_cast<System::Exception*>(e.Object())->get_Message()));
    startFailed = true;
    int32_t language = PlayerPrefs::GetInt(Key(PrefKeys::kLanguage));
    // The language is used as an array index below, so a stored value outside 0 to 3 falls back to
    // entry 0.
    if (language < 0 || language > 3)
        language = 0;
    loadingText->SetText(Key(TitleLiterals::kDataFailure[language]));
}

// Each pass runs the cycle once, as a fresh start of the routine would:
// the base is taken again, so a language changed meanwhile shows.
zaltro::Iterator SceneLoader::Routine2()
{
    // One cycle shows the base alone, then with one, two and three dots, each for kTextStep: four
    // steps of 0.5 s, about 2 s in all.
    while (!startFailed)
    {
        const Ref<String> base = BaseText();
        loadingText->SetText(base);
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kTextStep);
        for (int32_t count = 1; count < 4 && !startFailed; ++count)
        {
            // Built from the base again at every step; appending to the last shown text would give
            // 1, 3, then 6 dots.
            Ref<String> shown = base;
            for (int32_t k = 0; k < count; ++k)
                shown = String::Concat(shown, Key(TitleLiterals::kLoadingDot));
            loadingText->SetText(shown);
            co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kTextStep);
        }
    }
}

// Has no end of its own, so it runs until StopAllCoroutines or a failed pick. Picks are
// independent, and the same sprite can come up twice in a row.
zaltro::Iterator SceneLoader::Routine4()
{
    // An empty list fails at its pick, which ends the pictures; the loading
    // itself goes on.
    for (;;)
    {
        const int32_t pick = GameApi::RandomRangeInt(0, loadingSprites->Count());
        loadingImage->SetSprite((*loadingSprites)[pick]);
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kPictureStep);
    }
}

void SceneLoader::LoadSceneAsync(Ref<String> sceneName)
{
    // Ends Routine2, which would otherwise overwrite the percentage, and a Routine1 still waiting
    // to open the menu. The picture cycle is stopped as well, hence its restart on the next line.
    StopAllCoroutines();
    StartCoroutine(Routine4().AsEnumerator());
    StartCoroutine(Routine3(sceneName).AsEnumerator());
}

// The name is taken by value because the coroutine outlives the call that starts it; a reference
// parameter could dangle after the first yield.
zaltro::Iterator SceneLoader::Routine3(Ref<String> sceneName)
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kLoadDelay);
    loadOperation = OrvexEngine::SceneManagement::SceneManager::LoadSceneAsync(sceneName);
    progressPrefix = String::Concat(BaseText(), Key(TitleLiterals::kProgressSeparator));
    // No yield lies between storing the operation, building the prefix and raising this flag, so
    // HandleEvent finds all three ready together.
    loadingStarted = true;
    loadingText->SetText(String::Concat(progressPrefix, Key(TitleLiterals::kProgressStart)));
    while (loadOperation.get() && !loadOperation->get_isDone())
        co_yield nullptr;
}

void SceneLoader::HandleEvent()
{
    if (!loadingStarted)
        return;
    // A load that returned no operation counts as 0 and shows as 0 percent.
    const float progress = loadOperation.get() ? loadOperation->get_progress() : 0.0f;
    loadingText->SetText(String::Concat(progressPrefix, System::Int32::ToString(Percent(progress)),
                                        Key(TitleLiterals::kProgressSuffix)));
}

// A progress of 0.45 gives 0.5 and shows 50, 0.3 gives 33 after truncation, and 0.9 gives 100. At
// 1.0 the quotient is about 1.11, which the minimum holds at 100.
int32_t SceneLoader::Percent(float progress)
{
    // trunc(progress x 100) would stop at 90 on screen: the engine's progress
    // waits at the read share while the new scene is activated and reaches 1
    // only after this scene is gone. The read share counts as the whole load.
    return int32_t(std::min(progress / kReadShare, 1.0f) * 100.0f);
}

// The quoted names are separate from the C++ ones: Setup is registered as "Start" and HandleEvent
// as "Update". Renaming a C++ method must leave its string alone.
ZALTRO_CLASS(SceneLoader, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("loadingText", &SceneLoader::loadingText);
    c.Field("loadingImage", &SceneLoader::loadingImage);
    c.Field("loadingSprites", &SceneLoader::loadingSprites);
    c.Field("titleMenu", &SceneLoader::titleMenu);
    c.Field("skipStartRoutine", &SceneLoader::skipStartRoutine);
    c.Field("baseTextOther", &SceneLoader::baseTextOther);
    c.Field("baseTextLanguage1", &SceneLoader::baseTextLanguage1);
    c.Field("baseTextLanguage2", &SceneLoader::baseTextLanguage2);
    c.Field("baseTextLanguage3", &SceneLoader::baseTextLanguage3);
    c.Field("noticeObject", &SceneLoader::noticeObject);
    c.Field("loadingStarted", &SceneLoader::loadingStarted).Private();
    c.Field("loadOperation", &SceneLoader::loadOperation).Private();
    c.Field("progressPrefix", &SceneLoader::progressPrefix).Private();
    c.Field("startFailed", &SceneLoader::startFailed).Private();
    c.Method<&SceneLoader::Setup>("Start").Private();
    c.Method<&SceneLoader::HandleEvent>("Update").Private();
    c.Method<&SceneLoader::LoadSceneAsync>("LoadSceneAsync");
    c.Method<&SceneLoader::Routine1>("Routine1");
    c.Method<&SceneLoader::Routine2>("Routine2");
    c.Method<&SceneLoader::Routine3>("Routine3");
    c.Method<&SceneLoader::Routine4>("Routine4");
}
