#pragma once
// System.Text.StringBuilder: a growable buffer of UTF-16 units.

#include "zaltro/array.h"
#include "zaltro/string.h"

namespace System::Text
{
class StringBuilder final : public Object
{
    ZALTRO_DECLARE(StringBuilder)

    Ref<zaltro::Array<char16_t>> _chars;
    int32_t _length;

    void ctor();
    void ctor(Ref<String> value);
    int32_t get_Length() const { return _length; }
    void set_Length(int32_t value);
    Ref<StringBuilder> Append(Ref<String> value);
    Ref<StringBuilder> Append(char16_t c);
    Ref<StringBuilder> Append(int32_t value);
    Ref<StringBuilder> Append(std::u16string_view units);
    Ref<StringBuilder> AppendLine(Ref<String> value);
    Ref<StringBuilder> Insert(int32_t index, Ref<String> value);
    Ref<StringBuilder> Remove(int32_t start, int32_t count);
    Ref<StringBuilder> Clear();
    Ref<String> ToString() override;

private:
    void Reserve(int64_t n);
};
} // namespace System::Text
