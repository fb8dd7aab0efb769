#include "game/core/title/TabButton.h"

#include "core/objects/GameObject.h"
#include "game/core/SceneLinks.h"
#include "game/core/WindowStackLinks.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

void TabButton::Setup()
{
    // The list screen and its controller belong to the menus, which may not
    // be in the scene yet: a tab without them selects nothing.
    Ref<OrvexEngine::GameObject> screen = WindowStack::Object(WindowStack::kListScreen);
    if (!OrvexEngine::Object::IsAlive(screen))
        return;
    auto behaviours = screen->GetComponents<OrvexEngine::NovaBehaviour>();
    for (int32_t i = 0; behaviours.get() && i < behaviours->get_Length(); ++i)
    {
        Ref<OrvexEngine::NovaBehaviour> b = (*behaviours)[i];
        if (b.get() && zaltro::ToObject(b.get())->klass->name == WindowStack::kListControllerClass)
        {
            SceneLinks::Call(Ref<System::Object>(b.get()), WindowStack::kSelectTab, tabIndex);
            return;
        }
    }
}

ZALTRO_CLASS(TabButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("tabIndex", &TabButton::tabIndex);
    c.Method<&TabButton::Setup>("Setup");
}
