/*
 * Script code builds a request, attaches handlers, sends it, waits for get_isDone and then reads
 * the download handler's data or text. Handlers vary through virtual methods: the base classes
 * supply empty behaviour, and the Buffer and Raw classes connect it to native storage. The two
 * ownership flags tie the handlers' lifetime to that of the request.
 */
#pragma once
// OrvexEngine.Networking: one HTTP or local-file request, its upload and
// download handlers, and the operation sending returns. Each object wraps a
// native one; every state check and transfer is native, this side adds the
// argument checks, method selection, the convenience constructors and the
// decoding of downloaded text.

#include <cstdint>

#include "core/coroutines/AsyncOperation.h"
#include "web/WebForm.h"
#include "zaltro/array.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
namespace Networking
{
class DownloadHandler : public System::Object
{
    ZALTRO_DECLARE(DownloadHandler)
public:
    // The internal calls receive the object, not this value; the field is registered by name for
    // the runtime.
    intptr_t m_NativePtr;

    // Creates nothing native. A derived class makes its own backing store, as
    // DownloadHandlerBuffer does with InternalCreateBuffer.
    void ctor() {}
    virtual Ref<zaltro::Array<uint8_t>> ReceivedData() { return Ref<zaltro::Array<uint8_t>>(); }
    // The received bytes decoded as the content type's character set says
    // (UTF-8 when it names none).
    virtual Ref<System::String> ReceivedText();
    // Both accessors forward to virtuals, and ReceivedText itself calls ReceivedData, so
    // overriding ReceivedData alone changes the data and the text together.
    Ref<zaltro::Array<uint8_t>> get_data() { return ReceivedData(); }
    Ref<System::String> get_text() { return ReceivedText(); }
    Ref<System::String> GetContentType();
    void Dispose();
    void Finalize() override;
    void InternalDestroy();
    void InternalCreateBuffer();
};

class DownloadHandlerBuffer : public DownloadHandler
{
    ZALTRO_DECLARE(DownloadHandlerBuffer)
public:
    void ctor();
    Ref<zaltro::Array<uint8_t>> ReceivedData() override;
};

class UploadHandler : public System::Object
{
    ZALTRO_DECLARE(UploadHandler)
public:
    intptr_t m_NativePtr;

    void ctor() {}
    // Ignores the value by default, so setting a content type has an effect only on a handler that
    // overrides this.
    virtual void ApplyContentType(Ref<System::String>) {}
    void set_contentType(Ref<System::String> value) { ApplyContentType(value); }
    void Dispose();
    void Finalize() override;
    void InternalDestroy();
    void InternalCreateRaw(Ref<zaltro::Array<uint8_t>> data);
};

class UploadHandlerRaw : public UploadHandler
{
    ZALTRO_DECLARE(UploadHandlerRaw)
public:
    void ctor(Ref<zaltro::Array<uint8_t>> data);
    void ApplyContentType(Ref<System::String> value) override;
};

// Declared ahead because the operation holds a reference to the request, while the request's Send
// returns the operation.
class OrvexWebRequest;
class OrvexWebRequestAsyncOperation : public AsyncOperation
{
    ZALTRO_DECLARE(OrvexWebRequestAsyncOperation)
public:
    // Empty after construction; Send fills it in before handing the operation out.
    Ref<OrvexWebRequest> request;
    void ctor() { AsyncOperation::ctor(); }
    Ref<OrvexWebRequest> get_webRequest() { return request; }
};

class OrvexWebRequest : public System::Object
{
    ZALTRO_DECLARE(OrvexWebRequest)
public:
    intptr_t m_NativePtr;
    // Both flags are set to true by the constructors and read only at disposal, so they can be
    // changed at any time before that.
    bool ownsDownloadHandler;
    bool ownsUploadHandler;

    // These numbers are the positions in the verb table that set_method searches; a change to one
    // needs the same change to the other.
    static constexpr int32_t kHttpVerbGET = 0;
    static constexpr int32_t kHttpVerbPOST = 1;
    static constexpr int32_t kHttpVerbPUT = 2;
    static constexpr int32_t kHttpVerbHEAD = 3;

    void ctor(Ref<System::String> url, Ref<System::String> method);
    void ctor(Ref<System::String> url, Ref<System::String> method, Ref<DownloadHandler> downloadHandler,
              Ref<UploadHandler> uploadHandler);
    static Ref<OrvexWebRequest> CreateGet(Ref<System::String> url);
    // The form may be null: the request then has no body and no added headers.
    static Ref<OrvexWebRequest> CreatePost(Ref<System::String> url, Ref<WebForm> form);

    Ref<System::String> get_url();
    void set_url(Ref<System::String> value);
    void set_method(Ref<System::String> value);
    void SetRequestHeader(Ref<System::String> name, Ref<System::String> value);
    Ref<OrvexWebRequestAsyncOperation> Send();
    void Dispose();
    void Finalize() override;

    Ref<System::String> get_error();
    int64_t get_responseCode();
    bool get_isDone();
    bool get_isNetworkError();
    Ref<DownloadHandler> get_downloadHandler();
    void set_downloadHandler(Ref<DownloadHandler> handler);
    Ref<UploadHandler> get_uploadHandler();
    void set_uploadHandler(Ref<UploadHandler> handler);

private:
    // Private because it is only half of a disposal: the native request must still exist while it
    // runs and be destroyed after it.
    void ReleaseHandlers();
    void InternalCreate();
    void InternalDestroy();
};
} // namespace Networking
} // namespace OrvexEngine
