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
} // namespace RowValues
