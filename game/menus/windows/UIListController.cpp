#include "game/menus/windows/UIListController.h"

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;
using OrvexEngine::GameObject;

namespace
{
// The technique category of an id (bound c <= id < bound c + 1), -1 outside 0..4.
int32_t TechniqueCategory(int32_t id)
{
    Ref<GameState::Ints> bounds = GameState::paramTableA;
    for (int32_t c = 0; c < 5 && c + 1 < bounds->get_Length(); ++c)
        if ((*bounds)[c] <= id && id < (*bounds)[c + 1])
            return c;
    return -1;
}

int32_t TabCategory(const Ref<GameObject>& tab)
{
    Ref<ListTab> t = tab->GetComponent<ListTab>();
    return t == nullptr ? 0 : t->category;
}

constexpr int32_t kTechniqueTabs = 0;
constexpr int32_t kCatalogueTabs = 5;
} // namespace

int32_t UIListController::CatalogueSprite(int32_t id)
{
    if (id == 178)
        return 79;
    if (id >= 200)
        return id - 200;
    if (id >= 100)
        return id - 100;
    return id;
}

void UIListController::ShowTab(int32_t tab, int32_t category, int32_t text)
{
    Ref<GameObject> t = (*tabButtons)[tab];
    t->SetActive(true);
    if (Ref<OrvexEngine::UI::UIText> label = t->GetComponentInChildren<OrvexEngine::UI::UIText>(true); label != nullptr)
        label->SetText(GameState::Text(text));
    if (Ref<ListTab> holder = t->GetComponent<ListTab>(); holder != nullptr)
        holder->category = category;
}

void UIListController::Open()
{
    if (catalogueMode)
        OpenCatalogue();
    else
        OpenTechniques();
}

void UIListController::OpenCatalogue()
{
    titleText->SetText(GameState::Text(TextIds::kCatalogue));
    cataloguePanel->SetActive(true);
    techniquePanel->SetActive(false);
    for (int32_t i = 0; i < tabButtons->Count(); ++i)
        (*tabButtons)[i]->SetActive(false);
    bool flagged[5] = {};
    Ref<SaveTables::Rows> rows = SaveTables::CategoryRows();
    for (int32_t c = 0; c < 5; ++c)
        for (int32_t j = 0; j < 8 && !flagged[c]; ++j)
        {
            Ref<TextList> row = (*rows)[c < 4 ? c + 4 * j : 32 + j];
            for (int32_t v = 15; row != nullptr && v <= 21 && !flagged[c]; ++v)
                flagged[c] = RowValues::ParsedOr(row, v, 0) > 0;
        }
    int32_t shown = 0;
    for (int32_t c = 0; c < 5; ++c)
        if (flagged[c])
        {
            ShowTab(kCatalogueTabs + shown, c, shown == 4 ? TextIds::kLateNight : TextIds::TimeOfDay(c));
            // A tab heads its time of day: the heading's form, capital first.
            if (Ref<OrvexEngine::UI::UIText> label =
                    (*tabButtons)[kCatalogueTabs + shown]->GetComponentInChildren<OrvexEngine::UI::UIText>(true);
                label != nullptr)
                label->SetText(GameState::TimeHeading(shown == 4 ? 4 : c,
                                                      shown == 4 ? TextIds::kLateNight : TextIds::TimeOfDay(c)));
            ++shown;
        }
    SelectTab(kCatalogueTabs);
}

void UIListController::OpenTechniques()
{
    if (SaveTables::StoryProgress() == 8)
        GameState::gameSystem->OpenPopup(21);
    titleText->SetText(GameState::Text(TextIds::kTechniquesTitle));
    cataloguePanel->SetActive(false);
    techniquePanel->SetActive(true);
    for (int32_t i = 0; i < tabButtons->Count(); ++i)
        (*tabButtons)[i]->SetActive(false);
    bool flagged[5] = {};
    Ref<SaveTables::Rows> techniques = SaveTables::TechniqueRows();
    for (int32_t i = 0; i < techniques->get_Length(); ++i)
        if (RowValues::ParsedOr((*techniques)[i], memberIndex, 0) == 999)
            if (const int32_t c = TechniqueCategory(i); c >= 0)
                flagged[c] = true;
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
    {
        Ref<System::Collections::Generic::List<int32_t>> equipped = ui->GetEquipTechniques(memberIndex);
        for (int32_t i = 0; i < equipped->Count(); ++i)
            if (const int32_t c = TechniqueCategory((*equipped)[i]); c >= 0)
                flagged[c] = true;
    }
    int32_t shown = 0;
    for (int32_t c = 0; c < 5; ++c)
        if (flagged[c])
        {
            ShowTab(kTechniqueTabs + shown, c, c == 4 ? TextIds::kWhatItIs : TextIds::TechniqueTab(c));
            ++shown;
        }
    if (shown == 0)
    {
        GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kNotice),
                                                 GameState::Text(TextIds::kNoTechniqueLearned),
                                                 GameState::Text(TextIds::kClose));
        Close();
        return;
    }
    SelectTab(kTechniqueTabs);
}

