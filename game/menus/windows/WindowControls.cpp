/*
 * Stateless helpers for the window screens. Those that set a control look up the component on the
 * object they are given, or cast to it, so the object has to carry it.
 */
#include "game/menus/windows/WindowControls.h"

#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/text/UIText.h"

namespace WindowControls
{
using OrvexEngine::GameObject;

void SetText(const Ref<OrvexEngine::UI::UIText>& text, const Ref<System::String>& value, OrvexEngine::Color colour)
{
    text->SetText(value);
    text->SetColor(colour);
}
void SetInteractable(const Ref<OrvexEngine::Component>& control, bool on)
{
    zaltro::Cast<OrvexEngine::UI::UISelectable>(control)->SetInteractable(on);
}
void SetObjectInteractable(const Ref<GameObject>& go, bool on)
{
    go->GetComponent<OrvexEngine::UI::UISelectable>()->SetInteractable(on);
}
void SetScrollbarValue(const Ref<GameObject>& carrier, float value)
{
    carrier->GetComponent<OrvexEngine::UI::UIScrollbar>()->SetValue(value);
}
void DestroyAll(const Ref<System::Collections::Generic::List<Ref<GameObject>>>& objects)
{
    if (objects == nullptr)
        return;
    // Only the objects are destroyed; the list keeps its entries, so a caller that reuses it has
    // to clear it.
    for (int32_t i = 0; i < objects->Count(); ++i)
        if (OrvexEngine::Object::IsAlive((*objects)[i]))
            OrvexEngine::Object::Destroy((*objects)[i]);
}
Ref<GameObject> MakeRow(const Ref<GameObject>& prefab, const Ref<OrvexEngine::Transform>& parent)
{
    Ref<GameObject> row = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(prefab));
    Ref<OrvexEngine::Transform> t = row->get_transform();
    // The reset comes before the parenting: afterwards set_localRotation would be relative to the
    // parent, while keeping the world pose is what leaves the row at the origin.
    t->set_position({0, 0, 0});
    t->set_localRotation(OrvexEngine::Quaternion::get_identity());
    t->SetParentKeepWorld(parent);
    return row;
}
Ref<OrvexEngine::UI::UIButton> ButtonAbove(const Ref<OrvexEngine::Component>& c)
{
    // Starts at the component's own object, so the nearest button wins, and yields null past the
    // topmost parent.
    for (Ref<OrvexEngine::Transform> t = c->get_transform(); t != nullptr; t = t->get_parent())
        if (Ref<OrvexEngine::UI::UIButton> b = t->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>();
            b != nullptr)
            return b;
    return nullptr;
}
} // namespace WindowControls
