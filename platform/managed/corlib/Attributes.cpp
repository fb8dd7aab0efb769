// Attribute classes and collection interfaces that exist to be found by name.
#include "System/Attributes.h"
#include "System/Collections/ICollections.h"

// Registers two sealed attribute classes, each with System::Attribute as base and one constructor,
// and two collection interfaces, under their mscorlib.dll names. The registrations share no state
// with one another.
ZALTRO_CLASS_NAMED(System::AttributeUsageAttribute, "System", "AttributeUsageAttribute", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    c.Base<System::Attribute>();
    c.Ctor<&System::AttributeUsageAttribute::ctor>();
}

ZALTRO_CLASS_NAMED(System::Runtime::CompilerServices::FixedBufferAttribute, "System.Runtime.CompilerServices",
                   "FixedBufferAttribute", "mscorlib.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Ctor<&System::Runtime::CompilerServices::FixedBufferAttribute::ctor>();
}

// The empty body registers the interface without methods, so a lookup by name finds the type but
// no members listed here.
ZALTRO_INTERFACE(System::Collections::IList, "System.Collections", "IList", "mscorlib.dll") {}
ZALTRO_INTERFACE(System::Collections::IDictionary, "System.Collections", "IDictionary", "mscorlib.dll") {}