void UIListController::SelectTab(int32_t tab)
{
    if (tab < 0 || tab >= tabButtons->Count())
        return;
    for (int32_t i = 0; i < tabButtons->Count(); ++i)
        SetObjectInteractable((*tabButtons)[i], true);
    SetObjectInteractable((*tabButtons)[tab], false);
    collectionView->Rebuild(TabCategory((*tabButtons)[tab]));
    if (!catalogueMode && (collectionView->cells == nullptr || collectionView->cells->Count() == 0))
        ShowNothingToChoose();
}

void UIListController::ShowNothingToChoose()
{
    // A tab with no technique to choose: its detail says so and how a
    // technique is learnt, and Set has nothing to put in the place.
    // A list window without a technique detail (the catalogue's kind of
    // screen) has none of these parts to write.
    selectedId = -1;
    auto clear = [](const Ref<OrvexEngine::UI::UIText>& t)
    {
        if (OrvexEngine::Object::IsAlive(t))
            t->SetText(String::Empty());
    };
    clear(techniqueNameText);
    clear(techniqueCategoryText);
    clear(masteryText);
    if (OrvexEngine::Object::IsAlive(techniqueIcon))
        techniqueIcon->set_enabled(false);
    if (OrvexEngine::Object::IsAlive(techniqueDescriptionText))
        techniqueDescriptionText->SetText(GameState::TextPart(TextIds::kTopLevel, TextIds::kNoTechniqueToChoose));
}

void UIListController::ShowDetail(int32_t id)
{
    if (catalogueMode)
        ShowCatalogueDetail(id);
    else
        ShowTechniqueDetail(id);
}

void UIListController::ShowCatalogueDetail(int32_t id)
{
    selectedId = id;
    (*catalogueImages)[0]->SetSprite(SceneAssets::SpriteAt(GameState::assets->opponentIcons, CatalogueSprite(id)));
    Ref<TextList> row = (*GameState::masterData->GetRows278())[id];
    const int32_t language = GameState::languageIndex;
    (*catalogueTexts)[0]->SetText(RowValues::Text(row, language));
    const int32_t k = RowValues::ParsedOr(row, 14, 0);
    if (k != 0)
        SetText((*catalogueTexts)[1], GameState::Text(TextIds::ElementName(k)), GameState::KindColour(k - 1));
    else
        SetText((*catalogueTexts)[1], GameState::Text(TextIds::kCommonKind), MenuTexts::kWhite);
    (*catalogueTexts)[2]->SetText(RowValues::Text(row, language + 4));
    ShowParts();
}

void UIListController::ShowParts()
{
    const int32_t language = GameState::languageIndex;
    for (int32_t n = 0; n < 3; ++n)
    {
        Ref<OrvexEngine::UI::UIImage> image = (*catalogueImages)[n + 1];
        Ref<OrvexEngine::UI::UIText> text = (*catalogueTexts)[n + 3];
        try
        {
            Ref<TextList> unlocks = (*SaveTables::UnlockRows())[selectedId];
            if (unlocks != nullptr && String::Equals((*unlocks)[n + 1], Lit("1")))
            {
                const int32_t kind = RowValues::Int((*GameState::masterData->GetRows278())[selectedId], n + 9);
                Ref<String> name = RowValues::Text(GameState::masterData->KindRow(kind), language + 1);
                image->SetSprite(SceneAssets::SpriteAt(GameState::assets->sprites, kind));
                text->SetText(name);
                continue;
            }
        }
        catch (const zaltro::ManagedException&)
        {
            // A part that cannot be read shows as locked.
        }
        image->SetSprite(GameState::assets->emptySprite);
        text->SetText(GameState::Text(TextIds::kStillHidden));
    }
}

