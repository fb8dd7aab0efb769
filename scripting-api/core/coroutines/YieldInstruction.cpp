/*
 * Implements the real-time wait and registers the family of yield objects with the runtime.
 * WaitForRealSeconds fixes a deadline when it is constructed and compares the clock with it on
 * each query. The other waits do no work here; their registrations only tell the runtime which
 * class they are and what data they carry to native code.
 */
#include "core/coroutines/YieldInstruction.h"

#include <cstring>

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
namespace
{
float RealtimeSinceStartup()
{
    return ZALTRO_ICALL("OrvexEngine.Time::get_realtimeSinceStartup()", float (*)())();
}
} // namespace

void WaitForRealSeconds::ctor(float seconds)
{
    CustomYieldInstruction::ctor();
    // The deadline is absolute: built at 10.0 with 2.5 seconds, it is 12.5. Time counts from
    // construction and not from the yield, and a negative length gives a deadline already past.
    m_WaitUntilTime = RealtimeSinceStartup() + seconds;
}

bool WaitForRealSeconds::get_keepWaiting()
{
    // The comparison is strict, so the wait ends as soon as the clock equals the deadline.
    return RealtimeSinceStartup() < m_WaitUntilTime;
}
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
// A wait crossing to native code by value carries nothing but its data: the
// base and the waits without fields carry nothing, a timed wait its seconds.
const zaltro::MarshalRecord s_EmptyWaitMarshal = {
    0, [](const void*, void*) {}, [](const void*, void*) {}, [](void*) {}, nullptr,
};
// The native form is the four bytes of m_Seconds, copied in both directions; the cleanup step has
// nothing to free.
const zaltro::MarshalRecord s_SecondsWaitMarshal = {
    int32_t(sizeof(float)),
    [](const void* managed, void* native)
    { std::memcpy(native, &static_cast<const WaitForSeconds*>(managed)->m_Seconds, sizeof(float)); },
    [](const void* native, void* managed)
    { std::memcpy(&static_cast<WaitForSeconds*>(managed)->m_Seconds, native, sizeof(float)); },
    [](void*) {},
    nullptr,
};
} // namespace

ZALTRO_CLASS(YieldInstruction, "OrvexEngine", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Marshal(&s_EmptyWaitMarshal);
    c.Ctor<&YieldInstruction::ctor>();
}

ZALTRO_CLASS(WaitForEndOfFrame, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<YieldInstruction>();
    c.Ctor<&WaitForEndOfFrame::ctor>();
}

ZALTRO_CLASS(WaitForFixedUpdate, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<YieldInstruction>();
    c.Ctor<&WaitForFixedUpdate::ctor>();
}

ZALTRO_CLASS(WaitForSeconds, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<YieldInstruction>();
    c.Field("m_Seconds", &WaitForSeconds::m_Seconds);
    // Replaces the empty record of the base class, which would drop the seconds.
    c.Marshal(&s_SecondsWaitMarshal);
    c.Ctor<&WaitForSeconds::ctor>();
}

ZALTRO_CLASS(CustomYieldInstruction, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Implements<System::Collections::IEnumerator>();
    c.Ctor<&CustomYieldInstruction::ctor>();
    // Abstract, so a concrete wait must supply it; MoveNext returns its answer.
    c.Method<&CustomYieldInstruction::get_keepWaiting>("get_keepWaiting").Virtual().Abstract();
    c.Method<&CustomYieldInstruction::MoveNext>("MoveNext").Virtual();
    c.Method<&CustomYieldInstruction::get_Current>("get_Current").Virtual();
    c.Method<&CustomYieldInstruction::Reset>("Reset").Virtual();
}

ZALTRO_CLASS(WaitForRealSeconds, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<CustomYieldInstruction>();
    c.Field("m_WaitUntilTime", &WaitForRealSeconds::m_WaitUntilTime).Private();
    c.Ctor<&WaitForRealSeconds::ctor>();
    c.Method<&WaitForRealSeconds::get_keepWaiting>("get_keepWaiting").Virtual();
}
