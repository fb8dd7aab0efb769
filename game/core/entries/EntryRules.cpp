/*
 * Cuts "@"-separated requirement texts into tokens and tests owned units against them. Letter and
 * Number read a token strictly, while TryNumber and Cell report unreadable input as false.
 * UnitMatches builds its verdict on those lenient readers, and CountUnits applies it to each row
 * of the current save record.
 */
#include "game/core/entries/EntryRules.h"

#include "System/Number.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"

namespace EntryRules
{
Ref<String> Lit(const char* utf8)
{
    return String::FromUtf8(utf8);
}

Ref<String> Dec(int32_t value)
{
    return System::Int32::ToString(value);
}

Ref<Tokens> Split(Ref<String> text)
{
    auto separators = zaltro::Array<char16_t>::New(1);
    (*separators)[0] = u'@';
    return text->Split(separators);
}

char16_t Letter(const Ref<String>& token)
{
    return (*token)[0];
}

int32_t Number(const Ref<String>& token)
{
    return System::Int32::Parse(token->Substring(1));
}

bool TryNumber(const Ref<String>& token, int32_t& n)
{
    // The length test keeps Substring(1) in range. A lone "M" passes it, leaves an empty rest and
    // then fails in TryParse.
    return token.get() && token->get_Length() >= 1 && System::Int32::TryParse(token->Substring(1), n);
}

namespace
{
bool Cell(const Ref<TextList>& unit, int32_t k, int32_t& v)
{
    return k < unit->Count() && (*unit)[k].get() && System::Int32::TryParse((*unit)[k], v);
}
} // namespace

bool UnitMatches(const Ref<TextList>& unit, int32_t id, const Ref<Tokens>& tokens, int32_t first)
{
    int32_t own = 0;
    if (!unit.get() || !Cell(unit, 0, own) || own != id)
        return false;
    // With null tokens, or `first` past the end, the id is the sole condition.
    for (int32_t t = first; tokens.get() && t < tokens->get_Length(); ++t)
    {
        const Ref<String>& token = (*tokens)[t];
        if (!token.get() || token->get_Length() == 0)
            continue;
        const char16_t letter = Letter(token);
        if (letter != u'M' && letter != u'A' && letter != u'I')
            continue;
        int32_t n = 0, v = 0;
        // An unreadable number in a condition token rejects the unit; the condition is not
        // skipped.
        if (!TryNumber(token, n))
            return false;
        const int32_t k = letter == u'M' ? 5 : letter == u'A' ? 4 : 7;
        if (!Cell(unit, k, v))
            return false;
        // "M3" needs cell 5 to be exactly 3, while "A10" accepts 10 or 12 in cell 4 and rejects 9.
        if (letter == u'M' ? v != n : v < n)
            return false;
    }
    return true;
}

int32_t CountUnits(int32_t id, const Ref<Tokens>& tokens, int32_t first)
{
    auto units = SaveTables::EntryRows(GameState::saveSlot->record);
    int32_t count = 0;
    for (int32_t i = 0; i < units->Count(); ++i)
        if (UnitMatches((*units)[i], id, tokens, first))
            ++count;
    return count;
}
} // namespace EntryRules
