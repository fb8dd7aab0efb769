// StringBuilder and the UTF-8 encoding.

#include <algorithm>

#include "System/Collections/Generic/List.h"
#include "System/Exception.h"
#include "System/Text/Encoding.h"
#include "System/Text/StringBuilder.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"

namespace System::Text
{
void StringBuilder::ctor() {}
void StringBuilder::ctor(Ref<String> value)
{
    Append(value);
}

void StringBuilder::Reserve(int64_t n)
{
    int64_t cap = _chars.get() ? _chars.get()->length : 0;
    if (n <= cap)
        return;
    if (n > 0x7FFFFFC7)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Capacity exceeds maximum capacity.");
    int64_t grown = std::max<int64_t>(std::max<int64_t>(16, cap * 2), n);
    grown = std::min<int64_t>(grown, 0x7FFFFFC7);
    auto next = zaltro::Array<char16_t>::New(grown);
    if (_length > 0)
        std::copy_n(_chars.get()->Data(), _length, next->Data());
    _chars = next;
}

void StringBuilder::set_Length(int32_t value)
{
    if (value < 0)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Length cannot be less than zero.");
    Reserve(value);
    if (value > _length)
        std::fill(_chars.get()->Data() + _length, _chars.get()->Data() + value, u'\0');
    _length = value;
}

Ref<StringBuilder> StringBuilder::Append(std::u16string_view units)
{
    Reserve(int64_t(_length) + int64_t(units.size()));
    std::copy(units.begin(), units.end(), _chars.get() ? _chars.get()->Data() + _length : nullptr);
    _length += static_cast<int32_t>(units.size());
    return Ref<StringBuilder>(this);
}
Ref<StringBuilder> StringBuilder::Append(Ref<String> value)
{
    return value.get() ? Append(value.get()->View()) : Ref<StringBuilder>(this);
}
Ref<StringBuilder> StringBuilder::Append(char16_t c)
{
    return Append(std::u16string_view(&c, 1));
}
Ref<StringBuilder> StringBuilder::Append(int32_t value)
{
    std::string s = std::to_string(value);
    return Append(std::u16string(s.begin(), s.end()));
}
Ref<StringBuilder> StringBuilder::AppendLine(Ref<String> value)
{
    Append(value);
    return Append(u'\n');
}
Ref<StringBuilder> StringBuilder::Insert(int32_t index, Ref<String> value)
{
    if (index < 0 || index > _length)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Index was out of range.");
    if (!value.get() || value.get()->length == 0)
        return Ref<StringBuilder>(this);
    int32_t n = value.get()->length;
    Reserve(int64_t(_length) + n);
    char16_t* d = _chars.get()->Data();
    std::move_backward(d + index, d + _length, d + _length + n);
    std::copy_n(value.get()->Chars(), n, d + index);
    _length += n;
    return Ref<StringBuilder>(this);
}
Ref<StringBuilder> StringBuilder::Remove(int32_t start, int32_t count)
{
    if (start < 0 || count < 0 || start > _length - count)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Index was out of range.");
    if (count > 0)
    {
        char16_t* d = _chars.get()->Data();
        std::move(d + start + count, d + _length, d + start);
        _length -= count;
    }
    return Ref<StringBuilder>(this);
}
Ref<StringBuilder> StringBuilder::Clear()
{
    _length = 0;
    return Ref<StringBuilder>(this);
}
Ref<String> StringBuilder::ToString()
{
    if (_length == 0)
        return String::Empty();
    return String::FromUtf16(std::u16string_view(_chars.get()->Data(), static_cast<size_t>(_length)));
}

Ref<zaltro::Array<uint8_t>> Encoding::GetBytes(Ref<String> s)
{
    if (!s.get())
        zaltro::ThrowArgumentNull("s");
    std::string utf8 = s.get()->ToUtf8();
    auto out = zaltro::Array<uint8_t>::New(static_cast<int64_t>(utf8.size()));
    std::copy(utf8.begin(), utf8.end(), out->Data());
    return out;
}
Ref<String> Encoding::GetString(Ref<zaltro::Array<uint8_t>> bytes)
{
    if (!bytes.get())
        zaltro::ThrowArgumentNull("bytes");
    return GetString(bytes, 0, bytes.get()->get_Length());
}
Ref<String> Encoding::GetString(Ref<zaltro::Array<uint8_t>> bytes, int32_t index, int32_t count)
{
    if (!bytes.get())
        zaltro::ThrowArgumentNull("bytes");
    if (index < 0 || count < 0 || index > bytes.get()->get_Length() - count)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Index and count must refer to a location within the buffer.");
    return String::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.get()->Data()) + index, static_cast<size_t>(count)));
}
Ref<Encoding> Encoding::get_UTF8()
{
    static Encoding* const utf8 = []
    {
        Encoding* e = zaltro::AllocRaw<Encoding>();
        zaltro::GCHandleNew(e, true);
        return e;
    }();
    return Ref<Encoding>(utf8);
}
} // namespace System::Text

ZALTRO_CLASS_NAMED(System::Text::StringBuilder, "System.Text", "StringBuilder", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    c.Field("m_ChunkChars", &System::Text::StringBuilder::_chars).Private();
    c.Field("m_ChunkLength", &System::Text::StringBuilder::_length).Private();
    c.Ctor<static_cast<void (System::Text::StringBuilder::*)()>(&System::Text::StringBuilder::ctor)>();
    c.Method<&System::Text::StringBuilder::ToString>("ToString").Virtual();
}
ZALTRO_CLASS_NAMED(System::Text::Encoding, "System.Text", "Encoding", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.StaticMethod<&System::Text::Encoding::get_UTF8>("get_UTF8");
}
