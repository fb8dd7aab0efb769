#include "game/scene/GameSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "System/Number.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/AchievementManager.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::GameObject;
using OrvexEngine::Object;
using System::String;

namespace
{
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

// The members the rooms enter into the class record, by name.
std::vector<std::pair<std::string, GameSystem::EnterMember>>& EnteredMembers()
{
    static std::vector<std::pair<std::string, GameSystem::EnterMember>> entered;
    return entered;
}
void EnteredMember(zaltro::ClassBuilder<GameSystem>& c, const char* name)
{
    for (const auto& [member, enter] : EnteredMembers())
        if (member == name)
        {
            enter(c);
            return;
        }
    GameApi::LogError(
        (std::string("The game system's member ") + name + " has no class entered; the class record leaves it out")
            .c_str());
}
} // namespace

GameSystem::MemberEntry::MemberEntry(const char* name, EnterMember enter)
{
    EnteredMembers().emplace_back(name, enter);
}

void GameSystem::ctor()
{
    keySequence = zaltro::New<IntList>();
    logLines = zaltro::New<TextList>();
    logColours = zaltro::New<ColourList>();
    entries = fieldCalls.noSlotRecords();
    gameSpeed = 1;
    guidePageOnItsWay = 0;
}

// ---------------------------------------------------------------------------
// Texts, windows, the log and achievements

Ref<String> GameSystem::GetText(int32_t id)
{
    return GameState::Text(id);
}

void GameSystem::ShowMessageWindow(Ref<String> title, Ref<String> body, Ref<String> footer)
{
    messageWindow->SetActive(true);
    Ref<MessageWindow> window = messageWindow->GetComponent<MessageWindow>();
    window->titleText->SetText(title);
    window->bodyText->SetText(body);
    window->footerText->SetText(footer);
    FitMessageWindow(window, body);
}

void GameSystem::FitMessageWindow(Ref<MessageWindow> window, Ref<String> body)
{
    // A long message (the places a material is found, a task's many
    // rewards) would shrink its letters to fit the body; the window grows
    // upward instead, as far as the screen's top, one line's height for
    // each line past what the body holds. The scene's layout, from the
    // bottom left: the window 350 high, its body 180 high at 90, its title
    // at 280, and 180 above the window to the screen's top.
    constexpr float kWindowHeight = 350.0f, kBodyHeight = 180.0f, kTitleY = 280.0f, kRoomAbove = 180.0f,
                    kLineHeight = 30.0f;
    using OrvexEngine::RectTransform;
    Ref<RectTransform> frame = zaltro::IsInst<RectTransform>(messageWindow->get_transform());
    Ref<RectTransform> text = zaltro::IsInst<RectTransform>(window->bodyText->get_transform());
    Ref<RectTransform> head = zaltro::IsInst<RectTransform>(window->titleText->get_transform());
    if (frame == nullptr || text == nullptr || head == nullptr)
        return;
    int32_t lines = 1;
    if (body.get())
        lines += int32_t(std::count(body->View().begin(), body->View().end(), u'\n'));
    const float grow = std::clamp(float(lines) * kLineHeight - kBodyHeight, 0.0f, kRoomAbove);
    frame->set_sizeDelta({frame->get_sizeDelta().x, kWindowHeight + grow});
    text->set_sizeDelta({text->get_sizeDelta().x, kBodyHeight + grow});
    head->set_anchoredPosition({head->get_anchoredPosition().x, kTitleY + grow});
}

Ref<GuidePager> GameSystem::OpenPopup(int32_t index)
{
    if (storyCalls.guideOff(popupWindow))
        return popupWindow;
    if (Ref<GameObject> root = windowCalls.guideRoot(); Object::IsAlive(root))
        root->SetActive(true);
    storyCalls.showPage(popupWindow, index);
    return popupWindow;
}

int32_t GameSystem::ShownGuidePage()
{
    return storyCalls.shownPage(popupWindow);
}

