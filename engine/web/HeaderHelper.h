#pragma once
// Header maps of web requests: an ordered array of (name, value) pairs, looked
// up by name with ASCII case folding (first match wins). Small enough that a
// linear search beats any hashing. Also the validated setter scripts go
// through and the reader of the header text the platform hands back.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"

struct WebRequestHeader
{
    CoreString name;
    CoreString value;
};

class HeaderHelper
{
public:
    HeaderHelper();

    // Null when no header has the name.
    const CoreString* GetHeader(const char* name) const;
    // An existing name: replace overwrites its value, otherwise "," and the new
    // value are appended. A new name is appended at the end.
    void SetHeader(const char* name, const char* value, bool replace);
    // Checks the name and value and refuses the headers the system sets
    // itself; answers a web request error (0, 32, 33 or 34).
    int32_t SetRequestHeader(const char* name, const char* value, bool replace);
    void Clear() { m_Headers.clear_dealloc(); }

    size_t GetCount() const { return m_Headers.size(); }
    const WebRequestHeader& GetAt(size_t index) const { return m_Headers[index]; }

    // Adds the lines "Name: value" of a response header text; repeated names
    // collect their values joined by ",".
    void ParseHeaderText(const char* text, size_t length);

    static bool IsValidHeaderName(const char* name);
    static bool IsValidHeaderValue(const char* value, bool allowComments);
    static bool IsSystemHeader(const char* name);

private:
    dynamic_array<WebRequestHeader> m_Headers;
};
