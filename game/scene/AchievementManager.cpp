/*
 * Records achievements in the player preferences, announces each first unlock in a pop-up and
 * passes it on to the platform. Counters and the money score climb ladders of thresholds, and the
 * rungs they reach are unlocked through the game system. Pop-ups appear one at a time: ShowPopup
 * shows or queues an id, PopupTimerRoutine waits, and PopupQueueRoutine hides the current one and
 * brings on the next. These three share popupShowing and popupQueue, so a change to one must be
 * checked against the others.
 */
#include "game/scene/AchievementManager.h"

#include "System/Number.h"
#include "animation/Animator.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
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
bool IsIPhone()
{
    return OrvexEngine::Application::get_platform() == PlatformIds::kIPhone;
}
// Without a living facade no kind matches, not even 0.
bool FacadeKindIs(int32_t kind)
{
    Ref<PlatformServices> facade = PlatformServices::Instance;
    return OrvexEngine::Object::IsAlive(facade) && facade->kind == kind;
}
void UnlockThroughGame(int32_t id)
{
    GameState::gameSystem->UnlockAchievement(id);
}

// One step of a ladder. The thresholds must be listed in rising order, because the walks stop at
// the first one not reached.
struct Rung
{
    int32_t threshold;
    int32_t id;
};
// Adds n to a counter, then unlocks each rung the total reaches, lowest first.
template <size_t N> void Ladder(const char* key, int32_t n, const Rung (&rungs)[N])
{
    // A counter at 95 with n = 10 becomes 105; on the ladder {10, 40}, {100, 41}, {1000, 42} that
    // unlocks 40 and 41 and stops at 1000. Rungs passed long ago are sent again on each call, so
    // the receiving side must bear repeats.
    const int32_t total = PlayerPrefs::GetInt(Key(key)) + n;
    PlayerPrefs::SetInt(Key(key), total);
    for (const Rung& rung : rungs)
    {
        if (total < rung.threshold)
            break;
        UnlockThroughGame(rung.id);
    }
}
// Keeps a best value; a new best is reported to its leaderboard.
bool KeepBest(const char* key, int32_t value)
{
    // A key never written reads as 0, so a value of 0 or less can't become a first best, and
    // equalling the best doesn't count as a new one.
    if (PlayerPrefs::GetInt(Key(key)) >= value)
        return false;
    PlayerPrefs::SetInt(Key(key), value);
    return true;
}
void Report(const char* board, int32_t value)
{
    // Without a living facade the report is dropped, while the best stays stored.
    if (Ref<PlatformServices> facade = PlatformServices::Instance; OrvexEngine::Object::IsAlive(facade))
        facade->ReportScore(Key(board), value);
}
} // namespace

void AchievementManager::ctor()
{
    // Every unlock key starts with this prefix; changing it would make all earlier unlocks look
    // new.
    keyPrefix = Key(PrefKeys::kAchievementPrefix);
    popupQueue = zaltro::New<IntList>();
    popupShowing = false;
}

// Both ends belong to the range: 77 and 122 are withheld on the iPhone, 76 and 123 are not.
bool AchievementManager::IsWithheldOnThisPlatform(int32_t id)
{
    return IsIPhone() && id >= 77 && id <= 122;
}

