#pragma once
// Raycasters find what lies under a pointer for one kind of scene content.
// Every enabled raycaster is listed in RaycasterRegistry, in enable order; the
// event system asks each listed, active one to append its hits.

#include <climits>

#include "System/Collections/Generic/List.h"
#include "graphics/Camera.h"
#include "ui-library/events/EventRecords.h"
#include "ui-library/events/UIComponentBase.h"

namespace OrvexEngine::EventSystems
{
using RaycastResultList = RaycastResultListOf;

class RaycasterBase : public UIComponentBase
{
    ZALTRO_DECLARE(RaycasterBase)
public:
    void ctor() { UIComponentBase::ctor(); }

    virtual void Raycast(Ref<PointerEventRecord> record, Ref<RaycastResultList> results) = 0;
    virtual Ref<Camera> RaycastCamera() = 0;
    // Superseded by the next two; nothing reads it.
    virtual int32_t get_priority() { return 0; }
    virtual int32_t sortOrderPriority() { return INT_MIN; }
    virtual int32_t renderOrderPriority() { return INT_MIN; }

    void OnEnable() override;
    void OnDisable() override;
    Ref<System::String> ToString() override;
};

class RaycasterRegistry : public System::Object
{
    ZALTRO_DECLARE(RaycasterRegistry)
public:
    using List = System::Collections::Generic::List<Ref<RaycasterBase>>;
    static void Register(Ref<RaycasterBase> raycaster);
    static void Unregister(Ref<RaycasterBase> raycaster);
    // The live list, not a copy.
    static Ref<List> All();
};
} // namespace OrvexEngine::EventSystems
