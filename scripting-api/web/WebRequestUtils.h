#pragma once
// OrvexEngineInternal.WebRequestUtils: where a redirect leads. The engine's
// requests call RedirectTo by name when they follow a redirect.

#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngineInternal
{
class WebRequestUtils : public System::Object
{
    ZALTRO_DECLARE(WebRequestUtils)
public:
    // The redirect read relative to the base URL, as an absolute URL.
    static Ref<System::String> RedirectTo(Ref<System::String> baseUri, Ref<System::String> redirectUri);
};
} // namespace OrvexEngineInternal
