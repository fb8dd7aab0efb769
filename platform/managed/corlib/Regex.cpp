// Regex.Split over the standard library's ECMAScript engine.

// g++ 12 with the sanitizers reports a std::function member inside <regex> as
// possibly uninitialised; the warning is in the library's code, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>
#include <string>
#include <vector>

#include "System/Exception.h"
#include "System/Text/Regex.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace System::Text::RegularExpressions
{
// Works on UTF-8 copies of both arguments, so the positions below are byte offsets into text.
// Splitting "a-b" on "(-)" gives "a", "-", "b", because captured groups are kept between the
// pieces.
Ref<zaltro::Array<Ref<String>>> Regex::Split(Ref<String> input, Ref<String> pattern)
{
    if (!input.get())
        zaltro::ThrowArgumentNull("input");
    if (!pattern.get())
        zaltro::ThrowArgumentNull("pattern");
    // Declared outside the try block because the matching loop needs it after compilation has
    // succeeded.
    std::regex re;
    try
    {
        re = std::regex(pattern.get()->ToUtf8(), std::regex::ECMAScript);
    }
    catch (const std::regex_error& e)
    {
        zaltro::Throw<ArgumentException>(zaltro::Utf8ToUtf16(std::string("Invalid pattern: ") + e.what()));
    }
    // The iterator and its matches point into text and re, so both must stay alive and unchanged
    // until the loop ends.
    std::string text = input.get()->ToUtf8();
    std::vector<std::string> pieces;
    size_t from = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        // An empty match inside the text does split: "abc" on an empty pattern gives "a", "b",
        // "c".
        if (m.length(0) == 0 && (m.position(0) == 0 || size_t(m.position(0)) == text.size()))
            continue; // empty matches at the ends split nothing
        pieces.push_back(text.substr(from, size_t(m.position(0)) - from));
        // Group 0 is the whole match, so captures start at 1. A group that took no part adds no
        // piece.
        for (size_t g = 1; g < m.size(); ++g)
            if (m[g].matched)
                pieces.push_back(m[g].str());
        from = size_t(m.position(0) + m.length(0));
    }
    // The tail is added even when empty, so the result has at least one element; without a match
    // it is the whole input.
    pieces.push_back(text.substr(from));
    auto out = zaltro::Array<Ref<String>>::New(static_cast<int64_t>(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i)
        out->Data()[i] = String::FromUtf8(pieces[i]);
    return out;
}
} // namespace System::Text::RegularExpressions

ZALTRO_CLASS_NAMED(System::Text::RegularExpressions::Regex, "System.Text.RegularExpressions", "Regex", "System.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.StaticMethod<&System::Text::RegularExpressions::Regex::Split>("Split");
}
