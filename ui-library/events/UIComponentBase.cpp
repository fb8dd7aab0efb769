/*
 * Registers the abstract base of the UI components with the runtime: its managed name and
 * assembly, its parent type, its constructor and its methods. Each string pairs with a member of
 * the C++ class, so a method renamed on one side only would no longer be found under the expected
 * name.
 */
#include "ui-library/events/UIComponentBase.h"

#include "zaltro/register.h"

// The engine delivers its messages by name; the virtual hooks make each
// message reach the most derived override.
ZALTRO_CLASS_NAMED(OrvexEngine::EventSystems::UIComponentBase, "OrvexEngine.EventSystems", "UIComponentBase",
                   "OrvexEngine.UI.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    using T = OrvexEngine::EventSystems::UIComponentBase;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Ctor<&T::ctor>();
    c.Method<&T::Awake>("Awake");
    c.Method<&T::OnEnable>("OnEnable");
    c.Method<&T::Start>("Start");
    c.Method<&T::OnDisable>("OnDisable");
    c.Method<&T::OnDestroy>("OnDestroy");
    // A query with a result, not an engine message; it is registered the same way.
    c.Method<&T::IsActive>("IsActive");
    c.Method<&T::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
    c.Method<&T::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
    c.Method<&T::OnTransformParentChanged>("OnTransformParentChanged");
    c.Method<&T::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
    c.Method<&T::OnCanvasGroupChanged>("OnCanvasGroupChanged");
    c.Method<&T::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged");
    c.Method<&T::IsDestroyed>("IsDestroyed");
}
