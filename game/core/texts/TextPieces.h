#pragma once
// The pieces the screens build their texts from: a literal, an integer in
// decimal, and pieces joined in order.

#include <initializer_list>

#include "System/Number.h"
#include "zaltro/string.h"

namespace TextPieces
{
inline Ref<System::String> Lit(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}
inline Ref<System::String> Dec(int32_t value)
{
    return System::Int32::ToString(value);
}
inline Ref<System::String> Join(std::initializer_list<Ref<System::String>> pieces)
{
    Ref<System::String> out = System::String::Empty();
    for (const Ref<System::String>& p : pieces)
        out = System::String::Concat(out, p);
    return out;
}
} // namespace TextPieces
