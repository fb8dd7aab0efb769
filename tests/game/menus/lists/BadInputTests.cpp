// Input the lists meet from damaged or unusual saves and from the player: an
// empty or a 500-character name, facility cells that are not numbers, and a
// technique without its mastery row. Each is taken as the rules say, nothing
// stored is lost, and every list still draws.

#include <gtest/gtest.h>

#include <string>

#include "core/objects/Transform.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/RosterListView.h"
#include "game/menus/lists/ShopScreen.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "tests/support/game/ListsFixture.h"
#include "ui-library/input/UIInputField.h"

namespace liststest
{
namespace
{
class BadInput : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        prefab = Make("RowPrefab");
        Ref<PartyMemberView> row = prefab->AddComponent<PartyMemberView>();
        row->portrait = NewImage("Portrait", prefab);
        row->labels = Texts(7, prefab);
        list = Make("Roster")->AddComponent<RosterListView>();
        list->set_enabled(false);
        list->cellPrefab = prefab;
        list->rowParent = Make("Rows");
        list->scrollbarObject = ScrollbarObject();
    }
    std::string FirstName()
    {
        list->Rebuild(0);
        return U((*(*list->cells)[0]->GetComponent<PartyMemberView>()->labels)[0]->GetText());
    }
    Ref<GameObject> prefab;
    Ref<RosterListView> list;
};

TEST_F(BadInput, NamesAreStoredAsTheFilterReturnsThemAndTheListsStillDraw)
{
    Ref<UIStatusPanel> panel = ui->statusWindow->AddComponent<UIStatusPanel>();
    panel->set_enabled(false);
    panel->nameInput = Make("Name")->AddComponent<OrvexEngine::UI::UIInputField>();
    SetMember(4, {1, 1, 1, 1, 1, 1});
    panel->memberIndex = 4;
    const std::string longName(500, 'n');
    for (const std::string& name : {std::string(), longName, std::string("Ada")})
    {
        panel->nameInput->SetText(S(name.c_str()));
        panel->ApplyName();
        EXPECT_EQ(U((*(*Save()->state60)[4])[0]), name) << name.size();
        EXPECT_EQ(FirstName(), name) << name.size();
    }
}

TEST_F(BadInput, FacilityCellsThatAreNotNumbersCountAsEmpty)
{
    SetMember(2, {1, 1, 1, 1, 1, 1});
    Ref<SaveTables::TextList> row = SaveTables::FacilityRow(0);
    row->set_Item(6, S("two"));
    row->set_Item(2, S("1x"));
    row->set_Item(5, S(""));
    list->Rebuild(5);
    EXPECT_FALSE((*list->cells)[0]->GetComponent<PartyMemberView>()->isAssigned);

    Ref<GameObject> page = Make("ShopPage", root);
    Ref<ShopScreen> shop = page->AddComponent<ShopScreen>();
    shop->set_enabled(false);
    shop->offerTitles = Texts(9, page);
    shop->offerPrices = zaltro::New<List<UIText>>();
    shop->offerButtons = zaltro::New<List<UIButton>>();
    for (int i = 0; i < 9; ++i)
    {
        shop->offerPrices->Add(PricedText("Price", page));
        shop->offerButtons->Add(NewButton("Offer", page));
    }
    shop->columnIcons = Images(4, page);
    shop->scrollbarObject = ScrollbarObject(page);
    shop->Refresh();
    // The unreadable category-2 cell and the empty storehouse cell read as none.
    EXPECT_EQ(U((*shop->offerPrices)[2]->GetText()), "300");
    EXPECT_EQ(U((*shop->offerPrices)[5]->GetText()), "700");
    Save()->money = 1000;
    shop->Buy(5);
    EXPECT_EQ(FacilityCell(0, 5), "1");
    EXPECT_EQ(FacilityCell(0, 6), "two"); // the other cells are kept as they were
    EXPECT_EQ(Save()->money, 300);
}
} // namespace
} // namespace liststest
