#pragma once
// System.Text.Encoding: UTF-8 only, which is all the program writes.

#include "zaltro/array.h"
#include "zaltro/string.h"

namespace System::Text
{
class Encoding : public Object
{
    ZALTRO_DECLARE(Encoding)

    // Malformed input decodes to U+FFFD, as the managed decoder does.
    Ref<zaltro::Array<uint8_t>> GetBytes(Ref<String> s);
    Ref<String> GetString(Ref<zaltro::Array<uint8_t>> bytes);
    Ref<String> GetString(Ref<zaltro::Array<uint8_t>> bytes, int32_t index, int32_t count);

    static Ref<Encoding> get_UTF8();
};
} // namespace System::Text
