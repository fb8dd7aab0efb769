// The list window: catalogue tabs for the categories with an entry found,
// the catalogue entry's detail and parts; technique tabs for the member's
// usable categories, a technique's mastery, and the confirm that puts it
// into the member's technique place. The collection view of the window is
// a minimal form here that records the categories it was asked to show.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/RosterTabBar.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "tests/support/game/ListsFixture.h"
#include "zaltro/register.h"

namespace liststest
{
// Takes the place of the real view behind the controller's collectionView. It makes no cells, so
// no first cell is chosen after a tab is selected, and a test that wants a detail calls ShowDetail
// or sets selectedId itself.
class CollectionStandIn final : public CollectionView
{
    ZALTRO_DECLARE(CollectionStandIn)
    Ref<System::Collections::Generic::List<int32_t>> shown;
    // Uses shown without a null check, so the fixture has to create that list before a tab is
    // opened.
    void Rebuild(int32_t tab) override { shown->Add(tab); }
};
} // namespace liststest

// Stands at global scope and names the class in full, which is why the namespace is closed above
// and opened again below.
ZALTRO_CLASS_NAMED(liststest::CollectionStandIn, "ListsTests", "CollectionStandIn", "GameListsTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = liststest::CollectionStandIn;
    c.Base<CollectionView>();
    c.Field("shown", &T::shown);
}

namespace liststest
{
namespace
{
class ListWindow : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        Ref<GameObject> w = ui->listWindow;
        list = w->AddComponent<UIListController>();
        // While disabled it gets no enable message when the window is shown, so the opening under
        // test is the one a test asks for.
        list->set_enabled(false);
        list->titleText = NewText("Title", w);
        list->tabButtons = zaltro::New<List<GameObject>>();
        // Ten tabs serve both modes: the catalogue fills them from index 5 on, the techniques from
        // index 0 on. Each needs a ListTab for its category and a text below it for its label.
        for (int i = 0; i < 10; ++i)
        {
            Ref<GameObject> tab = NewButton("Tab", w)->get_gameObject();
            tab->AddComponent<ListTab>();
            NewText("Label", tab);
            list->tabButtons->Add(tab);
        }
        collection = Make("Collection", w)->AddComponent<CollectionStandIn>();
        collection->set_enabled(false);
        collection->shown = zaltro::New<System::Collections::Generic::List<int32_t>>();
        list->collectionView = collection;
        list->techniqueNameText = NewText("Name", w);
        list->techniqueCategoryText = NewText("Category", w);
        list->techniqueDescriptionText = NewText("About", w);
        list->techniqueIcon = NewImage("Icon", w);
        list->masteryText = NewText("Mastery", w);
        list->cataloguePanel = Make("CataloguePanel", w);
        list->techniquePanel = Make("TechniquePanel", w);
        list->catalogueTexts = Texts(6, w);
        list->catalogueImages = Images(4, w);
    }
    // Shown tabs: their label's text id ("T35"), '.' for a hidden tab.
    std::string Tabs()
    {
        std::string s;
        for (int i = 0; i < 10; ++i)
        {
            Ref<GameObject> tab = (*list->tabButtons)[i];
            if (!tab->get_activeSelf())
            {
                // A hidden tab still takes a place in the string, so the tests pin each tab's
                // position as well as its label.
                s += ". ";
                continue;
            }
            std::string text = U(tab->GetComponentInChildren<UIText>()->GetText());
            // Cuts the leading T and the closing "L0" and adds the category: "T35L0" on category 0
            // gives "35/0". A shown tab must have a label in this form; on an empty one substr
            // would throw.
            s += text.substr(1, text.size() - 3) + "/" + std::to_string(tab->GetComponent<ListTab>()->category) + " ";
        }
        return s;
    }
    void Found(int row, int value)
    {
        // The row is asked for with 22 cells, so value 21, the highest the tests use, is its last
        // one.
        SaveTables::PaddedRow(SaveTables::CategoryRows(), row, 22)->set_Item(value, S("2"));
    }
    void Master(int technique, int member)
    {
        // One row for a technique, one cell for a member: 999 in the member's cell means mastered,
        // a lower number is the points so far.
        SaveTables::PaddedRow(SaveTables::TechniqueRows(), technique, 58)->set_Item(member, S("999"));
    }
    // The record is not cleared between openings, so a later check in the same test also sees the
    // earlier requests.
    std::vector<int> Shown()
    {
        std::vector<int> v;
        for (int i = 0; i < collection->shown->Count(); ++i)
            v.push_back((*collection->shown)[i]);
        return v;
    }
    Ref<UIListController> list;
    Ref<CollectionStandIn> collection;
};

