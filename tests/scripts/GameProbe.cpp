#include "tests/scripts/GameProbe.h"

#include <cstdio>
#include <map>

#include "platform/core/ScriptBoard.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/lists/ShopItemView.h"
#include "game/menus/windows/PauseMenu.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/Setters.h"
#include "game/story/GuidePager.h"
#include "game/story/SpeechBubble.h"
#include "game/title/SettingsManager.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotGridController.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
// The last printed value of each watched name (one probe runs per process;
// managed objects do not run the constructors of native members).
std::map<std::string, std::string> seen;

std::string Text(const Ref<System::String>& s)
{
    return s.get() ? zaltro::ToUtf8(s) : std::string("(none)");
}

// A colour as its channels in hundredths.
std::string Colour(const OrvexEngine::Color& c)
{
    char out[48];
    std::snprintf(out, sizeof out, "%.2f %.2f %.2f", double(c.r), double(c.g), double(c.b));
    return out;
}
} // namespace

void GameProbe::Awake()
{
    OrvexEngine::Object::DontDestroyOnLoad(get_gameObject());
}

void GameProbe::Start()
{
    OrvexEngine::SceneManagement::SceneManager::LoadScene(System::String::FromUtf8(SceneNames::kGame));
}

void GameProbe::Watch(const std::string& name, const std::string& value)
{
    auto it = seen.find(name);
    if (it != seen.end() && it->second == value)
        return;
    seen[name] = value;
    // The input script's waits read the same values.
    plat::SetBoardValue(name, value);
    std::printf("probe %d (%.3f s): %s = %s\n", frame, double(OrvexEngine::Time::get_time()), name.c_str(),
                value.c_str());
    std::fflush(stdout);
}

