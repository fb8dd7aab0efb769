#include "game/core/WindowStackLinks.h"

#include "game/core/GameState.h"
#include "game/core/SceneLinks.h"
#include "ui-library/text/UIText.h"
#include "zaltro/metadata.h"

namespace WindowStack
{
Ref<OrvexEngine::GameObject> Object(const char* role)
{
    return SceneLinks::FieldAs<OrvexEngine::GameObject>(GameState::uiManager, role);
}

Ref<OrvexEngine::UI::UIText> Text(const char* role)
{
    return SceneLinks::FieldAs<OrvexEngine::UI::UIText>(GameState::uiManager, role);
}

Ref<OrvexEngine::GameObject> UiObject(int32_t index)
{
    return zaltro::IsInst<OrvexEngine::GameObject>(SceneLinks::ListElement(GameState::uiManager, kUiObjects, index));
}

void SetGuidedMenuState(int32_t code)
{
    SceneLinks::Call(GameState::uiManager, kSetGuidedMenuState, code);
}

Ref<OrvexEngine::Component> FieldSpawner()
{
    Ref<OrvexEngine::GameObject> container = Object(kFieldContainer);
    if (!OrvexEngine::Object::IsAlive(container))
        return nullptr;
    auto behaviours = container->GetComponents<OrvexEngine::NovaBehaviour>();
    for (int32_t i = 0; behaviours.get() && i < behaviours->get_Length(); ++i)
    {
        Ref<OrvexEngine::NovaBehaviour> b = (*behaviours)[i];
        if (b.get() && zaltro::ToObject(b.get())->klass->name == kSpawnerClass)
            return b;
    }
    return nullptr;
}
} // namespace WindowStack
