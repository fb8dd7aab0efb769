// The dispatch slot's panels: the area with its tier, the opponents met and
// the kinds found there, the dispatch buttons, and the supply place with its
// refill kind.

#include <algorithm>
#include <cmath>

#include "core/objects/Transform.h"
#include "game/battle/BattleSeam.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/UnlitTaps.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/BattlerData.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/story/StorySeam.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventTrigger.h"
#include "ui-library/text/UIText.h"

using namespace MenuTexts;
using OrvexEngine::Object;
using System::String;
using TextList = RowValues::TextList;

namespace
{
Ref<TextList> KindRow(int32_t k)
{
    return (*GameState::masterData->GetRows1130())[k];
}
bool IsZero(const Ref<String>& s)
{
    return String::Equals(s, ZSTR(u"0"));
}
// The opponent portrait of an id in place v: folded onto the base opponent,
// except 178, which shows 79 in the first five places.
int32_t OpponentIcon(int32_t id, int32_t v)
{
    if (id == 178)
        return v < 5 ? 79 : 178;
    if (id <= 100)
        return id;
    if (id <= 200)
        return id - 100;
    return id - 200;
}
void SetInfo(const Ref<OrvexEngine::UI::UIImage>& image, int32_t id)
{
    if (Ref<InfoButtonA> info = image->get_transform()->get_parent()->get_gameObject()->GetComponent<InfoButtonA>();
        info != nullptr)
        info->entryId = id;
}
// Whether the least blow of one of a stage's five foes already takes all
// of a worker's hit points. The least blow, by the battle's damage rule: the
// foe's attack with its weapon at its least, less the member's guard at its
// most (halved, as a member's is) and its defence stat, and never below a
// fifth of that attack or 1; the element's part only adds to it.
bool OneBlowFells(int32_t worker, Ref<TextList> stage)
{
    Ref<BattlerData> member = zaltro::New<BattlerData>();
    BattlerFactory::Fill(member, worker);
    const int32_t hp = (*member->stats)[0];
    const int32_t guard = int32_t(std::lround(float(member->defenceMax) * 0.5f)) + (*member->stats)[4];
    Ref<MasterTables::Table> units = GameState::masterData->GetRows278();
    for (int32_t v = 0; v < 5; ++v)
    {
        const int32_t id = RowValues::IntOr(stage, 4 + v, -1);
        if (id < 0 || id >= units->get_Length() || (*units)[id] == nullptr)
            continue;
        Ref<BattlerData> foe = zaltro::New<BattlerData>();
        BattlerFactory::FillEnemy(foe, id);
        const int32_t attack = (*foe->stats)[1] + foe->mainAttackMin;
        const int32_t least = std::max(std::max(attack - guard, int32_t(float(attack) * 0.2f)), 1);
        if (least >= hp)
            return true;
    }
    return false;
}

// Whether a worker goes out with nothing to strike with: neither hand holds
// a weapon (as the battle reads a hand) and no trait strikes with the
// shields held. Such a member's attacks and weapon techniques land no blow.
bool StrikesWithEmptyHands(int32_t worker)
{
    Ref<SaveTables::Rows> equipment = SaveTables::EquipRows();
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        const int32_t index = worker * 5 + hand;
        if (index >= 0 && index < equipment->get_Length() && (*equipment)[index] != nullptr &&
            RowValues::Int((*equipment)[index], 0) < (*GameState::IdBounds())[7])
            return false;
    }
    Ref<BattlerData> member = zaltro::New<BattlerData>();
    BattlerFactory::Fill(member, worker);
    return !(member->HasTrait(TraitIds::kStrikesWithShields) && (member->mainHandShield || member->offHandShield));
}

// A closed area's number takes no tap: a tap on it says how the areas open.
void HearTapsOnAClosedArea(const Ref<OrvexEngine::UI::UIButton>& face)
{
    HearTapsWhileUnlit(face,
                       []
                       {
                           if (Object::IsAlive(GameState::gameSystem))
                               GameState::gameSystem->ShowMessageWindow(
                                   GameState::Text(TextIds::kNotice),
                                   GameState::TextPart(TextIds::kTopLevel, TextIds::kAreaNotOpenYet),
                                   GameState::Text(TextIds::kClose));
                       });
}