TEST_F(ListWindow, CatalogueTabsFollowTheCategoriesWithAnEntryFound)
{
    // Below 32 a row's category is its remainder by 4: row 12 is category 0 and row 30 is category
    // 2. Row 37 lies past 32 and belongs to category 4.
    Found(0 + 4 * 3, 15); // category 0
    Found(2 + 4 * 7, 21); // category 2
    Found(32 + 5, 18);    // category 4
    ui->OpenCatalogue();
    EXPECT_TRUE(list->catalogueMode);
    EXPECT_EQ(U(list->titleText->GetText()), T(63));
    EXPECT_TRUE(list->cataloguePanel->get_activeSelf());
    EXPECT_FALSE(list->techniquePanel->get_activeSelf());
    // Categories without a find leave no gap: 0, 2 and 4 sit side by side on tabs 5 to 7, so a
    // tab's category cannot be told from its index and is read from its ListTab.
    EXPECT_EQ(Tabs(), ". . . . . 35/0 37/2 39/4 . . ");
    EXPECT_EQ(Shown(), std::vector<int>{0});
    // The tab that is open cannot be pressed again, while the others can.
    EXPECT_FALSE((*list->tabButtons)[5]->GetComponent<UIButton>()->GetInteractable());
    EXPECT_TRUE((*list->tabButtons)[6]->GetComponent<UIButton>()->GetInteractable());

    Found(1, 16);
    Found(3 + 4, 20);
    list->Open();
    EXPECT_EQ(Tabs(), ". . . . . 35/0 36/1 37/2 38/3 350/4 ");
    list->SelectTab(9);
    // One request for each step: category 0 from OpenCatalogue, 0 again from Open, then 4 from tab
    // 9.
    EXPECT_EQ(Shown(), (std::vector<int>{0, 0, 4}));
}

TEST_F(ListWindow, ACatalogueEntryShowsItsPortraitClassAndUnlockedParts)
{
    for (auto [id, sprite] : std::vector<std::pair<int, int>>{{178, 79}, {250, 50}, {120, 20}, {99, 99}, {200, 0}})
        EXPECT_EQ(UIListController::CatalogueSprite(id), sprite) << id;
    // ShowDetail follows this flag: set, it fills the catalogue's texts and images; the technique
    // tests leave it off and get the technique texts.
    list->catalogueMode = true;
    // Parts 0 and 2 of entry 178 unlocked (its parts are kinds 2, 3 and 9).
    Ref<SaveTables::TextList> unlocks = SaveTables::PaddedRow(SaveTables::UnlockRows(), 178, 4);
    // The unlock cells lie one past the parts: cell 1 is part 0 and cell 3 is part 2. Cell 2 is
    // not set, so part 1 stays locked.
    unlocks->set_Item(1, S("1"));
    unlocks->set_Item(3, S("1"));
    list->ShowDetail(178);
    EXPECT_EQ(list->selectedId, 178);
    EXPECT_EQ(ShownIn((*list->catalogueImages)[0], assets->opponentIcons), 79);
    EXPECT_EQ(U((*list->catalogueTexts)[0]->GetText()), "Mon178");
    EXPECT_EQ(U((*list->catalogueTexts)[1]->GetText()), T(6)); // class 2
    EXPECT_TRUE(Same((*list->catalogueTexts)[1]->GetColor(), {48 / 255.0f, 137 / 255.0f, 224 / 255.0f, 1}));
    // Part n is drawn in image n + 1 and text n + 3. The locked part 1 therefore shows in image 2,
    // with the empty sprite, and in text 4, with text 91.
    EXPECT_EQ(KindShown((*list->catalogueImages)[1]), 2);
    EXPECT_EQ(U((*list->catalogueTexts)[3]->GetText()), "Kind2L0");
    EXPECT_EQ((*list->catalogueImages)[2]->GetSprite().get(), assets->emptySprite.get());
    EXPECT_EQ(U((*list->catalogueTexts)[4]->GetText()), T(91));
    EXPECT_EQ(U((*list->catalogueTexts)[5]->GetText()), "Kind9L0");
    // An entry without an unlock row shows every part locked.
    list->ShowDetail(10);
    // The same three texts held the kinds of entry 178 a moment ago, so this also proves that the
    // unlocked names are overwritten.
    for (int n = 3; n <= 5; ++n)
        EXPECT_EQ(U((*list->catalogueTexts)[n]->GetText()), T(91));
}

