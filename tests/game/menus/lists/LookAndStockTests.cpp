// The look chooser of one menu icon (groups opening one by one, the chosen
// option in green, badges on options never chosen for the icon) and the
// stock list of the kinds 0 to 300 held.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/ListPanelBuilder.h"
#include "game/menus/lists/ListTexts.h"
#include "game/scene/effects/Setters.h"
#include "tests/support/LogCapture.h"
#include "tests/support/game/ListsFixture.h"

namespace liststest
{
namespace
{
class Looks : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        Ref<Sprites> two = SpriteList(2);
        builder = MakeBuilder(3);
        builder->chosenSprite = (*two)[0];
        builder->normalSprite = (*two)[1];
        Save()->valueB = 3;
    }
    // Groups of 4, 3, 3 and 2 options.
    Ref<ListPanelBuilder> MakeBuilder(int column)
    {
        Ref<GameObject> go = Make("Chooser", root);
        Ref<ListPanelBuilder> b = go->AddComponent<ListPanelBuilder>();
        b->set_enabled(false);
        b->column = column;
        Ref<ListPanelBuilder::Objects>* groups[4] = {&b->group0, &b->group1, &b->group2, &b->group3};
        const int sizes[4] = {4, 3, 3, 2};
        for (int g = 0; g < 4; ++g)
        {
            *groups[g] = zaltro::New<ListPanelBuilder::Objects>();
            for (int j = 0; j < sizes[g]; ++j)
            {
                Ref<GameObject> option = NewImage("Option", go)->get_gameObject();
                Make(ListTexts::kChildNewBadge, option);
                (*groups[g])->Add(option);
            }
        }
        return b;
    }
    Ref<GameObject> Option(const Ref<ListPanelBuilder>& b, int flat)
    {
        for (const Ref<ListPanelBuilder::Objects>& g : {b->group0, b->group1, b->group2, b->group3})
        {
            if (flat < g->Count())
                return (*g)[flat];
            flat -= g->Count();
        }
        return nullptr;
    }
    // Per option: '.' hidden, 'o' shown, 'b' shown with its badge, 'C' chosen.
    std::string Options(const Ref<ListPanelBuilder>& b)
    {
        std::string s;
        for (int i = 0; i < 12; ++i)
        {
            Ref<GameObject> o = Option(b, i);
            Ref<UIImage> image = o->GetComponent<UIImage>();
            const bool chosen =
                image->GetSprite().get() == b->chosenSprite.get() && Same(image->GetColor(), {0, 1, 0, 1});
            const bool badge =
                o->get_transform()->Find(S(ListTexts::kChildNewBadge))->get_gameObject()->get_activeSelf();
            s += !o->get_activeSelf() ? (chosen ? 'c' : '.') : chosen ? 'C' : badge ? 'b' : 'o';
        }
        return s;
    }
    std::string LookRow(int r)
    {
        Ref<SaveTables::TextList> row = (*SaveTables::LookRows())[r];
        if (row == nullptr)
            return "<none>";
        std::string s;
        for (int i = 0; i < row->Count(); ++i)
            s += U((*row)[i]);
        return s;
    }
    Ref<ListPanelBuilder> builder;
};

TEST_F(Looks, AFreshSaveMarksOptionZeroChosenOnceAndBadgesTheRest)
{
    builder->Refresh();
    EXPECT_EQ(LookRow(0), "11111111");
    EXPECT_EQ(Options(builder), "Cbbbbbbbbbbb");
}

// The page says in words what its icons are: the caption is text 26's
// looks part (here the fixture's whole row); a page with no caption object
// refreshes as before.
TEST_F(Looks, TheCaptionSaysWhatALookChangesAndCosts)
{
    builder->captionText = Make("Caption", root)->AddComponent<OrvexEngine::UI::UIText>();
    builder->Refresh();
    EXPECT_EQ(U(builder->captionText->GetText()), "T26L0");
    builder->captionText = nullptr;
    builder->Refresh();
    EXPECT_EQ(Options(builder), "Cbbbbbbbbbbb");
}

// Each option says under its icon whether it is the one in use or free to
// choose (text 26's parts 14 and 15), and the words follow a new choice.
TEST_F(Looks, EachOptionSaysUnderItsIconWhetherItIsInUseOrFree)
{
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    text->set_Item(0, S("Top|a|b|c|d|e|f|g|h|i|j|k|l|m|in use|free"));
    auto words = [&]
    {
        std::string s;
        for (int i = 0; i < 4; ++i)
        {
            Ref<OrvexEngine::Transform> t = Option(builder, i)->get_transform()->Find(S(ListTexts::kChildLookWords));
            s += (i ? "," : "") + U(t->GetComponent<OrvexEngine::UI::UIText>()->GetText());
        }
        return s;
    };
    for (int i = 0; i < 12; ++i)
        Make(ListTexts::kChildLookWords, Option(builder, i))->AddComponent<OrvexEngine::UI::UIText>();
    builder->Refresh();
    EXPECT_EQ(words(), "in use,free,free,free");
    builder->Choose(2);
    EXPECT_EQ(words(), "free,free,in use,free");
}

