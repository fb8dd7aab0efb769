#pragma once
// Reading the cells of a table row: value k of a row is its k-th text; a
// number is parsed as a signed 32-bit decimal where it is read.

#include "System/Collections/Generic/List.h"
#include "System/Number.h"

namespace RowValues
{
using TextList = System::Collections::Generic::List<Ref<System::String>>;

// Value k as an integer; a missing row or cell, or a text that is not a
// decimal integer, raises the runtime's error.
inline int32_t Int(const Ref<TextList>& row, int32_t k)
{
    return System::Int32::Parse((*row)[k]);
}
// Value k as an integer, `empty` when the cell is empty.
inline int32_t IntOr(const Ref<TextList>& row, int32_t k, int32_t empty)
{
    Ref<System::String> text = (*row)[k];
    return System::String::IsNullOrEmpty(text) ? empty : System::Int32::Parse(text);
}
// Value k as it is stored; a missing row or cell raises the runtime's error.
inline Ref<System::String> Text(const Ref<TextList>& row, int32_t k)
{
    return (*row)[k];
}
// Value k, an empty text when the row or the cell is missing.
inline Ref<System::String> TextOr(const Ref<TextList>& row, int32_t k)
{
    if (row == nullptr || k < 0 || k >= row->Count() || (*row)[k] == nullptr)
        return System::String::Empty();
    return (*row)[k];
}
// Value k as an integer; `fallback` when the row or cell is missing or the
// text is not a decimal number.
inline int32_t ParsedOr(const Ref<TextList>& row, int32_t k, int32_t fallback)
{
    if (row == nullptr || k < 0 || k >= row->Count())
        return fallback;
    int32_t v = 0;
    return System::Int32::TryParse((*row)[k], v) ? v : fallback;
}
inline bool IsZeroText(const Ref<System::String>& text)
{
    return System::String::Equals(text, System::String::FromUtf8("0"));
}
} // namespace RowValues
