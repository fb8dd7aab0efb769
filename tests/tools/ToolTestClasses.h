#pragma once
// Small stored classes for the data-tool tests:
//   ToolGolden (971): one int, for byte-exact fixtures
//   ToolThing (972): a name, numbers and a reference
//   ToolNoForm (973): registered but without a transfer routine
//   TimeManager (5): a stand-in global manager, so the manager table has a
//   class with a stored form to walk
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/TransferMacros.h"

class ToolGolden : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(ToolGolden, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    ToolGolden(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
    int32_t m_Value = 0;
};

class ToolThing : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(ToolThing, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    ToolThing(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    void Reset() override { m_Count = 7; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Other, "m_Other");
        transfer.Transfer(m_On, "m_On");
        transfer.Align();
    }
    CoreString m_Name;
    int32_t m_Count = 0;
    dynamic_array<int32_t> m_Values;
    PPtr<Object> m_Other;
    bool m_On = false;
};

class ToolNoForm : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(ToolNoForm, Object)
public:
    ToolNoForm(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
};

class TimeManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void Reset() override { m_FixedTimestep = 0.02f; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FixedTimestep, "Fixed Timestep");
    }
    float m_FixedTimestep = 0;
};

void RegisterToolTestClasses();
