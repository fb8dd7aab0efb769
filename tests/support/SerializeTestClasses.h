#pragma once
// A small stored class tree for the transfer tests:
//   Object -> SerTestBase (950) -> SerTestDerived (951)
//   Object -> SerTestEmpty (952)  (no fields of its own)
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/TransferFlags.h"
#include "engine/transfer/TransferMacros.h"
#include <string>
#include <vector>

struct SerTestItem
{
    CoreString label;
    int16_t weight = 0;
    static const char* GetTypeString() { return "SerTestItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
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
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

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
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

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
    template <class TransferFunction> void Transfer(TransferFunction& transfer) {}
};

// Stand-ins for the classes the awake order knows (texture, material and
// behaviour under their class ids; game object and transform placed in their
// buckets through the scripting bridge's explicit-bucket hook, since the real
// classes are registered); each records its awakening.
class PMRecorder : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(PMRecorder, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Object::Object;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int32_t m_Value = 0;
    static std::vector<std::string> s_Awakened; // "<class>:<mode>"
};
#define PM_STAND_IN(Name)                                                                                              \
    class Name : public PMRecorder                                                                                     \
    {                                                                                                                  \
        ORVEX_DECLARE_OBJECT_CLASS(Name, PMRecorder)                                                                   \
    public:                                                                                                            \
        using PMRecorder::PMRecorder;                                                                                  \
    };
PM_STAND_IN(PMGameObject)
PM_STAND_IN(PMTransform)
PM_STAND_IN(PMTexture)
PM_STAND_IN(PMMaterial)
PM_STAND_IN(PMBehaviour)

// Dereferences its reference while it is being read (nested loads are refused).
class PMNested : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(PMNested, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Object::Object;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PPtr<Object> m_Other;
    Object* m_Seen = reinterpret_cast<Object*>(1);
};

// Reference holders for the remap walk and cloning:
//   NamedObject -> RemapProbe (965): references with and without FollowReference
//   Behaviour -> CloneProbe (966): references, and a record of its awakenings
//   Object -> CloneLopsided (967): reads back fewer bytes than it writes
struct RefHolder
{
    PPtr<Object> inner;
    int32_t weight = 0;
    static const char* GetTypeString() { return "RefHolder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner", kFollowReference);
        transfer.Transfer(weight, "weight");
    }
};

class RemapProbe : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(RemapProbe, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    using NamedObject::NamedObject;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PPtr<Object> m_Followed;             // 0x40
    PPtr<Object> m_Plain;                // 0
    RefHolder m_Holder;                  // 0x1 around an inner 0x40
    dynamic_array<PPtr<Object>> m_Array; // 0x40 around the elements
    int32_t m_Value = 0;
};

class CloneProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CloneProbe, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Behaviour::Behaviour;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void WillDestroyGameObject() override;

    PPtr<Object> m_Target;
    dynamic_array<PPtr<Object>> m_List;
    RefHolder m_Holder;
    int32_t m_Value = 0;

    // What each awakening saw.
    struct Awakening
    {
        std::string gameObject;
        int32_t mode;
        bool active;
        std::string parent;
        Vector3f position;
        bool added;
    };
    static std::vector<Awakening> s_Awakened;
    // When set, a probe whose game object is being destroyed tries to clone it.
    static bool s_CloneWhenDestroyed;
    static std::vector<Object*> s_ClonesMadeWhileDestroyed;
};

class CloneLopsided : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(CloneLopsided, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Object::Object;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    int32_t m_A = 0;
    int32_t m_B = 0;
};

// Registers the classes above once (tests call it from their set-up).
void RegisterSerializeTestClasses();
