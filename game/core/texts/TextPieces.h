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
// A piece's value range, low and high joined by the separator; a range whose
// ends meet reads as its one value ("0", not "0 - 0": a botched job's piece
// strikes or guards for one value only).
inline Ref<System::String> ValueRange(int32_t low, int32_t high, const char* separator)
{
    if (low == high)
        return Dec(low);
    return Join({Dec(low), Lit(separator), Dec(high)});
}
// A value line coloured by an element: English and German name the element
// before the value ("Ember Strike value"), French and Spanish after it
// ("Valeur de frappe (Braise)"), where the English order reads as a
// mistake.
inline Ref<System::String> ElementValueLabel(const Ref<System::String>& element, const Ref<System::String>& label,
                                             int32_t language)
{
    if (language == 1 || language == 3)
        return Join({label, Lit(" ("), element, Lit(")")});
    return Join({element, Lit(" "), label});
}
} // namespace TextPieces
