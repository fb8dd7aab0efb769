#pragma once
// A small stored class tree for the transfer tests:
//   Object -> SerTestBase (950) -> SerTestDerived (951)
//   Object -> SerTestEmpty (952)  (no fields of its own)
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/Object.h"
#include "engine/serialize/PPtr.h"
#include "engine/serialize/TransferMacros.h"

struct SerTestItem
{
    CoreString label;
    int16_t weight = 0;
    static const char* GetTypeString() { return "SerTestItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(weight, "weight");
        transfer.Align();
    }
};

class SerTestBase : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(SerTestBase, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    SerTestBase(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    uint8_t m_Small = 0;
    int32_t m_Count = 0;
    CoreString m_Name;
    dynamic_array<int32_t> m_Values;
    Vector3f m_Position;
    PPtr<Object> m_Target;
    bool m_SawVersionOne = false; // set when the stored data says version 1
};

class SerTestDerived : public SerTestBase
{
    ORVEX_DECLARE_OBJECT_CLASS(SerTestDerived, SerTestBase)
    ORVEX_DECLARE_TRANSFERS()
public:
    using SerTestBase::SerTestBase;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_Speed = 0;
    std::vector<SerTestItem> m_Items;
    ColorRGBA32 m_Tint;
    bool m_Flag = false;
};

class SerTestEmpty : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(SerTestEmpty, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Object::Object;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer) {}
};

// Registers the classes above once (tests call it from their set-up).
void RegisterSerializeTestClasses();
