/*
 * Hooks an action described in the scene to a button or drop-down and carries it out at each click
 * or value change. Bind adds the listener; Run then shows or hides a game object target, or looks
 * the stored name up on the class of any other target and invokes it through the runtime. The
 * lookup happens at every run, so a wrong name shows itself only when the control is used.
 */
#include "game/title/ButtonAction.h"

#include "core/objects/GameObject.h"
#include "game/core/EngineApi.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "zaltro/api.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

void ButtonAction::Bind()
{
    Ref<ButtonAction> self(this);
    // A living `button` wins over the object's own button. The drop-down is tried only when
    // neither exists, and without any of the three nothing is hooked up.
    Ref<OrvexEngine::UI::UIButton> clicked =
        OrvexEngine::Object::IsAlive(button) ? button : GetComponent<OrvexEngine::UI::UIButton>();
    if (OrvexEngine::Object::IsAlive(clicked))
    {
        clicked->GetOnClick()->AddListener(
            zaltro::BindLambda<OrvexEngine::Events::ActionCallback<>>([self]() { self->Run(); }));
        return;
    }
    // The chosen value is dropped: Run passes the stored `intArgument` whichever entry was picked.
    if (auto dropdown = GetComponent<OrvexEngine::UI::UIDropdown>(); OrvexEngine::Object::IsAlive(dropdown))
        dropdown->GetOnValueChanged()->AddListener(
            zaltro::BindLambda<OrvexEngine::Events::ActionCallback<int32_t>>([self](int32_t) { self->Run(); }));
}

const zaltro::Method* ButtonAction::FindOperation(zaltro::Class* klass, const std::string& name, int32_t argumentKind,
                                                  bool& isStatic)
{
    const int count = argumentKind == 1 ? 1 : 0;
    isStatic = false;
    if (const zaltro::Method* m = zaltro::ClassFindMethod(klass, name, count, zaltro::kMethodInstanceOnly))
        return m;
    // Kind 1 has no static fallback: a class with only a static operation of that name gives null
    // here.
    if (count != 0)
        return nullptr;
    isStatic = true;
    return zaltro::ClassFindMethod(klass, name, 0, zaltro::kMethodStaticOnly);
}

void ButtonAction::Run()
{
    if (!OrvexEngine::Object::IsAlive(target))
        return;
    if (auto go = zaltro::IsInst<OrvexEngine::GameObject>(Ref<System::Object>(target.get())); go.get())
    {
        go->SetActive(show);
        return;
    }
    if (!method.get())
        return;
    // The operation is the one link the scene data makes by name: a name the
    // target's class does not have is a fault of the scene, reported with the
    // class and the name every time the button runs it.
    const std::string name = method->ToUtf8();
    System::Object* o = zaltro::ToObject(target.get());
    const int count = argumentKind == 1 ? 1 : 0;
    bool isStatic = false;
    const zaltro::Method* m = FindOperation(o->klass, name, argumentKind, isStatic);
    // A static operation is invoked without an instance.
    System::Object* self = isStatic ? nullptr : o;
    if (m == nullptr)
    {
        GameApi::LogError((o->klass->FullName() + "." + name + (count == 1 ? " taking an int" : " taking nothing") +
                           ", which the button action on \"" + get_gameObject()->get_name()->ToUtf8() +
                           "\" names, does not exist")
                              .c_str());
        return;
    }
    // Arguments go to the runtime as pointers to their values, so the int needs a local that lives
    // until the call returns.
    int32_t argument = intArgument;
    void* args[] = {&argument};
    // The invoke hands a managed exception back through this pointer instead of throwing it, so it
    // is raised again below and not lost.
    ZaltroObject* exception = nullptr;
    ZaltroRuntimeInvoke(m, self, count == 1 ? args : nullptr, &exception);
    if (exception != nullptr)
        zaltro::Raise(reinterpret_cast<System::Exception*>(exception));
}

ZALTRO_CLASS(ButtonAction, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("target", &ButtonAction::target);
    c.Field("method", &ButtonAction::method);
    c.Field("argumentKind", &ButtonAction::argumentKind);
    c.Field("intArgument", &ButtonAction::intArgument);
    c.Field("show", &ButtonAction::show);
    c.Field("button", &ButtonAction::button);
    c.Method<&ButtonAction::Bind>("Awake").Private();
    c.Method<&ButtonAction::Run>("Run");
}
