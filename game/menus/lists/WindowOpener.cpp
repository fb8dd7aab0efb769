#include "game/menus/lists/WindowOpener.h"

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "ui-library/controls/Button.h"
#include "zaltro/register.h"

namespace
{
void HideMarker()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr)
        return;
    if (OrvexEngine::Object::IsAlive(ui->guideMarker1))
        ui->guideMarker1->SetActive(false);
    // The guide's step may still need this window: its marker comes back.
    ui->ShowGuidedMarker();
}

// The open tab and a locked one are both out of reach, but they must not look
// alike: the open tab is drawn lit and whole (its tab colour brightened, fully
// opaque), a locked one keeps the buttons' dimmed, half-see-through look.
void DrawTab(const Ref<OrvexEngine::UI::UIButton>& tab, bool open)
{
    OrvexEngine::UI::SelectableColors colors = tab->GetColors();
    const OrvexEngine::UI::SelectableColors plain = OrvexEngine::UI::SelectableColors::Default();
    colors.disabledTint = open ? OrvexEngine::Color{1.0f, 1.0f, 1.0f, 1.0f} : plain.disabledTint;
    colors.tintMultiplier = open ? WindowOpener::kOpenTabBrightening : plain.tintMultiplier;
    tab->SetColors(colors);
}
} // namespace

void WindowOpener::Open()
{
    if (SaveTables::StoryProgress() == 0)
    {
        // Page 2 first, so the guide ends on page 1 with page 2 reachable.
        GameState::gameSystem->OpenPopup(2);
        GameState::gameSystem->OpenPopup(1);
    }
    ShowPage(0);
}

void WindowOpener::ShowPage(int32_t page)
{
    if (page < 0 || page >= pages->Count())
        return;
    for (int32_t i = 0; i < pages->Count(); ++i)
        (*pages)[i]->SetActive(false);
    for (int32_t i = 0; i < tabs->Count(); ++i)
    {
        (*tabs)[i]->SetInteractable(true);
        DrawTab((*tabs)[i], i == page);
    }
    (*pages)[page]->SetActive(true);
    if (page < tabs->Count())
        (*tabs)[page]->SetInteractable(false);
    const int32_t step = SaveTables::StoryProgress();
    if ((step == 0 || step == 2 || step == 3) && tabs->Count() > 1)
        (*tabs)[1]->SetInteractable(false);
}

void WindowOpener::Close()
{
    for (int32_t i = 0; i < pages->Count(); ++i)
        (*pages)[i]->SetActive(false);
    HideMarker();
    get_gameObject()->SetActive(false);
}

void WindowOpener::OnHidden()
{
    // Sent while the window itself is being hidden (by another screen, or by
    // a parent), the pages below it are hidden with it already and are still
    // being deactivated: the engine refuses to change them then, and Open
    // shows page 0 alone again. Pages kept elsewhere are hidden here.
    Ref<OrvexEngine::GameObject> self = get_gameObject();
    const bool windowHidden = !self->get_activeInHierarchy();
    Ref<OrvexEngine::Transform> window = self->get_transform();
    for (int32_t i = 0; pages != nullptr && i < pages->Count(); ++i)
    {
        Ref<OrvexEngine::GameObject> page = (*pages)[i];
        if (!OrvexEngine::Object::IsAlive(page))
            continue;
        if (windowHidden && page->get_transform()->IsChildOf(window))
            continue;
        page->SetActive(false);
    }
    HideMarker();
}

ZALTRO_CLASS(WindowOpener, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("pages", &WindowOpener::pages);
    c.Field("tabs", &WindowOpener::tabs);
    c.Method<&WindowOpener::Open>("Open");
    c.Method<&WindowOpener::ShowPage>("ShowPage");
    c.Method<&WindowOpener::Close>("Close");
    c.Method<&WindowOpener::OnHidden>("OnHidden");
    c.Method<&WindowOpener::OnHidden>("OnDisable");
}