void AchievementManager::Unlock(int32_t id)
{
    const Ref<String> key = String::Concat(keyPrefix, System::Int32::ToString(id));
    // The key's presence is what marks an achievement as unlocked; the stored 0 carries no
    // meaning.
    if (!PlayerPrefs::HasKey(key))
    {
        PlayerPrefs::SetInt(key, 0);
        ShowPopup(id);
        // The timer starts even if the pop-up was only queued, since an id held back by the
        // guide's band has nothing else to bring it up later.
        StartCoroutine(PopupTimerRoutine().AsEnumerator());
    }
    // Checks four consecutive ids. The id being unlocked counts as well, because its key was
    // written above.
    auto all = [this](int32_t from)
    {
        for (int32_t i = from; i < from + 4; ++i)
            if (!PlayerPrefs::HasKey(String::Concat(keyPrefix, System::Int32::ToString(i))))
                return false;
        return true;
    };
    // If 61, 62 and 64 are there, unlocking 63 brings 65 too. The recursion ends after one level,
    // as 65 and 70 lie outside both groups.
    if (id >= 61 && id <= 64 && all(61))
        Unlock(65);
    if (id >= 66 && id <= 69 && all(66))
        Unlock(70);
    if (FacadeKindIs(6))
    {
        // For this kind the unlock is also kept in the save slot. The flags are created on first
        // use and indexed by id, so an id must be below kAchievementCount.
        Ref<SaveTableRecord> record = GameState::saveSlot->record;
        if (!SaveTables::AchievementFlags(record).get())
            SaveTables::AchievementFlags(record) = zaltro::Array<bool>::New(PrefKeys::kAchievementCount);
        (*SaveTables::AchievementFlags(record))[id] = true;
    }
    // Withheld ids leave only here: they have been recorded and shown, but are not sent to the
    // platform.
    if (IsWithheldOnThisPlatform(id))
        return;
    // This stands outside the first-time check, so a repeated unlock is submitted again, which
    // also delivers one made while no facade was alive.
    if (Ref<PlatformServices> facade = PlatformServices::Instance; OrvexEngine::Object::IsAlive(facade))
        facade->SubmitAchievement(id);
    // The game system's quick-result flag follows the platform's achievement 29.
    if (id == 29 && OrvexEngine::Object::IsAlive(GameState::gameSystem) && IsPlatformAchievement29Unlocked())
        GameState::gameSystem->autoRepeat = true;
}

// The pop-up slides in along the top, where the guide's band stands: while
// the band is up it waits in the queue, and the queue's timer looks again.
bool AchievementManager::HeldByTheGuide()
{
    return OrvexEngine::Object::IsAlive(GameState::gameSystem) && GameState::gameSystem->GuideBandShown();
}

void AchievementManager::ShowPopup(int32_t id)
{
    // Queued ids keep their order of arrival.
    if (popupShowing || HeldByTheGuide())
    {
        popupQueue->Add(id);
        return;
    }
    popupShowing = true;
    iconImage->SetSprite((*icons)[id]);
    Ref<MasterTables::TextList> row = (*GameState::masterData->GetRows131())[id];
    const int32_t language = GameState::languageIndex;
    nameText->SetText((*row)[language]);
    // Descriptions stand four items after the names: language 1 has its name in item 1 and its
    // description in item 5.
    Ref<String> description = (*row)[language + 4];
    if (IsWithheldOnThisPlatform(id))
        description = String::Concat(String::Concat(description, Key(GameLiterals::kAchievementNoteSeparator)),
                                     GameState::gameSystem->GetText(TextIds::kShownOnThePhoneOnly));
    descriptionText->SetText(description);
    // Set last, when icon and texts already belong to the new achievement.
    GetComponent<OrvexEngine::Animator>()->SetBool(Key(GameLiterals::kAchievementShowParameter), true);
}

zaltro::Iterator AchievementManager::PopupTimerRoutine()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kPopupSeconds);
    StartCoroutine(PopupQueueRoutine().AsEnumerator());
}

zaltro::Iterator AchievementManager::PopupQueueRoutine()
{
    GetComponent<OrvexEngine::Animator>()->SetBool(Key(GameLiterals::kAchievementShowParameter), false);
    // Cleared before the queue is looked at; otherwise ShowPopup below would put the id back in
    // the queue instead of showing it.
    popupShowing = false;
    if (popupQueue->Count() == 0)
        co_return;
    const int32_t id = (*popupQueue)[0];
    popupQueue->RemoveAt(0);
    // During this gap the id is in neither the queue nor the pop-up, only in this routine. A new
    // unlock may take the free place meanwhile; ShowPopup then adds the id at the end of the
    // queue.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kQueueGapSeconds);
    if (HeldByTheGuide())
    {
        // Still held: first in the queue again, looked at after the timer.
        popupQueue->Insert(0, id);
        StartCoroutine(PopupTimerRoutine().AsEnumerator());
        co_return;
    }
    ShowPopup(id);
    // Each pop-up brought on gets its own timer, and the chain ends when a timer finds the queue
    // empty.
    StartCoroutine(PopupTimerRoutine().AsEnumerator());
}