// Whether the storehouse holds a weapon (a piece of a kind a hand strikes
// with). Pieces are kept one row each on the loose list, where a piece made
// or taken off goes; the stock's counts are the materials'.
bool WeaponInStock()
{
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    for (int32_t i = 0; owned.get() && i < owned->Count(); ++i)
        if (Ref<TextList> row = (*owned)[i]; row != nullptr)
        {
            const int32_t kind = RowValues::Int(row, 0);
            if (kind >= (*GameState::IdBounds())[3] && kind < (*GameState::IdBounds())[7])
                return true;
        }
    return false;
}
} // namespace

int32_t MenuScreen::AreaRow(int32_t area, int32_t tier)
{
    return tier < 4 ? 4 * area + tier : 32 + area;
}

void MenuScreen::ShowArea(int32_t a)
{
    Ref<SaveTables::Rows> saved = SaveTables::CategoryRows();
    if (a < 0 || a > 7 || (*saved)[4 * a] == nullptr)
        return;
    HidePanels();
    selectedEntry = a;
    warnedStage = -1;
    GameState::uiManager->menuPartC->SetActive(true);
    Ref<MasterTables::Table> areas = GameState::masterData->GetRows40();
    (*dispatchTexts)[2]->SetText((*(*areas)[4 * a])[GameState::languageIndex]);
    // A stored tier whose row is not open (a save from before the tier
    // arrows skipped such tiers) shows the area's first stage instead.
    if (const int32_t stored = AreaRow(a, (*SaveTables::CategoryTiers())[a]);
        stored < 0 || stored >= saved->get_Length() || (*saved)[stored] == nullptr)
        (*SaveTables::CategoryTiers())[a] = 0;
    const int32_t t = (*SaveTables::CategoryTiers())[a];
    Ref<GameObject> seventh = (*areaOpponentImages)[6]->get_transform()->get_parent()->get_gameObject();
    seventh->SetActive(true);
    bool fresh = false;
    for (int32_t k = t + 1; t < 4 && k <= 3; ++k)
        if (Ref<TextList> row = (*saved)[4 * a + k]; row != nullptr && String::Equals((*row)[0], ZSTR(u"1")))
            fresh = true;
    areaNewBadge->SetActive(fresh);
    (*dispatchTexts)[3]->SetText(GameState::TimeHeading(t, t < 4 ? TextIds::TimeOfDay(t) : TextIds::kLateNight));
    const int32_t r = AreaRow(a, t);
    Ref<TextList> area = (*areas)[r];
    Ref<TextList> row = (*saved)[r];
    auto savedValue = [&](int32_t k) { return row == nullptr ? 0 : RowValues::Int(row, k); };
    bool anyMet = false;
    for (int32_t v = 0; v < 7; ++v)
    {
        Ref<OrvexEngine::UI::UIImage> image = (*areaOpponentImages)[v];
        const int32_t id = RowValues::Int(area, v < 5 ? 4 + v : 18 + v);
        if (savedValue(15 + v) <= 0)
        {
            image->SetSprite(GameState::assets->emptySprite);
            SetInfo(image, -1);
        }
        else
        {
            image->SetSprite((*GameState::assets->opponentIcons)[OpponentIcon(id, v)]);
            SetInfo(image, id);
            anyMet = true;
        }
    }
    for (int32_t n = 0; n < 14; ++n)
    {
        Ref<OrvexEngine::UI::UIImage> image = (*areaKindImages)[n];
        const int32_t kind = RowValues::Int(area, 9 + n);
        if (savedValue(1 + n) <= 0)
        {
            image->SetSprite(GameState::assets->emptySprite);
            SetInfo(image, -1);
        }
        else
        {
            image->SetSprite((*GameState::assets->sprites)[kind]);
            SetInfo(image, kind);
            anyMet = true;
        }
    }
    // Before a run met anything at this stage its places stay empty: a word
    // under them says what will fill them.
    (*dispatchTexts)[1]->SetText(anyMet ? String::Empty()
                                        : GameState::TextPart(TextIds::kTopLevel, TextIds::kAreaNothingMetYet));
    // The panel opens at the time of day of the last run; past the morning
    // the button names that time, so a run does not go at late night unseen.
    (*dispatchTexts)[4]->SetText(t == 0 ? Text(TextIds::kSetOut)
                                        : String::Concat(GameState::TextPart(TextIds::kTopLevel, TextIds::kSetOutAt),
                                                         Text(t < 4 ? TextIds::TimeOfDay(t) : TextIds::kLateNight)));
    WindowControls::ButtonAbove((*dispatchTexts)[4])->SetInteractable(!slot->busy);
    if (t == 4)
        seventh->SetActive(false);
    MarkSetOutForTheGuide();
}

