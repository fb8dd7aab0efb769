/*
 * Wraps one web request in an object that a coroutine can yield on. Each constructor builds the
 * request and sends it at once, so body and headers have to be complete before Send. Results are
 * then read by polling m_Request: get_keepWaiting reports progress, and the text and texture
 * getters first go through WaitForLocalCompletion, which blocks for local files and logs an error
 * for other unfinished downloads.
 */
#include "web/WWW.h"

#include <string>

#include "core/app/Debug.h"

namespace OrvexEngine
{
namespace
{
Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

struct Phrase
{
    int64_t code;
    const char* text;
};
// Searched by equality from the start, so the order does not matter and gaps are allowed. A code
// without an entry yields an empty phrase.
constexpr Phrase kPhrases[] = {
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};
} // namespace

void WWW::ctor(Ref<System::String> url)
{
    CustomYieldInstruction::ctor();
    m_Request = Networking::OrvexWebRequest::CreateGet(url);
    // The returned operation is dropped; completion is read from m_Request itself.
    m_Request->Send();
}

void WWW::ctor(Ref<System::String> url, Ref<WebForm> form)
{
    CustomYieldInstruction::ctor();
    m_Request = Networking::OrvexWebRequest::CreatePost(url, form);
    m_Request->Send();
}

void WWW::ctor(Ref<System::String> url, Ref<ByteArray> postData)
{
    CustomYieldInstruction::ctor();
    m_Request = zaltro::New<Networking::OrvexWebRequest>(url, S("POST"));
    auto upload = zaltro::New<Networking::UploadHandlerRaw>(postData);
    // Marks the bytes as form data, since a bare array brings no content type of its own.
    upload->set_contentType(S("application/x-www-form-urlencoded"));
    m_Request->set_uploadHandler(Ref<Networking::UploadHandler>(upload));
    m_Request->set_downloadHandler(Ref<Networking::DownloadHandler>(zaltro::New<Networking::DownloadHandlerBuffer>()));
    m_Request->Send();
}

void WWW::ctor(Ref<System::String> url, Ref<ByteArray> postData, Ref<StringMap> headers)
{
    CustomYieldInstruction::ctor();
    // Only a null body selects GET; an empty array still sends a POST.
    m_Request = zaltro::New<Networking::OrvexWebRequest>(url, S(postData.get() ? "POST" : "GET"));
    auto upload = zaltro::New<Networking::UploadHandlerRaw>(postData);
    upload->set_contentType(S("application/x-www-form-urlencoded"));
    m_Request->set_uploadHandler(Ref<Networking::UploadHandler>(upload));
    m_Request->set_downloadHandler(Ref<Networking::DownloadHandler>(zaltro::New<Networking::DownloadHandlerBuffer>()));
    // A missing dictionary raises the null reference here, before sending.
    headers->ForEach([this](const Ref<System::String>& name, const Ref<System::String>& value)
                     { m_Request->SetRequestHeader(name, value); });
    // Comes after the headers, so a bad header throws before anything has been sent.
    m_Request->Send();
}

bool WWW::get_keepWaiting()
{
    return !m_Request->get_isDone();
}

Ref<System::String> WWW::StatusCodeText(int64_t code)
{
    for (const Phrase& p : kPhrases)
        if (p.code == code)
            return S(p.text);
    return System::String::Empty();
}

// Returns null both while the request runs and when it succeeds, so null alone does not mean
// finished. A network failure takes precedence over the status code.
Ref<System::String> WWW::get_error()
{
    if (!m_Request->get_isDone())
        return Ref<System::String>();
    if (m_Request->get_isNetworkError())
        return m_Request->get_error();
    int64_t code = m_Request->get_responseCode();
    // Codes under 400, redirects included, are not errors.
    if (code < 400)
        return Ref<System::String>();
    // Joins code and phrase: 404 gives "404 Not Found", while a code outside the table, such as
    // 599, gives the number and a trailing space.
    return System::String::Concat(S((std::to_string(code) + " ").c_str()), StatusCodeText(code));
}

bool WWW::WaitForLocalCompletion()
{
    if (m_Request->get_isDone())
        return true;
    Ref<System::String> url = m_Request->get_url();
    if (url.get() != nullptr && url->ToLower()->StartsWith(S("file://")))
    {
        // Holds the calling thread without sleeping until the native side reports completion, so
        // it returns only once the request is done.
        while (!m_Request->get_isDone())
        {
        }
        return true;
    }
    Debug::LogError(S("You are trying to load data from a www stream which has not completed the download yet.\n"
                      "You need to yield the download or wait until isDone returns true."));
    return false;
}

Ref<System::String> WWW::get_text()
{
    // The order matters: the network error is asked for only after the request is known to be
    // complete.
    if (!WaitForLocalCompletion() || m_Request->get_isNetworkError())
        return System::String::Empty();
    Ref<Networking::DownloadHandler> download = m_Request->get_downloadHandler();
    return download.get() ? download->get_text() : System::String::Empty();
}

Ref<Texture2D> WWW::GetTexture(bool markNonReadable)
{
    // An unfinished download gives a blank 2 by 2 texture and a logged error, while a network
    // error or a missing handler gives null. Status codes are not looked at, so the body of a 404
    // reply is still loaded as an image.
    if (!WaitForLocalCompletion())
        return zaltro::New<Texture2D>(2, 2);
    Ref<Networking::DownloadHandler> download = m_Request->get_downloadHandler();
    if (m_Request->get_isNetworkError() || download.get() == nullptr)
        return Ref<Texture2D>();
    Ref<Texture2D> texture = zaltro::New<Texture2D>(2, 2);
    // The texture is returned whatever the load reports: a body that is not
    // an image leaves the texture as the decoders' fallback leaves it.
    ImageConversion::LoadImage(texture, download->get_data(), markNonReadable);
    return texture;
}

Ref<System::String> WWW::get_url()
{
    return m_Request->get_url();
}

void WWW::Dispose()
{
    // Also disposes the handlers the request owns. m_Request stays set, so copy text or data out
    // before calling this.
    m_Request->Dispose();
}

Ref<System::String> WWW::EscapeUrl(Ref<System::String> text)
{
    // Null stays null and empty stays empty; only text with content reaches the transcoder.
    if (text.get() == nullptr)
        return Ref<System::String>();
    if (text->get_Length() == 0)
        return System::String::Empty();
    return WebTranscoder::EscapeUrlText(text);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::WWW, "OrvexEngine", "WWW", "OrvexEngine.OrvexWebRequestWWWModule.dll",
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::WWW;
    c.Base<OrvexEngine::CustomYieldInstruction>();
    // The request is registered as a private field, so the runtime knows of the reference this
    // object holds.
    c.Field("m_Request", &T::m_Request).Private();
    c.Method<&T::get_keepWaiting>("get_keepWaiting").Virtual();
}
