#pragma once
// The base of every UI component: a script behaviour whose engine messages
// become virtual hooks, so derived components override only what they need.

#include "core/objects/Component.h"

namespace OrvexEngine::EventSystems
{
class UIComponentBase : public NovaBehaviour
{
    ZALTRO_DECLARE(UIComponentBase)
public:
    void ctor() { NovaBehaviour::ctor(); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual bool IsActive() { return get_isActiveAndEnabled(); }

    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}

    // A destroyed engine object equals null.
    bool IsDestroyed() { return Ref<UIComponentBase>(this) == nullptr; }
};
} // namespace OrvexEngine::EventSystems
