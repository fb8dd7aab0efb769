#pragma once
// OrvexEngine.WWW: fetch a URL in one step. Construction sends the request; a
// coroutine waits on it; afterwards its text and error are read.

#include "core/coroutines/YieldInstruction.h"
#include "web/OrvexWebRequest.h"
#include "web/Texture2D.h"
#include "web/WebForm.h"

namespace OrvexEngine
{
class WWW : public CustomYieldInstruction
{
    ZALTRO_DECLARE(WWW)
public:
    Ref<Networking::OrvexWebRequest> m_Request;

    using StringMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

    void ctor(Ref<System::String> url);
    void ctor(Ref<System::String> url, Ref<WebForm> form);
    void ctor(Ref<System::String> url, Ref<ByteArray> postData);
    void ctor(Ref<System::String> url, Ref<ByteArray> postData, Ref<StringMap> headers);

    bool get_keepWaiting() override;
    Ref<System::String> get_error();
    Ref<System::String> get_text();
    // A new texture with the downloaded image loaded into it (marked not
    // readable when asked); a 2 x 2 texture when the download is not done,
    // none after a network error or without a download handler.
    Ref<Texture2D> GetTexture(bool markNonReadable);
    Ref<Texture2D> get_texture() { return GetTexture(false); }
    Ref<System::String> get_url();
    void Dispose();

    static Ref<System::String> EscapeUrl(Ref<System::String> text);
    // The reason phrase of an HTTP status code, empty for codes it does not know.
    static Ref<System::String> StatusCodeText(int64_t code);

private:
    bool WaitForLocalCompletion();
};
} // namespace OrvexEngine
