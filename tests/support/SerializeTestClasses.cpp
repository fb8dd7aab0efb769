/*
 * Defines how the test classes are stored and what they note down while they are loaded, cloned
 * and awakened. Each Transfer template names the fields in stored order, and the same body serves
 * reading and writing, depending on the transfer type. The awake and destroy hooks append to
 * static lists that nothing here clears, so entries add up across tests. The classes have to be
 * registered through the function at the end before the type registry knows them.
 */
#include "tests/support/SerializeTestClasses.h"

#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/CloneObject.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(SerTestBase, "SerTestBase", "", 950, false, false)
ORVEX_DEFINE_OBJECT_CLASS(SerTestDerived, "SerTestDerived", "", 951, false, false)
ORVEX_DEFINE_OBJECT_CLASS(SerTestEmpty, "SerTestEmpty", "", 952, false, false)

template <class TransferFunction> void SerTestBase::Transfer(TransferFunction& transfer)
{
    // Declares the current layout as version 2, which lets the check at the end recognise data
    // stored as version 1.
    transfer.SetVersion(2);
    transfer.Transfer(m_Small, "m_Small");
    // Aligns after the single byte of m_Small, before the four-byte count. Reader and writer run
    // this same step, so moving it changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Target, "m_Target");
    // The flag is set but never reset, so an object that once read version 1 data keeps it through
    // later reads.
    if (transfer.IsStoredVersion(1))
        m_SawVersionOne = true;
}

template <class TransferFunction> void SerTestDerived::Transfer(TransferFunction& transfer)
{
    // The base fields go first, so the stored form of a derived object begins with that of
    // SerTestBase.
    SerTestBase::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Items, "m_Items");
    transfer.Transfer(m_Tint, "m_Tint");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
}

ORVEX_DEFINE_OBJECT_CLASS(PMRecorder, "PMRecorder", "", 960, false, false)
ORVEX_DEFINE_OBJECT_CLASS(PMGameObject, "PMGameObject", "", 962, false, false)
ORVEX_DEFINE_OBJECT_CLASS(PMTransform, "PMTransform", "", 963, false, false)
ORVEX_DEFINE_OBJECT_CLASS(PMTexture, "PMTexture", "", kClassID_Texture, false, false)
ORVEX_DEFINE_OBJECT_CLASS(PMMaterial, "PMMaterial", "", kClassID_Material, false, false)
ORVEX_DEFINE_OBJECT_CLASS(PMBehaviour, "PMBehaviour", "", kClassID_NovaBehaviour, false, false)
ORVEX_DEFINE_OBJECT_CLASS(PMNested, "PMNested", "", 961, false, false)

std::vector<std::string> PMRecorder::s_Awakened;
void PMRecorder::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    s_Awakened.push_back(std::string(GetTypeRecord()->className) + ":" + std::to_string(mode));
}

template <class TransferFunction> void PMNested::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Other, "m_Other");
    // The lookup is compiled only for reading transfers. m_Seen starts as the address 1, so a
    // lookup that returned null can be told from one that never ran.
    if constexpr (TransferFunction::kIsReading)
        m_Seen = PPtrToObject(m_Other.GetInstanceID());
}

ORVEX_IMPLEMENT_TRANSFERS(PMRecorder)
ORVEX_IMPLEMENT_TRANSFERS(PMNested)
ORVEX_IMPLEMENT_TRANSFERS(SerTestBase)
ORVEX_IMPLEMENT_TRANSFERS(SerTestDerived)
ORVEX_IMPLEMENT_TRANSFERS(SerTestEmpty)

ORVEX_DEFINE_OBJECT_CLASS(RemapProbe, "RemapProbe", "", 965, false, false)
ORVEX_DEFINE_OBJECT_CLASS(CloneProbe, "CloneProbe", "", 966, false, false)
ORVEX_DEFINE_OBJECT_CLASS(CloneLopsided, "CloneLopsided", "", 967, false, false)

template <class TransferFunction> void RemapProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The references differ in their flags: followed, plain, nested in a holder with another flag,
    // and in an array that carries the flag itself. The field that changed then shows which rule a
    // walk applied.
    transfer.Transfer(m_Followed, "m_Followed", kFollowReference);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Holder, "m_Holder", kHideInEditorMask);
    transfer.Transfer(m_Array, "m_Array", kFollowReference);
    transfer.Transfer(m_Value, "m_Value");
}

template <class TransferFunction> void CloneProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_List, "m_List", kFollowReference);
    transfer.Transfer(m_Holder, "m_Holder", kHideInEditorMask);
    transfer.Transfer(m_Value, "m_Value");
}

std::vector<CloneProbe::Awakening> CloneProbe::s_Awakened;
bool CloneProbe::s_CloneWhenDestroyed = false;
std::vector<Object*> CloneProbe::s_ClonesMadeWhileDestroyed;

void CloneProbe::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The base awakens first, so the entry below records the state it leaves behind, including
    // whether the probe has been added to its manager.
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    Transform* t = go ? go->GetTransformPtr() : nullptr;
    Transform* parent = t ? t->GetParent() : nullptr;
    // Every link may be missing: without a game object the entry has empty names, inactive state
    // and a zero position, and a root object has an empty parent name.
    s_Awakened.push_back({go ? go->GetName() : "", mode, go && go->IsActive(),
                          parent && parent->GetGameObjectPtr() ? parent->GetGameObjectPtr()->GetName() : "",
                          t ? t->GetPosition() : Vector3f(0, 0, 0), IsAddedToManager()});
}

void CloneProbe::WillDestroyGameObject()
{
    // The switch is off by default, so ordinary destruction clones nothing. The result is stored
    // as returned, with no null test, so readers of the list must check it.
    if (s_CloneWhenDestroyed)
        s_ClonesMadeWhileDestroyed.push_back(InstantiateObject(GetGameObjectPtr()));
}

template <class TransferFunction> void CloneLopsided::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_A, "m_A");
    // Writing emits two 32-bit values but reading takes only the first. With m_A 1 and m_B 2
    // stored, a fresh object reads 1 and keeps its default 0 in m_B, leaving four bytes unread.
    if constexpr (!TransferFunction::kIsReading)
        transfer.Transfer(m_B, "m_B");
}

ORVEX_IMPLEMENT_TRANSFERS(RemapProbe)
ORVEX_IMPLEMENT_TRANSFERS(CloneProbe)
ORVEX_IMPLEMENT_TRANSFERS(CloneLopsided)

void RegisterSerializeTestClasses()
{
    static bool done = false;
    if (done)
        return;
    // Later calls return at once, so each set-up can call this without registering a class twice.
    done = true;
    RegisterAllNativeClasses();
    for (TypeRecord* r :
         {&SerTestBase::s_TypeRecord, &SerTestDerived::s_TypeRecord, &SerTestEmpty::s_TypeRecord,
          &PMRecorder::s_TypeRecord, &PMGameObject::s_TypeRecord, &PMTransform::s_TypeRecord, &PMTexture::s_TypeRecord,
          &PMMaterial::s_TypeRecord, &PMBehaviour::s_TypeRecord, &PMNested::s_TypeRecord, &RemapProbe::s_TypeRecord,
          &CloneProbe::s_TypeRecord, &CloneLopsided::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    // The indices are built after the loop so that they take in the test classes as well as the
    // native ones.
    TypeRegistry::BuildRuntimeTypeIndices();
    ConverterRegistry::RegisterBuiltinConverters();
}
