#pragma once
// Attributes that mark script classes and fields for the engine: they carry
// data only, read through reflection by the serializer and the component
// rules.

#include <cstdint>

#include "System/Type.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class PreferBinarySerialization : public System::Attribute
{
    ZALTRO_DECLARE(PreferBinarySerialization)
public:
    void ctor() {}
};

class SerializeField : public System::Attribute
{
    ZALTRO_DECLARE(SerializeField)
public:
    void ctor() {}
};

// On a class: its private fields are serialized as if each were marked
// SerializeField.
class SerializePrivateVariables : public System::Attribute
{
    ZALTRO_DECLARE(SerializePrivateVariables)
public:
    void ctor() {}
};

// On a behaviour's OnRenderImage: the effect runs after the opaque geometry,
// not at the end of the camera.
class ImageEffectOpaque : public System::Attribute
{
    ZALTRO_DECLARE(ImageEffectOpaque)
public:
    void ctor() {}
};

// On a behaviour's OnRenderImage: the effect's output is low dynamic range,
// so the effects after it get LDR temporaries.
class ImageEffectTransformsToLDR : public System::Attribute
{
    ZALTRO_DECLARE(ImageEffectTransformsToLDR)
public:
    void ctor() {}
};

// Components that must sit beside the marked behaviour; unused slots are null.
class RequireComponent : public System::Attribute
{
    ZALTRO_DECLARE(RequireComponent)
public:
    Ref<System::Type> m_Type0;
    Ref<System::Type> m_Type1;
    Ref<System::Type> m_Type2;

    void ctor(Ref<System::Type> requiredComponent) { m_Type0 = requiredComponent; }
    void ctor(Ref<System::Type> requiredComponent, Ref<System::Type> requiredComponent2)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
    }
    void ctor(Ref<System::Type> requiredComponent, Ref<System::Type> requiredComponent2,
              Ref<System::Type> requiredComponent3)
    {
        m_Type0 = requiredComponent;
        m_Type1 = requiredComponent2;
        m_Type2 = requiredComponent3;
    }
    // By class record, so script classes can declare the attribute with
    // their records at start-up, before any type object exists.
    void ctor(zaltro::Class* a, zaltro::Class* b = nullptr, zaltro::Class* c = nullptr)
    {
        m_Type0 = a ? System::Type::GetTypeFromClass(a) : nullptr;
        m_Type1 = b ? System::Type::GetTypeFromClass(b) : nullptr;
        m_Type2 = c ? System::Type::GetTypeFromClass(c) : nullptr;
    }
};

enum class TypeInferenceRules : int32_t
{
    TypeReferencedByFirstArgument = 0,
    TypeReferencedBySecondArgument = 1,
    ArrayOfTypeReferencedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};
ZALTRO_DECLARE_ENUM(TypeInferenceRules)

// How a generic-looking API call's result type follows from its arguments.
class TypeInferenceRuleAttribute : public System::Attribute
{
    ZALTRO_DECLARE(TypeInferenceRuleAttribute)
public:
    Ref<System::String> m_Rule;

    void ctor(Ref<System::String> rule) { m_Rule = rule; }
    void ctor(TypeInferenceRules rule);
    Ref<System::String> ToString() override { return m_Rule; }
};
} // namespace OrvexEngine

namespace OrvexEngine::Serialization
{
// The name a serialized field was stored under before it was renamed.
class FormerlySerializedAsAttribute : public System::Attribute
{
    ZALTRO_DECLARE(FormerlySerializedAsAttribute)
public:
    Ref<System::String> m_oldName;

    void ctor(Ref<System::String> oldName) { m_oldName = oldName; }
    // The form class records use: the attribute is made when first asked for.
    void ctor(const char* oldName) { m_oldName = System::String::FromUtf8(oldName); }
    Ref<System::String> get_oldName() { return m_oldName; }
};
} // namespace OrvexEngine::Serialization