void GameSystem::GuidePieceMadeAtTheEquipStep()
{
    if (storyCalls.shownPage(popupWindow) != kGuideNoBladePage)
        return;
    OpenPopup(kGuideEquipPage);
    // The members list's button lit and marked again, as at the step's start.
    windowCalls.guidedMenuState(1);
}

bool GameSystem::GuideBeforeTheRun()
{
    const int32_t shown = storyCalls.shownPage(popupWindow);
    return shown < kGuideBattlePage || shown == kGuideRunAgainPage;
}

void GameSystem::GuideGateMenuOpened(bool emptyHanded)
{
    if (SaveTables::StoryProgress() != 9 || !GuideBeforeTheRun())
        return;
    if (emptyHanded && storyCalls.shownPage(popupWindow) == kGuideRunAgainPage)
        return;
    OpenPopup(kGuideChooseAreaPage);
}

void GameSystem::GuidePieceEquippedAtTheDispatch()
{
    // The blade the page after a run ended short asked for is held: on to
    // the area and its Set out.
    if (SaveTables::StoryProgress() == 9 && storyCalls.shownPage(popupWindow) == kGuideRunAgainPage)
        OpenPopup(kGuideChooseAreaPage);
}

void GameSystem::GuideRunSetOut()
{
    if (SaveTables::StoryProgress() != 9 || !GuideBeforeTheRun())
        return;
    // One run of the battle's pages at a time: the last run's, if it has
    // not seen its end yet, would take the new one's turns.
    StopRoutines();
    StartValueRoutine(kGuideBattlePage, kGuideBattleLastPage);
}

void GameSystem::GuideRunEndedShort()
{
    // The third win moves the story on before its run ends; a run that ends
    // with the story still at the guided dispatch was lost or turned back,
    // and the battle's pages ("Win three times ...") would stand on the band
    // with nothing saying what to do now.
    if (SaveTables::StoryProgress() != 9 || storyCalls.guideOff(popupWindow))
        return;
    // The battle's pages see the band taken and end by themselves (the
    // routines of the saves go on).
    guidePageOnItsWay = 0;
    // The run's pages are behind the player now, not ahead: the on arrow
    // from the area page (back at the gate) leads to this page, and the next
    // run opens its battle pages anew, each in its turn (a page the lost run
    // had reached would light the arrow on the new run's earlier ones).
    storyCalls.takeBackPagesAfter(popupWindow, kGuideChooseAreaPage);
    OpenPopup(kGuideRunAgainPage);
    windowCalls.guidedMenuState(kGuideRunAgainState);
}

bool GameSystem::GuideBandShown()
{
    return storyCalls.bandShown(popupWindow);
}

void GameSystem::HideGuideWindow()
{
    HidePopupRoot();
}

void GameSystem::AddLogLine(Ref<String> text)
{
    AddLogLineColoured(text, kLogColour);
}

OrvexEngine::Color GameSystem::LogInk(OrvexEngine::Color colour)
{
    // The log box is pale parchment: a line's colour (the red of a defeat,
    // the green of a find) is drawn in a deeper shade of its own hue until
    // it is dark enough to read there.
    auto luminance = [](const OrvexEngine::Color& c)
    { return 0.2126f * std::pow(c.r, 2.2f) + 0.7152f * std::pow(c.g, 2.2f) + 0.0722f * std::pow(c.b, 2.2f); };
    for (int32_t i = 0; i < 12 && luminance(colour) > kLogInkLuminance; ++i)
        colour = {colour.r * 0.8f, colour.g * 0.8f, colour.b * 0.8f, colour.a};
    return colour;
}