void AchievementManager::AddCounterA(int32_t n)
{
    static constexpr Rung kRungs[] = {{10, 40}, {100, 41}, {1000, 42}, {5000, 43}, {10000, 44}};
    Ladder(PrefKeys::kCounterA, n, kRungs);
}
void AchievementManager::AddCounterB(int32_t n)
{
    static constexpr Rung kRungs[] = {{100, 71}, {1000, 72}, {10000, 73}};
    Ladder(PrefKeys::kCounterB, n, kRungs);
}
void AchievementManager::AddCounterD(int32_t n)
{
    static constexpr Rung kRungs[] = {{10, 30}, {100, 31}, {1000, 32}, {2000, 33}, {5000, 34}};
    Ladder(PrefKeys::kCounterD, n, kRungs);
}
void AchievementManager::AddCounterE(int32_t n)
{
    static constexpr Rung kRungs[] = {{10, 35}, {100, 36}, {1000, 37}, {5000, 38}, {10000, 39}};
    Ladder(PrefKeys::kCounterE, n, kRungs);
}
// The first rung is 1, so the very first count already unlocks 45.
void AchievementManager::AddCounterF(int32_t n)
{
    static constexpr Rung kRungs[] = {{1, 45}, {10, 46}, {100, 47}, {500, 48}, {1000, 49}};
    Ladder(PrefKeys::kCounterF, n, kRungs);
}
// Like the other getters, this gives 0 before anything has been counted.
int32_t AchievementManager::GetCounterA()
{
    return PlayerPrefs::GetInt(Key(PrefKeys::kCounterA));
}
int32_t AchievementManager::GetCounterB()
{
    return PlayerPrefs::GetInt(Key(PrefKeys::kCounterB));
}
int32_t AchievementManager::GetCounterD()
{
    return PlayerPrefs::GetInt(Key(PrefKeys::kCounterD));
}
int32_t AchievementManager::GetCounterE()
{
    return PlayerPrefs::GetInt(Key(PrefKeys::kCounterE));
}
int32_t AchievementManager::GetCounterF()
{
    return PlayerPrefs::GetInt(Key(PrefKeys::kCounterF));
}

void AchievementManager::RecordMoneyScore(int32_t money)
{
    // The rungs are walked only on a new best. From a best of 90000, a score of 150000 unlocks 0
    // and 1 and stops at 1000000.
    if (!KeepBest(PrefKeys::kBestMoney, money))
        return;
    static constexpr Rung kRungs[] = {{10000, 0}, {100000, 1}, {1000000, 2}, {10000000, 3}};
    // Ladder can't serve here: it adds to a stored total, while this compares the score itself.
    for (const Rung& rung : kRungs)
    {
        if (money < rung.threshold)
            break;
        UnlockThroughGame(rung.id);
    }
    Report(GameLiterals::kBoardMoney, money);
}

// Only a new best reaches the board; the two methods below follow the same rule with their own
// keys and boards.
void AchievementManager::SubmitBestA(int32_t value)
{
    if (KeepBest(PrefKeys::kBestA, value))
        Report(GameLiterals::kBoardA, value);
}
void AchievementManager::SubmitBestB(int32_t value)
{
    if (KeepBest(PrefKeys::kBestB, value))
        Report(GameLiterals::kBoardB, value);
}
void AchievementManager::SubmitBestC(int32_t value)
{
    if (KeepBest(PrefKeys::kBestC, value))
        Report(GameLiterals::kBoardC, value);
}

// Asks the platform, not the local keys; without a living facade the answer is no.
bool AchievementManager::IsPlatformAchievement29Unlocked()
{
    Ref<PlatformServices> facade = PlatformServices::Instance;
    return OrvexEngine::Object::IsAlive(facade) && facade->IsAchievementUnlocked(29);
}

namespace
{
// The shared state's achievements field is of this class.
const GameState::FieldType kAchievementManagerField{"achievements",
                                                    [] { return zaltro::TypeOf<Ref<AchievementManager>>(); }};
} // namespace

ZALTRO_CLASS(AchievementManager, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("icons", &AchievementManager::icons);
    c.Field("iconImage", &AchievementManager::iconImage);
    c.Field("nameText", &AchievementManager::nameText);
    c.Field("descriptionText", &AchievementManager::descriptionText);
    c.Field("keyPrefix", &AchievementManager::keyPrefix).Private();
    c.Field("popupShowing", &AchievementManager::popupShowing).Private();
    c.Field("popupQueue", &AchievementManager::popupQueue).Private();
    c.Ctor<&AchievementManager::ctor>();
    c.Method<&AchievementManager::Unlock>("Unlock");
    c.Method<&AchievementManager::ShowPopup>("ShowPopup");
    c.Method<&AchievementManager::PopupTimerRoutine>("PopupTimerRoutine");
    c.Method<&AchievementManager::PopupQueueRoutine>("PopupQueueRoutine");
}
