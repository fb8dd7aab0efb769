/*
 * Routes the destruction of UI objects to the engine's deferred or immediate call: one method
 * chooses by whether the application is playing, the other by whether it runs in the editor, and
 * both ignore null.
 */
#include "ui-library/drawing/UIObjectUtility.h"

#include "core/app/Application.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void UIObjectUtility::Destroy(Ref<OrvexEngine::Object> obj)
{
    if (obj == nullptr)
        return;
    if (Application::get_isPlaying())
    {
        if (Ref<GameObject> go = zaltro::IsInst<GameObject>(obj); go.get())
            go->get_transform()->set_parent(nullptr);
        OrvexEngine::Object::Destroy(obj, 0.0f);
    }
    else
        OrvexEngine::Object::DestroyImmediate(obj);
}

void UIObjectUtility::DestroyImmediate(Ref<OrvexEngine::Object> obj)
{
    if (obj == nullptr)
        return;
    // The test is the editor, not play mode, so a game played inside the editor still destroys at
    // once; elsewhere the call becomes the deferred one, without unparenting.
    if (Application::get_isEditor())
        OrvexEngine::Object::DestroyImmediate(obj);
    else
        OrvexEngine::Object::Destroy(obj, 0.0f);
}
} // namespace OrvexEngine::UI

ZALTRO_CLASS_NAMED(OrvexEngine::UI::UIObjectUtility, "OrvexEngine.UI", "UIObjectUtility", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
