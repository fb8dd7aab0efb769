#include "core/coroutines/Coroutine.h"

#include "zaltro/icall.h"
#include "zaltro/marshal.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
void Coroutine::Finalize()
{
    // The base finaliser runs also when the release raises; the exception
    // goes on after it.
    struct Base
    {
        Coroutine* self;
        ~Base() { self->YieldInstruction::Finalize(); }
    } base{this};
    ZALTRO_ICALL("OrvexEngine.Coroutine::ReleaseCoroutine()", void (*)(Coroutine*))(this);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Coroutine, "OrvexEngine", "Coroutine", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::YieldInstruction>();
    c.Field("m_Ptr", &OrvexEngine::Coroutine::m_Ptr).Private();
    c.Marshal(zaltro::NativePointerMarshal<OrvexEngine::Coroutine, &OrvexEngine::Coroutine::m_Ptr>());
    c.Ctor<&OrvexEngine::Coroutine::ctor>();
}
