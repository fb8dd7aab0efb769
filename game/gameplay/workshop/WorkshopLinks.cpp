/*
 * Reaches the menu's components and fields by managed name at run time, so that the callers need
 * no compile-time tie to those classes. ComponentNamed turns a name into a type and asks an object
 * for it, OpenMenuScreen does so for the open menu window, and SetRefField writes through the
 * field's metadata. Absence is reported as null or false.
 */
#include "game/gameplay/workshop/WorkshopLinks.h"

#include <string>

#include "System/Type.h"
#include "game/core/GameState.h"
#include "game/presentation/windows/UIManager.h"
#include "zaltro/metadata.h"

namespace WorkshopLinks
{
Ref<OrvexEngine::Component> ComponentNamed(const Ref<OrvexEngine::GameObject>& go, const char* className)
{
    // A bare type name is looked up in the class library only: the game's
    // classes are asked for in the game's own assembly.
    Ref<System::Type> type = System::Type::GetType(System::String::FromUtf8(className));
    if (type == nullptr)
        type = System::Type::GetType(System::String::FromUtf8((std::string(className) + ", Game").c_str()));
    if (type == nullptr || !OrvexEngine::Object::IsAlive(go))
        return nullptr;
    return go->GetComponent(type);
}

Ref<OrvexEngine::Component> OpenMenuScreen()
{
    Ref<UIManager> ui = zaltro::IsInst<UIManager>(GameState::uiManager);
    if (ui == nullptr || !OrvexEngine::Object::IsAlive(ui->menuWindow) || !ui->menuWindow->get_activeSelf())
        return nullptr;
    return ComponentNamed(ui->menuWindow, "MenuScreen");
}

bool SetRefField(const Ref<System::Object>& owner, const char* name, const Ref<System::Object>& value)
{
    System::Object* o = zaltro::ToObject(owner.get());
    if (o == nullptr)
        return false;
    zaltro::Field* f = zaltro::ClassGetField(o->klass, name);
    // A static field has no place inside the object, and a value-type field holds data where a
    // pointer would be written, so both are refused. The caller must pass an object that fits the
    // field's type; null is allowed, clears the field and still returns true.
    if (f == nullptr || (f->flags & zaltro::FieldAttr::Static) != 0 || f->type == nullptr ||
        f->type->klass->IsValueType())
        return false;
    *reinterpret_cast<System::Object**>(reinterpret_cast<char*>(o) + f->offset) = value.get();
    return true;
}
} // namespace WorkshopLinks
