/*
 * Starts battle runs at a key press and from then on turns the state of the game's panels into
 * text lines, printed as they change. Update first waits for the game scene and its battle panel,
 * then for the start key; in the frame of the press it seeds the random numbers and sets the lanes
 * up, and from the next frame it runs the traces. The traces look the panels and lane slots up
 * afresh, build one line per subject and hand it to Print, which compares it with the line
 * remembered in lastLines. Board values are posted whether or not a line is printed. Calls into
 * the game run inside Guarded, so a managed exception becomes a printed report and the driver goes
 * on.
 */
#include "tests/scripts/BattleRunDriver.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/ScriptBoard.h"

#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleResultPanel.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotGridController.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"
#include "zaltro/api.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

// The engine's seeding of the scripts' random numbers (what the player's
// "-randomSeed" start-up option calls). The scripting API has no seeding of
// its own and test scripts stay above the engine's headers, so this test-only
// driver declares the one function it needs; the player links it.
void SeedGlobalRandom(uint32_t seed);

namespace SampleScripts
{
namespace
{
using OrvexEngine::Object;

constexpr int32_t kLootCheckKey = 111; // "o"
constexpr int32_t kUnlockKey = 117;    // "u"
// An achievement no run of these saves unlocks by itself (one of the
// workshop's goals).
constexpr int32_t kShownAchievement = 20;

// Flushed at once, since standard output to a pipe or a file is buffered and a test waiting for
// the line would see it late, or not at all if the process were killed.
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A null string gives empty text, so the traces can join label texts without a check of their own.
std::string Utf8(const Ref<System::String>& s)
{
    return s != nullptr ? s->ToUtf8() : std::string();
}

// Keeps a label's line breaks from splitting a printed line, which a test reads as one record:
// "a\r\nb" becomes "a||b". It works on its own copy of the text.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

// The digits also set how fine a change the traces notice, because Print compares text: with one
// digit 12.31 and 12.34 both give "12.3" and no new line appears. The buffer cuts off anything
// over 31 characters.
std::string Fixed(double v, int digits)
{
    char out[32];
    std::snprintf(out, sizeof out, "%.*f", digits, v);
    return out;
}

// A colour by the gauges' three bands or white, or its channels when it is none of them.
std::string Band(const OrvexEngine::Color& c)
{
    // The tolerance takes up rounding in the stored channels. Alpha is not compared, so a faded
    // red still reads "red".
    auto near = [](float a, float b) { return a - b < 0.01f && b - a < 0.01f; };
    if (near(c.r, 1) && near(c.g, 0) && near(c.b, 0))
        return "red";
    // This yellow is not the full 1, 1, 0: that colour misses the green test by about 0.08 and
    // would be printed as "1.00,1.00,0.00".
    if (near(c.r, 1) && near(c.g, 0.92156863f) && near(c.b, 0.015686275f))
        return "yellow";
    if (near(c.r, 0) && near(c.g, 1) && near(c.b, 0))
        return "green";
    if (near(c.r, 1) && near(c.g, 1) && near(c.b, 1))
        return "white";
    return Fixed(c.r, 2) + "," + Fixed(c.g, 2) + "," + Fixed(c.b, 2);
}

bool Active(const Ref<OrvexEngine::GameObject>& go)
{
    return Object::IsAlive(go) && go->get_activeInHierarchy();
}

// A gauge bar (its parent is the frame): "off", or its band and length.
std::string Gauge(const Ref<OrvexEngine::GameObject>& bar)
{
    // The frame decides whether the gauge counts as shown, so a bar that is itself inactive under
    // a visible frame is still reported. The length is the bar's local x scale: a green bar scaled
    // to one half gives "green 0.50", and one without a sprite renderer "none 0.50".
    if (!Object::IsAlive(bar) || !Active(bar->get_transform()->get_parent()->get_gameObject()))
        return "off";
    Ref<OrvexEngine::SpriteRenderer> sprite = bar->GetComponent<OrvexEngine::SpriteRenderer>();
    return (sprite != nullptr ? Band(sprite->get_color()) : std::string("none")) + " " +
           Fixed(bar->get_transform()->get_localScale().x, 2);
}

// Null until the UI manager and its battle area exist. Update takes a non-null answer as part of
// being ready, before any trace runs.
Ref<BattleSlotPanel> Panel()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!Object::IsAlive(ui) || !Object::IsAlive(ui->battleArea))
        return nullptr;
    return ui->battleArea->GetComponent<BattleSlotPanel>();
}

