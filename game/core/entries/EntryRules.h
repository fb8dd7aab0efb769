#pragma once
// The token rules that the entry list, its rows and the completion of an
// entry share: requirement and reward texts are "@"-separated tokens, each a
// letter followed by a decimal number, and a units requirement matches owned
// units by id and by its condition tokens.

#include "System/Collections/Generic/List.h"
#include "System/DateTime.h"
#include "zaltro/array.h"
#include "zaltro/string.h"

namespace EntryRules
{
using String = System::String;
using TextList = System::Collections::Generic::List<Ref<String>>;
using Tokens = zaltro::Array<Ref<String>>;

// The local date-time that offers are stamped with and count down against
// (tests set a clock of their own).
inline System::DateTime (*clock)() = &System::DateTime::get_Now;

Ref<String> Lit(const char* utf8);
Ref<String> Dec(int32_t value);
// The tokens of a requirement or reward text (empty pieces kept).
Ref<Tokens> Split(Ref<String> text);
// The token's letter; an empty token raises the runtime's index error.
char16_t Letter(const Ref<String>& token);
// The token without its letter as an integer; raises the runtime's format error.
int32_t Number(const Ref<String>& token);
// The same, false for an empty token or a rest that is not a decimal integer.
bool TryNumber(const Ref<String>& token, int32_t& n);
// Whether an owned unit is of the id and meets every condition token from
// index `first` on ("M" v: element 5 = v, "A" v: element 4 >= v, "I" v:
// element 7 >= v; other letters are ignored). A unit whose cells are missing
// or not numbers matches nothing: the save file is outside input.
bool UnitMatches(const Ref<TextList>& unit, int32_t id, const Ref<Tokens>& tokens, int32_t first);
// The number of owned units of the current record that match.
int32_t CountUnits(int32_t id, const Ref<Tokens>& tokens, int32_t first);
} // namespace EntryRules
