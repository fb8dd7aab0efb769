#pragma once
// Members of the window stack's other screens (the status panel, the list
// controller, the add-on window) that the menus read by their managed names:
// those screens come with their own code and may not be in a build yet.

#include "core/objects/Component.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneLinks.h"
#include "game/gameplay/workshop/WorkshopLinks.h"
#include "game/presentation/windows/UIManager.h"
#include "ui-library/controls/Button.h"
#include "zaltro/metadata.h"

namespace MenuLinks
{
// The first button on the object or upward from it; an inactive panel's
// buttons count too (the engine's own parent search skips inactive objects).
inline Ref<OrvexEngine::UI::UIButton> ButtonAbove(const Ref<OrvexEngine::Component>& c)
{
    for (Ref<OrvexEngine::Transform> t = c->get_transform(); t != nullptr; t = t->get_parent())
        if (Ref<OrvexEngine::UI::UIButton> b = t->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>();
            b != nullptr)
            return b;
    return nullptr;
}

// An int field by name; `fallback` when the owner or the field is missing.
inline int32_t IntField(const Ref<OrvexEngine::Component>& owner, const char* name, int32_t fallback = 0)
{
    System::Object* o = zaltro::ToObject(owner.get());
    zaltro::Field* f = o ? zaltro::ClassGetField(o->klass, name) : nullptr;
    if (f == nullptr || f->type == nullptr || f->type->klass != zaltro::ClassOf<int32_t>())
        return fallback;
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(o) + f->offset);
}
inline Ref<OrvexEngine::Component> StatusPanel()
{
    Ref<UIManager> ui = GameState::uiManager;
    return ui == nullptr ? nullptr : WorkshopLinks::ComponentNamed(ui->statusWindow, "UIStatusPanel");
}
inline Ref<OrvexEngine::Component> ListController()
{
    Ref<UIManager> ui = GameState::uiManager;
    return ui == nullptr ? nullptr : WorkshopLinks::ComponentNamed(ui->listWindow, "UIListController");
}
} // namespace MenuLinks
