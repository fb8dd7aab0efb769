#include "game/story/GuidePager.h"

#include <string>

#include "core/app/Time.h"
#include "core/math/Color.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTableRecord.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/story/StoryEventPlayer.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using System::String;

namespace
{
std::u16string Units(const char* utf8)
{
    return std::u16string(String::FromUtf8(utf8)->View());
}
} // namespace

Ref<String> GuidePager::Format(Ref<String> heading, Ref<String> page)
{
    // No line breaks are put into the page: the band's text box wraps at its
    // own width between words, in every language (a count of characters
    // broke French and German words in two).
    std::u16string out(heading->View());
    const std::u16string lineBreak = Units(kTextLineBreak);
    out += lineBreak;
    std::u16string openTag, closeTag;
    bool inOpenTag = false, afterEquals = false, inCloseTag = false, inTagRegion = false;
    const std::u16string_view chars = page == nullptr ? std::u16string_view() : page->View();
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const char16_t c = chars[i];
        const bool hasNext = i + 1 < chars.size();
        if (c == u'<' && !(hasNext && chars[i + 1] == u'/'))
        {
            openTag = u"<";
            closeTag = u"<" + Units(kTextTagSlash);
            inOpenTag = true;
            afterEquals = false;
            continue;
        }
        if (c == u'<')
        {
            inCloseTag = true;
            continue;
        }
        if (inCloseTag)
        {
            if (c == u'>')
                inCloseTag = inTagRegion = false;
            continue;
        }
        if (inOpenTag)
        {
            if (afterEquals)
            {
                openTag += c;
                if (c == u'>')
                {
                    inTagRegion = true;
                    inOpenTag = false;
                }
            }
            else if (c == u'=')
            {
                openTag += c;
                closeTag += Units(kTextTagEnd);
                afterEquals = true;
            }
            else
            {
                openTag += c;
                closeTag += c;
            }
            continue;
        }
        if (c == u'@')
            continue; // a pause mark of the balloons: the guide shows none
        if (inTagRegion)
            out += openTag + c + closeTag;
        else
            out += c;
        if (i + 1 == chars.size())
            out += Units(kTextPageEnd);
    }
    return String::FromUtf16(out);
}

void GuidePager::ShowPage(int32_t page)
{
    ShowPageAt(page, false);
}

void GuidePager::ShowPageAt(int32_t page, bool paged)
{
    if (guideOff)
        return;
    const bool offRoad = page >= kPagesOffTheRoad;
    if (!paged)
        offRoadShown = offRoad;
    pagedTo = paged;
    currentPage = page;
    closingShown = false;
    if (!offRoad)
        RaiseMaxPage(page);
    // A page shown (its step done, or paged to) ends the notice that the
    // last one waited.
    HideWaitsNotice();
    const int32_t language = GameState::languageIndex;
    // The page off the road's numbering has its words in text 26 (the
    // labels' 59 rows are the road's pages and the battle view's tips).
    Ref<String> source = offRoad ? GameState::TextPart(TextIds::kTopLevel, TextIds::kGuideRunAgainWords)
                                 : (*(*GameState::masterData->GetRows59())[page])[language];
    bodyText->SetText(Format(GameState::gameSystem->GetText(TextIds::kGuideTitle), source));
    UpdateButtons();
}

bool GuidePager::RoadDone()
{
    Ref<SaveSlot> slot = GameState::saveSlot;
    return slot != nullptr && slot->record != nullptr && SaveTables::StoryProgress(slot->record) >= kRoadDoneStep;
}

void GuidePager::StepPage(int32_t delta)
{
    // Once the guided start is over, the on arrow past the last page shows
    // the guide's closing word on the band, and the next one closes the
    // guide: the guide ends with a word the player reads, on the arrow it
    // has shown all along (closed at once, the band gave its place to the
    // award pop-ups it held back, and the word was never seen).
    if (delta > 0 && currentPage >= maxPage && RoadDone())
    {
        if (closingShown)
        {
            Setup();
            return;
        }
        HideWaitsNotice();
        bodyText->SetText(Format(GameState::gameSystem->GetText(TextIds::kGuideTitle),
                                 GameState::TextPart(TextIds::kTopLevel, TextIds::kGuideClosingWord)));
        closingShown = true;
        UpdateButtons();
        return;
    }
    // The page off the road's numbering the game opened last: back from it
    // is the furthest road page, and on from there it comes back.
    if (delta < 0 && currentPage >= kPagesOffTheRoad)
    {
        ShowPageAt(maxPage, true);
        return;
    }
    if (delta > 0 && offRoadShown && currentPage < kPagesOffTheRoad && currentPage >= maxPage)
    {
        ShowPageAt(GameSystem::kGuideRunAgainPage, true);
        return;
    }
    // The last page opened waits for its step to be done: the on arrow says
    // so rather than do nothing, on the band itself (the band stands where
    // it hides nothing the page needs; a notice in the screen's middle lay
    // over the very bench the page speaks of).
    if (delta > 0 && currentPage >= maxPage)
    {
        // The step is done and its page is on its way (a timed routine
        // waits to open it): it opens now.
        if (Ref<GameSystem> system = GameState::gameSystem;
            OrvexEngine::Object::IsAlive(system) && system->OpenGuidePageOnItsWay())
            return;
        ShowNotice(GameState::TextPart(TextIds::kTopLevel, TextIds::kGuidePageWaits));
        return;
    }
    int32_t page = currentPage + delta;
    if (page < 0)
        page = 0;
    if (page > maxPage)
        page = maxPage;
    ShowPageAt(page, true);
}

