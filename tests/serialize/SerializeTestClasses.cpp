/*
 * Gives three test classes their type records and stored layouts, and registers them for the
 * tests. The order of calls in a Transfer is the order of the fields in the data, and the derived
 * class puts the base's fields before its own. RegisterSerializeTestClasses does its work on the
 * first call only.
 */
#include "tests/serialize/SerializeTestClasses.h"

#include "engine/objects/TypeRegistry.h"
#include "engine/serialize/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(SerTestBase, "SerTestBase", "", 950, false, false)
ORVEX_DEFINE_OBJECT_CLASS(SerTestDerived, "SerTestDerived", "", 951, false, false)
ORVEX_DEFINE_OBJECT_CLASS(SerTestEmpty, "SerTestEmpty", "", 952, false, false)

template <class TransferFunction>
void SerTestBase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Small, "m_Small");
    // Pads the one byte of m_Small with three more, so m_Count starts at byte 4 and the count of
    // m_Name at byte 8.
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Target, "m_Target");
    // The flag is raised here but never cleared, so each check needs a fresh object.
    if (transfer.IsStoredVersion(1))
        m_SawVersionOne = true;
}

template <class TransferFunction>
void SerTestDerived::Transfer(TransferFunction& transfer)
{
    SerTestBase::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Items, "m_Items");
    transfer.Transfer(m_Tint, "m_Tint");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
}

ORVEX_IMPLEMENT_TRANSFERS(SerTestBase)
ORVEX_IMPLEMENT_TRANSFERS(SerTestDerived)
ORVEX_IMPLEMENT_TRANSFERS(SerTestEmpty)

void RegisterSerializeTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAllNativeClasses();
    for (TypeRecord* r : {&SerTestBase::s_TypeRecord, &SerTestDerived::s_TypeRecord, &SerTestEmpty::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    TypeRegistry::BuildRuntimeTypeIndices();
    ConverterRegistry::RegisterBuiltinConverters();
}
