/*
 * Keeps a shared list of raycasters in step with their enabled state and builds a text summary of
 * a single raycaster. Enabling adds the component to the list and disabling takes it out, with
 * entries matched by reference, so one raycaster is listed at most once.
 */
#include "ui-library/events/RaycasterBase.h"

#include <string>

#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
void RaycasterBase::OnEnable()
{
    UIComponentBase::OnEnable();
    RaycasterRegistry::Register(Ref<RaycasterBase>(this));
}

void RaycasterBase::OnDisable()
{
    RaycasterRegistry::Unregister(Ref<RaycasterBase>(this));
    UIComponentBase::OnDisable();
}

Ref<System::String> RaycasterBase::ToString()
{
    // The camera may be null and is then printed as "null"; a subclass that overrides neither
    // priority prints -2147483648 for both.
    Ref<Camera> camera = RaycastCamera();
    std::string text = "Name: " + get_gameObject()->get_name()->ToUtf8() + "\n";
    text += "eventCamera: " + (camera == nullptr ? std::string("null") : camera->get_name()->ToUtf8()) + "\n";
    text += "sortOrderPriority: " + std::to_string(sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + std::to_string(renderOrderPriority());
    return System::String::FromUtf8(text);
}

Ref<RaycasterRegistry::List> RaycasterRegistry::All()
{
    // Created on the first call and shared from then on, so a caller looping over it sees
    // raycasters enabled or disabled meanwhile.
    static Ref<List> all = zaltro::New<List>();
    return all;
}

void RaycasterRegistry::Register(Ref<RaycasterBase> raycaster)
{
    Ref<List> all = All();
    for (int32_t i = 0; i < all->get_Count(); ++i)
        if (zaltro::ReferenceEquals(all->get_Item(i), raycaster))
            return;
    all->Add(raycaster);
}

void RaycasterRegistry::Unregister(Ref<RaycasterBase> raycaster)
{
    Ref<List> all = All();
    for (int32_t i = 0; i < all->get_Count(); ++i)
        if (zaltro::ReferenceEquals(all->get_Item(i), raycaster))
        {
            // RemoveAt keeps the remaining entries in enable order; a raycaster that is not listed
            // leaves the list unchanged.
            all->RemoveAt(i);
            return;
        }
}
} // namespace OrvexEngine::EventSystems

ZALTRO_CLASS_NAMED(OrvexEngine::EventSystems::RaycasterBase, "OrvexEngine.EventSystems", "RaycasterBase",
                   "OrvexEngine.UI.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    using T = OrvexEngine::EventSystems::RaycasterBase;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Method<&T::sortOrderPriority>("get_sortOrderPriority");
    c.Method<&T::renderOrderPriority>("get_renderOrderPriority");
}

ZALTRO_CLASS_NAMED(OrvexEngine::EventSystems::RaycasterRegistry, "OrvexEngine.EventSystems", "RaycasterRegistry",
                   "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
