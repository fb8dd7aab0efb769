#pragma once
// NamedObject: an object with a stored name ("m_Name").
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"
#include "engine/objects/persistence/TransferDeclarations.h"

class NamedObject : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(NamedObject, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), m_Name(label) {}
    const char* GetName() const override { return m_Name.c_str(); }
    // Stores the name unless it is equal already.
    void SetName(const char* name) override;

private:
    CoreString m_Name;
};
