#include "game/menus/workshop/MenuButtons.h"

#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/scene/GameSystem.h"
#include "zaltro/register.h"

void MenuButtonA::OnPressed()
{
    Ref<MenuScreen> menu = MenuScreen::Current();
    const int32_t a = menu->selectedEntry;
    Ref<SaveTables::Ints> tiers = SaveTables::CategoryTiers();
    const int32_t t = (*tiers)[a];
    Ref<SaveTables::Rows> rows = SaveTables::CategoryRows();
    // A step goes to the nearest tier that way whose row is open: the tiers
    // open out of order (a task opens the final stage before tiers 1 to 3),
    // and a tier whose row is not open has no counters for a run to keep, so
    // a dispatch there would break at its first place.
    const auto open = [&](int32_t tier)
    {
        const int32_t r = MenuScreen::AreaRow(a, tier);
        return r >= 0 && r < rows->get_Length() && (*rows)[r] != nullptr;
    };
    int32_t next = open(t) ? t : 0;
    bool moved = false;
    for (int32_t k = t + step; step != 0 && k >= 0 && k <= 4; k += step)
        if (open(k))
        {
            next = k;
            moved = true;
            break;
        }
    (*tiers)[a] = next;
    menu->ShowArea(a);
    // An arrow that finds nothing open says so rather than do nothing.
    if (step != 0 && !moved && GameState::gameSystem != nullptr)
        GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kNotice),
                                                 GameState::TextPart(TextIds::kTopLevel, TextIds::kNoOtherTimeOpen),
                                                 GameState::Text(TextIds::kClose));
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
