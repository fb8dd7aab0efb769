#pragma once
// A small class tree registered next to the object system's own classes:
//   Object -> TestBase (900) -> TestDerived (901) -> TestLeaf (902)
//                            -> TestSibling (903)
//   Object -> TestOther (904)
#include "engine/objects/Object.h"

class TestBase : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(TestBase, Object)
public:
    TestBase(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    void Reset() override { ++resets; }
    void CleanupBeforeDestroy() override;
    int resets = 0;
    static int s_Cleanups;
    static std::vector<int32_t>* s_Order; // records events of destruction when set
};

class TestDerived : public TestBase
{
    ORVEX_DECLARE_OBJECT_CLASS(TestDerived, TestBase)
public:
    using TestBase::TestBase;
};

class TestLeaf : public TestDerived
{
    ORVEX_DECLARE_OBJECT_CLASS(TestLeaf, TestDerived)
public:
    using TestDerived::TestDerived;
};

class TestSibling : public TestBase
{
    ORVEX_DECLARE_OBJECT_CLASS(TestSibling, TestBase)
public:
    using TestBase::TestBase;
};

class TestOther : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(TestOther, Object)
public:
    using Object::Object;
};

// Test files register their own classes (and, through the class initialiser,
// their message handlers) from static initialisers.
struct TestClassRegistrar
{
    explicit TestClassRegistrar(const TypeRegistrationDesc& desc);
};