void GameSystem::AddLogLineColoured(Ref<String> text, OrvexEngine::Color colour)
{
    if (logLines->Count() < kLogLength)
    {
        logLines->Add(text);
        logColours->Add(colour);
        return;
    }
    for (int32_t k = 1; k < kLogLength; ++k)
    {
        logLines->set_Item(k - 1, (*logLines)[k]);
        logColours->set_Item(k - 1, (*logColours)[k]);
    }
    logLines->set_Item(kLogLength - 1, text);
    logColours->set_Item(kLogLength - 1, colour);
}

void GameSystem::UnlockAchievement(int32_t id)
{
    achievementsRef->Unlock(id);
}

void GameSystem::StartValueRoutine(int32_t first, int32_t last)
{
    if (first == kGuideBattlePage)
        StartCoroutine(BattlePagesRoutine(first, last).AsEnumerator());
    else
        StartCoroutine(Routine3(first, last).AsEnumerator());
}

void GameSystem::StopRoutines()
{
    StopAllCoroutines();
    guidePageOnItsWay = 0;
}

bool GameSystem::OpenGuidePageOnItsWay()
{
    const int32_t page = guidePageOnItsWay - 1;
    if (page < 0)
        return false;
    if (NamesAFinishedRun(page) && !(fieldCalls.finishedRun != nullptr && fieldCalls.finishedRun()))
        return false;
    guidePageOnItsWay = 0;
    // A later page already holds the band: nothing turns it back.
    if (storyCalls.shownPage(popupWindow) >= page)
        return false;
    OpenPopup(page);
    if (page == kGuideBattlePage)
        windowCalls.guidedMenuState(kGuideBattleViewMarked);
    return true;
}

void GameSystem::ShowPrefab()
{
    const int32_t v = SaveTables::PartnerKind(Record());
    windowCalls.shownCompanion(v);
    Ref<SceneAssets::Objects> prefabs = GameState::assets->companionPrefabs;
    // The index comes from the save file: one outside the list shows no
    // companion rather than stopping the scene's set-up half way.
    if (!prefabs.get() || v < 0 || v >= prefabs->Count() || !Object::IsAlive((*prefabs)[v]))
    {
        GameApi::LogWarning(("The save's companion " + std::to_string(v) + " has no prefab; none is shown").c_str());
        shownPrefab = nullptr;
        return;
    }
    shownPrefab = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        Ref<Object>((*prefabs)[v].get()), OrvexEngine::Vector3::get_zero(), OrvexEngine::Quaternion::get_identity()));
}

void GameSystem::ResumeStory()
{
    SaveTableRecord* r = Record();
    auto close = [](int32_t code) { windowCalls.guidedMenuState(code); };
    switch (SaveTables::StoryProgress(r))
    {
    case 0:
        if (SaveTables::Money(r) > 0)
        {
            // The opening was seen and its money paid, nothing is bought yet:
            // the guide's first page, which marks the shop (the storehouse's
            // page would ask for a second purchase before the first).
            close(0);
            OpenPopup(0);
            return; // a started game: no fix-ups
        }
        if ((*SaveTables::EntryStates(r))[0] < 2)
        {
            (*SaveTables::EntryStates(r))[0] = 2;
            storyCalls.beginEvent(0);
        }
        else if ((*SaveTables::EntryStates(r))[0] != 2)
            storyCalls.beginEvent(0);
        close(0);
        break;
    case 1:
        close(0);
        OpenPopup(2);
        break;
    case 2:
        close(1);
        OpenPopup(3);
        break;
    case 3:
        close(2);
        OpenPopup(5);
        break;
    case 4:
        close(3);
        OpenPopup(11);
        OpenPopup(10);
        break;
    case 5:
        close(0);
        OpenPopup(12);
        break;
    case 6:
        close(4);
        OpenPopup(13);
        break;
    case 7:
    case 8:
        close(1);
        OpenPopup(15);
        break;
    case 9:
        close(5);
        OpenPopup(23);
        break;
    case 10:
        close(3);
        OpenPopup(32);
        break;
    case 11:
        StartValueRoutine(33, 34);
        SaveTables::StoryProgress(r) = 99;
        break;
    default:
        HidePopupRoot();
        break;
    }
    Ref<SaveTableRecord::Ints> counts = SaveTables::EntryStates(r);
    if ((*counts)[4] == 2 && (*counts)[286] <= 1)
        (*counts)[286] = 1;
    if ((*counts)[5] == 2 && (*counts)[295] <= 1)
        (*counts)[295] = 1;
    if ((*counts)[17] == 2 && !(*SaveTables::CategoryRows(r))[32].get())
        OpenArea(32);
    if ((*SaveTables::KindKnown(r))[687])
        MarkObtainedOnce(688);
    if ((*counts)[75] == 2 && (*counts)[8] == 2 && (*counts)[76] == 0)
        (*counts)[76] = 1;
}