// Looked up by name at each call, so no reference is kept between frames: lane 2 is "Battle Slot
// 2". The object may be absent, so callers test it with IsAlive before use.
Ref<OrvexEngine::GameObject> Slot(int32_t lane)
{
    return OrvexEngine::GameObject::Find(System::String::FromUtf8("Battle Slot " + std::to_string(lane)));
}

// Null while the window is absent; TraceResult then neither prints nor posts anything, which
// differs from the "closed" it reports for a window that exists but is hidden.
Ref<BattleResultPanel> ResultPanel()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!Object::IsAlive(ui) || !Object::IsAlive(ui->battleResultWindow))
        return nullptr;
    return ui->battleResultWindow->GetComponent<BattleResultPanel>();
}

// Runs a call of the game, reporting a managed failure instead of ending the frame.
template <class F> bool Guarded(const char* what, F&& call)
{
    // Only managed exceptions are caught; any other C++ exception passes through. Whatever the
    // call changed before it threw stays changed. StartRuns uses the returned flag to word a
    // lane's line, the other callers ignore it.
    try
    {
        call();
        return true;
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = reinterpret_cast<System::Exception*>(e.Object());
        Say(std::string("battle driver: ") + what + " failed: " + ex->klass->FullName() + " " +
            Utf8(ex->get_Message()) + "\n" + Utf8(ex->get_StackTrace()));
        return false;
    }
}
} // namespace

void BattleRunDriver::Start()
{
    started = false;
    ready = false;
    frame = 0;
    // One entry for each index used with Print: 0 to 3, 4 to 7, 8 and 9. The entries start null,
    // which makes the first line of each kind print whatever it says.
    lastLines = zaltro::Array<Ref<System::String>>::New(10);
    lootStep = 0;
    heldTimeScale = 1.0f;
}

void BattleRunDriver::Update()
{
    // Holds from the first frame in which all of this is true and is not tested again, so "ready"
    // is posted once. The panel is looked up last, only when the cheaper conditions hold.
    if (!ready && GameState::initialised && GameState::saveSlot != nullptr && Panel() != nullptr)
    {
        ready = true;
        plat::SetBoardValue("battle driver", "ready");
    }
    if (!started)
    {
        // A press that comes before the driver is ready is dropped, not remembered, so a test has
        // to wait for "ready" on the board before it sends the key.
        if (!ready || !OrvexEngine::Input::GetKeyDown(startKey))
            return;
        started = true;
        // The game scene's loading ends at a tick that follows the machine,
        // and with it the draws made before the runs: the runs draw from here.
        SeedGlobalRandom(uint32_t(seed));
        // Comes after the seeding so that random numbers drawn while the view opens and the lanes
        // are set up already belong to the seeded sequence. The return that follows leaves the
        // frame count at 0, so the first traced frame is 1.
        StartRuns();
        return;
    }
    ++frame;
    // The two keys and the traces have separate guards, so a failure in one step does not keep the
    // later ones from running in the same frame.
    if (OrvexEngine::Input::GetKeyDown(kLootCheckKey))
        Guarded("the loot check", [this] { StepLootCheck(); });
    if (OrvexEngine::Input::GetKeyDown(kUnlockKey))
        Guarded("the unlock", [] { GameState::gameSystem->UnlockAchievement(kShownAchievement); });
    // The four traces share one guard: if one throws, those after it are skipped for this frame,
    // and all are tried again in the next.
    Guarded("the trace",
            [this]
            {
                TraceLanes();
                TraceViews();
                TraceResult();
                TraceMoney();
            });
}

