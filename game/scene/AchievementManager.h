#pragma once
// AchievementManager: the game's 131 achievements (ids 0 to 130). The
// unlocked state lives in the preference store (the key prefix followed by
// the decimal id); an unlock shows a pop-up with the achievement's icon, name
// and description, queued behind one already showing; combinations turn into
// further achievements; five counters unlock ladders; four best values go to
// leaderboards; every unlock is handed to the platform-services facade.
// Gameplay code unlocks through `GameSystem.UnlockAchievement`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIImage;
class UIText;
} // namespace OrvexEngine::UI

class AchievementManager final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AchievementManager)
    using IntList = System::Collections::Generic::List<int32_t>;

    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> icons; // by achievement id
    Ref<OrvexEngine::UI::UIImage> iconImage;
    Ref<OrvexEngine::UI::UIText> nameText;
    Ref<OrvexEngine::UI::UIText> descriptionText;
    Ref<System::String> keyPrefix;
    bool popupShowing;
    Ref<IntList> popupQueue;

    void ctor();

    void Unlock(int32_t id);
    void ShowPopup(int32_t id);
    // While the guide's band is up the pop-up (which slides in over its
    // place) waits in the queue.
    static bool HeldByTheGuide();
    zaltro::Iterator PopupTimerRoutine();
    zaltro::Iterator PopupQueueRoutine();

    static void AddCounterA(int32_t n);
    static void AddCounterB(int32_t n);
    static void AddCounterD(int32_t n);
    static void AddCounterE(int32_t n);
    static void AddCounterF(int32_t n);
    static int32_t GetCounterA();
    static int32_t GetCounterB();
    static int32_t GetCounterD();
    static int32_t GetCounterE();
    static int32_t GetCounterF();
    static void RecordMoneyScore(int32_t money);
    static void SubmitBestA(int32_t value);
    static void SubmitBestB(int32_t value);
    static void SubmitBestC(int32_t value);
    static bool IsPlatformAchievement29Unlocked();

    // Whether the platform never receives the id (ids 77 to 122 on iPhone).
    static bool IsWithheldOnThisPlatform(int32_t id);

    static constexpr float kPopupSeconds = 3.0f;
    static constexpr float kQueueGapSeconds = 1.0f;
};
