#include "game/menus/workshop/MenuButtons.h"

#include <algorithm>

#include "game/core/data/SaveTables.h"
#include "game/menus/workshop/MenuScreen.h"
#include "zaltro/register.h"

void MenuButtonA::OnPressed()
{
    Ref<MenuScreen> menu = MenuScreen::Current();
    const int32_t a = menu->selectedEntry;
    Ref<SaveTables::Ints> tiers = SaveTables::CategoryTiers();
    const int32_t t = (*tiers)[a];
    Ref<SaveTables::Rows> rows = SaveTables::CategoryRows();
    // The reachable tiers are counted, not read off the highest row: a save
    // with a gap still reaches as many tiers as it holds rows.
    int32_t reached = 0;
    for (int32_t k = 1; k <= 3; ++k)
        if ((*rows)[4 * a + k] != nullptr)
            ++reached;
    if ((*rows)[32 + a] != nullptr)
        ++reached;
    (*tiers)[a] = std::max(0, std::min(reached, t + step));
    menu->ShowArea(a);
}

void MenuButtonB::OnPressed()
{
    MenuScreen::Current()->RemoveQueued(kind, position);
}

void MenuButtonC::OnPressed()
{
    MenuScreen::Current()->SelectTab(tabIndex, tab);
}

ZALTRO_CLASS(MenuButtonA, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("step", &MenuButtonA::step);
    c.Method<&MenuButtonA::OnPressed>("OnPressed");
}

ZALTRO_CLASS(MenuButtonB, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("kind", &MenuButtonB::kind);
    c.Field("position", &MenuButtonB::position);
    c.Method<&MenuButtonB::OnPressed>("OnPressed");
}

ZALTRO_CLASS(MenuButtonC, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("tab", &MenuButtonC::tab);
    c.Field("tabIndex", &MenuButtonC::tabIndex);
    c.Method<&MenuButtonC::OnPressed>("OnPressed");
}