class TechniqueList : public ListWindow
{
protected:
    void SetUp() override
    {
        ListWindow::SetUp();
        status = ui->statusWindow->AddComponent<UIStatusPanel>();
        status->set_enabled(false);
        // The member comes from the status panel: the place button's test finds 3 in the list
        // controller without having set it there.
        status->memberIndex = 3;
    }
    // The confirm redraws the status panel, whose parts the status tests
    // build; these cases take it off its window.
    void WithoutStatusPanel() { OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(status.get())); }
    // After WithoutStatusPanel this reference points to a destroyed component, so a test must not
    // use it any more.
    Ref<UIStatusPanel> status;
};

TEST_F(TechniqueList, ThePlaceButtonOpensTheTabsOfTheMembersUsableCategories)
{
    SetMember(3, {1, 1, 1, 1, 1, 1});
    Master(150, 3); // category 1
    Master(510, 3); // category 4
    // Mastery counts for the member in question alone: technique 201 must not add a tab for member
    // 3.
    Master(201, 4); // another member's
    Ref<TechniquePlaceButton> place = Make("Place", ui->statusWindow)->AddComponent<TechniquePlaceButton>();
    place->place = 2;
    place->OpenList();
    EXPECT_TRUE(ui->listWindow->get_activeSelf());
    EXPECT_FALSE(list->catalogueMode);
    EXPECT_EQ(list->memberIndex, 3);
    EXPECT_EQ(list->techniquePlace, 2);
    EXPECT_EQ(U(list->titleText->GetText()), T(56));
    EXPECT_EQ(Tabs(), "94/1 347/4 . . . . . . . . ");
    // Opening selects the first usable category, here 1, and not category 0.
    EXPECT_EQ(Shown(), std::vector<int>{1});
}

TEST_F(TechniqueList, AMemberWithNoUsableCategoryIsToldSoAndTheWindowCloses)
{
    SetMember(3, {1, 1, 1, 1, 1, 1});
    // Shown beforehand, so that the hidden window at the end proves that Open closed it.
    ui->listWindow->SetActive(true);
    list->memberIndex = 3;
    list->Open();
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(MessageTitle(), T(47));
    EXPECT_EQ(MessageBody(), T(27));
    EXPECT_FALSE(ui->listWindow->get_activeSelf());
}

