#pragma once
// OrvexEngineInternal.WebRequestUtils: how a script's URL is completed before
// a request takes it, and where a redirect leads. The engine's requests call
// RedirectTo by name when they follow a redirect.

#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngineInternal
{
class WebRequestUtils : public System::Object
{
    ZALTRO_DECLARE(WebRequestUtils)
public:
    // URLs a request resolves against when a script gives a relative one.
    static constexpr const char* kLocalBaseUrl = "http://localhost/";
    // URLs that reach the request untouched (their payload is not a path and
    // may be large).
    static constexpr const char* kExemptPrefix = "data:";

    // The URL a request takes for `targetUrl`: scheme-relative, host-relative
    // and bare-domain forms completed from the base, other relative forms
    // resolved against it; local files as text (decoded when escaped), other
    // URLs in their canonical escaped form. A URL that cannot be read raises
    // the format exception.
    static Ref<System::String> CompleteUrl(Ref<System::String> targetUrl, Ref<System::String> localBaseUrl);
    // The redirect read relative to the base URL, as an absolute URL.
    static Ref<System::String> RedirectTo(Ref<System::String> baseUri, Ref<System::String> redirectUri);
};
} // namespace OrvexEngineInternal