void GameSystem::Quit()
{
    SaveBeforeLeaving();
    quitting = true;
    OrvexEngine::Application::Quit();
}

void GameSystem::SaveBeforeLeaving()
{
    // The slot is otherwise written only by its own saves (the pause menu's,
    // entry completion, the background save every ten minutes): leaving
    // without one would lose what was done since.
    if (GameState::saveSlot.get() && !GameState::saveSlot->IsSaving())
        GameState::saveSlot->Save();
}

// ---------------------------------------------------------------------------
// Static services

void GameSystem::PlaySound(Ref<OrvexEngine::AudioSource> source)
{
    // A building without its sound still reacts, silently.
    if (GameState::battleMode || !Object::IsAlive(source))
        return;
    source->set_volume(OrvexEngine::PlayerPrefs::GetFloat(String::FromUtf8(PrefKeys::kEffectsVolume)));
    source->Play();
}

void GameSystem::PlaySoundWhenFlagged(Ref<OrvexEngine::AudioSource> source)
{
    if (!GameState::battleMode)
        return;
    source->set_volume(OrvexEngine::PlayerPrefs::GetFloat(String::FromUtf8(PrefKeys::kEffectsVolume)));
    source->Play();
}

int32_t GameSystem::GetMoney()
{
    return SaveTables::Money(Record());
}

void GameSystem::SetMoney(int32_t amount)
{
    if (amount < 0)
        amount = 0;
    SaveTables::Money(Record()) = amount;
    if (Ref<OrvexEngine::UI::UIText> text = windowCalls.moneyLabel(); Object::IsAlive(text))
        text->SetText(GroupedDigits::Of(amount, GameState::languageIndex));
    AchievementManager::RecordMoneyScore(amount);
}

void GameSystem::HidePopupRoot()
{
    if (Ref<GameObject> root = windowCalls.guideRoot(); Object::IsAlive(root))
        root->SetActive(false);
}

// ---------------------------------------------------------------------------
// Engine messages

void GameSystem::Setup()
{
    keyProgress = 0;
    quitting = false;
    logLines = zaltro::New<TextList>();
    logColours = zaltro::New<ColourList>();
    AddLogLine(GetText(TextIds::kWorkshopOpens));
    if (Ref<OrvexEngine::UI::UIText> text = windowCalls.moneyLabel(); Object::IsAlive(text))
        text->SetText(GroupedDigits::Of(GetMoney(), GameState::languageIndex));
    ShowPrefab();
    HidePopupRoot();
    // A guide the player closed in an earlier session stays closed, and the
    // menu bar stays free.
    if (SaveTables::GuideClosed(Record()) && storyCalls.turnGuideOff(popupWindow))
        windowCalls.guidedMenuState(8);
    ResumeStory();
    RollOfferA();
    RollOfferB();
    Ref<PlatformServices> facade = PlatformServices::Instance;
    Ref<SaveTableRecord::Flags> flags = SaveTables::AchievementFlags(Record());
    // A record read from a file written without the flags has none to resend.
    if (Object::IsAlive(facade) && facade->kind == 2 && flags.get())
        for (int32_t i = 0; i < flags->get_Length(); ++i)
            if ((*flags)[i])
                UnlockAchievement(i);
    autoRepeat = AchievementManager::IsPlatformAchievement29Unlocked();
}