void BattleRunDriver::StartRuns()
{
    // A failure here is printed but does not end the method; the lanes are still tried.
    Guarded("OpenBattleView", [] { GameState::uiManager->OpenBattleView(); });
    // With no areas array nothing is started, and entries past the fourth are ignored. Areas of 3,
    // -1, 5 start lanes 0 and 2 and leave lane 1 alone.
    for (int32_t i = 0; areas != nullptr && i < areas->get_Length() && i < 4; ++i)
    {
        const int32_t area = areas->Data()[i];
        if (area < 0)
            continue;
        Ref<OrvexEngine::GameObject> slot = Slot(i);
        Ref<SlotGridController> grid = Object::IsAlive(slot) ? slot->GetComponent<SlotGridController>() : nullptr;
        Ref<BattleController> battle = Object::IsAlive(slot) ? slot->GetComponent<BattleController>() : nullptr;
        if (grid == nullptr || battle == nullptr)
        {
            Say("battle driver: lane " + std::to_string(i) + " has no work slot or battle controller");
            continue;
        }
        // A missing or short members array stands for member 0: with members of just 7 and two
        // areas, lane 0 gets member 7 and lane 1 member 0.
        const int32_t member = members != nullptr && i < members->get_Length() ? members->Data()[i] : 0;
        grid->workerIndex = member;
        // The lane's figure stands for the member placed on the slot, as the
        // yard's spawner places a worker: the slot's walk-in hands it back there.
        if (Object::IsAlive(grid->workerObject))
            if (Ref<FieldDragController> drag = grid->workerObject->GetComponent<FieldDragController>();
                drag != nullptr)
            {
                drag->memberIndex = member;
                // Home slot, drop target and current slot are all pointed at the lane's own slot,
                // so the figure has no link left to another place.
                drag->slotObject = drag->homeSlot = drag->dropTarget = slot;
            }
        // Area and member have to be written before Setup is called; the other way round it would
        // run with whatever the slot held before.
        battle->areaId = area;
        const bool ran = Guarded("Setup", [&] { battle->Setup(); });
        Say("battle driver: lane " + std::to_string(i) + " member " + std::to_string(member) + " area " +
            std::to_string(area) + (ran ? " started" : " failed to start"));
    }
}

void BattleRunDriver::StepLootCheck()
{
    // The step acted on is the count before this press, and the stored count wraps: presses 1 to 4
    // act as steps 0 to 3, and a fifth press stops the clock again.
    const int32_t step = lootStep;
    lootStep = (lootStep + 1) % 4;
    if (step == 0)
    {
        // Read before the clock is set to 0, so the fourth press can put back the speed the game
        // ran at, which need not be 1.
        heldTimeScale = OrvexEngine::Time::get_timeScale();
        OrvexEngine::Time::set_timeScale(0.0f);
    }
    std::string icons;
    for (int32_t i = 0; i < 4; ++i)
    {
        int32_t count = 0;
        Ref<OrvexEngine::GameObject> slot = Slot(i);
        Ref<BattleController> battle = Object::IsAlive(slot) ? slot->GetComponent<BattleController>() : nullptr;
        for (int32_t k = 0; battle != nullptr && battle->lootIcons != nullptr && k < battle->lootIcons->Count(); ++k)
        {
            Ref<OrvexEngine::GameObject> icon = (*battle->lootIcons)[k];
            Ref<OrvexEngine::SpriteRenderer> sprite =
                Object::IsAlive(icon) ? icon->GetComponent<OrvexEngine::SpriteRenderer>() : nullptr;
            // Destroyed icons and those without a sprite renderer are left out of the count.
            // Hidden ones are counted, since hiding changes only their alpha, so hiding and
            // showing do not alter the printed numbers.
            if (sprite == nullptr)
                continue;
            // Made clear rather than switched off, so the renderers draw
            // in the same order with the icons hidden.
            if (step == 1 || step == 2)
            {
                // The colour is read, changed and written back whole so that red, green and blue
                // keep their values.
                OrvexEngine::Color c = sprite->get_color();
                c.a = step == 2 ? 1.0f : 0.0f;
                sprite->set_color(c);
            }
            ++count;
        }
        // One number per lane, 0 where the lane has no battle controller or no icon list: " 2 0 1
        // 0" means two icons in lane 0 and one in lane 2.
        icons += " " + std::to_string(count);
    }
    if (step == 3)
        OrvexEngine::Time::set_timeScale(heldTimeScale);
    const char* what[] = {"clock stopped", "icons hidden", "icons shown", "clock started"};
    Say("battle driver: loot check " + std::string(what[step]) + ", icons" + icons);
}

// The index is the memory a line is compared with, so two subjects must not share one: their
// differing lines would replace each other and both print every frame. The frame number is added
// only after the comparison, since as part of it it would make every line look new.
void BattleRunDriver::Print(int32_t index, const char* kind, const std::string& line)
{
    Ref<System::String> key = System::String::FromUtf8(line);
    if (lastLines->Data()[index] != nullptr && System::String::Equals(lastLines->Data()[index], key))
        return;
    lastLines->Data()[index] = key;
    Say(std::string("battle ") + kind + " frame " + std::to_string(frame) + line);
}

