#pragma once
// System.Text.RegularExpressions.Regex: splitting only, over the ECMAScript
// grammar applied to the UTF-8 text.

#include "zaltro/array.h"
#include "zaltro/string.h"

namespace System::Text::RegularExpressions
{
class Regex final : public Object
{
    ZALTRO_DECLARE(Regex)

    // Raises ArgumentException for a malformed pattern. Captured groups of the
    // pattern are returned between the pieces, as the managed Split does.
    static Ref<zaltro::Array<Ref<String>>> Split(Ref<String> input, Ref<String> pattern);
};
} // namespace System::Text::RegularExpressions
