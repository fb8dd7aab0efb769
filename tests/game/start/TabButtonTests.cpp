// The list screen's tab button: it selects its own tab in the controller of
// the window stack's list screen, and does nothing without one.

#include <gtest/gtest.h>

#include <vector>

#include "game/core/title/TabButton.h"
#include "game/presentation/windows/UIManager.h"
#include "tests/game/support/GameWorld.h"
#include "zaltro/register.h"

namespace tabtest
{
// The list screen's controller as the tab buttons see it: it records the
// tabs asked for.
class UIListController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(UIListController)
    void SelectTab(int32_t tab) { Selected().push_back(tab); }
    static std::vector<int>& Selected()
    {
        static std::vector<int> tabs;
        return tabs;
    }
};
} // namespace tabtest

ZALTRO_CLASS_NAMED(tabtest::UIListController, "TabTests", "UIListController", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&tabtest::UIListController::SelectTab>("SelectTab");
}

namespace
{
using tabtest::UIListController;

class TabButtons : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
        UIListController::Selected().clear();
    }
    Ref<TabButton> Tab(int32_t index)
    {
        Ref<TabButton> tab = Make("Tab")->AddComponent<TabButton>();
        tab->tabIndex = index;
        return tab;
    }
};

TEST_F(TabButtons, EachButtonSelectsItsOwnTab)
{
    Ref<GameObject> screen = Make("List Screen");
    screen->AddComponent<UIListController>();
    ui->listWindow = screen;
    // Presses in this order select these tabs, one call each.
    const struct
    {
        int tab;
    } presses[] = {{2}, {0}, {2}, {5}};
    std::vector<int> expected;
    for (const auto& p : presses)
    {
        Tab(p.tab)->Setup();
        expected.push_back(p.tab);
        EXPECT_EQ(UIListController::Selected(), expected) << "tab " << p.tab;
    }
}

TEST_F(TabButtons, WithoutAListScreenOrItsControllerNothingIsSelected)
{
    ui->listWindow = nullptr;
    Tab(1)->Setup();
    ui->listWindow = Make("Bare List Screen"); // no controller on it
    Tab(1)->Setup();
    EXPECT_TRUE(UIListController::Selected().empty());
}
} // namespace