bool MenuScreen::WorkerEmptyHanded()
{
    return slot != nullptr && StrikesWithEmptyHands(slot->workerIndex);
}

void MenuScreen::MarkSetOutForTheGuide()
{
    Ref<OrvexEngine::UI::UIButton> setOut = WindowControls::ButtonAbove((*dispatchTexts)[4]);
    if (!Object::IsAlive(setOut))
        return;
    Ref<OrvexEngine::Transform> button = setOut->get_transform();
    Ref<OrvexEngine::Transform> marker = button->Find(String::FromUtf8(kSetOutMarkerName));
    Ref<GameSystem> system = GameState::gameSystem;
    const bool wanted = SaveTables::StoryProgress() == 9 && Object::IsAlive(system) && system->GuideBandShown() &&
                        system->ShownGuidePage() == GameSystem::kGuideChooseAreaPage;
    Ref<UIManager> ui = GameState::uiManager;
    if (marker == nullptr && wanted && Object::IsAlive(ui) && Object::IsAlive(ui->guideMarker1))
    {
        Ref<GameObject> copy = zaltro::Cast<GameObject>(
            OrvexEngine::InstantiateAt(Ref<Object>(ui->guideMarker1.get()), OrvexEngine::Vector3::get_zero(),
                                       OrvexEngine::Quaternion::get_identity()));
        copy->set_name(String::FromUtf8(kSetOutMarkerName));
        copy->get_transform()->SetParent(button, false);
        // Above the button's middle, its tip down on the button's top edge,
        // as the bar's markers stand over their buttons.
        Ref<OrvexEngine::RectTransform> rect = zaltro::IsInst<OrvexEngine::RectTransform>(button);
        Ref<OrvexEngine::RectTransform> own = zaltro::IsInst<OrvexEngine::RectTransform>(copy->get_transform());
        if (rect != nullptr && own != nullptr)
        {
            const OrvexEngine::Vector2 size = rect->get_sizeDelta(), mark = own->get_sizeDelta();
            own->set_anchorMin({0, 0});
            own->set_anchorMax({0, 0});
            own->set_pivot({0, 0});
            own->set_anchoredPosition({(size.x - mark.x) / 2, size.y});
        }
        marker = copy->get_transform();
    }
    if (marker != nullptr)
        marker->get_gameObject()->SetActive(wanted);
}

void MenuScreen::Dispatch()
{
    RunDispatch(false);
}

void MenuScreen::DispatchAndRecord()
{
    RunDispatch(true);
}