void GameSystem::BeginSequence()
{
    if (Object::IsAlive(shownPrefab))
        if (Ref<GameObject> marker = windowCalls.uiObject(25); Object::IsAlive(marker))
            marker->get_transform()->set_position(shownPrefab->get_transform()->get_position() +
                                                  OrvexEngine::Vector3{0.0f, 8.0f, 0.0f});
    if (logLines->Count() == 0)
        return;
    if (Ref<OrvexEngine::UI::UIText> text = windowCalls.logLabel(); Object::IsAlive(text))
    {
        text->SetText((*logLines)[logLines->Count() - 1]);
        text->SetColor(LogInk((*logColours)[logColours->Count() - 1]));
    }
    if (keyProgress > kKeySequenceLength - 1 || keyProgress >= keySequence->Count())
        return;
    if (!OrvexEngine::Input::GetKeyDown((*keySequence)[keyProgress]))
        return;
    keyProgress += 1;
    if (keyProgress == kKeySequenceLength && AchievementManager::IsPlatformAchievement29Unlocked())
    {
        Ref<GameObject> sound = (*GameState::assets->soundObjects)[kKeySoundObject];
        PlaySound(sound->GetComponent<OrvexEngine::AudioSource>());
        autoRepeat = true;
    }
    StartCoroutine(Routine2().AsEnumerator());
}

void GameSystem::ToggleView()
{
    if (quitting)
        return;
    OrvexEngine::Application::CancelQuit();
    quitPanel->SetActive(true);
}

// ---------------------------------------------------------------------------
// Coroutines

zaltro::Iterator GameSystem::Routine1()
{
    Ref<GameObject> indicator = windowCalls.savingIndicator();
    if (Object::IsAlive(indicator))
        indicator->SetActive(true);
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.2f);
    if (!GameState::saveSlot->IsSaving())
        GameState::saveSlot->Save();
    if (Object::IsAlive(indicator))
        indicator->SetActive(false);
}

zaltro::Iterator GameSystem::Routine2()
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(5.0f * OrvexEngine::Time::get_timeScale());
    keyProgress = 0;
}

bool GameSystem::NamesAFinishedRun(int32_t page)
{
    return page == kGuideFinishedRunPages[0] || page == kGuideFinishedRunPages[1];
}

zaltro::Iterator GameSystem::Routine3(int32_t first, int32_t last)
{
    for (int32_t c = first;; ++c)
    {
        if (c > last)
        {
            if (last == 34)
                SaveTables::StoryProgress(Record()) = 99;
            co_return;
        }
        if (last == 34 || first == 7)
        {
            // Opened already when the player asked for it during the wait.
            if (c == first || guidePageOnItsWay == c + 1)
                OpenPopup(c);
            if (c == last)
            {
                guidePageOnItsWay = 0;
                co_yield zaltro::New<OrvexEngine::WaitForSeconds>(3.0f);
                continue;
            }
            // The next page waits three seconds, or until the player opens it.
            guidePageOnItsWay = c + 2;
            for (float waited = 0.0f; waited < 3.0f && guidePageOnItsWay == c + 2;)
            {
                co_yield nullptr;
                waited += OrvexEngine::Time::get_deltaTime();
            }
        }
        else
        {
            // A page five seconds on, or as soon as the player opens it.
            guidePageOnItsWay = c + 1;
            for (float waited = 0.0f; waited < 5.0f && guidePageOnItsWay == c + 1;)
            {
                co_yield nullptr;
                waited += OrvexEngine::Time::get_deltaTime();
            }
            if (guidePageOnItsWay == c + 1)
            {
                guidePageOnItsWay = 0;
                OpenPopup(c);
            }
        }
    }
}