TEST_F(TechniqueList, TheDetailShowsTheMasteryOrThePointsOfTheNeeded)
{
    list->memberIndex = 3;
    Master(150, 3);
    list->ShowDetail(150);
    EXPECT_EQ(U(list->techniqueNameText->GetText()), "Tech150L0");
    EXPECT_EQ(U(list->techniqueCategoryText->GetText()), T(13));
    EXPECT_EQ(ShownIn(list->techniqueIcon, assets->techniqueIcons), 150);
    EXPECT_EQ(U(list->masteryText->GetText()), T(28));
    EXPECT_TRUE(Same(list->masteryText->GetColor(), {1, 0.92156863f, 0.015686275f, 1}));
    // 40 points of the 120 needed: the text gives both numbers in white, where a mastered
    // technique has text 28 in yellow.
    SaveTables::PaddedRow(SaveTables::TechniqueRows(), 250, 58)->set_Item(3, S("40"));
    list->ShowDetail(250);
    EXPECT_EQ(U(list->masteryText->GetText()), T(359) + " 40 / 120");
    EXPECT_TRUE(Same(list->masteryText->GetColor(), {1, 1, 1, 1}));
    // Category 4 leaves the category label as it was; a missing row reads 0.
    list->ShowDetail(510);
    // Text 14 is what technique 250 left in the label; technique 150 had put text 13 there.
    EXPECT_EQ(U(list->techniqueCategoryText->GetText()), T(14));
    EXPECT_EQ(U(list->masteryText->GetText()), T(359) + " 0 / 120");
    // Showing a detail must not write to the save: the missing row is read as 0 and stays missing.
    EXPECT_EQ((*Save()->state600)[510], nullptr);
}

// A tab whose list has nothing to choose (here the stand-in lists nothing):
// the detail drops what the last technique showed and says there is
// nothing to choose and how a technique is learnt (text 26's part 13); Set
// then puts nothing in the place and the window stays.
TEST_F(TechniqueList, ATabWithNothingToChooseSaysSoAndHowATechniqueIsLearnt)
{
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    // Part 13 counted from 0: "Top" is part 0 and the letters a to l are parts 1 to 12.
    text->set_Item(0, S("Top|a|b|c|d|e|f|g|h|i|j|k|l|nothing to choose: hold a piece that teaches one"));
    SetMember(3, {1, 1, 1, 1, 1, 1});
    Master(150, 3);
    WithoutStatusPanel();
    ui->listWindow->SetActive(true);
    list->memberIndex = 3;
    list->techniquePlace = 1;
    // A real technique is shown first, so that there are old texts and an old icon for the empty
    // tab to clear.
    list->ShowDetail(150);
    ASSERT_EQ(U(list->techniqueNameText->GetText()), "Tech150L0");
    list->SelectTab(0);
    EXPECT_EQ(U(list->techniqueDescriptionText->GetText()), "nothing to choose: hold a piece that teaches one");
    EXPECT_EQ(U(list->techniqueNameText->GetText()), "");
    EXPECT_EQ(U(list->techniqueCategoryText->GetText()), "");
    EXPECT_EQ(U(list->masteryText->GetText()), "");
    EXPECT_FALSE(list->techniqueIcon->get_enabled()) << "no icon of the last technique";
    list->ConfirmTechnique();
    // Place p is cell 13 + p of the member's row, so place 1 is cell 14. Here 999 stands for an
    // empty place, unlike the 999 in a technique row, which means mastered.
    EXPECT_EQ(U((*(*Save()->state60)[3])[14]), "999") << "the place stays empty";
    EXPECT_TRUE(ui->listWindow->get_activeSelf());
    EXPECT_FALSE(MessageShown());
}

TEST_F(TechniqueList, ConfirmingPutsTheTechniqueInThePlaceOnceOnly)
{
    // The member already has technique 150 in place 0. Choosing it again for place 1 is refused
    // with text 50 and the window stays open; 250 is not yet placed and goes in.
    SetMember(3, {1, 1, 1, 1, 1, 1}, {150});
    Master(150, 3);
    Master(250, 3);
    WithoutStatusPanel();
    ui->listWindow->SetActive(true);
    list->memberIndex = 3;
    list->techniquePlace = 1;
    list->selectedId = 150;
    list->ConfirmTechnique();
    EXPECT_EQ(MessageBody(), T(50));
    EXPECT_TRUE(ui->listWindow->get_activeSelf());
    list->selectedId = 250;
    list->ConfirmTechnique();
    EXPECT_EQ(U((*(*Save()->state60)[3])[14]), "250");
    EXPECT_FALSE(ui->listWindow->get_activeSelf());
}