void BattleRunDriver::TraceLanes()
{
    Ref<BattleSlotPanel> panel = Panel();
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<OrvexEngine::UI::UIText> label = (*panel->messageLabels)[i];
        Ref<OrvexEngine::GameObject> slot = Slot(i);
        Ref<BattleController> battle = Object::IsAlive(slot) ? slot->GetComponent<BattleController>() : nullptr;
        // Position -1 marks a lane whose slot has no battle controller. With one at position 5, a
        // lane reads "text @5 finished 0 result 0".
        const std::string state = OneLine(Utf8(label->GetText())) + " @" +
                                  std::to_string(battle != nullptr ? battle->position : -1) + " finished " +
                                  std::to_string(int((*panel->isFinished)[i])) + " result " +
                                  std::to_string(int((*panel->showResult)[i]));
        Print(i, "trace", " lane " + std::to_string(i) + ": " + state);
        // Whether a blow's number stands over the lane now.
        bool numbers = false;
        // Stops at the first number found active, as one is enough for "shown". Entries can be
        // destroyed objects still in the list, hence the IsAlive test before each is asked.
        for (int32_t k = 0;
             battle != nullptr && battle->damageNumbers != nullptr && k < battle->damageNumbers->Count() && !numbers;
             ++k)
            numbers =
                Object::IsAlive((*battle->damageNumbers)[k]) && (*battle->damageNumbers)[k]->get_activeInHierarchy();
        plat::SetBoardValue("lane " + std::to_string(i) + " numbers", numbers ? "shown" : "none");
    }
}

void BattleRunDriver::TraceViews()
{
    Ref<BattleSlotPanel> panel = Panel();
    for (int32_t i = 0; i < 4; ++i)
    {
        // If both banners are active, cleared wins, in the printed line as well as on the board.
        const bool cleared = Active((*panel->clearedBanners)[i]);
        const bool defeated = Active((*panel->defeatBanners)[i]);
        Ref<OrvexEngine::UI::UIText> graphic = (*panel->statusGraphics)[i];
        std::string label = "off";
        if (Active(graphic->get_gameObject()))
        {
            // The label's band is taken from its shadow effect's colour, not from the text's own;
            // without that effect it reads "none".
            Ref<OrvexEngine::UI::UIShadow> outline =
                graphic->get_gameObject()->GetComponent<OrvexEngine::UI::UIShadow>();
            label = "\"" + Utf8(graphic->GetText()) + "\" " +
                    (outline != nullptr ? Band(outline->GetShadowColor()) : std::string("none"));
        }
        Ref<OrvexEngine::GameObject> slot = Slot(i);
        Ref<SlotGridController> grid = Object::IsAlive(slot) ? slot->GetComponent<SlotGridController>() : nullptr;
        const std::string line = " lane " + std::to_string(i) + ": player " + Gauge((*panel->playerGauges)[i]) +
                                 " enemy " + Gauge((*panel->enemyGauges)[i]) + " banner " +
                                 (cleared    ? "cleared"
                                  : defeated ? "defeat"
                                             : "none") +
                                 " label " + label + " status \"" + Utf8((*panel->statusLabels)[i]->GetText()) +
                                 "\" progress " + (grid != nullptr ? Fixed(grid->progress, 1) : std::string("-"));
        // Offset by 4 to keep the view lines apart from the lane traces, which use 0 to 3.
        Print(4 + i, "view", line);
        plat::SetBoardValue("gauge " + std::to_string(i), Gauge((*panel->playerGauges)[i]));
        // A banner outranks the showResult flag: "returned" is posted only for a lane that has the
        // flag set and neither banner active.
        std::string lane = "running";
        if (cleared)
            lane = "cleared";
        else if (defeated)
            lane = "defeated";
        else if ((*panel->showResult)[i])
            lane = "returned";
        plat::SetBoardValue("lane " + std::to_string(i), lane);
    }
}