void GameSystem::KeepBattlePageWithTheView(int32_t& held)
{
    const int32_t shown = storyCalls.shownPage(popupWindow);
    if (!GameState::battleMode)
    {
        if (shown > kGuideBattlePage && shown <= kGuideBattleLastPage)
        {
            held = shown;
            OpenPopup(kGuideBattlePage);
            windowCalls.guidedMenuState(kGuideBattleViewMarked);
        }
        return;
    }
    if (held > 0 && shown == kGuideBattlePage)
        OpenPopup(held);
    held = 0;
}

void GameSystem::OpenBattlePage(int32_t page, int32_t& held)
{
    // A page that speaks of the view while it is closed waits for it, the
    // band saying how to open it meanwhile.
    if (!GameState::battleMode && page > kGuideBattlePage)
    {
        held = page;
        if (storyCalls.shownPage(popupWindow) != kGuideBattlePage)
        {
            OpenPopup(kGuideBattlePage);
            windowCalls.guidedMenuState(kGuideBattleViewMarked);
        }
        return;
    }
    OpenPopup(page);
    if (page == kGuideBattlePage)
        windowCalls.guidedMenuState(kGuideBattleViewMarked);
}

zaltro::Iterator GameSystem::BattlePagesRoutine(int32_t first, int32_t last)
{
    // Another page has taken the band (the third win's, the one after a run
    // that ended short) or the guide is off: the battle's pages are over.
    auto over = [this, last] { return storyCalls.guideOff(popupWindow) || storyCalls.shownPage(popupWindow) > last; };
    int32_t held = 0;
    // The first, five seconds after the gate's menu set the run out, says
    // how to open the view and marks its button (at once when the player
    // asks for it).
    guidePageOnItsWay = first + 1;
    for (float waited = 0.0f; waited < 5.0f && guidePageOnItsWay == first + 1;)
    {
        co_yield nullptr;
        if (over())
        {
            guidePageOnItsWay = 0;
            co_return;
        }
        waited += OrvexEngine::Time::get_deltaTime();
    }
    if (guidePageOnItsWay == first + 1)
    {
        guidePageOnItsWay = 0;
        OpenBattlePage(first, held);
    }
    // Each after it waits for five seconds of the view open (real seconds,
    // whatever the game speed), so none turns unread while the view is
    // closed. The pages that speak of a finished lane wait for one: while no
    // lane has finished the others go first.
    // Kept in the routine's frame, not on the heap: a routine still waiting
    // when the game ends is dropped without its destructors.
    std::array<int32_t, 16> pages{};
    size_t count = 0;
    for (int32_t p = first + 1; p <= last && count < pages.size(); ++p)
        pages[count++] = p;
    auto finished = [] { return fieldCalls.finishedRun != nullptr && fieldCalls.finishedRun(); };
    for (size_t i = 0; i < count; ++i)
    {
        guidePageOnItsWay = pages[i] + 1;
        bool openedEarly = false;
        for (float seen = 0.0f; seen < kGuideBattlePageSeconds;)
        {
            co_yield nullptr;
            if (over())
            {
                guidePageOnItsWay = 0;
                co_return;
            }
            KeepBattlePageWithTheView(held);
            if (guidePageOnItsWay != pages[i] + 1)
            {
                openedEarly = true;
                break;
            }
            if (GameState::battleMode)
                seen += OrvexEngine::Time::get_unscaledDeltaTime();
        }
        guidePageOnItsWay = 0;
        if (openedEarly)
            continue;
        if (NamesAFinishedRun(pages[i]) && !finished())
        {
            std::stable_partition(pages.begin() + std::ptrdiff_t(i), pages.begin() + std::ptrdiff_t(count),
                                  [](int32_t p) { return !NamesAFinishedRun(p); });
            while (NamesAFinishedRun(pages[i]) && !finished())
            {
                if (over())
                {
                    guidePageOnItsWay = 0;
                    co_return;
                }
                co_yield nullptr;
                KeepBattlePageWithTheView(held);
            }
        }
        if (over())
        {
            guidePageOnItsWay = 0;
            co_return;
        }
        OpenBattlePage(pages[i], held);
    }
    // The last page stays with the view: it goes with it and comes back
    // with it until the run's end takes the band.
    while (!over())
    {
        co_yield nullptr;
        KeepBattlePageWithTheView(held);
    }
}

