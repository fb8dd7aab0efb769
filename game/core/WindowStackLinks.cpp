/*
 * Reaches the window stack through the one reference held in GameState, mostly by field name, so
 * callers need not know its class. The lookups narrow whatever a named field holds to the type
 * asked for; Text and FieldSpawner answer null when nothing fits, so their results need a test
 * before use.
 */
#include "game/core/WindowStackLinks.h"

#include "game/core/GameState.h"
#include "game/core/SceneLinks.h"
#include "game/presentation/windows/UIManager.h"
#include "ui-library/text/UIText.h"
#include "zaltro/metadata.h"

namespace WindowStack
{
namespace
{
Ref<System::Object> Manager()
{
    return Ref<System::Object>(GameState::uiManager.get());
}
} // namespace

Ref<OrvexEngine::GameObject> Object(const char* role)
{
    return SceneLinks::FieldAs<OrvexEngine::GameObject>(Manager(), role);
}

Ref<OrvexEngine::UI::UIText> Text(const char* role)
{
    // The window stack keeps the object that shows the text.
    Ref<System::Object> held = SceneLinks::Field(Manager(), role);
    // A role may hold the text component itself or an object that carries it. The cast gives null
    // for the wrong type, so the second form is tried next.
    if (auto text = zaltro::IsInst<OrvexEngine::UI::UIText>(held); text.get())
        return text;
    if (auto go = zaltro::IsInst<OrvexEngine::GameObject>(held); OrvexEngine::Object::IsAlive(go))
        return go->GetComponent<OrvexEngine::UI::UIText>();
    return nullptr;
}

Ref<OrvexEngine::GameObject> UiObject(int32_t index)
{
    return zaltro::IsInst<OrvexEngine::GameObject>(SceneLinks::ListElement(Manager(), kUiObjects, index));
}

void SetShownPrefabIndex(int32_t index)
{
    SceneLinks::SetIntField(Manager(), kShownPrefabIndex, index);
}

void SetGuidedMenuState(int32_t code)
{
    // Without a live window stack the request is dropped silently.
    if (OrvexEngine::Object::IsAlive(GameState::uiManager))
        GameState::uiManager->SetGuidedMenuState(code);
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
        // Compares the object's own class by name, so a class derived from the spawner does not
        // match. The first match wins.
        if (b.get() && zaltro::ToObject(b.get())->klass->name == kSpawnerClass)
            return b;
    }
    return nullptr;
}
} // namespace WindowStack
