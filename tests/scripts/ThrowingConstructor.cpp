/*
 * Registers a behaviour whose constructor completes its base part, sets its field and then throws
 * on every call.
 */
#include "tests/scripts/ThrowingConstructor.h"

#include "System/Exception.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void ThrowingConstructor::ctor()
{
    OrvexEngine::NovaBehaviour::ctor();
    // Assigned before the throw, so the exception leaves an object that is already partly set up.
    count = 3;
    zaltro::Throw<System::InvalidOperationException>(u"the constructor of ThrowingConstructor always raises");
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::ThrowingConstructor, "SampleScripts", "ThrowingConstructor", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::ThrowingConstructor;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("count", &ThrowingConstructor::count);
    c.Ctor<&ThrowingConstructor::ctor>();
}