ZALTRO_CLASS(MessageWindow, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("titleText", &MessageWindow::titleText);
    c.Field("bodyText", &MessageWindow::bodyText);
    c.Field("footerText", &MessageWindow::footerText);
}

namespace
{
// The shared state's gameSystem field is of this class.
const GameState::FieldType kGameSystemField{"gameSystem", [] { return zaltro::TypeOf<Ref<GameSystem>>(); }};
// What the base asks of the facade it cannot name (GameState::SceneRunning and its kin).
const GameState::FacadeEntry kFacadeCalls{{[] { return OrvexEngine::Object::IsAlive(GameState::gameSystem); },
                                           [] { return GameState::gameSystem->quitting; },
                                           [] { GameState::gameSystem->Quit(); }}};
} // namespace

ZALTRO_CLASS(GameSystem, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("messageWindow", &GameSystem::messageWindow);
    c.Field("logLines", &GameSystem::logLines).Private();
    c.Field("logColours", &GameSystem::logColours).Private();
    EnteredMember(c, "popupWindow");
    c.Field("shownPrefab", &GameSystem::shownPrefab).Private();
    c.Field("achievementsRef", &GameSystem::achievementsRef);
    c.Field("quitting", &GameSystem::quitting).Private();
    c.Field("quitPanel", &GameSystem::quitPanel);
    c.Field("autoRepeat", &GameSystem::autoRepeat).Private();
    c.Field("gameSpeed", &GameSystem::gameSpeed).Private();
    EnteredMember(c, "entries");
    c.Field("keySequence", &GameSystem::keySequence);
    c.Field("keyProgress", &GameSystem::keyProgress).Private();
    c.Field("variantFlag", &GameSystem::variantFlag);
    c.Field("leadCharacter", &GameSystem::leadCharacter).Private();
    c.Field("companionCharacter", &GameSystem::companionCharacter).Private();
    c.Field("effectSpawner", &GameSystem::effectSpawner);
    c.Field("dragging", &GameSystem::dragging).Private();
    c.Ctor<&GameSystem::ctor>();
    c.Method<&GameSystem::Setup>("Start").Private();
    c.Method<&GameSystem::BeginSequence>("Update").Private();
    c.Method<&GameSystem::ToggleView>("OnApplicationQuit").Private();
    c.Method<&GameSystem::Setup>("Setup");
    c.Method<&GameSystem::BeginSequence>("BeginSequence");
    c.Method<&GameSystem::ToggleView>("ToggleView");
    c.Method<&GameSystem::Quit>("Quit");
    c.Method<&GameSystem::ShowPrefab>("ShowPrefab");
    c.Method<&GameSystem::ResumeStory>("ResumeStory");
    c.Method<&GameSystem::StopRoutines>("StopRoutines");
    c.Method<&GameSystem::HideGuideWindow>("HideGuideWindow");
    c.Method<&GameSystem::GetText>("GetText");
    EnteredMember(c, "OpenPopup");
    c.Method<&GameSystem::AddLogLine>("AddLogLine");
    c.Method<&GameSystem::UnlockAchievement>("UnlockAchievement");
    c.Method<&GameSystem::StartValueRoutine>("StartValueRoutine");
    c.Method<&GameSystem::Routine1>("Routine1");
    c.Method<&GameSystem::Routine2>("Routine2");
    c.Method<&GameSystem::Routine3>("Routine3");
    c.Method<&GameSystem::CompleteEntry>("CompleteEntry");
}
