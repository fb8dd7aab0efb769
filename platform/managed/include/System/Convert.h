#pragma once
// System.Convert: Base64 and text of objects.

#include "zaltro/array.h"
#include "zaltro/string.h"

namespace System
{
struct Convert
{
    static Ref<String> ToBase64String(Ref<zaltro::Array<uint8_t>> bytes);
    // White space is ignored; bad characters, a bad length or misplaced
    // padding raise FormatException.
    static Ref<zaltro::Array<uint8_t>> FromBase64String(Ref<String> s);
    // Null and DBNull give "", numbers use the fixed culture, enums their names.
    static Ref<String> ToString(Ref<Object> value);
    static int32_t ToInt32(Ref<Object> value);
};
} // namespace System
