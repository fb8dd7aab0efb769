/*
 * Turns request error codes into fixed English texts, and the platform's URL loading errors into
 * request error codes. The two steps chain: platform error -1001 maps to the timeout code 14,
 * whose text is "Request timeout". Both are plain lookups without state, so they can be called
 * from any thread.
 */
#include "engine/web/WebRequestErrors.h"

namespace
{
// Indexed by code minus 2, so the order must follow the WebRequestError enum. Inserting a text in
// the middle would shift every later message; a new code needs its text, the array size and the
// range check below changed together.
const char* const kErrorTexts[37] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
} // namespace

// The returned text is static and must not be freed. Code 2 reads entry 0 and code 38 reads entry
// 36, the last one.
const char* GetWebRequestErrorText(int32_t code)
{
    if (code < 2 || code > 38)
        return nullptr;
    return kErrorTexts[code - 2];
}

// Many platform codes fold into one request error, so the original cannot be recovered from the
// result.
int32_t MapPlatformWebError(int32_t platformCode)
{
    switch (platformCode)
    {
    case -999:
        return kWebErrorAborted;
    case -1001:
    case -72007:
        return kWebErrorTimeout;
    case -1003:
        return kWebErrorCannotResolveHost;
    case -1004:
        return kWebErrorCannotConnectToHost;
    case -1007:
        return kWebErrorTooManyRedirects;
    case -1009:
        return kWebErrorNoInternetConnection;
    case -1010:
        return kWebErrorInvalidRedirect;
    case -1015:
    case -1016:
        return kWebErrorUnrecognizedContentEncoding;
    case -1102:
        return kWebErrorReadError;
    case -1200:
        return kWebErrorSSLCannotConnect;
    case -1201:
    case -1202:
    case -1203:
    case -1204:
    case -1205:
    case -1206:
        return kWebErrorSSLCertificateError;
    case -3003:
        return kWebErrorWriteError;
    case 122:
        return kWebErrorLoginFailed;
    case 300:
        return kWebErrorSSLNotSupported;
    case 303:
        return kWebErrorHeaderNameContainsInvalidCharacters;
    case 305:
        return kWebErrorMalformattedUrl;
    case 306:
        return kWebErrorCannotResolveProxy;
    // Unlisted codes, 0 included, become the unknown error, so this never reports success.
    default:
        return kWebErrorUnknown;
    }
}
