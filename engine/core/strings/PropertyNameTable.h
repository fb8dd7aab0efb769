#pragma once
// Property names as 32-bit ids: the same text always gets the same id, so
// material and animation properties compare by number. Ids start at 1; the
// empty text is 0. Any thread.
#include <cstdint>

int32_t GetPropertyNameId(const char* text);
// The text of an id; empty for 0 or an id never handed out.
const char* GetPropertyNameText(int32_t id);
