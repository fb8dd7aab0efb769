#pragma once
// Members of the window stack's other screens (the status panel, the list
// controller, the add-on window) that the menus read by their managed names:
// those screens come with their own code and may not be in a build yet.

#include "core/objects/Component.h"
#include "game/core/GameState.h"
#include "game/core/SceneLinks.h"
#include "game/gameplay/workshop/WorkshopLinks.h"
#include "game/presentation/windows/UIManager.h"
#include "zaltro/metadata.h"

namespace MenuLinks
{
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
