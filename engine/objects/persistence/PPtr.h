#pragma once
// An object reference: in memory the referenced object's instance id (0 for
// none); stored as "m_FileID" (int) and "m_PathID" (SInt64).
#include <string>

#include "engine/objects/Object.h"

template <typename T> class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID id) : m_InstanceID(id) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    // Loads the object when it is not live (main thread only).
    T* operator->() const { return static_cast<T*>(PPtrToObject(m_InstanceID)); }
    operator T*() const { return dynamic_object_cast<T>(PPtrToObject(m_InstanceID)); }
    bool operator==(const PPtr& o) const { return m_InstanceID == o.m_InstanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::s_TypeRecord.className + ">";
        return name.c_str();
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }

private:
    InstanceID m_InstanceID = 0;
};
