#pragma once
// SharedNameString: an immutable name shared between owners. A name that is in
// the builtin string table points there (no memory); any other name lives in one
// reference-counted block under the label it was set with. Copies share the
// block; the last owner frees it.
#include <cstddef>

#include "engine/core/memory/MemoryLabel.h"

class SharedNameString
{
public:
    SharedNameString();
    SharedNameString(const SharedNameString& other);
    SharedNameString& operator=(const SharedNameString& other);
    ~SharedNameString();

    void SetFromCString(const char* text, MemoryLabel label = kMemString);
    // Shares the other's text (one more reference).
    void Assign(const SharedNameString& other);

    const char* c_str() const { return m_text; }
    size_t length() const;
    bool empty() const { return m_text[0] == '\0'; }
    bool IsBuiltin() const;
    // Owners of a counted block; 0 for builtin texts.
    int GetRefCount() const;

    friend bool operator==(const SharedNameString& a, const SharedNameString& b);
    friend bool operator!=(const SharedNameString& a, const SharedNameString& b) { return !(a == b); }

private:
    void Release();
    const char* m_text;
};
