#include "core/coroutines/YieldInstruction.h"

#include "zaltro/icall.h"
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
    m_WaitUntilTime = RealtimeSinceStartup() + seconds;
}

bool WaitForRealSeconds::get_keepWaiting()
{
    return RealtimeSinceStartup() < m_WaitUntilTime;
}
} // namespace OrvexEngine

using namespace OrvexEngine;

ZALTRO_CLASS(YieldInstruction, "OrvexEngine", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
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
    c.Ctor<&WaitForSeconds::ctor>();
}

ZALTRO_CLASS(CustomYieldInstruction, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    c.Implements<System::Collections::IEnumerator>();
    c.Ctor<&CustomYieldInstruction::ctor>();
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