void MenuScreen::RunDispatch(bool record)
{
    if (!Object::IsAlive(slot->workerObject))
    {
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kNotice), Text(TextIds::kPutAWorkerFirst),
                                                 Text(TextIds::kClose));
        return;
    }
    if (SaveTables::StoryProgress() <= 8)
    {
        if (!GameState::uiManager->guideWindow->GetComponent<GuidePager>()->guideOff)
            return;
    }
    const int32_t cost = GameFormula::GetFee(slot->workerIndex, 0);
    if (GameSystem::GetMoney() < cost)
    {
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kMake), Text(TextIds::kDispatchWaitsForFee),
                                                 Text(TextIds::kClose));
        return;
    }
    if (selectedEntry < 0 || selectedEntry > 7)
        return; // no area shown: nothing to send the worker to
    const int32_t r = AreaRow(selectedEntry, (*SaveTables::CategoryTiers())[selectedEntry]);
    // A stage whose foes fell the worker with one blow is named before the
    // fee is paid; Set out again there goes all the same.
    // So is a worker with empty hands, who strikes no blow at any stage.
    if (r != warnedStage)
    {
        int32_t warning = -1;
        if (StrikesWithEmptyHands(slot->workerIndex))
            warning = WeaponInStock() ? TextIds::kEmptyHandsWeaponInStock : TextIds::kEmptyHandsStrikeNot;
        else if (OneBlowFells(slot->workerIndex, (*GameState::masterData->GetRows40())[r]))
            warning = TextIds::kOneBlowFells;
        if (warning >= 0)
        {
            warnedStage = r;
            GameState::gameSystem->ShowMessageWindow(
                Text(TextIds::kNotice),
                String::Concat((*(*SaveTables::MemberRows())[slot->workerIndex])[0],
                               GameState::TextPart(TextIds::kTopLevel, warning)),
                Text(TextIds::kClose));
            return;
        }
    }
    warnedStage = -1;
    // The fee buys a run that starts: a slot that cannot send its worker out
    // (its lane in use, a run that does not set up) keeps the money and says
    // why in the log.
    if (!slot->Restart(r))
    {
        GameApi::LogError("menu: the dispatch did not start; no fee was taken");
        return;
    }
    GameSystem::SetMoney(GameSystem::GetMoney() - cost);
    GameState::gameSystem->GuideRunSetOut();
    // Set out is done: its marker goes.
    if (Ref<OrvexEngine::Transform> marker = WindowControls::ButtonAbove((*dispatchTexts)[4])
                                                 ->get_transform()
                                                 ->Find(String::FromUtf8(kSetOutMarkerName));
        marker != nullptr)
        marker->get_gameObject()->SetActive(false);
    if (record)
        if (Ref<BattleSlotPanel> panel = GameState::uiManager->battleArea->GetComponent<BattleSlotPanel>();
            panel != nullptr)
            (*panel->slotCodes)[column] = r;
    HideObject(Ref<OrvexEngine::Component>(this));
}

void MenuScreen::ShowSupplyPanel()
{
    (*dispatchTexts)[0]->SetText(Text(TextIds::kSupplies));
    WindowControls::ButtonAbove((*dispatchTexts)[4])->SetInteractable(true);
    // Area a opens with its first stage's save row (row 4a); a press on a
    // closed one does nothing, and its button says so before the press.
    Ref<SaveTables::Rows> areas = SaveTables::CategoryRows();
    for (int32_t a = 0; areaButtons != nullptr && a < areaButtons->Count(); ++a)
        if (Ref<OrvexEngine::UI::UIButton> b = (*areaButtons)[a]; Object::IsAlive(b))
        {
            b->SetInteractable(4 * a < areas->get_Length() && (*areas)[4 * a] != nullptr);
            HearTapsOnAClosedArea(b);
        }
    ShowSupply();
}

void MenuScreen::ShowSupply()
{
    Ref<TextList> row = SaveTables::FacilityRow(column);
    if (IsZero((*row)[11]))
    {
        const int32_t k = IsZero((*row)[12]) ? 0 : System::Int32::Parse((*row)[12]);
        if (k != 0 && (*SaveTables::StockCounts())[k] >= 1)
        {
            (*SaveTables::StockCounts())[k] -= 1;
            (*row)[11] = Dec(k);
        }
        else
        {
            (*supplyImages)[8]->SetSprite(GameState::assets->emptySprite);
            (*dispatchTexts)[5]->SetText(Text(TextIds::kProvision));
            return;
        }
    }
    const int32_t loaded = System::Int32::Parse((*row)[11]);
    (*supplyImages)[8]->SetSprite((*GameState::assets->sprites)[loaded]);
    (*dispatchTexts)[5]->SetText((*KindRow(loaded))[GameState::languageIndex + 1]);
}

void MenuScreen::OpenSupplyPicker()
{
    Ref<UIManager> ui = GameState::uiManager;
    ui->itemListWindow->SetActive(true);
    ui->rewardWindow->SetActive(true);
    Ref<EntryPickerWindow> picker = ui->rewardWindow->GetComponent<EntryPickerWindow>();
    picker->mode = 8;
    picker->Show(0);
}

void MenuScreen::ReturnSupply()
{
    Ref<TextList> row = SaveTables::FacilityRow(column);
    if (IsZero((*row)[11]))
        return;
    const int32_t k = System::Int32::Parse((*row)[11]);
    (*SaveTables::StockCounts())[k] += 1;
    (*row)[11] = Lit("0");
    if (String::Equals((*row)[12], Dec(k)))
        (*row)[12] = Lit("0");
    Open();
}
