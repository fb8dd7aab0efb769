#pragma once
// A GPU buffer (vertex, index or constant data) made by a device; the
// back-end derives its own record. The device that made it deletes it, and
// keeps every live one in its buffer list (GfxDevice::RegisterBuffer).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One link of a circular, doubly linked list. A lone element (and an empty
// list head) points at itself both ways.
class ListElement
{
public:
    ListElement() = default;
    // Copies never share the original's place in a list.
    ListElement(const ListElement&) : ListElement() {}
    ListElement& operator=(const ListElement&) { return *this; }
    ~ListElement() { RemoveFromList(); }

    bool IsInList() const { return m_Next != this; }
    ListElement* GetNext() const { return m_Next; }
    ListElement* GetPrev() const { return m_Prev; }
    // Takes the element out of whatever list holds it.
    void RemoveFromList()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }
    // Links `element` right after this one (at the head when this is a list head).
    void InsertAfter(ListElement& element)
    {
        element.RemoveFromList();
        element.m_Prev = this;
        element.m_Next = m_Next;
        m_Next->m_Prev = &element;
        m_Next = &element;
    }

private:
    ListElement* m_Prev = this;
    ListElement* m_Next = this;
};

class GfxBuffer : public ListElement
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;
    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    uint32_t GetSize() const { return m_Desc.size; }

protected:
    GfxBufferDesc m_Desc;
};
