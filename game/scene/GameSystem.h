#pragma once
// GameSystem: the game scene's central service behaviour, reached as
// `GameState.gameSystem`: localised texts, the message window, story pop-ups,
// sounds at the saved volume, money, the on-screen message log, achievements,
// the resumption of the story at the saved step, the key sequence, and the
// record helpers that change the current slot's record in the game's own
// terms (GameSystemRecords.cpp).
//
// Engine messages: Start runs `Setup`, Update runs `BeginSequence`, the
// application's quit request (OnApplicationQuit) runs `ToggleView`.

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

namespace OrvexEngine
{
class AudioSource;
}
namespace OrvexEngine::UI
{
class UIText;
}
namespace zaltro
{
template <class T> class ClassBuilder;
}
class AchievementManager;
class GuidePager;
class WorkSlotRecord;
class SlotGridController;
class SlotBonus;

// The three texts of the message window.
class MessageWindow final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MessageWindow)
    Ref<OrvexEngine::UI::UIText> titleText;
    Ref<OrvexEngine::UI::UIText> bodyText;
    Ref<OrvexEngine::UI::UIText> footerText;
};

class GameSystem final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GameSystem)
    using String = System::String;
    using TextList = System::Collections::Generic::List<Ref<String>>;
    using ColourList = System::Collections::Generic::List<OrvexEngine::Color>;
    using IntList = System::Collections::Generic::List<int32_t>;

    // ---- scene data and state, in declaration order
    Ref<OrvexEngine::GameObject> messageWindow;
    Ref<TextList> logLines;     // oldest first, at most kLogLength
    Ref<ColourList> logColours; // parallel to logLines
    // The story pop-up component (the guide pager of the window stack).
    Ref<GuidePager> popupWindow;
    Ref<OrvexEngine::GameObject> shownPrefab;
    Ref<AchievementManager> achievementsRef;
    bool quitting;
    Ref<OrvexEngine::GameObject> quitPanel;
    // Set from the platform's state of achievement 29; the battle code and
    // the slot grid read it.
    bool autoRepeat;
    int32_t gameSpeed;                                                    // 1 to 3
    Ref<System::Collections::Generic::List<Ref<WorkSlotRecord>>> entries; // one per work slot
    Ref<IntList> keySequence;                                             // ten key codes, pressed in order
    int32_t keyProgress;
    bool variantFlag;
    // The two field characters (set by the field object spawner), the
    // customer spawner and whether a field character is held.
    Ref<OrvexEngine::GameObject> leadCharacter;
    Ref<OrvexEngine::GameObject> companionCharacter;
    Ref<OrvexEngine::NovaBehaviour> effectSpawner;
    bool dragging;
    // A timed guide routine waiting to open a page holds 1 + that page here
    // (0: none waits); the guide's on arrow opens it at once.
    int32_t guidePageOnItsWay;

    void ctor();

    // ---- texts, windows, log and achievements
    Ref<String> GetText(int32_t id);
    void ShowMessageWindow(Ref<String> title, Ref<String> body, Ref<String> footer);
    // Grows the message window upward for a body of more lines than it holds.
    void FitMessageWindow(Ref<MessageWindow> window, Ref<String> body);
    Ref<GuidePager> OpenPopup(int32_t index);
    // The guide page shown in the band.
    int32_t ShownGuidePage();
    // A piece was made at the equip step: where the guide said no blade was
    // owned yet (its page 22), it goes back to the equip step's first page
    // (15, the members list, its button marked), since the worker now has
    // one to hold.
    void GuidePieceMadeAtTheEquipStep();
    // The guide's band is on the screen (its window shown, the guide not
    // switched off).
    bool GuideBandShown();
    static constexpr int32_t kGuideNoBladePage = 22, kGuideEquipPage = 15, kGuideAssignPage = 4,
                             kGuideFirstPiecePage = 10;
    // The battle's first page (the run of 25 to 31 that the guided set-out
    // starts), the guided state that marks the battle view's button, and how
    // long each later page waits with the view open.
    static constexpr int32_t kGuideBattlePage = 25, kGuideBattleViewMarked = 7;
    static constexpr float kGuideBattlePageSeconds = 5.0f;
    // The guided dispatch's pages: the gate's menu opened at the dispatch
    // step shows "Choose an area" (24) until the battle's pages have begun;
    // the battle's pages (25 to 31) begin when the run sets out, not when
    // the menu opens, and only once.
    static constexpr int32_t kGuideChooseAreaPage = 24, kGuideBattleLastPage = 31;
    // The gate's menu opened at the guided dispatch; EMPTYHANDED: its worker
    // holds nothing to strike with, and the page after a run ended short
    // (whose words say to give it a blade under Status) stays until a piece
    // is equipped.
    void GuideGateMenuOpened(bool emptyHanded);
    void GuidePieceEquippedAtTheDispatch();
    void GuideRunSetOut();
    // A guided run that ended short of the story's third win (the member
    // defeated, or turned back by STOP or with nothing to strike with): the
    // band says so and leads back onto the road (its page 59: the gate, a
    // blade under Status if the worker has none, Set out), and the gate's
    // menu then shows the area page and its marked Set out again, whose run
    // starts the battle's pages anew.
    static constexpr int32_t kGuideRunAgainPage = 59, kGuideRunAgainState = 5;
    void GuideRunEndedShort();
    // The band holds a page from before the guided run (the area page or an
    // earlier one) or the page after a run ended short: a set-out starts the
    // battle's pages.
    bool GuideBeforeTheRun();
    // The battle's pages that speak of a finished lane (its result panel,
    // its banner): they wait for one.
    static constexpr int32_t kGuideFinishedRunPages[2] = {29, 30};
    static bool NamesAFinishedRun(int32_t page);
    void HideGuideWindow();
    void AddLogLine(Ref<String> text);
    void AddLogLineColoured(Ref<String> text, OrvexEngine::Color colour);
    void LogColoured(Ref<String> text, OrvexEngine::Color colour) { AddLogLineColoured(text, colour); }
    void UnlockAchievement(int32_t id);
    void StartValueRoutine(int32_t first, int32_t last);
    // The page a timed routine is waiting to open, opened now (the player
    // asked for the next page and the step that brings it is done). A page
    // of a finished lane waits for one all the same. False when none waits.
    bool OpenGuidePageOnItsWay();
    void StopRoutines();
    void ShowPrefab();
    void ResumeStory();
    void Quit();
    // Writes the current slot before the game is left (quit, back to the
    // title), unless a save is already writing it.
    static void SaveBeforeLeaving();
    bool GetVariantFlag() { return variantFlag; }

    // ---- static services
    static void PlaySound(Ref<OrvexEngine::AudioSource> source);
    static void PlaySoundWhenFlagged(Ref<OrvexEngine::AudioSource> source);
    static int32_t GetMoney();
    static void SetMoney(int32_t amount);
    static void HidePopupRoot();

    // ---- engine messages
    void Setup();
    void BeginSequence();
    void ToggleView();

    // ---- coroutines
    zaltro::Iterator Routine1();                            // save with the saving indicator
    zaltro::Iterator Routine2();                            // resets the key sequence after a pause
    zaltro::Iterator Routine3(int32_t first, int32_t last); // timed story pop-ups
    // The battle's pages (25 to 31), from the guided set-out until another
    // page takes the band (the third win's, or the one after a run ended
    // short). Each after the first speaks of what the battle view shows:
    // with the view closed the band shows the first again (how to open the
    // view, its button marked) and the page it held comes back as the view
    // opens.
    zaltro::Iterator BattlePagesRoutine(int32_t first, int32_t last);
    // One frame of that watch: HELD is the battle page the band gave up
    // while the view is closed (0: none).
    void KeepBattlePageWithTheView(int32_t& held);
    void OpenBattlePage(int32_t page, int32_t& held);

    // ---- record helpers (GameSystemRecords.cpp)
    static void OpenArea(int32_t area);
    static int32_t CategoryOf(int32_t id);
    static void MarkObtainedOnce(int32_t id);
    static void MarkObtained(int32_t id);
    static void BumpMemberCounter(int32_t member);
    void UnlockEntryAchievement(int32_t entry);
    static void CountTaggedObjects();
    void RecruitMember(int32_t member);
    void PlaceInGrid(int32_t member);
    static void RemoveFromGrid(int32_t member);
    static bool ConsumeMaterials(int32_t item);
    static Ref<zaltro::Array<bool>> CraftableFlags(Ref<IntList> ids);
    // The work slots' records (defined in game/yard/GameSystemSlots.cpp). One
    // record per tagged work slot (the slot, its worker and the worker's
    // learned ids), then every slot's bonus from them.
    void CollectTaggedEntries();
    // The bonus the entries whose learned ids reach the slot give it (its own
    // entry always among them).
    Ref<SlotBonus> CollectSupport(Ref<SlotGridController> slot);
    // The other slots that the source's learned ids 525 (same category), 526
    // (same column) and 527 (within one of both) reach, each given the value.
    void SpreadToNeighbours(Ref<SlotGridController> source, int32_t value, Ref<IntList> ids);
    // The achievement an entry's completion unlocks; -1 for none.
    static int32_t EntryAchievement(int32_t entry);
    // What the game system shows through the rooms. The rooms enter these calls
    // from their own files, so this layer names none of them. The window layer
    // (game/menus/windows/UIManager.cpp): the menu bar's guided state, the
    // guide's turn when the second member joins in story step 2, and what the
    // game system shows its state on: the guide window's root, the money and
    // last-log-line labels, the window stack's UI object of an index, the
    // companion's index and the saving indicator. Without the window stack
    // the calls change nothing and the objects are null.
    struct WindowCalls
    {
        void (*guidedMenuState)(int32_t mode);
        void (*secondMemberGuide)();
        Ref<OrvexEngine::GameObject> (*guideRoot)();
        Ref<OrvexEngine::UI::UIText> (*moneyLabel)();
        Ref<OrvexEngine::UI::UIText> (*logLabel)();
        Ref<OrvexEngine::GameObject> (*uiObject)(int32_t index);
        void (*shownCompanion)(int32_t index);
        Ref<OrvexEngine::GameObject> (*savingIndicator)();
    };
    static inline WindowCalls windowCalls;
    struct WindowEntry
    {
        explicit WindowEntry(const WindowCalls& calls) { windowCalls = calls; }
    };
    // The field (game/yard/GameSystemSlots.cpp): the worker of (column, cell)
    // put on the field or taken off (nothing without a field), the tagged
    // work slots' effects played: every slot's, or those of the idle slots
    // that repeat a job, a new empty list of work slot records, and whether
    // a gate's run has ended with its result still to take (a finished lane).
    struct FieldCalls
    {
        void (*spawnAt)(int32_t column, int32_t cell);
        void (*removeAt)(int32_t column, int32_t cell);
        void (*playSlotEffects)();
        void (*playRepeatingSlotEffects)();
        Ref<System::Collections::Generic::List<Ref<WorkSlotRecord>>> (*noSlotRecords)();
        bool (*finishedRun)();
    };
    static inline FieldCalls fieldCalls;
    struct FieldEntry
    {
        explicit FieldEntry(const FieldCalls& calls) { fieldCalls = calls; }
    };
    // The story (game/story/GuidePager.cpp): an event of the story player
    // begun, and the guide pager's switch (read, or turned off when the pager
    // is alive, saying whether it was), page shown, the page it shows (-1
    // without a pager), and whether its band is up (alive, on, and its
    // object active in the hierarchy); and the pages past one taken back
    // from the paging (the furthest page opened lowered to it).
    struct StoryCalls
    {
        void (*beginEvent)(int32_t event);
        bool (*guideOff)(const Ref<GuidePager>& pager);
        bool (*turnGuideOff)(const Ref<GuidePager>& pager);
        void (*showPage)(const Ref<GuidePager>& pager, int32_t page);
        int32_t (*shownPage)(const Ref<GuidePager>& pager);
        bool (*bandShown)(const Ref<GuidePager>& pager);
        void (*takeBackPagesAfter)(const Ref<GuidePager>& pager, int32_t page);
    };
    static inline StoryCalls storyCalls;
    struct StoryEntry
    {
        explicit StoryEntry(const StoryCalls& calls) { storyCalls = calls; }
    };
    // The class record's members typed by a room's class (the field
    // popupWindow and the operation OpenPopup by the story's GuidePager, the
    // field entries by the yard's WorkSlotRecord): that room's file enters
    // each by its name, and the record adds it in its place.
    using EnterMember = void (*)(zaltro::ClassBuilder<GameSystem>& c);
    struct MemberEntry
    {
        MemberEntry(const char* name, EnterMember enter);
    };

    // ---- offers and entry completion (GameSystemEntries.cpp)
    static void RollOfferA();
    static void RollOfferB();
    void CompleteEntry(int32_t entry);
    // A story event's outcome: the entry of that id is marked done, opens and
    // closes the entries its row lists, unlocks its achievement, gives its
    // reward with the message window and moves the story on as the entry's
    // completion does; no requirement is paid, no slot effect or auto-save
    // follows. An id that is no entry row is reported and changes nothing.
    void ApplyEventOutcome(int32_t outcome);

    // True when the platform holds achievement 29: finished battles are
    // applied without their result panel. Stored as `autoRepeat`.
    bool achievement29Unlocked() const { return autoRepeat; }

    static constexpr int32_t kLogLength = 20;
    // An ordinary log line: (53, 65, 73) / 255.
    static constexpr OrvexEngine::Color kLogColour = {53.0f / 255.0f, 65.0f / 255.0f, 73.0f / 255.0f, 1.0f};
    // The colour a log line is drawn in on the log box: its own, darkened
    // in steps of its hue to a relative luminance of at most kLogInkLuminance.
    static OrvexEngine::Color LogInk(OrvexEngine::Color colour);
    static constexpr float kLogInkLuminance = 0.1f;
    static constexpr int32_t kKeySequenceLength = 10;
    static constexpr int32_t kKeySoundObject = 4;

private:
    // CompleteEntry (`bought`: the requirement is paid, then the slots'
    // effects and the auto-save) and ApplyEventOutcome.
    void FinishEntry(int32_t entry, bool bought);
};