void GameProbe::Update()
{
    ++frame;
    // The title, met again through the pause menu (the probe lives on across
    // scenes): its main and slot panels, for a script to wait on rather than
    // count frames through the title's start-up wait.
    if (Text(OrvexEngine::SceneManagement::SceneManager::GetActiveScene().get_name()) == SceneNames::kTitle)
    {
        Watch("game scene", "left");
        Ref<zaltro::Array<Ref<OrvexEngine::Object>>> found =
            OrvexEngine::Object::FindObjectsOfType(System::Type::GetTypeFromClass(SettingsManager::StaticClass()));
        for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
            if (Ref<SettingsManager> title = zaltro::Cast<SettingsManager>((*found)[i]); title.get())
            {
                const auto shown = [](const Ref<OrvexEngine::GameObject>& o)
                { return OrvexEngine::Object::IsAlive(o) && o->get_activeInHierarchy() ? "shown" : "hidden"; };
                Watch("title main panel", shown(title->mainPanel));
                Watch("title slot panel", shown(title->slotPanel));
            }
        return;
    }
    if (!GameState::initialised || GameState::saveSlot.get() == nullptr ||
        !OrvexEngine::Object::IsAlive(GameState::uiManager) || !OrvexEngine::Object::IsAlive(GameState::gameSystem))
        return;
    if (!ready)
    {
        ready = true;
        std::printf("probe %d: game ready\n", frame);
    }
    // "ready" again each time the game scene comes back from the title, for
    // a script to count its frames from the scene's own start (its yard's
    // figures wait 15 s or more before their first idle line or gesture).
    Watch("game scene", "ready");
    Ref<UIManager> ui = GameState::uiManager;
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("o")) && ui->windows.get())
        for (int32_t i : {1, 4})
            if (i < ui->windows->Count())
                (*ui->windows)[i]->SetActive(true);

    // "h": every work slot's job icon glows red through its colour setter.
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("h")))
    {
        Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> tagged =
            OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(WorkshopTexts::kTagWorkSlot));
        for (int32_t i = 0; i < tagged->get_Length(); ++i)
            if (Ref<SlotGridController> slot = (*tagged)[i]->GetComponent<SlotGridController>(); slot != nullptr)
                if (Ref<MaterialColorSetter> setter = slot->icon->GetComponent<MaterialColorSetter>();
                    setter != nullptr)
                {
                    setter->color = OrvexEngine::Color{1, 0, 0, 1};
                    setter->amount = 2;
                    setter->set_enabled(true);
                    setter->SwitchOn();
                }
    }
    // "d": the yard's dispatch workshop of column 0 is out on a run, as a
    // dispatch from its menu marks it (the tests that only need a gate out).
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("d")))
    {
        Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> gates =
            OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(FieldTexts::kTagWorkSlot4));
        for (int32_t i = 0; i < gates->get_Length(); ++i)
            if (Ref<SlotGridController> slot = (*gates)[i]->GetComponent<SlotGridController>();
                slot != nullptr && slot->column == 0)
            {
                slot->progress = 0.0f;
                slot->busy = true;
            }
    }
    // "g": the guide, closed on a save past it, opens again at the battle
    // view's first page (25), as a dispatch of the guided start opens it.
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("g")))
        if (Ref<GuidePager> pager = GameState::gameSystem->popupWindow; OrvexEngine::Object::IsAlive(pager))
        {
            pager->guideOff = false;
            pager->get_gameObject()->SetActive(true);
            GameState::gameSystem->OpenPopup(25);
        }
    // "y" (the game's own "b" opens the battle view): every character of
    // the yard says the storehouse line (text 334) in its balloon and keeps
    // it shown until the next line, as a story's speaker does: the balloons
    // stand still for the screens' pictures. The yard's idle chatter is
    // switched off first (the settings' "Field chatter"), so no random line
    // takes a balloon's place or lifts it.
    if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8("y")))
    {
        OrvexEngine::PlayerPrefs::SetInt(System::String::FromUtf8(PrefKeys::kToggleC), 0);
        Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> figures =
            OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(FieldTexts::kTagFieldCharacter));
        for (int32_t i = 0; i < figures->get_Length(); ++i)
            if (Ref<SpeechBubble> bubble = (*figures)[i]->GetComponent<SpeechBubble>(); bubble != nullptr)
                bubble->Show(GameState::gameSystem->GetText(334), false, 0.05f);
    }
    // The yard's balloons: "typing" while one of them still types its
    // line, "typed" once every balloon shown has its whole line, "none".
    {
        Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> figures =
            OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(FieldTexts::kTagFieldCharacter));
        int32_t shown = 0, typing = 0;
        for (int32_t i = 0; i < figures->get_Length(); ++i)
            if (Ref<SpeechBubble> bubble = (*figures)[i]->GetComponent<SpeechBubble>();
                bubble != nullptr && OrvexEngine::Object::IsAlive(bubble->balloon))
            {
                ++shown;
                typing += bubble->done ? 0 : 1;
            }
        Watch("balloons", shown == 0 ? "none" : typing != 0 ? "typing" : "typed");
    }
    // The yard's gates, apart from the battle view's slots.
    {
        Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> gates =
            OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(FieldTexts::kTagWorkSlot4));
        for (int32_t i = 0; i < gates->get_Length(); ++i)
            if (Ref<SlotGridController> slot = (*gates)[i]->GetComponent<SlotGridController>(); slot != nullptr)
            {
                const std::string key = "gate " + std::to_string(slot->column);
                Watch(key + " busy", slot->busy ? "yes" : "no");
                if (OrvexEngine::Object::IsAlive(slot->jobMarker))
                    Watch(key + " marker", slot->jobMarker->get_activeSelf() ? "shown" : "hidden");
                // A worker out on a dispatch cannot be carried off its gate.
                if (OrvexEngine::Object::IsAlive(slot->workerObject))
                    if (Ref<FieldDragController> drag = slot->workerObject->GetComponent<FieldDragController>();
                        drag != nullptr)
                        Watch(key + " worker", drag->canDrag ? "here" : "out");
            }
    }
    // The battle view's lanes: the member and area of each run, where it is,
    // what it earned, the entry the music follows and the battle track.
    if (OrvexEngine::Object::IsAlive(ui->battleArea))
        if (Ref<BattleSlotPanel> panel = ui->battleArea->GetComponent<BattleSlotPanel>();
            panel != nullptr && panel->battleSlots.get())
        {
            for (int32_t i = 0; i < panel->battleSlots->Count() && i < 4; ++i)
            {
                Ref<BattleController> run = (*panel->battleSlots)[i];
                if (!OrvexEngine::Object::IsAlive(run) || run->slot.get() == nullptr)
                    continue; // a lane that never ran
                const std::string key = "lane " + std::to_string(i);
                Watch(key + " run", std::to_string(run->memberIndex) + " in " + std::to_string(run->areaId) +
                                        (run->slot->busy ? " busy" : " idle"));
                Watch(key + " position", std::to_string(run->position));
                Watch(key + " points", std::to_string(run->rewardPoints));
                Watch(key + " entry", std::to_string((*panel->slotEntries)[i]));
            }
        }
    if (Ref<SoundPlayer> music = zaltro::IsInst<SoundPlayer>(GameState::soundPlayer); music != nullptr)
        Watch("battle track", std::to_string(music->battleTrack));
    if (OrvexEngine::Object::IsAlive(ui->battleResultWindow))
        Watch("battle result", ui->battleResultWindow->get_activeSelf() ? "open" : "closed");
    Watch("money", std::to_string(SaveTables::Money()));
    // What the money box shows: the text of its text object, and whether the
    // object is drawn at all.
    if (Ref<OrvexEngine::UI::UIText> text = OrvexEngine::Object::IsAlive(ui->systemRefA)
                                                ? ui->systemRefA->GetComponent<OrvexEngine::UI::UIText>()
                                                : nullptr;
        OrvexEngine::Object::IsAlive(text))
        Watch("money text",
              Text(text->GetText()) + (text->get_gameObject()->get_activeInHierarchy() ? "" : " (hidden)"));
    Watch("story step", std::to_string(SaveTables::StoryProgress()));
    Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
    for (int32_t k = 0; k < stock->get_Length(); ++k)
        if ((*stock)[k] != 0 || seen.count("stock " + std::to_string(k)))
            Watch("stock " + std::to_string(k), std::to_string((*stock)[k]));
    Ref<SaveTableRecord::Ints> states = SaveTables::Record()->counts350;
    for (int32_t j = 0; j < states->get_Length(); ++j)
        if ((*states)[j] != 0 || seen.count("entry " + std::to_string(j)))
            Watch("entry " + std::to_string(j), std::to_string((*states)[j]));
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    for (int32_t m = 0; m < members->get_Length(); ++m)
        if (Ref<SaveTables::TextList> row = (*members)[m]; row.get())
            for (int32_t c = 1; c <= 10 && c < row->Count(); ++c)
                Watch("member " + std::to_string(m) + " cell " + std::to_string(c), Text((*row)[c]));
    Ref<SaveTables::Rows> facilities = SaveTables::FacilityRows();
    for (int32_t col = 0; col < facilities->get_Length(); ++col)
        if (Ref<SaveTables::TextList> row = (*facilities)[col]; row.get())
            for (int32_t c = 6; c <= 10 && c < row->Count(); ++c)
                Watch("facility " + std::to_string(col) + " cell " + std::to_string(c), Text((*row)[c]));
    Watch("entries", std::to_string(SaveTables::EntryRows()->Count()));
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.1f", double(OrvexEngine::Time::get_timeScale()));
    Watch("time scale", scale);
    Ref<GameSystem> system = GameState::gameSystem;
    if (system->logLines.get() && system->logLines->Count() > 0)
        Watch("log", Text((*system->logLines)[system->logLines->Count() - 1]));
    if (ui->windows.get())
        for (int32_t i = 0; i < ui->windows->Count(); ++i)
            Watch("window " + std::to_string(i), (*ui->windows)[i]->get_activeSelf() ? "open" : "closed");
    Watch("menu collapsed", GameState::menuCollapsed ? "yes" : "no");
    Watch("battle view", GameState::battleMode ? "open" : "closed");
    // The question a window's close asks.
    if (OrvexEngine::Object::IsAlive(system->quitPanel))
        Watch("quit panel", system->quitPanel->get_activeSelf() ? "open" : "closed");
    if (OrvexEngine::Object::IsAlive(system->messageWindow))
    {
        Watch("message window", system->messageWindow->get_activeSelf() ? "open" : "closed");
        if (Ref<MessageWindow> message = system->messageWindow->GetComponent<MessageWindow>();
            message != nullptr && OrvexEngine::Object::IsAlive(message->titleText))
            Watch("message title", Text(message->titleText->GetText()));
    }
    if (OrvexEngine::Object::IsAlive(ui->savingIndicator))
        Watch("saving indicator", ui->savingIndicator->get_activeSelf() ? "shown" : "hidden");
    // The pause menu, its confirmation with the question it shows, and the
    // menu's save message (empty until a save runs).
    if (OrvexEngine::Object::IsAlive(ui->pauseMenu))
    {
        Watch("pause menu", ui->pauseMenu->get_activeSelf() ? "open" : "closed");
        if (Ref<PauseMenu> pause = ui->pauseMenu->GetComponent<PauseMenu>();
            pause != nullptr && OrvexEngine::Object::IsAlive(pause->messageText))
            Watch("pause message", Text(pause->messageText->GetText()));
    }
    if (OrvexEngine::Object::IsAlive(ui->pauseDialog))
    {
        Watch("pause confirm", ui->pauseDialog->get_activeInHierarchy() ? "open" : "closed");
        // Whichever of its two questions (back to the title, quit) it shows.
        for (const char* name : {"Pause Confirm Question", "Pause Confirm Quit Question"})
            if (Ref<OrvexEngine::GameObject> question = OrvexEngine::GameObject::Find(System::String::FromUtf8(name));
                OrvexEngine::Object::IsAlive(question))
                if (Ref<OrvexEngine::UI::UIText> label = question->GetComponent<OrvexEngine::UI::UIText>();
                    label != nullptr)
                    Watch("pause question", Text(label->GetText()));
    }
    if (OrvexEngine::Object::IsAlive(ui->extraPanelC))
        Watch("stock panel", ui->extraPanelC->get_activeSelf() ? "open" : "closed");
    // The work slot's upgrade window and the name of its first option.
    if (OrvexEngine::Object::IsAlive(ui->menuSubWindow))
    {
        Watch("add-on window", ui->menuSubWindow->get_activeSelf() ? "open" : "closed");
        if (Ref<ShopItemView> view = ui->menuSubWindow->GetComponent<ShopItemView>();
            view != nullptr && view->optionPanels.get() && view->optionPanels->Count() > 0 &&
            (*view->optionPanels)[0]->get_activeInHierarchy())
            Watch("add-on option 0",
                  Text((*view->optionTexts)[0]->GetText()) + " for " + Text((*view->optionTexts)[5]->GetText()));
    }
    // The entry list panel (the menu bar's second button), found only while
    // it is shown.
    Watch("entry list",
          OrvexEngine::Object::IsAlive(OrvexEngine::GameObject::Find(System::String::FromUtf8("Entry List")))
              ? "open"
              : "closed");
    Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> slots =
        OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(WorkshopTexts::kTagWorkSlot));
    for (int32_t i = 0; i < slots->get_Length(); ++i)
        if (Ref<SlotGridController> slot = (*slots)[i]->GetComponent<SlotGridController>(); slot != nullptr)
        {
            const std::string key = "slot " + std::to_string(slot->category) + "/" + std::to_string(slot->column);
            Watch(key + " busy", slot->busy ? "yes" : "no");
            Watch(key + " worker", OrvexEngine::Object::IsAlive(slot->workerObject) ? std::to_string(slot->workerIndex)
                                                                                    : std::string("none"));
        }
    // The workshop menu: its chosen tab and entry, the queue's head text and
    // how many queue places it shows, and the save's queue cells of its slot.
    if (Ref<MenuScreen> menu = MenuScreen::Current(); menu != nullptr && menu->get_gameObject()->get_activeSelf())
    {
        Watch("menu tab", std::to_string(menu->currentTab));
        Watch("menu slot", std::to_string(menu->category) + "/" + std::to_string(menu->column));
        // The dispatch slot's supply place and its area panel.
        if (OrvexEngine::Object::IsAlive(menu->supplyArea))
            Watch("menu supply", menu->supplyArea->get_activeInHierarchy() ? "shown" : "hidden");
        if (OrvexEngine::Object::IsAlive(ui->menuPartC))
            Watch("menu area panel", ui->menuPartC->get_activeInHierarchy() ? "shown" : "hidden");
        Watch("menu entry", std::to_string(menu->selectedEntry));
        if (OrvexEngine::Object::IsAlive(menu->queueHeadText))
            Watch("menu queue head", Text(menu->queueHeadText->GetText()));
        int32_t shown = 0;
        for (int32_t q = 0; menu->queueSlots.get() && q < menu->queueSlots->Count(); ++q)
            shown += (*menu->queueSlots)[q]->get_activeSelf() ? 1 : 0;
        Watch("menu queue places", std::to_string(shown));
        std::string queue;
        for (int32_t q = 0; q < 3; ++q)
            if (Ref<SaveTables::TextList> row = SaveTables::QueueRow(q); row.get() && menu->SlotColumn() < row->Count())
                queue += (q ? " " : "") + Text((*row)[menu->SlotColumn()]);
        Watch("menu queue cells", queue);
    }
    // The item list window's detail panel: its texts, while it is open.
    if (OrvexEngine::Object::IsAlive(ui->itemListWindow) && ui->itemListWindow->get_activeSelf())
        if (Ref<EntryDetailPanel> panel = ui->itemListWindow->GetComponent<EntryDetailPanel>(); panel != nullptr)
        {
            const std::pair<const char*, Ref<OrvexEngine::UI::UIText>> texts[] = {
                {"title", panel->titleText},         {"type", panel->typeText},     {"name", panel->nameText},
                {"value", panel->valueText},         {"refine", panel->refineText}, {"bonus", panel->bonusText},
                {"technique", panel->techniqueText}, {"price", panel->priceText},   {"maker", panel->producerText},
                {"action", panel->actionText},       {"toggle", panel->toggleText},
            };
            for (const auto& [key, text] : texts)
                if (OrvexEngine::Object::IsAlive(text))
                {
                    // A line break prints as "\n", so the value stays on its line.
                    std::string value = Text(text->GetText());
                    for (size_t at = value.find('\n'); at != std::string::npos; at = value.find('\n', at + 2))
                        value.replace(at, 1, "\\n");
                    Watch(std::string("detail ") + key, value);
                }
        }
    // The menu bar's icons: the sprite each shows.
    if (ui->menuIcons.get())
        for (int32_t k = 0; k < ui->menuIcons->Count(); ++k)
            if (Ref<OrvexEngine::UI::UIImage> icon = (*ui->menuIcons)[k]; OrvexEngine::Object::IsAlive(icon))
            {
                Ref<OrvexEngine::Sprite> sprite = icon->GetSprite();
                Watch("menu icon " + std::to_string(k),
                      OrvexEngine::Object::IsAlive(sprite) ? Text(sprite->get_name()) : std::string("(none)"));
            }
    // The guide window's page, while it is shown.
    if (OrvexEngine::Object::IsAlive(ui->guideWindow))
        if (Ref<GuidePager> guide = ui->guideWindow->GetComponent<GuidePager>(); guide != nullptr)
            Watch("guide page", ui->guideWindow->get_activeInHierarchy() ? std::to_string(guide->currentPage)
                                                                         : std::string("closed"));
    // The status window: its member and the colours of its six stat lines.
    if (OrvexEngine::Object::IsAlive(ui->statusWindow) && ui->statusWindow->get_activeSelf())
        if (Ref<UIStatusPanel> panel = ui->statusWindow->GetComponent<UIStatusPanel>();
            panel != nullptr && panel->statTexts.get())
        {
            Watch("status member", std::to_string(panel->memberIndex));
            for (int32_t j = 0; j < 6 && j + 2 < panel->statTexts->Count(); ++j)
                if (Ref<OrvexEngine::UI::UIText> t = (*panel->statTexts)[j + 2]; OrvexEngine::Object::IsAlive(t))
                    Watch("status stat " + std::to_string(j), Text(t->GetText()) + " in " + Colour(t->GetColor()));
        }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::GameProbe, "SampleScripts", "GameProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::GameProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GameProbe::Awake>("Awake").Private();
    c.Method<&GameProbe::Start>("Start").Private();
    c.Method<&GameProbe::Update>("Update").Private();
}