void GuidePager::RaiseMaxPage(int32_t page)
{
    if (page > maxPage)
        maxPage = page;
}

void GuidePager::TakeBackPagesAfter(int32_t page)
{
    if (maxPage <= page)
        return;
    maxPage = page;
    if (OrvexEngine::Object::IsAlive(nextButtonGraphic) && OrvexEngine::Object::IsAlive(prevButtonGraphic))
        UpdateButtons();
}

void GuidePager::ShowNotice(Ref<String> text)
{
    if (guideOff || !OrvexEngine::Object::IsAlive(waitsNotice))
        return;
    if (OrvexEngine::Object::IsAlive(waitsText))
        waitsText->SetText(text);
    if (OrvexEngine::Object::IsAlive(bodyText))
        bodyText->get_gameObject()->SetActive(false);
    waitsNotice->SetActive(true);
    waitsNoticeLeft = kWaitsNoticeSeconds;
}

void GuidePager::HideWaitsNotice()
{
    if (OrvexEngine::Object::IsAlive(waitsNotice))
        waitsNotice->SetActive(false);
    if (OrvexEngine::Object::IsAlive(bodyText))
        bodyText->get_gameObject()->SetActive(true);
}

void GuidePager::ShowExtra()
{
    extraObject->SetActive(true);
}

void GuidePager::HideExtra()
{
    extraObject->SetActive(false);
}

void GuidePager::Setup()
{
    guideOff = true;
    // The slot keeps the choice: the guide stays closed in the next session.
    if (Ref<SaveSlot> slot = GameState::saveSlot; slot != nullptr && slot->record != nullptr)
        SaveTables::GuideClosed(slot->record) = true;
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
        ui->SetGuidedMenuState(8);
    BringBackLog();
    get_gameObject()->SetActive(false);
}

void GuidePager::UpdateButtons()
{
    const OrvexEngine::Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
    const bool offRoadAhead = offRoadShown && currentPage < kPagesOffTheRoad;
    nextButtonGraphic->SetColor(currentPage < maxPage || offRoadAhead || RoadDone() ? red : white);
    prevButtonGraphic->SetColor(currentPage < 1 ? white : red);
}

OrvexEngine::Vector2 GuidePager::BandPlace(bool topTaken, bool pauseMenuOpen, bool workshopOpen, bool taskListOpen)
{
    const bool alongTheTop = !pauseMenuOpen && !topTaken && !taskListOpen;
    return {alongTheTop && workshopOpen ? kBandBesideTitleX : kBandX, pauseMenuOpen || taskListOpen ? kBandBottomY
                                                                      : topTaken                    ? kBandLowY
                                                                                                    : kBandTopY};
}

void GuidePager::BringBackLog()
{
    if (OrvexEngine::Object::IsAlive(hiddenLog))
    {
        Ref<UIManager> ui = GameState::uiManager;
        // The pause menu keeps it hidden while it is up, and shows it as it closes.
        if (!OrvexEngine::Object::IsAlive(ui) || !OrvexEngine::Object::IsAlive(ui->pauseMenu) ||
            !ui->pauseMenu->get_activeInHierarchy())
            hiddenLog->SetActive(true);
    }
    hiddenLog = nullptr;
}