TEST_F(TechniqueList, ConfirmingAtStepEightMovesTheGuideOnAndClosesTheMemberWindows)
{
    SetMember(3, {1, 1, 1, 1, 1, 1});
    Master(250, 3);
    Save()->storyStep = 8;
    WithoutStatusPanel();
    // Both member windows are opened first, since the confirm has to close them at this step and a
    // window that was hidden all along would prove nothing.
    ui->statusWindow->SetActive(true);
    ui->rosterWindow->SetActive(true);
    list->memberIndex = 3;
    list->techniquePlace = 0;
    list->selectedId = 250;
    list->ConfirmTechnique();
    EXPECT_EQ(Save()->storyStep, 9);
    EXPECT_EQ(PagesOpened(), std::vector<int>{23});
    EXPECT_FALSE(ui->rosterWindow->get_activeSelf());
    EXPECT_FALSE(ui->statusWindow->get_activeSelf());
    EXPECT_TRUE((*ui->menuButtons)[6]->GetComponent<UIButton>()->GetInteractable());
    // The guide's step does not replace the normal work of the confirm: the technique still lands
    // in place 0, cell 13.
    EXPECT_EQ(U((*(*Save()->state60)[3])[13]), "250");
}

// The shared message window grows upward for a body of more lines than its
// body holds (180 high at 30 a line: six), one line's 30 for each line past
// it, up to the 180 left above it on the screen; a short message gives it
// back its own size.
TEST_F(ListsFixture, TheMessageWindowGrowsUpwardForALongBodyAndBackForAShortOne)
{
    Ref<GameObject> frame = MakeRect("Long Message Window", root);
    Ref<MessageWindow> window = frame->AddComponent<MessageWindow>();
    window->titleText = MakeRect("Title", frame)->AddComponent<UIText>();
    window->bodyText = MakeRect("Body", frame)->AddComponent<UIText>();
    window->footerText = MakeRect("Footer", frame)->AddComponent<UIText>();
    Ref<OrvexEngine::RectTransform> box = zaltro::IsInst<OrvexEngine::RectTransform>(frame->get_transform());
    Ref<OrvexEngine::RectTransform> body =
        zaltro::IsInst<OrvexEngine::RectTransform>(window->bodyText->get_transform());
    Ref<OrvexEngine::RectTransform> title =
        zaltro::IsInst<OrvexEngine::RectTransform>(window->titleText->get_transform());
    // These sizes, set before the first message, are the window's own size, to which the short
    // messages below must return.
    box->set_sizeDelta({600, 350});
    body->set_sizeDelta({552, 180});
    title->set_anchoredPosition({24, 280});
    system->messageWindow = frame;
    const struct
    {
        int lines;
        float windowHigh, bodyHigh, titleAt;
    } cases[] = {{8, 410, 240, 340}, {20, 530, 360, 460}, {3, 350, 180, 280}, {6, 350, 180, 280}, {7, 380, 210, 310}};
    // The cases share one window, and growth counts from its own size: 20 lines after 8 give 350 +
    // 180 = 530, not 410 + 180. Eight lines need 240, 60 more than the body has, so window, body
    // and title each gain 60. Three lines right after twenty must undo all of it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        std::string text = "line";
        // Starts at 1 because the text already holds its first line.
        for (int i = 1; i < c.lines; ++i)
            text += "\nline";
        system->ShowMessageWindow(S("Where to find it"), S(text.c_str()), S("Close"));
        EXPECT_FLOAT_EQ(box->get_sizeDelta().y, c.windowHigh);
        EXPECT_FLOAT_EQ(box->get_sizeDelta().x, 600);
        EXPECT_FLOAT_EQ(body->get_sizeDelta().y, c.bodyHigh);
        EXPECT_FLOAT_EQ(title->get_anchoredPosition().y, c.titleAt);
    }
}
} // namespace
} // namespace liststest
