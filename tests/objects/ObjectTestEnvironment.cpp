#include "tests/objects/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include "engine/objects/MessageDispatcher.h"
#include "tests/support/SerializeTestClasses.h"

ORVEX_DEFINE_OBJECT_CLASS(TestBase, "TestBase", "", 900, false, false)
ORVEX_DEFINE_OBJECT_CLASS(TestDerived, "TestDerived", "", 901, false, false)
ORVEX_DEFINE_OBJECT_CLASS(TestLeaf, "TestLeaf", "", 902, false, true)
ORVEX_DEFINE_OBJECT_CLASS(TestSibling, "TestSibling", "", 903, false, false)
ORVEX_DEFINE_OBJECT_CLASS(TestOther, "TestOther", "", 904, false, false)

int TestBase::s_Cleanups = 0;
std::vector<int32_t>* TestBase::s_Order = nullptr;

void TestBase::CleanupBeforeDestroy()
{
    ++s_Cleanups;
    if (s_Order)
        s_Order->push_back(-100); // marks the clean-up in the recorded order
}

namespace
{
std::vector<TypeRegistrationDesc>& PendingRegistrations()
{
    static std::vector<TypeRegistrationDesc> list;
    return list;
}
} // namespace

TestClassRegistrar::TestClassRegistrar(const TypeRegistrationDesc& desc)
{
    PendingRegistrations().push_back(desc);
}

static void RegisterTestClasses()
{
    for (const TypeRegistrationDesc& d : PendingRegistrations())
        TypeRegistry::RegisterType(d);
}

namespace
{
class ObjectEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        for (TypeRecord* r : {&TestBase::s_TypeRecord, &TestDerived::s_TypeRecord, &TestLeaf::s_TypeRecord,
                              &TestSibling::s_TypeRecord, &TestOther::s_TypeRecord})
            TypeRegistry::RegisterType({r});
        RegisterTestClasses();
        // The persistence tests' classes join the registry here, before the
        // message tables are built over the runtime type indices: registered
        // later (by their fixture), the indices would be rebuilt under tables
        // that still use the old ones, and handlers would reach the wrong
        // classes for the rest of the run.
        RegisterSerializeTestClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new ObjectEnvironment);
} // namespace
