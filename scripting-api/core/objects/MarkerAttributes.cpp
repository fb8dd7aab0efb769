/*
 * Registers the marker attributes with the runtime as managed classes based on System::Attribute,
 * giving the names, namespaces and assembly they are known by. The attributes do no work
 * themselves: a constructor stores its arguments in fields, or does nothing, and readers take the
 * data from there. The one constructor body defined here turns an enum value into text, so that
 * both kinds of rule end up in the same string field. A field or constructor added in the header
 * needs a matching line in its block here to be registered.
 */
#include "core/objects/MarkerAttributes.h"

#include "System/Convert.h"
#include "zaltro/box.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
void TypeInferenceRuleAttribute::ctor(TypeInferenceRules rule)
{
    // Boxing turns the enum into an object that Convert can take. Storing text rather than the
    // number lets ToString return m_Rule as it stands, whichever constructor ran.
    m_Rule = System::Convert::ToString(zaltro::Box(rule));
}

// The names and numbers are written out by hand and must stay in step with the enum class in the
// header.
ZALTRO_ENUM(TypeInferenceRules, "OrvexEngineInternal", "TypeInferenceRules", "OrvexEngine.CoreModule.dll")
{
    c.Value("TypeReferencedByFirstArgument", 0);
    c.Value("TypeReferencedBySecondArgument", 1);
    c.Value("ArrayOfTypeReferencedByFirstArgument", 2);
    c.Value("TypeOfFirstArgument", 3);
}
} // namespace OrvexEngine

using namespace OrvexEngine;

ZALTRO_CLASS(PreferBinarySerialization, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Ctor<&PreferBinarySerialization::ctor>();
}

ZALTRO_CLASS(SerializeField, "OrvexEngine", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Base<System::Attribute>();
    c.Ctor<&SerializeField::ctor>();
}

ZALTRO_CLASS(ImageEffectOpaque, "OrvexEngine", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Base<System::Attribute>();
    c.Ctor<&ImageEffectOpaque::ctor>();
}

ZALTRO_CLASS(ImageEffectTransformsToLDR, "OrvexEngine", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Base<System::Attribute>();
    c.Ctor<&ImageEffectTransformsToLDR::ctor>();
}

ZALTRO_CLASS(SerializePrivateVariables, "OrvexEngine", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Base<System::Attribute>();
    c.Ctor<&SerializePrivateVariables::ctor>();
}

ZALTRO_CLASS(RequireComponent, "OrvexEngine", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Field("m_Type0", &RequireComponent::m_Type0);
    c.Field("m_Type1", &RequireComponent::m_Type1);
    c.Field("m_Type2", &RequireComponent::m_Type2);
    // The cast picks one overload, since ctor is overloaded and its bare address would be
    // ambiguous. This form sets m_Type0 alone and leaves the other two slots as they were.
    c.Ctor<static_cast<void (RequireComponent::*)(Ref<System::Type>)>(&RequireComponent::ctor)>();
    c.Ctor<static_cast<void (RequireComponent::*)(Ref<System::Type>, Ref<System::Type>)>(&RequireComponent::ctor)>();
}

ZALTRO_CLASS_NAMED(TypeInferenceRuleAttribute, "OrvexEngineInternal", "TypeInferenceRuleAttribute",
                   "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Field("m_Rule", &TypeInferenceRuleAttribute::m_Rule).Private();
    c.Ctor<static_cast<void (TypeInferenceRuleAttribute::*)(Ref<System::String>)>(&TypeInferenceRuleAttribute::ctor)>();
    c.Ctor<static_cast<void (TypeInferenceRuleAttribute::*)(TypeInferenceRules)>(&TypeInferenceRuleAttribute::ctor)>();
    c.Method<&TypeInferenceRuleAttribute::ToString>("ToString").Virtual();
}

ZALTRO_CLASS_NAMED(Serialization::FormerlySerializedAsAttribute, "OrvexEngine.Serialization",
                   "FormerlySerializedAsAttribute", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<System::Attribute>();
    c.Field("m_oldName", &Serialization::FormerlySerializedAsAttribute::m_oldName).Private();
    // The cast selects the managed string overload rather than the one taking const char*.
    c.Ctor<static_cast<void (Serialization::FormerlySerializedAsAttribute::*)(Ref<System::String>)>(
        &Serialization::FormerlySerializedAsAttribute::ctor)>();
    c.Method<&Serialization::FormerlySerializedAsAttribute::get_oldName>("get_oldName");
}
