#include "graphics/CullingGroup.h"

#include <cstring>

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
void CullingGroup::ctor()
{
    ZALTRO_ICALL("OrvexEngine.CullingGroup::Init(System.Object)", void (*)(CullingGroup*, System::Object*))
    (this, this);
}

void CullingGroup::Dispose()
{
    ZALTRO_ICALL("OrvexEngine.CullingGroup::Dispose()", void (*)(CullingGroup*))(this);
}

void CullingGroup::FinalizerFailure()
{
    ZALTRO_ICALL("OrvexEngine.CullingGroup::FinalizerFailure()", void (*)(CullingGroup*))(this);
}

// A disposed group has nothing to release; one still holding its native group
// reports that it was not disposed. The base finaliser runs either way, also
// when the report raises.
void CullingGroup::Finalize()
{
    struct Base
    {
        CullingGroup* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    if (m_Ptr != 0)
        FinalizerFailure();
}

void CullingGroup::SendEvents(Ref<CullingGroup> group, intptr_t events, int32_t count)
{
    if (group == nullptr)
        zaltro::ThrowNullReference();
    if (group->m_OnStateChanged == nullptr || count <= 0)
        return;
    const auto* records = reinterpret_cast<const uint8_t*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        CullingGroupEvent e;
        std::memcpy(&e, records + size_t(i) * sizeof(CullingGroupEvent), sizeof e);
        // Read again for every event: a handler may clear the callback, and
        // the next event then finds none.
        Ref<StateChanged> callback = group->m_OnStateChanged;
        callback->Invoke(e);
    }
}
} // namespace OrvexEngine

ZALTRO_VALUE(OrvexEngine::CullingGroupEvent, "OrvexEngine", "CullingGroupEvent", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public)
{
    c.Field("m_Index", &OrvexEngine::CullingGroupEvent::m_Index).Private();
    c.Field("m_PrevState", &OrvexEngine::CullingGroupEvent::m_PrevState).Private();
    c.Field("m_ThisState", &OrvexEngine::CullingGroupEvent::m_ThisState).Private();
    c.Field("m_Reserved0", &OrvexEngine::CullingGroupEvent::m_Reserved0).Private();
    c.Field("m_Reserved1", &OrvexEngine::CullingGroupEvent::m_Reserved1).Private();
}

ZALTRO_CLASS_NAMED(OrvexEngine::CullingGroup, "OrvexEngine", "CullingGroup", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &OrvexEngine::CullingGroup::m_Ptr).Private();
    c.Field("m_OnStateChanged", &OrvexEngine::CullingGroup::m_OnStateChanged).Private();
    // The state-changed callback crosses as a native function pointer.
    c.Marshal(zaltro::NativePointerAndCallbackMarshal<OrvexEngine::CullingGroup, &OrvexEngine::CullingGroup::m_Ptr,
                                                      OrvexEngine::CullingGroup::StateChanged,
                                                      &OrvexEngine::CullingGroup::m_OnStateChanged>());
    c.Ctor<&OrvexEngine::CullingGroup::ctor>();
    c.StaticMethod<&OrvexEngine::CullingGroup::SendEvents>("SendEvents").Private();
}