TEST_F(Looks, ChoosingWritesTheLookAndItsRowAndReappliesTheMenuIcons)
{
    ui->menuIcons = Images(9, root);
    assets->menuIcons4 = ManySprites(12);
    builder->Refresh();
    builder->Choose(5);
    EXPECT_EQ(ShownIn((*ui->menuIcons)[3], assets->menuIcons4), 5);
    EXPECT_EQ((*Save()->intsA)[3], 5);
    EXPECT_EQ(LookRow(5), "00010000");
    EXPECT_EQ(Options(builder), "obbbbCbbbbbb");
    // Another icon's chooser finds row 5 with "0" in its column: the badge
    // stays as it was (shown from the fresh build).
    Ref<ListPanelBuilder> other = MakeBuilder(6);
    other->chosenSprite = builder->chosenSprite;
    other->normalSprite = builder->normalSprite;
    for (int i = 0; i < 12; ++i)
        Option(other, i)->get_transform()->Find(S(ListTexts::kChildNewBadge))->get_gameObject()->SetActive(false);
    other->Refresh();
    EXPECT_EQ(Options(other), "Cbbbbobbbbbb");
}

TEST_F(Looks, ClosedGroupsHideTheirOptionsEvenTheChosenOne)
{
    Save()->valueB = 1;
    (*Save()->intsA)[3] = 8; // group 2, position 1
    builder->Refresh();
    EXPECT_EQ(Options(builder), "obbbbbb.c...");
    // A look beyond the last group marks nothing.
    (*Save()->intsA)[3] = 40;
    Save()->valueB = 3;
    builder->Refresh();
    EXPECT_EQ(Options(builder), "obbbbbbbbbbb");
}

// The chooser refreshes when it is shown (its OnEnable runs while its
// options and their badges are being shown with it): the refresh waits for
// the showing to end, so no option or badge changes in the middle of its own
// activation (which the engine refuses, leaving it as it was), and the
// chooser reads as a refresh leaves it.
TEST_F(Looks, ShowingTheChooserRefreshesItOnceTheShowingIsOver)
{
    Save()->valueB = 1;
    builder->get_gameObject()->SetActive(false);
    builder->set_enabled(true);
    LogCapture log;
    builder->get_gameObject()->SetActive(true);
    Frame();
    Frame();
    EXPECT_EQ(log.Take().find("already being activated or deactivated"), std::string::npos) << log.Take();
    EXPECT_EQ(Options(builder), "Cbbbbbb.....");
}

// ---- the stock list

class StockList : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        prefab = Make("RowPrefab");
        Ref<TextSetter> setter = prefab->AddComponent<TextSetter>();
        setter->image = NewImage("Icon", prefab);
        setter->nameText = NewText("Name", prefab);
        setter->countText = NewText("Count", prefab);
        Ref<GameObject> go = Make("StockList", ui->extraPanelC);
        spawner = go->AddComponent<ListRowSpawner>();
        spawner->set_enabled(false);
        spawner->rowPrefab = prefab;
    }
    std::vector<int> Listed()
    {
        std::vector<int> kinds;
        for (int i = 0; i < spawner->rows->Count(); ++i)
            kinds.push_back(KindShown((*spawner->rows)[i]->GetComponent<TextSetter>()->image));
        return kinds;
    }
    Ref<GameObject> prefab;
    Ref<ListRowSpawner> spawner;
};

TEST_F(StockList, EveryHeldKindUpToThreeHundredGetsARow)
{
    for (int k : {0, 40, 300, 301, 900})
        (*Save()->counts1002)[k] = 2;
    (*Save()->counts1002)[41] = -1;
    spawner->Build();
    EXPECT_EQ(Listed(), (std::vector<int>{0, 40, 300}));
    EXPECT_FALSE(spawner->hasMore);
}

// The line beside the rows says the stock is empty while no kind is held,
// and goes with the first row.
TEST_F(StockList, AnEmptyStockShowsItsLineBesideTheRows)
{
    Ref<GameObject> note = Make("Stock Empty", ui->extraPanelC);
    note->SetActive(false);
    spawner->Build();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(note->get_activeSelf());
    (*Save()->counts1002)[40] = 1;
    spawner->Build();
    EXPECT_EQ(Listed(), (std::vector<int>{40}));
    EXPECT_FALSE(note->get_activeSelf());
}

TEST_F(StockList, ElevenRowsSetTheMoreFlagAndTenDoNot)
{
    for (int k = 1; k <= 10; ++k)
        (*Save()->counts1002)[k] = 1;
    spawner->Build();
    EXPECT_FALSE(spawner->hasMore);
    (*Save()->counts1002)[11] = 1;
    spawner->Build();
    EXPECT_TRUE(spawner->hasMore);
    Frame();
    EXPECT_EQ(spawner->get_transform()->get_childCount(), 11);
    ui->extraPanelC->SetActive(true);
    spawner->Close();
    Frame();
    EXPECT_EQ(spawner->get_transform()->get_childCount(), 0);
    EXPECT_FALSE(ui->extraPanelC->get_activeSelf());
}
} // namespace
} // namespace liststest