void GuidePager::LateUpdate()
{
    // The notice has been read: the page's words come back (real seconds,
    // so a paused game or speed 3 keeps it as long).
    if (OrvexEngine::Object::IsAlive(waitsNotice) && waitsNotice->get_activeSelf())
    {
        waitsNoticeLeft -= OrvexEngine::Time::get_unscaledDeltaTime();
        if (waitsNoticeLeft <= 0.0f)
            HideWaitsNotice();
    }
    Ref<UIManager> ui = GameState::uiManager;
    if (!OrvexEngine::Object::IsAlive(ui))
        return;
    auto open = [](const Ref<OrvexEngine::GameObject>& w)
    { return OrvexEngine::Object::IsAlive(w) && w->get_activeInHierarchy(); };
    // The task list (the entry list) is found by its name while it is shown.
    const bool taskList = OrvexEngine::GameObject::Find(ZSTR(u"Entry List")).get() != nullptr;
    // The battle view's close and its first lane's heading lie under the top
    // band; a run's result panel stands over the view with its Close and
    // Repeat along its foot, where the low band would hide them.
    const bool topTaken = taskList || (GameState::battleMode && !open(ui->battleResultWindow));
    const OrvexEngine::Vector2 place = BandPlace(topTaken, open(ui->pauseMenu), open(ui->menuWindow), taskList);
    // At the foot over the task list the band takes the log box's place: the
    // box steps aside (the HUD would draw it over the band) and comes back
    // once the band leaves the foot.
    if (taskList)
    {
        if (!OrvexEngine::Object::IsAlive(hiddenLog))
            hiddenLog = OrvexEngine::GameObject::Find(ZSTR(u"Log Box"));
        if (OrvexEngine::Object::IsAlive(hiddenLog) && hiddenLog->get_activeSelf())
            hiddenLog->SetActive(false);
    }
    else
        BringBackLog();
    Ref<OrvexEngine::Transform> band = get_transform();
    const OrvexEngine::Vector2 now = OrvexEngine::UI::RectGeometry::AnchoredPosition(band);
    if (now.x != place.x || now.y != place.y)
        OrvexEngine::UI::RectGeometry::SetAnchoredPosition(band, place);
}

bool GuidePager::SwitchedOff()
{
    if (!OrvexEngine::Object::IsAlive(GameState::gameSystem))
        return false;
    Ref<GuidePager> pager = GameState::gameSystem->popupWindow;
    return OrvexEngine::Object::IsAlive(pager) && pager->guideOff;
}

namespace
{
// The game system's story events and its guide pager (its popupWindow).
const GameSystem::StoryEntry kGameSystemStoryCalls{{
    [](int32_t event) { GameState::storyPlayer->Begin(event); },
    [](const Ref<GuidePager>& pager) { return pager->guideOff; },
    [](const Ref<GuidePager>& pager)
    {
        if (!OrvexEngine::Object::IsAlive(pager))
            return false;
        pager->guideOff = true;
        return true;
    },
    [](const Ref<GuidePager>& pager, int32_t page) { pager->ShowPage(page); },
    [](const Ref<GuidePager>& pager) { return OrvexEngine::Object::IsAlive(pager) ? pager->currentPage : -1; },
    [](const Ref<GuidePager>& pager) {
        return OrvexEngine::Object::IsAlive(pager) && !pager->guideOff &&
               pager->get_gameObject()->get_activeInHierarchy();
    },
    [](const Ref<GuidePager>& pager, int32_t page)
    {
        if (OrvexEngine::Object::IsAlive(pager))
            pager->TakeBackPagesAfter(page);
    },
}};
// The game system's members of this class: the pager field and the
// operation that opens a page on it.
const GameSystem::MemberEntry kGameSystemPopupWindow{"popupWindow", [](zaltro::ClassBuilder<GameSystem>& c)
                                                     { c.Field("popupWindow", &GameSystem::popupWindow); }};
const GameSystem::MemberEntry kGameSystemOpenPopup{"OpenPopup", [](zaltro::ClassBuilder<GameSystem>& c)
                                                   { c.Method<&GameSystem::OpenPopup>("OpenPopup"); }};
} // namespace

ZALTRO_CLASS(GuidePager, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = GuidePager;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("bodyText", &T::bodyText);
    c.Field("currentPage", &T::currentPage);
    c.Field("maxPage", &T::maxPage);
    c.Field("prevButtonGraphic", &T::prevButtonGraphic);
    c.Field("nextButtonGraphic", &T::nextButtonGraphic);
    c.Field("guideOff", &T::guideOff);
    c.Field("extraObject", &T::extraObject);
    c.Field("waitsNotice", &T::waitsNotice);
    c.Field("waitsText", &T::waitsText);
    c.Field("hiddenLog", &T::hiddenLog);
    c.Method<&T::ShowPage>("ShowPage");
    c.Method<&T::StepPage>("StepPage");
    c.Method<&T::RaiseMaxPage>("RaiseMaxPage");
    c.Method<&T::ShowExtra>("ShowExtra");
    c.Method<&T::HideExtra>("HideExtra");
    c.Method<&T::HideWaitsNotice>("HideWaitsNotice");
    c.Method<&T::BringBackLog>("BringBackLog");
    c.Method<&T::Setup>("Setup");
    c.Method<&T::UpdateButtons>("UpdateButtons");
    c.Method<&T::LateUpdate>("LateUpdate");
}