void BattleRunDriver::TraceResult()
{
    Ref<BattleResultPanel> result = ResultPanel();
    if (result == nullptr)
        return;
    if (!Active(result->get_gameObject()))
    {
        // Shares index 8 with the open panel's lines, so closing the panel replaces the remembered
        // line and opening it again prints even if its content is the same as before.
        Print(8, "result", ": closed");
        plat::SetBoardValue("result", "closed");
        return;
    }
    bool rest = true;
    std::string levels, fills, plus, ups;
    for (int32_t j = 0; j < 6; ++j)
    {
        const float fill = (*result->gauges)[j]->GetFillFraction();
        // Rest needs all six gauges done, each with no level pending and its target reached. The
        // fill alone would not do: with one level pending, a fill of 0.9 and a target of 0.4, the
        // gauge is past its target but still has a level to go.
        rest = rest && (*result->pendingLevels)[j] == 0 && fill >= (*result->targetFills)[j];
        Ref<OrvexEngine::UI::UIText> level = (*result->levelTexts)[j];
        Ref<OrvexEngine::UI::UIText> gained = (*result->plusTexts)[j];
        levels += (j ? " " : "") + Utf8(level->GetText()) + "/" + Band(level->GetColor());
        fills += (j ? " " : "") + Fixed(fill, 3);
        // A hidden gain text prints as "-", which keeps six entries in the list so that a position
        // still tells which gauge it belongs to.
        plus += (j ? " " : "") + (Active(gained->get_gameObject()) ? Utf8(gained->GetText()) : std::string("-"));
        ups += (j ? " " : "") + std::string(Active((*result->levelUpMarks)[j]) ? "1" : "0");
    }
    // While the gauges fill, only the moment they rest is printed.
    SaveTableRecord* record = GameState::saveSlot->record.get();
    std::string icons, stock;
    for (int32_t k = 0; k < result->lootIcons->Count(); ++k)
    {
        Ref<OrvexEngine::GameObject> icon = (*result->lootIcons)[k];
        if (!Object::IsAlive(icon))
            continue;
        Ref<LootItem> item = icon->GetComponent<LootItem>();
        const OrvexEngine::Vector3 at = icon->get_transform()->get_position();
        // An icon without a loot item gets id -1: it is still listed with its place, but the range
        // test below keeps it out of the stock list.
        const int32_t id = item != nullptr ? item->itemId : -1;
        // Places are rounded to whole units, so smaller drifts print no new line. Item 12 at
        // 340.4, 95 with 3 in stock gives " 12@340,95" here and " 12=3" below.
        icons += " " + std::to_string(id) + "@" + Fixed(at.x, 0) + "," + Fixed(at.y, 0);
        if (id >= 0 && id < record->counts1002->get_Length())
            stock += " " + std::to_string(id) + "=" + std::to_string((*record->counts1002)[id]);
    }
    // The fills are added only at rest; while the gauges move they would make the line differ from
    // frame to frame.
    const std::string line = std::string(": ") + (rest ? "rest" : "open") + " lane " + std::to_string(result->slot) +
                             " member " + std::to_string(result->member) + " name \"" +
                             Utf8(result->nameText->GetText()) + "\" levels " + levels + " plus " + plus + " ups " +
                             ups + (rest ? " fills " + fills : std::string()) + " loot \"" +
                             Utf8(result->lootTitle->GetText()) + "\" icons" + icons + " stock" + stock;
    Print(8, "result", line);
    plat::SetBoardValue("result", rest ? "rest" : "open");
}

void BattleRunDriver::TraceMoney()
{
    SaveTableRecord* record = GameState::saveSlot->record.get();
    std::string line = ": money " + std::to_string(GameSystem::GetMoney());
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<SaveTableRecord::TextList> row = (*record->state4)[i];
        // Cells 11 and 12 are read below, so a row needs at least 13; a shorter or missing one
        // leaves its lane out of the line.
        if (row == nullptr || row->Count() < 13)
            continue;
        const std::string loaded = Utf8((*row)[11]), chosen = Utf8((*row)[12]);
        // Text that is empty or does not start with a number gives 0, and 0, like an id beyond the
        // stock table, is reported with stock 0 instead of being looked up. Cells "5" and "5" with
        // two in stock give " lane 0 5/5 stock 2".
        const int32_t item = std::atoi(chosen.c_str());
        const int32_t stock = item > 0 && item < record->counts1002->get_Length() ? (*record->counts1002)[item] : 0;
        line += " lane " + std::to_string(i) + " " + loaded + "/" + chosen + " stock " + std::to_string(stock);
    }
    Print(9, "money", line);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::BattleRunDriver, "SampleScripts", "BattleRunDriver", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::BattleRunDriver;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("areas", &BattleRunDriver::areas);
    c.Field("members", &BattleRunDriver::members);
    c.Field("startKey", &BattleRunDriver::startKey);
    c.Field("seed", &BattleRunDriver::seed);
    // The fields from here on are the driver's running state, kept out of the stored data and set
    // anew by Start; the ones above are the run's settings.
    c.Field("started", &BattleRunDriver::started).Private().NotSerialized();
    c.Field("ready", &BattleRunDriver::ready).Private().NotSerialized();
    c.Field("frame", &BattleRunDriver::frame).Private().NotSerialized();
    c.Field("lastLines", &BattleRunDriver::lastLines).Private().NotSerialized();
    c.Field("lootStep", &BattleRunDriver::lootStep).Private().NotSerialized();
    c.Field("heldTimeScale", &BattleRunDriver::heldTimeScale).Private().NotSerialized();
    c.Method<&BattleRunDriver::Start>("Start").Private();
    c.Method<&BattleRunDriver::Update>("Update").Private();
}
