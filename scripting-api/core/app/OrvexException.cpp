/*
 * Registers the engine's exception class with System::Exception as its base and two constructors,
 * one without arguments and one taking a message.
 */
#include "core/app/OrvexException.h"

#include "zaltro/register.h"

ZALTRO_CLASS_NAMED(OrvexEngine::OrvexException, "OrvexEngine", "OrvexException", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<System::Exception>();
    // The casts choose between overloads of ctor; the bare name would be ambiguous.
    c.Ctor<static_cast<void (System::Exception::*)()>(&System::Exception::ctor)>();
    c.Ctor<static_cast<void (System::Exception::*)(Ref<System::String>)>(&System::Exception::ctor)>();
}