void UIListController::ShowTechniqueDetail(int32_t id)
{
    const int32_t language = GameState::languageIndex;
    Ref<TextList> row = GameState::masterData->TechniqueRow(id);
    techniqueNameText->SetText(RowValues::Text(row, language));
    if (const int32_t c = TechniqueCategory(id); c >= 0 && c <= 3)
        techniqueCategoryText->SetText(GameState::Text(TextIds::TechniqueCategory(c)));
    techniqueIcon->set_enabled(true);
    techniqueIcon->SetSprite(SceneAssets::SpriteAt(GameState::assets->techniqueIcons, id));
    techniqueDescriptionText->SetText(RowValues::Text(row, language + 4));
    selectedId = id;
    const int32_t v = RowValues::ParsedOr((*SaveTables::TechniqueRows())[id], memberIndex, 0);
    if (v == 999)
        SetText(masteryText, GameState::Text(TextIds::kMastered), MenuTexts::kYellow);
    else
        SetText(masteryText,
                Join({GameState::Text(TextIds::kMastery), Lit(ListTexts::kTextWrapPoint), Dec(v),
                      Lit(ListTexts::kTextOutOf), RowValues::Text(row, 8)}),
                MenuTexts::kWhite);
}

void UIListController::ConfirmTechnique()
{
    if (selectedId < 0)
        return; // nothing chosen: the tab had nothing to choose
    Ref<System::Collections::Generic::List<int32_t>> learned = BattlerFactory::GetLearnedIds(memberIndex);
    for (int32_t i = 0; i < learned->Count(); ++i)
        if ((*learned)[i] == selectedId)
        {
            GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kNotice),
                                                     GameState::Text(TextIds::kTechniqueAlreadyPlaced),
                                                     GameState::Text(TextIds::kClose));
            return;
        }
    Ref<UIManager> ui = GameState::uiManager;
    if (!ui->ClearTechnique(techniquePlace, memberIndex))
        return;
    if (selectedId == 203)
    {
        Ref<SaveTables::Rows> equip = SaveTables::EquipRows();
        if ((*equip)[memberIndex * 5 + 1] != nullptr && !ui->Unequip(memberIndex, 1))
            return;
        if (Ref<TextList> main = (*equip)[memberIndex * 5]; main != nullptr)
        {
            const int32_t kind = RowValues::Int(main, 0);
            const bool upper = kind >= (*GameState::IdBounds())[7];
            if ((upper || RowValues::ParsedOr(GameState::masterData->KindRow(kind), 16, -1) == 2) &&
                !ui->Unequip(memberIndex, 0))
                return;
        }
    }
    (*SaveTables::MemberRows())[memberIndex]->set_Item(13 + techniquePlace, Dec(selectedId));
    ui->RecheckTechniques(memberIndex);
    if (Ref<UIStatusPanel> panel = ui->statusWindow->GetComponent<UIStatusPanel>(); panel != nullptr)
        panel->Refresh();
    if (SaveTables::StoryProgress() == 8)
    {
        SaveTables::StoryProgress() = 9;
        GameState::gameSystem->OpenPopup(23);
        ui->SetGuidedMenuState(5);
        ui->statusWindow->SetActive(false);
        ui->rosterWindow->SetActive(false);
    }
    GameState::gameSystem->CollectTaggedEntries();
    Close();
}

void UIListController::HideMarker()
{
    if (!catalogueMode)
        return;
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
    {
        if (OrvexEngine::Object::IsAlive(ui->guideMarker3))
            ui->guideMarker3->SetActive(false);
        ui->ShowGuidedMarker();
    }
}

void UIListController::Close()
{
    HideMarker();
    get_gameObject()->SetActive(false);
}

ZALTRO_CLASS(ListTab, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("category", &ListTab::category);
}

ZALTRO_CLASS(UIListController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = UIListController;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("memberIndex", &T::memberIndex);
    c.Field("techniquePlace", &T::techniquePlace);
    c.Field("titleText", &T::titleText);
    c.Field("tabButtons", &T::tabButtons);
    c.Field("collectionView", &T::collectionView);
    c.Field("techniqueNameText", &T::techniqueNameText);
    c.Field("techniqueCategoryText", &T::techniqueCategoryText);
    c.Field("techniqueDescriptionText", &T::techniqueDescriptionText);
    c.Field("techniqueIcon", &T::techniqueIcon);
    c.Field("selectedId", &T::selectedId);
    c.Field("masteryText", &T::masteryText);
    c.Field("catalogueMode", &T::catalogueMode);
    c.Field("cataloguePanel", &T::cataloguePanel);
    c.Field("techniquePanel", &T::techniquePanel);
    c.Field("catalogueTexts", &T::catalogueTexts);
    c.Field("catalogueImages", &T::catalogueImages);
    c.Method<&T::Open>("Open");
    c.Method<&T::SelectTab>("SelectTab");
    c.Method<&T::ShowDetail>("ShowDetail");
    c.Method<&T::ShowParts>("ShowParts");
    c.Method<&T::ConfirmTechnique>("ConfirmTechnique");
    c.Method<&T::Close>("Close");
    c.Method<&T::HideMarker>("HideMarker");
    c.Method<&T::HideMarker>("OnDisable");
}
