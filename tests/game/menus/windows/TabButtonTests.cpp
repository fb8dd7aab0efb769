// The list screen's tab button: it selects its own tab in the controller of
// the window stack's list screen: that tab's button alone is not
// interactable, and the collection shows that tab's category.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/TabButton.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/controls/Button.h"
#include "zaltro/register.h"

namespace tabtest
{
// The collection view as the tabs reach it: the categories asked for.
class CollectionRecorder final : public CollectionView
{
    ZALTRO_DECLARE(CollectionRecorder)
    void Rebuild(int32_t category) override { Asked().push_back(category); }
    static std::vector<int>& Asked()
    {
        static std::vector<int> categories;
        return categories;
    }
};
} // namespace tabtest

ZALTRO_CLASS_NAMED(tabtest::CollectionRecorder, "TabTests", "CollectionRecorder", "GameTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<CollectionView>();
}

namespace
{
using tabtest::CollectionRecorder;

class TabButtons : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
        CollectionRecorder::Asked().clear();
        Ref<GameObject> screen = Make("List Screen");
        list = screen->AddComponent<UIListController>();
        list->tabButtons = zaltro::New<System::Collections::Generic::List<Ref<GameObject>>>();
        // Six tabs showing the categories 10, 11, ... 15.
        for (int32_t i = 0; i < 6; ++i)
        {
            Ref<GameObject> tab = Make("Tab Button");
            tab->AddComponent<OrvexEngine::UI::UIButton>();
            tab->AddComponent<ListTab>()->category = 10 + i;
            list->tabButtons->Add(tab);
        }
        list->collectionView = Make("Collection")->AddComponent<CollectionRecorder>();
        ui->listWindow = screen;
    }
    Ref<TabButton> Tab(int32_t index)
    {
        Ref<TabButton> tab = Make("Tab")->AddComponent<TabButton>();
        tab->tabIndex = index;
        return tab;
    }
    // "+" for an interactable tab button, "-" for one that is not.
    std::string Interactable()
    {
        std::string marks;
        for (int32_t i = 0; i < list->tabButtons->Count(); ++i)
            marks += (*list->tabButtons)[i]->GetComponent<OrvexEngine::UI::UIButton>()->GetInteractable() ? '+' : '-';
        return marks;
    }
    Ref<UIListController> list;
};

TEST_F(TabButtons, EachButtonSelectsItsOwnTab)
{
    // Presses in this order: the pressed tab is the one not interactable,
    // and the collection shows its category.
    const struct
    {
        int tab;
        const char* marks;
    } presses[] = {{2, "++-+++"}, {0, "-+++++"}, {2, "++-+++"}, {5, "+++++-"}};
    std::vector<int> asked;
    for (const auto& p : presses)
    {
        Tab(p.tab)->Setup();
        asked.push_back(10 + p.tab);
        EXPECT_EQ(Interactable(), p.marks) << "tab " << p.tab;
        EXPECT_EQ(CollectionRecorder::Asked(), asked) << "tab " << p.tab;
    }
}

TEST_F(TabButtons, ATabBeyondTheControllersTabsSelectsNothing)
{
    Tab(1)->Setup();
    Tab(6)->Setup();
    Tab(-1)->Setup();
    EXPECT_EQ(Interactable(), "+-++++");
    EXPECT_EQ(CollectionRecorder::Asked(), std::vector<int>{11});
}

TEST_F(TabButtons, TheEngineStartSelectsTheButtonsTab)
{
    // No click: the button's first frame selects its tab.
    Tab(4);
    EXPECT_EQ(Interactable(), "++++++");
    Frame();
    EXPECT_EQ(Interactable(), "++++-+");
    EXPECT_EQ(CollectionRecorder::Asked(), std::vector<int>{14});
}

TEST_F(TabButtons, TheTabsFirstShowingEndsOnTheLastTabStarted)
{
    // The tab objects carry their own buttons, hidden until the list screen
    // opens: the opening shows tabs 0..3 and selects tab 0, then each shown
    // tab starts and selects itself in turn, so tab 3 stays chosen. A start
    // runs once: the next opening keeps the opening's own tab 0.
    for (int32_t i = 0; i < list->tabButtons->Count(); ++i)
    {
        Ref<GameObject> tab = (*list->tabButtons)[i];
        tab->SetActive(false);
        tab->AddComponent<TabButton>()->tabIndex = i;
    }
    auto open = [this]
    {
        for (int32_t i = 0; i < list->tabButtons->Count(); ++i)
            (*list->tabButtons)[i]->SetActive(i < 4);
        list->SelectTab(0);
    };
    open();
    EXPECT_EQ(Interactable(), "-+++++");
    Frame();
    EXPECT_EQ(Interactable(), "+++-++");
    EXPECT_EQ(CollectionRecorder::Asked(), (std::vector<int>{10, 10, 11, 12, 13}));
    open();
    Frame();
    EXPECT_EQ(Interactable(), "-+++++");
    EXPECT_EQ(CollectionRecorder::Asked(), (std::vector<int>{10, 10, 11, 12, 13, 10}));
}
} // namespace
